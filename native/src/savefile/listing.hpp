#pragma once

// The game's own save files of the active edition: the direct files of its "games" folder whose
// extension is "fm", newest first, each with the summary read from it or the reader's error.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/app_handle.hpp"
#include "savefile/summary.hpp"
#include "json/record.hpp"

namespace tessary::savefile {

inline constexpr std::string_view GAMES_FOLDER = "games";

struct SaveFileEntry {
    std::string path;
    std::string file_name; // the name without its last "." and extension
    std::uint64_t size_bytes = 0;
    std::optional<std::int64_t> modified_ms;
    std::optional<SaveGameSummary> summary; // exactly one of summary and error is set
    std::optional<std::string> error;
    bool operator==(const SaveFileEntry&) const = default;
};

// Whether a file name's extension, the part after its last "." (a leading "." alone starts none), is
// "fm" in any letter case.
bool has_save_extension(std::string_view name);
// The name without its last "." and what follows, when that "." is not the first character.
std::string file_stem(std::string_view name);

// The save files of the folder, newest first; those without a time last; ties keep the listing's order.
// A folder that cannot be listed gives none.
std::vector<SaveFileEntry> list_save_files_in(const std::filesystem::path& folder);

// The game's "games" folder for the active edition.
std::optional<std::string> save_games_folder(const app::AppHandle& app);
// The save files of that folder; none without it.
std::vector<SaveFileEntry> list_save_files(const app::AppHandle& app);

} // namespace tessary::savefile

template <> struct tessary::json::Record<tessary::savefile::SaveFileEntry> {
    using T = tessary::savefile::SaveFileEntry;
    static constexpr std::string_view name = "SaveFileEntry";
    static constexpr auto fields = std::tuple{
        field("path", &T::path),
        field("file_name", &T::file_name),
        field("size_bytes", &T::size_bytes),
        field("modified_ms", &T::modified_ms),
        field("summary", &T::summary),
        field("error", &T::error),
    };
};
