// Texts read from files this program did not write: Steam's libraryfolders.vdf, the registry document
// of supported game builds, and the statement splitter every migration text passes through.
#include <algorithm>
#include <string>
#include <vector>

#include "compat/registry.hpp"
#include "db/migrations.hpp"
#include "fuzz_target.hpp"
#include "steam/library_folders.hpp"

namespace tessary::fuzz {
namespace {

// Two readers take the same text. The folder count modulo 8 makes the hashed byte, so 9 folders
// count as 1, and the seed tells whether a first quoted value was found.
Outcome run_libraryfolders(Input input) {
    auto folders = steam::parse_libraryfolders_vdf(as_text(input));
    auto quoted = steam::first_quoted_value(as_text(input));
    for (const std::string& folder : folders)
        if (folder.empty()) std::abort(); // empties are left out
    return hash_outcome(std::string(1, static_cast<char>(folders.size() % 8)), quoted ? 2 : 3);
}

// The seeds are a nested file with a block per folder, a flat one whose numbered key holds the
// path itself, and a value in which an escaped backslash stands right before a quote. They are raw
// strings, so the doubled backslashes are in the text the parser gets.
std::vector<std::string> libraryfolders_seeds() {
    return {R"("libraryfolders"
{
	"0"
	{
		"path"		"C:\\Program Files (x86)\\Steam"
		"label"		""
		"contentid"		"1234567890"
		"totalsize"		"0"
		"apps"
		{
			"228980"		"1234"
		}
	}
	"1"
	{
		"path"		"/home/user/.local/share/Steam"
	}
}
)",
            R"("LibraryFolders" { "TimeNextStatsReport" "1" "1" "D:\\Games\\Steam" })", R"("path" "a\\"b")"};
}

TESSARY_FUZZ_TARGET({.name = "libraryfolders_vdf",
                     .run = &run_libraryfolders,
                     .dictionary = {"\"", "\\\\", "\\", "{", "}", "\"path\"", "\"libraryfolders\"", "\t",
                                    "\n", "//", "\"0\""},
                     .seeds = &libraryfolders_seeds});

Outcome run_registry(Input input) {
    auto registry = compat::load_compat_registry(as_text(input));
    // The cut falls at " at line " or after 40 characters, whichever comes first. Without that
    // phrase find returns npos, the largest size, and the minimum is 40.
    if (!registry) {
        // The rule or fault, not the values it quotes.
        const std::string& error = registry.error();
        return hash_outcome(error.substr(0, std::min<std::size_t>(error.find(" at line "), 40)));
    }
    return hash_outcome(registry->schema, 4);
}

std::vector<std::string> registry_seeds() {
    return {std::string(compat::builtin_registry_document()), "{}",
            R"({"schema":"x","stages":[],"editions":{}})"};
}

TESSARY_FUZZ_TARGET({.name = "registry_document",
                     .run = &run_registry,
                     .dictionary = {"{", "}", "[", "]", "\"", ":", ",", "null", "\"fm26\"", "\"fm27\"",
                                    "\"editions\"", "\"stages\"", "\"schema\"", "\"builds\"", "26.1.0", "-1",
                                    "1e400"},
                     .seeds = &registry_seeds});

// The count is taken modulo 16, so 17 statements give the same outcome as 1.
Outcome run_split(Input input) {
    auto statements = db::split_migration_sql(as_text(input));
    for (const std::string& statement : statements)
        if (statement.empty()) std::abort(); // empty statements are dropped
    return hash_outcome(std::string(1, static_cast<char>(statements.size() % 16)), 5);
}

std::vector<std::string> split_seeds() {
    std::vector<std::string> seeds;
    // Taking the first four needs a table of at least four migrations; with fewer the behaviour is
    // undefined.
    for (const auto& migration : db::SAVE_MIGRATIONS.first(4))
        seeds.emplace_back(migration.sql);
    // One text with the places where a semicolon or quote misleads a splitter: a semicolon inside
    // a literal, a doubled quote, a semicolon inside a line comment, and two semicolons in a row
    // with nothing between them.
    seeds.emplace_back("INSERT INTO t VALUES ('a;b', 'it''s'); -- done; really\nSELECT 1;;");
    return seeds;
}

// The comment marks and the BEGIN and END; words let the mutator open and close stretches in which
// a semicolon need not end a statement.
TESSARY_FUZZ_TARGET({.name = "migration_sql",
                     .run = &run_split,
                     .dictionary = {";", "'", "''", "--", "\n", "/*", "*/", "\"", "CREATE TABLE ", "BEGIN",
                                    "END;"},
                     .seeds = &split_seeds});

} // namespace
} // namespace tessary::fuzz
