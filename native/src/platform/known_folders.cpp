/*
 * Finds the user's data, cache and documents folders from the environment and, for documents, from
 * the user-dirs.dirs file. The lookups share xdg_folder, which prefers an absolute path in a
 * variable and otherwise builds one under the home folder. The file is read as text line by line
 * and never run as a shell script. Nothing here checks that a folder exists or creates it.
 */
#include "platform/known_folders.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tessary::platform {

namespace {
namespace known_folders {

constexpr std::string_view DOCUMENTS_KEY = "XDG_DOCUMENTS_DIR";
constexpr std::string_view HOME_PREFIX = "$HOME/";

std::optional<std::filesystem::path> home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
    return std::nullopt;
}

// The text between a line's opening double quote and its closing one, escapes undone; nothing when the
// line is not exactly such a quoted text.
std::optional<std::string> quoted_value(std::string_view text) {
    if (text.empty() || text.front() != '"') return std::nullopt;
    std::string value;
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            // A backslash at the very end protects nothing, so the text counts as unclosed.
            if (++i == text.size()) return std::nullopt;
            value.push_back(text[i]);
        } else if (c == '"') {
            std::string_view rest = text.substr(i + 1);
            // Only blanks may follow the closing quote; the carriage return lets files with
            // Windows line ends pass.
            if (rest.find_first_not_of(" \t\r") != std::string_view::npos) return std::nullopt;
            return value;
        } else {
            value.push_back(c);
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> documents_value(std::string_view line,
                                                     const std::optional<std::filesystem::path>& home) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    line.remove_prefix(start);
    if (!line.starts_with(DOCUMENTS_KEY)) return std::nullopt;
    line.remove_prefix(DOCUMENTS_KEY.size());
    // The equals sign must follow at once, which also rules out longer names that merely begin
    // with the key.
    if (!line.starts_with('=')) return std::nullopt;
    auto value = quoted_value(line.substr(1));
    if (!value) return std::nullopt;
    // With home /home/ana, "$HOME/Papers" gives /home/ana/Papers and "$HOME/" gives /home/ana
    // itself. A bare "$HOME" lacks the slash and is dropped below as not absolute.
    if (value->starts_with(HOME_PREFIX)) {
        if (!home) return std::nullopt;
        std::string rest = value->substr(HOME_PREFIX.size());
        return rest.empty() ? *home : *home / rest;
    }
    std::filesystem::path path(*value);
    if (path.is_absolute()) return path;
    return std::nullopt;
}

} // namespace known_folders

std::optional<std::filesystem::path> xdg_folder(const char* variable, const char* under_home) {
    if (const char* value = std::getenv(variable); value && *value) {
        std::filesystem::path path(value);
        // A relative value is ignored as if unset, as the XDG rules ask.
        if (path.is_absolute()) return path;
    }
    if (auto home = known_folders::home_dir()) return *home / under_home;
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> data_home() {
    return xdg_folder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> cache_home() {
    return xdg_folder("XDG_CACHE_HOME", ".cache");
}

std::optional<std::filesystem::path> documents_dir() {
    auto home = known_folders::home_dir();
    // An absolute XDG_CONFIG_HOME works even without a home, and the file may then still name an
    // absolute folder.
    if (auto config = xdg_folder("XDG_CONFIG_HOME", ".config")) {
        std::ifstream file(*config / "user-dirs.dirs", std::ios::binary);
        if (file) {
            std::ostringstream text;
            text << file.rdbuf();
            if (auto folder = documents_dir_from_user_dirs(text.str(), home)) return folder;
        }
    }
    if (home) return *home / "Documents";
    return std::nullopt;
}

std::optional<std::filesystem::path>
documents_dir_from_user_dirs(std::string_view text, const std::optional<std::filesystem::path>& home) {
    std::optional<std::filesystem::path> found;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; then the whole rest is removed, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // A later valid line replaces an earlier one, as in a shell; a line that gives nothing
        // leaves the earlier find in place.
        if (auto folder = known_folders::documents_value(line, home)) found = std::move(folder);
    }
    return found;
}

} // namespace tessary::platform
