/*
 * Turns graphics folders into a uid-to-picture mapping kept in the shared FacesDir state, and
 * answers lookups from it. Setting a folder runs scan_faces_dir, which replaces or clears that
 * state, and then scan_regens, which adds the regen packs' entries on top. The order matters,
 * because a folder scan run afterwards would drop the merged entries. Detection goes through
 * scan_faces_dir alone and merges no regen packs. face_files later reads the state beside the
 * master mappings and answers from the two maps without looking at the disk.
 */
#include "commands/faces.hpp"

#include <system_error>
#include <unordered_map>

#include "db/editions.hpp"
#include "fmgame/game_user_folders.hpp"
#include "logging/log.hpp"

namespace tessary::commands {

namespace fs = std::filesystem;

namespace {
namespace faces {

// The error_code overload does not throw, so a missing or unreadable path simply counts as no
// directory.
bool is_directory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error) && !error;
}

std::string_view edition_folder_name(bool fm27) {
    return fm27 ? "Football Manager 27" : "Football Manager 26";
}

// The edition folder under the first Documents folder that has one, else the first Documents folder's
// folder of the edition's name, whether it exists or not.
std::optional<fs::path> edition_folder(const std::vector<fs::path>& documents, bool fm27) {
    // Needed before the fallback below, since front() on an empty vector is undefined.
    if (documents.empty()) return std::nullopt;
    for (const auto& folder : documents)
        if (auto found = fmgame::find_game_edition_folder(folder / fmgame::FAMILY_FOLDER, fm27)) return found;
    return documents.front() / fmgame::FAMILY_FOLDER / edition_folder_name(fm27);
}

// The pack's regen config: "_config.xml", then "config.xml", the first whose head holds the marker and
// whose whole text (valid UTF-8) yields entries.
std::optional<std::pair<fs::path, std::vector<RegenEntry>>> regen_config(const fs::path& candidate) {
    // A "_config.xml" that exists but fails one of the tests does not end the search; "config.xml"
    // is still tried.
    for (const char* name : {"_config.xml", "config.xml"}) {
        fs::path file = candidate / name;
        auto head = read_text_head(file);
        // The marker must lie within the head that was read, which spares reading other large
        // configs whole. It only admits the file: parse_regen_line then also takes lines whose id
        // has no "r-".
        if (!head || head->find("person/r-") == std::string::npos) continue;
        auto text = read_utf8_file(file);
        if (!text) continue;
        auto entries = parse_regen_lines(*text);
        if (!entries.empty()) return std::pair{std::move(file), std::move(entries)};
    }
    return std::nullopt;
}

// A from value naming folders: the pack, each part but the last as a folder, the last with ".png".
std::optional<fs::path> regen_picture_path(const fs::path& candidate, std::string_view from) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The bound includes from.size(), and the last part sets start one past it, which ends the
    // loop. "men/abc" gives the parts "men" and "abc", hence candidate/men/abc.png.
    while (start <= from.size()) {
        std::size_t end = from.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = from.size();
        // Empty parts from leading, doubled or trailing separators are dropped, so no part handed
        // to the path begins with a slash and replaces the candidate.
        if (end > start) parts.push_back(from.substr(start, end - start));
        start = end + 1;
    }
    if (parts.empty()) return std::nullopt;
    fs::path path = candidate;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        path /= std::string(parts[i]);
    // The ending is appended to the text rather than set as an extension, so "a.b" becomes
    // "a.b.png" and keeps its own dot.
    path /= std::string(parts.back()) + ".png";
    return path;
}

} // namespace faces
} // namespace

std::unordered_map<std::string, fs::path> regen_stem_index(const fs::path& candidate, std::size_t cap) {
    std::unordered_map<std::string, fs::path> index;
    // Without this, the first picture would be inserted before the size is compared with the cap.
    if (cap == 0) return index;
    // Four folder levels below the candidate.
    walk_folder_tree(candidate, 4, [&](const fs::directory_entry& entry) {
        std::string name = entry.path().filename().string();
        if (!has_png_extension(name)) return false;
        auto parts = name_parts(name);
        if (!parts) return false;
        // A repeated stem leaves both the map and its size alone, so the cap counts distinct
        // stems. Which of two equal stems is met first depends on the listing order.
        index.try_emplace(parts->stem, entry.path());
        return index.size() >= cap;
    });
    return index;
}

// Works through the folder in stages: a PNG must be present, then config.xml decides between
// mapped and flat, then the asset scope is opened. A folder without PNGs returns before the state
// is touched, so an earlier mapping survives.
std::optional<GfxFolderInfo> scan_faces_dir(const app::AppHandle& app, const fs::path& folder) {
    if (!faces::is_directory(folder)) return std::nullopt;
    auto [count, capped] = count_pngs(folder, FACES_PNG_CAP);
    if (count == 0) return std::nullopt;

    auto* state = app.states().try_get<app::FacesDir>();
    bool flat = false;
    std::unordered_map<std::int64_t, std::string> mappings;
    // A config.xml that is missing, unreadable, not valid UTF-8 or without person mappings leaves
    // the map empty, and the folder is then tried as a flat one.
    if (auto text = read_utf8_file(folder / "config.xml")) mappings = parse_config_xml(*text);
    if (!mappings.empty()) {
        if (state)
            if (auto guard = state->lock()) **guard = app::FacesScan{folder, std::move(mappings)};
    } else {
        // Tested before the reset, so a folder of other pictures does not wipe the mapping in use.
        if (!has_numbered_pngs(folder)) return std::nullopt;
        if (state)
            if (auto guard = state->lock()) (**guard).reset();
        flat = true;
    }
    if (!allow_asset_folder_or_warn(app, folder, false, "faces")) return std::nullopt;
    return GfxFolderInfo{path_text(folder), count, capped, flat};
}

std::optional<GfxFolderInfo> detect_faces_dir(const app::AppHandle& app) {
    auto edition = faces::edition_folder(fmgame::documents_folders(app), db::current_edition_is_fm27(app));
    if (!edition) return std::nullopt;
    fs::path graphics = *edition / "graphics";
    // The order is a preference: the first folder that scan_faces_dir accepts wins, and the later
    // ones are not scanned.
    if (auto found = scan_faces_dir(app, graphics / "faces")) return found;
    if (auto found = scan_faces_dir(app, graphics)) return found;
    std::error_code error;
    fs::directory_iterator listing(graphics, error);
    if (error) return std::nullopt;
    // Stepped by hand because a range-for would use the throwing increment.
    for (auto it = fs::begin(listing); it != fs::end(listing); it.increment(error)) {
        if (error) break;
        std::error_code kind;
        if (!it->is_directory(kind)) continue; // a link to a folder counts
        if (auto found = scan_faces_dir(app, it->path())) return found;
    }
    return std::nullopt;
}

std::vector<std::pair<std::int64_t, std::string>>
face_files(const std::vector<std::int64_t>& uids, app::FacesDir& faces, app::MasterFaceMap& master) {
    // Always the master mappings before the faces folder: the one order both locks are taken in.
    auto master_guard = master.lock();
    auto faces_guard = faces.lock();
    std::vector<std::pair<std::int64_t, std::string>> found;
    // Without the faces lock the answer is empty even for uids the master maps, whereas a failed
    // master lock only leaves the master out.
    if (!faces_guard) return found;
    const auto* master_map = master_guard ? &**master_guard : nullptr;
    const auto& scan = **faces_guard;
    for (std::int64_t uid : uids) {
        if (master_map) {
            if (auto it = master_map->find(uid); it != master_map->end()) {
                found.emplace_back(uid, it->second);
                // Skips the folder's mapping, so a uid known to both maps yields one pair. A uid
                // listed twice in the request is still answered twice.
                continue;
            }
        }
        // The scan is empty after a flat folder was set, and then only the master answers. Paths
        // merged from regen packs that are absolute pass through join_pack_path unchanged, since
        // joining an absolute path discards the root.
        if (scan)
            if (auto it = scan->map.find(uid); it != scan->map.end())
                found.emplace_back(uid, path_text(join_pack_path(scan->root, it->second)));
    }
    return found;
}

std::optional<RegenEntry> parse_regen_line(std::string_view line) {
    auto attributes = mapping_attributes(line);
    if (!attributes) return std::nullopt;
    auto [from, to] = *attributes;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Stops at five parts, so text after "portrait/" is not read.
    // "graphics/pictures/person/r-2000123/portrait" puts "r-2000123" in parts[3], which yields the
    // uid 2000123.
    while (parts.size() < 5) {
        std::size_t end = to.find('/', start);
        parts.push_back(
            to.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (parts.size() < 5 || parts[0] != "graphics" || parts[1] != "pictures" || parts[2] != "person" ||
        parts[4] != "portrait")
        return std::nullopt;
    std::string_view id = parts[3];
    // The prefix is optional. A bare "r-" becomes empty text, which parse_id refuses.
    if (id.size() >= 2 && id.starts_with("r-")) id.remove_prefix(2);
    auto uid = parse_id(id);
    if (!uid) return std::nullopt;
    return RegenEntry{*uid, std::string(from)};
}

// Keeps the file's order and its duplicates; scan_regens assigns them in turn, so the last line
// for a uid wins.
std::vector<RegenEntry> parse_regen_lines(std::string_view text) {
    std::vector<RegenEntry> entries;
    for_each_line(text, [&](std::string_view line) {
        if (auto entry = parse_regen_line(line)) entries.push_back(std::move(*entry));
    });
    return entries;
}

std::size_t scan_regens(const app::AppHandle& app, const fs::path& base, const fs::path& faces_folder,
                        std::size_t stem_cap) {
    // These folders need not exist: a candidate without a usable config is passed over. They come
    // before the listed folders, which settles the merge order.
    std::vector<fs::path> candidates{base / "NG_Regens", base / "regens", base / "newgan",
                                     faces_folder / "regens", faces_folder / "newgan"};
    std::error_code error;
    fs::directory_iterator listing(base, error);
    if (!error) {
        for (auto it = fs::begin(listing); it != fs::end(listing); it.increment(error)) {
            if (error) break;
            std::error_code kind;
            // Linked folders are left out of the listing, though one bearing a fixed name above is
            // still tried.
            if (!it->is_symlink(kind) && it->is_directory(kind)) candidates.push_back(it->path());
        }
    }

    auto* state = app.states().try_get<app::FacesDir>();
    std::size_t count = 0;
    std::vector<fs::path> seen;
    for (const auto& candidate : candidates) {
        // A pack such as base/regens turns up both as a fixed name and in the listing; this keeps
        // it from being merged and counted twice.
        if (std::find(seen.begin(), seen.end(), candidate) != seen.end()) continue;
        seen.push_back(candidate);
        auto config = faces::regen_config(candidate);
        if (!config) continue;
        const auto& [config_file, entries] = *config;

        bool bare_names = std::any_of(entries.begin(), entries.end(), [](const RegenEntry& entry) {
            return entry.from.find_first_of("/\\") == std::string::npos;
        });
        std::unordered_map<std::string, fs::path> index;
        // Walking the pack is costly, so the index is built only when some entry gives a name
        // without a folder.
        if (bare_names) index = regen_stem_index(candidate, stem_cap);
        allow_asset_folder_or_warn(app, candidate, true, "regens");

        std::size_t merged = 0;
        if (state) {
            // Locked once per pack, after the config and the index are read, so lookups do not
            // wait for that disk work.
            if (auto guard = state->lock()) {
                auto& scan = **guard;
                // A flat folder leaves no scan behind, so one with an empty map is started to
                // receive the regen entries.
                if (!scan) scan = app::FacesScan{faces_folder, {}};
                for (const auto& entry : entries) {
                    std::optional<fs::path> path;
                    if (entry.from.find_first_of("/\\") != std::string::npos) {
                        path = faces::regen_picture_path(candidate, entry.from);
                    } else if (auto it = index.find(entry.from); it != index.end()) {
                        path = it->second;
                    }
                    if (!path) continue;
                    // Overwrites, so a regen entry beats the faces folder's own mapping for the
                    // same uid, and a later pack beats an earlier one.
                    scan->map.insert_or_assign(entry.uid, path_text(*path));
                    // Counts assignments, not distinct uids: a uid mapped on two lines adds two.
                    ++merged;
                }
            }
        }
        count += merged;
        log::info(GFX_LOG_TARGET, "regens: merged {} faces from {}", merged, debug_path(config_file));
    }
    return count;
}

Result<GfxFolderInfo> gfx_set_faces_dir(std::string path, const app::AppHandle& app) {
    fs::path folder(path);
    auto info = scan_faces_dir(app, folder);
    if (!info) return fail(std::string(NO_FACES_TEXT));
    // "a/faces/" is the folder "a/faces", whose parent is "a".
    fs::path named = folder;
    if (named.has_relative_path() && named.filename().empty()) named = named.parent_path();
    // A bare relative name such as "faces" has no parent and serves as its own base.
    fs::path base = named.has_parent_path() ? named.parent_path() : named;
    // The number merged is not passed on; the returned info describes the faces folder alone.
    scan_regens(app, base, named);
    return std::move(*info);
}

std::optional<GfxFolderInfo> gfx_detect_faces(const app::AppHandle& app) {
    return detect_faces_dir(app);
}

json::Value gfx_face_files(std::vector<std::int64_t> uids, app::FacesDir& faces, app::MasterFaceMap& master) {
    return id_path_pairs(face_files(uids, faces, master));
}

} // namespace tessary::commands
