/*
 * Makes a checked copy of a database before its schema is migrated, and describes it in a JSON
 * manifest beside it. The copy is written under a ".partial" name, compared with the source and
 * renamed only after it passes, so an interrupted run does not leave a half-written file under the
 * final name. Older copies of the same database and component are pruned after the new one is
 * complete. The number at the end of each file name is the creation time in milliseconds, and
 * pruning reads it back to decide which copies are newest.
 */
#include "db/backup.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <sqlite3.h>

#include "app/identity.hpp"
#include "db/log_targets.hpp"
#include "db/utf8.hpp"
#include "logging/log.hpp"

namespace tessary::db {

namespace fs = std::filesystem;

namespace {

// One MiB per read, so hashing a large database needs a fixed amount of memory.
constexpr std::size_t HASH_BUFFER_BYTES = 1'048'576;

// Digits come out lowest first and are turned round at the end: 120 gives "021", then "120". Zero
// needs its own case because the loop would leave an empty string.
std::string to_decimal(u128 value) {
    if (value == 0) return "0";
    std::string digits;
    while (value > 0) {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::string errno_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The prefix marks an error as already worded for the user; backup_before_migration looks for it
// so that it is not added twice.
std::unexpected<std::string> backup_failure(std::string_view message) {
    return fail(fmt::format("{}{}", BACKUP_FAILED_PREFIX, message));
}

// The file name as text; ill-formed bytes become U+FFFD.
std::string name_text(const fs::path& name) {
    return utf8::to_lossy(name.string());
}

// The names of a folder's entries; a listing error gives whatever was listed so far (possibly nothing),
// and entries that cannot be read are passed over.
std::vector<fs::path> list_folder(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        entries.push_back(it->path());
    }
    return entries;
}

// For clean-up, where a missing file or a failed removal must not replace the result or error of
// the real work.
void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Appends to the whole name, where replace_extension would swap the last part: "x.sqlite.partial"
// becomes "x.sqlite.partial-wal", the form SQLite uses for its side files.
fs::path with_suffix(const fs::path& path, std::string_view suffix) {
    return fs::path(path.string() + std::string(suffix));
}

// Doubles single quotes, the one escape an SQL string needs: it's becomes 'it''s'. Without it, a
// folder name with a quote would end the literal early and break the statement.
std::string sql_string_literal(std::string_view text) {
    std::string literal = "'";
    for (char c : text) {
        if (c == '\'') literal.push_back('\'');
        literal.push_back(c);
    }
    literal.push_back('\'');
    return literal;
}

// Creates or empties the file and reports errors from the open, the write and the close.
VoidResult write_file(const fs::path& path, std::string_view content) {
    // A link in the file's place is not written through.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail(errno_text(errno));
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        // Saved first because close may change errno. The descriptor is closed by hand only here:
        // once fdopen succeeds, fclose closes it.
        int error = errno;
        ::close(fd);
        return fail(errno_text(error));
    }
    bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    int write_error = errno;
    // fwrite may only fill a buffer, so a full disk can first show up when fclose flushes it; the
    // close is therefore checked too. The write's errno is kept above because fclose may overwrite
    // it.
    bool closed = std::fclose(file) == 0;
    if (!written) return fail(errno_text(write_error));
    if (!closed) return fail(errno_text(errno));
    return {};
}

// Sorts the copies of one prefix by the number in their names and removes those beyond
// BACKUPS_KEPT. With keys 30, 20 and 10 and a limit of 2, the copy with key 10 goes. File times
// play no part, so copying or touching a backup does not change its rank.
void prune_backups(const fs::path& folder, std::string_view prefix, const fs::path& just_made) {
    struct Candidate {
        fs::path path;
        u128 key;
    };
    std::vector<Candidate> candidates;
    for (const fs::path& entry : list_folder(folder)) {
        std::string name = name_text(entry.filename());
        // Only the program's own copies go: a link or anything else of a matching name is left alone.
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(entry, ec)) || ec) continue;
        if (name.starts_with(prefix) && name.ends_with(".sqlite")) {
            // A matching name without a readable number gets key 0, so it sorts last and is among
            // the first to go.
            candidates.push_back({entry, backup_file_key(name)});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.key > b.key; });
    for (std::size_t i = BACKUPS_KEPT; i < candidates.size(); ++i) {
        // The copy just made stays even when its number is not among the highest (a clock set back).
        if (candidates[i].path == just_made) continue;
        remove_quietly(candidates[i].path);
        // The manifest shares the copy's base name, so "x.sqlite" takes "x.json" with it and no
        // manifest is left without its copy.
        remove_quietly(fs::path(candidates[i].path).replace_extension("json"));
    }
}

// The paths of one run. The prefix is shared by all runs for the same database and component; the
// three file paths share one base name that also holds the schema numbers and the time.
struct Names {
    fs::path folder;
    std::string prefix;
    fs::path copy;
    fs::path partial;
    fs::path manifest;
};

// Steps from the first table count to the written manifest. Errors are either already prefixed
// messages of this routine or plain database errors; the caller tells them apart.
Result<PreMigrationBackup> write_verified_copy(Connection& source, const fs::path& db_path,
                                               const Names& names, std::string_view component,
                                               std::uint32_t from_schema, std::uint32_t to_schema) {
    // Counted before the copy is made, as the reference for the comparison below. If another
    // connection adds or removes rows in between, the counts differ and the backup fails instead
    // of being accepted.
    TableRowCounts counts = TRY(table_row_counts(source));

    // VACUUM INTO writes a consistent copy that includes content still in the write-ahead log,
    // which a plain file copy would miss. SQLite refuses it inside an open transaction, so the
    // caller must not have begun one.
    if (auto vacuumed = source.execute_batch("VACUUM INTO " + sql_string_literal(names.partial.string()));
        !vacuumed) {
        return backup_failure(fmt::format("could not write the pre-update backup ({})", vacuumed.error()));
    }

    {
        // A private connection to the copy, which it turns into one self-contained file.
        auto copy =
            TRY(Connection::open(names.partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW));
        // Leaves write-ahead logging, so that the copy is complete without a "-wal" file beside
        // it.
        TRY_VOID(copy.execute_batch("PRAGMA journal_mode = DELETE"));

        auto check = TRY(copy.prepare("PRAGMA integrity_check"));
        // integrity_check gives the single row "ok" for a sound file and otherwise rows that
        // describe problems, the first of which goes into the message. No row at all gives an
        // empty verdict, which fails as well.
        std::string verdict = TRY(check.step()) ? check.column_text(0) : std::string();
        if (verdict != "ok") {
            return backup_failure(
                fmt::format("the pre-update backup failed its integrity check ({})", verdict));
        }
        auto version = TRY(schema_version_of(copy, component));
        // A missing version row fails too, even when from_schema is 0.
        if (!version || *version != from_schema) {
            return backup_failure("the pre-update backup does not hold the expected schema version");
        }
        // Both lists are ordered by table name, so one comparison finds a missing table, an extra
        // one or a different row count.
        if (TRY(table_row_counts(copy)) != counts) {
            return backup_failure("the pre-update backup does not match the database's tables");
        }
    }
    // The block above has closed the copy, so its side files are no longer in use; the rename
    // below moves just the main file and would strand them.
    for (std::string_view suffix : {"-wal", "-shm", "-journal"})
        remove_quietly(with_suffix(names.partial, suffix));

    std::error_code ec;
    fs::rename(names.partial, names.copy, ec);
    if (ec) return backup_failure(fmt::format("could not finish the pre-update backup: {}", ec.message()));
    // The size is information for the manifest and the log, so failing to read it gives 0 and does
    // not fail the backup.
    std::uintmax_t size = fs::file_size(names.copy, ec);
    std::uint64_t bytes = ec ? 0 : static_cast<std::uint64_t>(size);
    auto digest = sha256_file(names.copy);
    if (!digest)
        return backup_failure(fmt::format("could not hash the pre-update backup: {}", digest.error()));

    // A second reading of the clock, so created_at_ms can be slightly later than the number in the
    // file name. It is capped at UINT64_MAX below because the JSON number holds 64 bits.
    u128 created = now_unix_ms();
    nlohmann::json manifest = {
        {"app_version", std::string(app::VERSION)},
        {"bytes", bytes},
        {"component", std::string(component)},
        {"created_at_ms", static_cast<std::uint64_t>(std::min<u128>(created, UINT64_MAX))},
        {"format", std::string(BACKUP_FORMAT)},
        {"from_schema", from_schema},
        {"integrity_check", "ok"},
        {"sha256", *digest},
        {"source_file",
         db_path.has_filename() ? nlohmann::json(name_text(db_path.filename())) : nlohmann::json()},
        {"tables", counts.size()},
        {"to_schema", to_schema},
    };
    // nlohmann::json keeps object keys sorted, which is the manifest's required order.
    std::string content = manifest.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    // Written last, since it records the digest and the passed checks of the finished copy.
    if (auto written = write_file(names.manifest, content); !written) {
        return backup_failure(fmt::format("could not record the pre-update backup: {}", written.error()));
    }
    return PreMigrationBackup{names.copy, *digest, bytes, from_schema, to_schema};
}

} // namespace

// Gives nothing for a database without a file, for which SQLite reports an empty name;
// backup_before_migration then has nothing to copy.
std::optional<fs::path> db_file_path(const Connection& connection) {
    const char* name = sqlite3_db_filename(connection.handle(), "main");
    if (name == nullptr) return std::nullopt;
    std::string_view text(name);
    if (text.empty() || text == ":memory:") return std::nullopt;
    return fs::path(text);
}

// Returns name and count pairs in name order, which lets two databases be compared with a plain
// equality test. Each table is counted in full, so the cost grows with the database.
Result<TableRowCounts> table_row_counts(Connection& connection) {
    std::vector<std::string> names;
    {
        auto list = TRY(connection.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                           "LIKE 'sqlite_%' ORDER BY name"));
        while (TRY(list.step()))
            names.push_back(list.column_text(0));
    }
    TableRowCounts counts;
    for (const std::string& name : names) {
        // Table names cannot be bound as parameters, so the name is quoted as an identifier with
        // inner double quotes doubled: a"b becomes "a""b".
        std::string quoted = "\"";
        for (char c : name) {
            if (c == '"') quoted.push_back('"');
            quoted.push_back(c);
        }
        quoted.push_back('"');
        auto count = TRY(connection.prepare("SELECT COUNT(*) FROM " + quoted));
        // COUNT(*) without grouping always yields one row, so only an error needs handling here.
        TRY_VOID(count.step());
        counts.emplace_back(name, count.column_int64(0));
    }
    return counts;
}

// An absent row is a success with an empty value, which callers must keep apart from a failed
// query.
Result<std::optional<std::uint32_t>> schema_version_of(Connection& connection, std::string_view component) {
    auto statement = TRY(connection.prepare("SELECT version FROM schema_version WHERE component = ?1"));
    TRY_VOID(statement.bind(1, component));
    if (!TRY(statement.step())) return std::optional<std::uint32_t>();
    std::int64_t version = statement.column_int64(0);
    // Without this test the cast would wrap: 4294967297 would pass as version 1.
    if (version < 0 || version > UINT32_MAX) {
        return fail(fmt::format("schema version {} of component {} is out of range", version, component));
    }
    return std::optional<std::uint32_t>(static_cast<std::uint32_t>(version));
}

// Returns the digest as lower-case hex, 64 characters for SHA-256. The two owners release the file
// and the context on every return path.
Result<std::string> sha256_file(const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return fail(errno_text(errno));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return fail("SHA-256 is not available");
    }
    std::vector<unsigned char> buffer(HASH_BUFFER_BYTES, 0);
    for (;;) {
        std::size_t read = std::fread(buffer.data(), 1, buffer.size(), file);
        if (read > 0) EVP_DigestUpdate(context.get(), buffer.data(), read);
        // A short read means either the end of the file or an error, and ferror tells which. A
        // file that exactly fills the buffer takes one more read, which returns 0 bytes and ends
        // the loop.
        if (read < buffer.size()) {
            if (std::ferror(file)) return fail(errno_text(errno));
            break;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i)
        hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// Whole milliseconds, rounded down: 1'999'999 nanoseconds give 1. A clock set before 1970 gives 0,
// since a negative count would turn into a huge unsigned number.
u128 now_unix_ms() {
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    if (nanoseconds < 0) return 0;
    return static_cast<u128>(nanoseconds) / 1'000'000;
}

// Reads the number after the last dot once the extension is gone:
// "career.core.schema3-to4.1700000000000.sqlite" gives 1700000000000. A name without a dot is read
// whole, so "42.sqlite" gives 42. Anything that is not a plain number gives 0, the lowest rank.
u128 backup_file_key(std::string_view file_name) {
    constexpr std::string_view extension = ".sqlite";
    while (file_name.ends_with(extension))
        file_name.remove_suffix(extension.size());
    if (auto dot = file_name.rfind('.'); dot != std::string_view::npos) file_name.remove_prefix(dot + 1);
    // One leading plus is accepted, so "+12" counts as 12; a lone "+" is empty after this and
    // gives 0.
    if (file_name.starts_with('+')) file_name.remove_prefix(1);
    if (file_name.empty()) return 0;
    u128 key = 0;
    constexpr u128 max = ~static_cast<u128>(0);
    for (char c : file_name) {
        if (c < '0' || c > '9') return 0;
        auto digit = static_cast<unsigned>(c - '0');
        // Tests for overflow before multiplying, since an unsigned value would wrap silently. With
        // a maximum of 255, key 25 and digit 5 pass (250 / 10 is 25), while digit 6 fails (249 /
        // 10 is 24).
        if (key > (max - digit) / 10) return 0;
        key = key * 10 + digit;
    }
    return key;
}

// Must run before the migration changes anything, because the copy has to hold from_schema. An
// empty value means there was no file to back up; an error always starts with
// BACKUP_FAILED_PREFIX.
Result<std::optional<PreMigrationBackup>> backup_before_migration(Connection& connection,
                                                                  std::string_view component,
                                                                  std::uint32_t from_schema,
                                                                  std::uint32_t to_schema) {
    auto db_path = db_file_path(connection);
    if (!db_path) return std::optional<PreMigrationBackup>();

    fs::path db_folder = db_path->parent_path();
    if (db_folder.empty()) return backup_failure("database has no folder");
    Names names;
    names.folder = db_folder / "backups";
    std::error_code ec;
    // The copies stay in the program's own folder: a link (or a file) in its place is not written through.
    if (auto status = fs::symlink_status(names.folder, ec);
        !ec && fs::exists(status) && !fs::is_directory(status))
        return backup_failure(
            fmt::format("could not create the backup folder {}: it is not a folder", names.folder.string()));
    // A folder that already exists is no error here.
    fs::create_directories(names.folder, ec);
    if (ec) {
        return backup_failure(
            fmt::format("could not create the backup folder {}: {}", names.folder.string(), ec.message()));
    }

    std::string stem = db_path->has_filename() ? name_text(db_path->stem()) : std::string("database");
    // The closing dot keeps components apart: "career.core." does not match the files of a
    // component named "core2".
    names.prefix = fmt::format("{}.{}.", stem, component);

    // Partial copies left by an interrupted run of this database and component.
    for (const fs::path& entry : list_folder(names.folder)) {
        std::string name = name_text(entry.filename());
        if (name.starts_with(names.prefix) && name.ends_with(".partial")) remove_quietly(entry);
    }

    // For example "career.core.schema3-to4.1700000000000"; the time has to stay the last part,
    // since backup_file_key reads it from there.
    std::string base =
        fmt::format("{}schema{}-to{}.{}", names.prefix, from_schema, to_schema, to_decimal(now_unix_ms()));
    names.copy = names.folder / (base + ".sqlite");
    // In the same folder as the final name, so the rename stays within one file system and needs
    // no copying.
    names.partial = names.folder / (base + ".sqlite.partial");
    names.manifest = names.folder / (base + ".json");

    auto made = write_verified_copy(connection, *db_path, names, component, from_schema, to_schema);
    if (!made) {
        // Removes what a failed run may have left; after a successful rename the partial file is
        // already gone and this does nothing.
        remove_quietly(names.partial);
        remove_quietly(with_suffix(names.partial, "-journal"));
        log::error(BACKUP_LOG_TARGET, "pre-migration backup ({} v{} -> v{}) failed; nothing was migrated: {}",
                   component, from_schema, to_schema, made.error());
        // Plain database errors from the TRY steps arrive without the prefix and get it here,
        // while the routine's own messages pass unchanged.
        if (made.error().starts_with(BACKUP_FAILED_PREFIX)) return std::unexpected(std::move(made).error());
        return backup_failure(made.error());
    }

    // Reached only with a finished copy, so a failed run does not cost any older backup.
    prune_backups(names.folder, names.prefix, names.copy);
    log::info(BACKUP_LOG_TARGET, "pre-migration backup ({} v{} -> v{}): {} ({} bytes)", component,
              from_schema, to_schema, made->path.string(), made->bytes);
    return std::optional<PreMigrationBackup>(std::move(*made));
}

} // namespace tessary::db
