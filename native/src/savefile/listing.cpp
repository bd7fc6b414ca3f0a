/*
 * Turns the save files directly inside a folder into entries with size, time and either a summary
 * or the reader's error. The matching paths are gathered first, then each file is read, and the
 * entries are sorted last. A file that cannot be read keeps its place in the list with its error,
 * while a folder that cannot be opened gives an empty list.
 */
#include "savefile/listing.hpp"

#include <algorithm>
#include <system_error>

#include <sys/stat.h>

#include "core/utf8.hpp"
#include "fmgame/game_user_folders.hpp"

namespace tessary::savefile {

namespace {
namespace save_listing {

std::string path_text(const std::filesystem::path& path) {
    return utf8_lossy(path.string());
}

// Size and modification time from the file's information, links followed; nothing when it cannot be
// read. A time before 1970 is no time.
void fill_file_information(const std::filesystem::path& path, SaveFileEntry& entry) {
    struct stat info {};
    // On failure the entry keeps its defaults, size 0 and no time, and so sorts behind the dated
    // ones.
    if (::stat(path.c_str(), &info) != 0) return;
    entry.size_bytes = static_cast<std::uint64_t>(info.st_size);
    // Whole milliseconds: 1700000000 s and 250000000 ns give 1700000000250.
    if (info.st_mtim.tv_sec >= 0)
        entry.modified_ms =
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

} // namespace save_listing
} // namespace

using namespace save_listing;

bool has_save_extension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    // The only dot of ".fm" is its first character, so that name has no extension.
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view extension = name.substr(dot + 1);
    return extension.size() == 2 && (extension[0] == 'f' || extension[0] == 'F') &&
           (extension[1] == 'm' || extension[1] == 'M');
}

// Only the last extension goes: "Team.v2.fm" gives "Team.v2".
std::string file_stem(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    return std::string(name.substr(0, dot));
}

std::vector<SaveFileEntry> list_save_files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> saves;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return {};
    // The error-code form of increment does not throw on a read failure. A failure partway ends
    // the loop and keeps the files found so far.
    for (auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
        if (error) break;
        const auto& path = entries->path();
        std::error_code status_error;
        // Follows links, so a link to a regular file is listed and a dangling one is skipped.
        auto status = std::filesystem::status(path, status_error);
        if (status_error || !std::filesystem::is_regular_file(status)) continue;
        if (!has_save_extension(path.filename().string())) continue;
        saves.push_back(path);
    }
    std::vector<SaveFileEntry> listed;
    listed.reserve(saves.size());
    for (const auto& path : saves) {
        SaveFileEntry entry;
        fill_file_information(path, entry);
        if (auto summary = read_save_game_summary(path))
            entry.summary = std::move(*summary);
        else
            entry.error = std::move(summary).error();
        entry.file_name = utf8_lossy(file_stem(path.filename().string()));
        entry.path = path_text(path);
        listed.push_back(std::move(entry));
    }
    std::stable_sort(listed.begin(), listed.end(), [](const SaveFileEntry& a, const SaveFileEntry& b) {
        // Two entries without a time answer false both ways and count as equal, which the sort
        // requires of its comparison.
        if (!a.modified_ms) return false;
        if (!b.modified_ms) return true;
        return *a.modified_ms > *b.modified_ms;
    });
    return listed;
}

std::optional<std::string> save_games_folder(const app::AppHandle& app) {
    auto folder = fmgame::game_documents_dir(app, GAMES_FOLDER);
    if (!folder) return std::nullopt;
    return path_text(*folder);
}

std::vector<SaveFileEntry> list_save_files(const app::AppHandle& app) {
    auto folder = fmgame::game_documents_dir(app, GAMES_FOLDER);
    if (!folder) return {};
    return list_save_files_in(*folder);
}

} // namespace tessary::savefile
