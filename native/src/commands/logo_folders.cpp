/*
 * Scans a logo folder and later answers where the pictures of given ids are. The two halves meet
 * in the shared LogoDirs state, which holds one optional mapping pack per kind and is touched only
 * under its lock. A scan has to store a mapping pack before a lookup of that kind finds anything;
 * after a numbered folder the entry is empty and lookups answer nothing.
 */
#include "commands/logo_folders.hpp"

#include <system_error>

namespace tessary::commands {

namespace fs = std::filesystem;

namespace {
namespace logo_folders {

bool folder_word(std::string_view part, LogoKind kind) {
    if (kind == LogoKind::Club) return part == "club";
    return part == "comp" || part == "competition";
}

// The reference points into the locked packs, so use it only while the caller's guard lives.
std::optional<app::LogoDir>& entry_of(app::LogoPacks& packs, LogoKind kind) {
    return kind == LogoKind::Club ? packs.club : packs.competition;
}

} // namespace logo_folders
} // namespace

LogoKind logo_kind(std::string_view text) noexcept {
    return text == "club" ? LogoKind::Club : LogoKind::Competition;
}

std::unordered_map<std::int64_t, std::string> parse_logo_config(std::string_view text, LogoKind kind) {
    std::unordered_map<std::int64_t, std::string> mappings;
    for_each_line(text, [&](std::string_view line) {
        auto attributes = mapping_attributes(line);
        if (!attributes) return;
        auto [from, to] = *attributes;
        // graphics/pictures/<word>/<id>, anything after the id unread.
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        // Stops after four parts: "graphics/pictures/club/680/logo" gives "graphics", "pictures",
        // "club" and "680", and "/logo" is not looked at.
        while (parts.size() < 4) {
            std::size_t end = to.find('/', start);
            parts.push_back(
                to.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        if (parts.size() < 4 || parts[0] != "graphics" || parts[1] != "pictures" ||
            !logo_folders::folder_word(parts[2], kind))
            return;
        auto id = parse_id(parts[3]);
        if (!id) return;
        // A later line for the same id wins.
        mappings.insert_or_assign(*id, std::string(from) + ".png");
    });
    return mappings;
}

std::optional<GfxFolderInfo> scan_logo_dir(const app::AppHandle& app, const fs::path& folder, LogoKind kind) {
    std::error_code error;
    if (!fs::is_directory(folder, error) || error) return std::nullopt;
    std::unordered_map<std::int64_t, std::string> mappings;
    // A missing or unreadable config.xml, or one without lines of this kind, leaves the map empty
    // and leads to the numbered test below.
    if (auto text = read_utf8_file(folder / "config.xml")) mappings = parse_logo_config(*text, kind);

    // The scan still answers when the state is not registered; it then stores nothing.
    auto* state = app.states().try_get<app::LogoDirs>();
    bool flat = false;
    if (!mappings.empty()) {
        if (state)
            if (auto guard = state->lock())
                logo_folders::entry_of(**guard, kind) = app::LogoDir{folder, std::move(mappings)};
    } else {
        // Returning here leaves the entry of an earlier scan as it was.
        if (!has_numbered_pngs(folder)) return std::nullopt;
        // Without the reset, lookups would go on answering with the paths of the previous mapping
        // pack.
        if (state)
            if (auto guard = state->lock()) logo_folders::entry_of(**guard, kind).reset();
        flat = true;
    }
    auto [count, capped] = count_pngs(folder, LOGOS_PNG_CAP);
    if (!allow_asset_folder_or_warn(app, folder, false, "logos")) return std::nullopt;
    return GfxFolderInfo{path_text(folder), count, capped, flat};
}

std::vector<std::pair<std::int64_t, std::string>>
logo_files(std::string_view kind, const std::vector<std::int64_t>& ids, app::LogoDirs& dirs) {
    std::vector<std::pair<std::int64_t, std::string>> found;
    auto guard = dirs.lock();
    if (!guard) return found;
    const auto& entry = logo_folders::entry_of(**guard, logo_kind(kind));
    if (!entry) return found;
    // Ids without a mapping are left out, so the answer can be shorter than the request; callers
    // must match by id, not by position.
    for (std::int64_t id : ids)
        if (auto it = entry->map.find(id); it != entry->map.end())
            found.emplace_back(id, path_text(join_pack_path(entry->root, it->second)));
    return found;
}

Result<GfxFolderInfo> gfx_set_logo_dir(std::string path, std::string kind, const app::AppHandle& app) {
    auto info = scan_logo_dir(app, fs::path(path), logo_kind(kind));
    if (!info) return fail(std::string(NO_LOGOS_TEXT));
    return std::move(*info);
}

json::Value gfx_logo_files(std::string kind, std::vector<std::int64_t> ids, app::LogoDirs& dirs) {
    return id_path_pairs(logo_files(kind, ids, dirs));
}

} // namespace tessary::commands
