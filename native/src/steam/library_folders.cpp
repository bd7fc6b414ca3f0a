/*
 * Finds the Steam client's folder and builds the list of library folders from it. The registry is
 * asked first, the usual Linux folders after it; the folder found leads to the library file, whose
 * text is split into lines and searched for path entries. Those entries and the client's own
 * folder pass through one append step that drops empties and repeats, so the order of the calls is
 * the order of the result. A source that cannot be read yields no value, and the search goes on
 * with what is left.
 */
#include "steam/library_folders.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/ascii.hpp"
#include "core/utf8.hpp"
#include "platform/known_folders.hpp"

namespace tessary::steam {

namespace {

// Lower case, because it is searched in lowered lines. The quotes belong to the key, so a line
// with "mypath" does not match.
constexpr std::string_view PATH_KEY = "\"path\"";

// A missing key, a missing value and an empty text all give nothing, so the caller can go on to
// its next source.
std::optional<std::string> registry_text(const platform::Registry& registry, platform::RegistryHive hive,
                                         std::string_view key_path, std::string_view name) {
    auto key = registry.open(hive, key_path);
    if (!key) return std::nullopt;
    auto text = platform::read_registry_text(*key, name);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// With the error code overload a folder that cannot be examined counts as absent instead of
// throwing.
bool is_folder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// The Linux client keeps no registry entry; its folder is found where it installs itself.
std::optional<std::string> linux_steam_folder() {
    // An empty HOME is skipped too: it would make the candidate a relative path, looked up in the
    // working directory.
    if (const char* home = std::getenv("HOME"); home && *home) {
        auto candidate = std::filesystem::path(home) / ".steam" / "steam";
        if (is_folder(candidate)) return candidate.string();
    }
    if (auto data = platform::data_home()) {
        auto candidate = *data / "Steam";
        if (is_folder(candidate)) return candidate.string();
    }
    return std::nullopt;
}

// The file's bytes unchanged, or nothing when it cannot be opened or a read fails. An empty file
// gives an empty text, not nothing.
std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    // Plain C reads: a stream reading a folder throws instead of failing.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::string text;
    char buffer[8192];
    while (auto count = std::fread(buffer, 1, sizeof buffer, file.get()))
        text.append(buffer, count);
    // fread returns 0 both at the end and on an error, so only this test keeps a partly read file
    // from passing as a whole one.
    if (std::ferror(file.get())) return std::nullopt;
    return text;
}

// The result is a view into the given text; a text of white space alone gives an empty view.
std::string_view trim(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\v\f";
    auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

// The lines are views into the text, which must outlive them. A final line break adds no empty
// line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace

// A registry value is taken as it stands, without a look at the disk; only the Linux candidates
// are checked for existence.
std::optional<std::string> steam_install_path(const platform::Registry& registry) {
    if (auto path = registry_text(registry, platform::RegistryHive::CurrentUser, "Software\\Valve\\Steam",
                                  "SteamPath"))
        return path;
    if (auto path = registry_text(registry, platform::RegistryHive::LocalMachine,
                                  "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"))
        return path;
    return linux_steam_folder();
}

std::optional<std::vector<std::string>> steam_library_folders(const platform::Registry& registry) {
    auto steam = steam_install_path(registry);
    if (!steam) return std::nullopt;

    std::vector<std::string> folders;
    auto vdf = read_text_file(std::filesystem::path(*steam) / "steamapps" / "libraryfolders.vdf");
    // The conversion changes a text that is not valid UTF-8, so the comparison fails and the whole
    // file is passed over. The client's own folder is still listed below.
    if (vdf && utf8_lossy(*vdf) == *vdf) folders = parse_libraryfolders_vdf(*vdf);

    // A Windows client's folder is also listed in backslash form, the form the vdf file uses; a POSIX
    // folder of the Linux client has no such form.
    if (!steam->starts_with('/')) {
        // For example "c:/steam" is listed as "c:\steam" and then as "c:/steam". A path without
        // forward slashes is the same in both forms, and the second append drops it.
        std::string backslashed = *steam;
        std::ranges::replace(backslashed, '/', '\\');
        push_unique_folder(folders, std::move(backslashed));
    }
    push_unique_folder(folders, *steam);
    return folders;
}

std::vector<std::string> parse_libraryfolders_vdf(std::string_view text) {
    std::vector<std::string> folders;
    auto lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lowering ASCII letters keeps the byte positions, so the place found here also holds in
        // the original line, from which the value is cut with its case intact.
        auto at = to_lower_ascii(lines[i]).find(PATH_KEY);
        if (at == std::string::npos) continue;
        if (auto value = first_quoted_value(lines[i].substr(at + PATH_KEY.size()))) {
            push_unique_folder(folders, std::move(*value));
            continue;
        }
        // The value may stand on a later line; only the first non-blank one is looked at.
        for (std::size_t next = i + 1; next < lines.size(); ++next) {
            auto trimmed = trim(lines[next]);
            if (trimmed.empty()) continue;
            // When that line holds no quoted value, the key is given up without an entry. The
            // outer loop still visits the line afterwards, as it may hold a key of its own.
            if (auto value = first_quoted_value(trimmed)) push_unique_folder(folders, std::move(*value));
            break;
        }
    }
    return folders;
}

void push_unique_folder(std::vector<std::string>& folders, std::string folder) {
    // The comparison is exact, so two spellings of one folder that differ in case or slashes both
    // stay.
    if (folder.empty() || std::ranges::find(folders, folder) != folders.end()) return;
    folders.push_back(std::move(folder));
}

std::optional<std::string> first_quoted_value(std::string_view text) {
    auto open = text.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    // The next quote ends the value even when a backslash stands before it.
    auto close = text.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    auto inner = text.substr(open + 1, close - open - 1);
    std::string value;
    value.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        value.push_back(inner[i]);
        // Keeps the first backslash of a pair and steps over the second: D:\\Games becomes
        // D:\Games. A backslash before another character stays as it is.
        if (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '\\') ++i;
    }
    return value;
}

} // namespace tessary::steam
