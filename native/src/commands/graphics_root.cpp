/*
 * Turns one graphics root into up to three scanned folders: faces, club logos and competition
 * logos. Fixed places under the root are tried first; while a kind is still open, the config.xml
 * files of the tree are scored, and the best folder of each open kind goes to that kind's scan. A
 * successful logo scan also replaces what the lookups use, so the order of attempts decides the
 * state left behind. Regen packs come last, once the faces folder is settled. One command locates
 * the root itself, the other takes it from its caller and turns an empty result into an error.
 */
#include "commands/graphics_root.hpp"

#include <system_error>
#include <utility>
#include <vector>

#include "commands/faces.hpp"
#include "core/ascii.hpp"
#include "db/editions.hpp"
#include "fmgame/game_user_folders.hpp"

namespace tessary::commands {

namespace fs = std::filesystem;

namespace {
namespace graphics_root {

bool is_directory(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error) && !error;
}

// The best pack found so far for one kind.
struct Best {
    fs::path folder;
    std::uint64_t score = 0;
};

// Only a strictly higher score replaces the best, so on a tie the pack met first in the walk
// stays. The first candidate is taken even with a score of 0.
void consider(std::optional<Best>& best, bool wanted, std::uint32_t lines, const fs::path& folder,
              std::uint64_t score) {
    if (!wanted || lines == 0) return;
    if (!best || score > best->score) best = Best{folder, score};
}

} // namespace graphics_root
} // namespace

MappingCounts count_mapping_lines(std::string_view text) {
    MappingCounts counts;
    for_each_line(text, [&](std::string_view line) {
        auto to = quoted_attribute(line, "to=");
        if (!to) return;
        constexpr std::string_view prefix = "graphics/pictures/";
        if (!to->starts_with(prefix)) return;
        // For "graphics/pictures/club/680/logo" the rest is "club/680/logo" and the third part
        // "club"; a value ending at "graphics/pictures/club" has no further slash and is not
        // counted.
        std::string_view rest = to->substr(prefix.size());
        std::size_t slash = rest.find('/');
        // Only lines whose value goes on past the third part count.
        if (slash == std::string_view::npos) {
            return;
        }
        std::string_view third = rest.substr(0, slash);
        if (third == "club")
            ++counts.club;
        else if (third == "comp" || third == "competition")
            ++counts.competition;
        else if (third == "person" && to->ends_with("/portrait"))
            ++counts.faces;
    });
    return counts;
}

std::vector<fs::path> walk_config_files(const fs::path& root, std::size_t max_files, int max_depth) {
    std::vector<fs::path> found;
    // The visitor checks the cap only after adding a file, so without this return a cap of 0 would
    // still yield one.
    if (max_files == 0) return found;
    walk_folder_tree(root, max_depth, [&](const fs::directory_entry& entry) {
        std::string name = entry.path().filename().string();
        if (!is_valid_utf8(name) || !equals_ascii_ci(name, "config.xml")) return false;
        found.push_back(entry.path());
        return found.size() >= max_files;
    });
    return found;
}

std::optional<GfxFolderInfo> find_logo_dir(const app::AppHandle& app, const fs::path& root,
                                           std::string_view place, LogoKind kind) {
    fs::path logos = root / "logos" / std::string(place);
    // The first folder that scans ends the search. Going on would let a later success overwrite
    // the mappings the earlier one stored for this kind.
    if (auto found = scan_logo_dir(app, logos / "normal", kind)) return found;
    if (auto found = scan_logo_dir(app, logos, kind)) return found;
    std::error_code error;
    fs::directory_iterator listing(logos, error);
    if (error) return std::nullopt;
    // Incrementing with an error code keeps a failed listing from throwing: the iterator becomes
    // the end, and the answer is none.
    for (auto it = fs::begin(listing); it != fs::end(listing); it.increment(error)) {
        if (error) break;
        std::error_code type;
        if (!it->is_directory(type)) continue; // links followed
        if (auto found = scan_logo_dir(app, it->path(), kind)) return found;
    }
    return std::nullopt;
}

GfxDetection detect_graphics(const app::AppHandle& app, const fs::path& root, std::size_t max_files) {
    GfxDetection found;
    std::optional<fs::path> faces_folder;
    // The folder is remembered beside the result because the regen merge below needs it.
    if (auto faces = scan_faces_dir(app, root / "faces")) {
        found.faces = std::move(faces);
        faces_folder = root / "faces";
    } else if (auto here = scan_faces_dir(app, root)) {
        found.faces = std::move(here);
        faces_folder = root;
    }
    found.club_logos = find_logo_dir(app, root, "clubs", LogoKind::Club);
    found.comp_logos = find_logo_dir(app, root, "comps", LogoKind::Competition);

    if (!found.faces || !found.club_logos || !found.comp_logos) {
        // Fixed before the walk, so a kind already found in its usual place is never replaced by a
        // scored pack.
        bool want_faces = !found.faces, want_clubs = !found.club_logos, want_comps = !found.comp_logos;
        std::optional<graphics_root::Best> faces_best, club_best, comp_best;
        for (const auto& file : walk_config_files(root, max_files)) {
            if (!file.has_parent_path()) continue;
            fs::path folder = file.parent_path();
            // Kinds are judged by the beginning of the file alone, while the score below uses the
            // size of the whole file.
            auto head = read_text_head(file);
            if (!head) continue;
            MappingCounts counts = count_mapping_lines(*head);
            std::error_code error;
            std::uintmax_t size = fs::file_size(file, error);
            std::uint64_t score = error ? 0 : static_cast<std::uint64_t>(size);
            // The bonus is 2^40, about 1.1 trillion, so a 2 MB file under a "normal" folder beats
            // a 50 MB file elsewhere; size decides only between packs that both have the bonus or
            // both lack it. The whole path is searched, so a parent folder's name counts too.
            if (to_lower_ascii(path_text(folder)).find("normal") != std::string::npos) score += NORMAL_BONUS;
            graphics_root::consider(faces_best, want_faces, counts.faces, folder, score);
            graphics_root::consider(club_best, want_clubs, counts.club, folder, score);
            graphics_root::consider(comp_best, want_comps, counts.competition, folder, score);
        }
        if (faces_best)
            if (auto faces = scan_faces_dir(app, faces_best->folder)) {
                found.faces = std::move(faces);
                faces_folder = faces_best->folder;
            }
        // One folder can win several kinds if its file maps them all. Should the winner's scan
        // fail, the kind stays empty; the runner-up is not kept.
        if (club_best) found.club_logos = scan_logo_dir(app, club_best->folder, LogoKind::Club);
        if (comp_best) found.comp_logos = scan_logo_dir(app, comp_best->folder, LogoKind::Competition);
    }

    std::size_t merged = scan_regens(app, root, faces_folder.value_or(root / "faces"));
    // With regens merged but no faces folder, a result with a count of 0 stands in, so the caller
    // still sees faces as present.
    if (!found.faces && merged > 0) found.faces = GfxFolderInfo{path_text(root / "faces"), 0, false, false};
    return found;
}

GfxDetection detect_graphics_root(const app::AppHandle& app) {
    std::vector<fs::path> roots;
    for (const auto& documents : fmgame::documents_folders(app))
        roots.push_back(documents / fmgame::FAMILY_FOLDER);
    // No Documents folder or no graphics folder gives an empty detection, not an error.
    if (roots.empty()) return {};
    auto graphics = fmgame::find_game_user_subfolder(roots, db::current_edition_is_fm27(app), "graphics");
    if (!graphics) return {};
    return detect_graphics(app, *graphics);
}

GfxDetection gfx_detect_graphics(const app::AppHandle& app) {
    return detect_graphics_root(app);
}

Result<GfxDetection> gfx_set_graphics_root(std::string path, const app::AppHandle& app) {
    fs::path root(path);
    if (!graphics_root::is_directory(root)) return fail(std::string(NO_GRAPHICS_FOLDER_TEXT));
    auto found = detect_graphics(app, root);
    // Merged regens alone are enough to pass, since detect_graphics then fills in faces.
    if (!found.faces && !found.club_logos && !found.comp_logos)
        return fail(std::string(NO_GRAPHICS_FOUND_TEXT));
    return found;
}

} // namespace tessary::commands
