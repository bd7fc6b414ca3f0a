#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "commands/graphics_packs.hpp"
#include "commands/logo_folders.hpp"
#include "core/result.hpp"

// One graphics folder holding many packs: finds in it a faces folder, a club logo folder and a
// competition logo folder, scanning each with the scan of its kind, and merges its regen packs.
namespace tessary::commands {

// The most config.xml files the walk collects, and the deepest folder it lists.
inline constexpr std::size_t ROOT_WALK_FILES = 4000;
inline constexpr int ROOT_WALK_DEPTH = 8;
// Added to the score of a pack whose folder path, lowercased, holds "normal".
inline constexpr std::uint64_t NORMAL_BONUS = std::uint64_t{1} << 40;

inline constexpr std::string_view NO_GRAPHICS_FOLDER_TEXT =
    "That folder doesn't exist \u2014 pick your FM graphics folder.";
inline constexpr std::string_view NO_GRAPHICS_FOUND_TEXT =
    "No FM faces or logos found in that folder (looked for config.xml packs and <id>.png files).";

struct GfxDetection {
    std::optional<GfxFolderInfo> faces;
    std::optional<GfxFolderInfo> club_logos;
    std::optional<GfxFolderInfo> comp_logos;
    bool operator==(const GfxDetection&) const = default;
};

// The mapping lines of a config.xml's text by kind.
struct MappingCounts {
    std::uint32_t club = 0;
    std::uint32_t competition = 0;
    std::uint32_t faces = 0;
    bool operator==(const MappingCounts&) const = default;
};
MappingCounts count_mapping_lines(std::string_view text);

// The config.xml files under the root, depth first, down to `max_depth` folders below it, at most
// `max_files`; linked folders are not entered.
std::vector<std::filesystem::path> walk_config_files(const std::filesystem::path& root,
                                                     std::size_t max_files = ROOT_WALK_FILES,
                                                     int max_depth = ROOT_WALK_DEPTH);

// The logo folder of one place word ("clubs", "comps") under root\logos: its "normal" folder, itself,
// then each of its subfolders in listing order.
std::optional<GfxFolderInfo> find_logo_dir(const app::AppHandle& app, const std::filesystem::path& root,
                                           std::string_view place, LogoKind kind);

GfxDetection detect_graphics(const app::AppHandle& app, const std::filesystem::path& root,
                             std::size_t max_files = ROOT_WALK_FILES);
// The game's graphics folder in the Documents folders (the XDG one, then every Proton prefix's).
GfxDetection detect_graphics_root(const app::AppHandle& app);

// The commands.
GfxDetection gfx_detect_graphics(const app::AppHandle& app);
Result<GfxDetection> gfx_set_graphics_root(std::string path, const app::AppHandle& app);

} // namespace tessary::commands

template <> struct tessary::json::Record<tessary::commands::GfxDetection> {
    using T = tessary::commands::GfxDetection;
    static constexpr std::string_view name = "GfxDetection";
    static constexpr auto fields = std::tuple{
        field("faces", &T::faces),
        field("club_logos", &T::club_logos),
        field("comp_logos", &T::comp_logos),
    };
};
