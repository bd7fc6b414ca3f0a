#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/app_handle.hpp"
#include "app/managed_states.hpp"
#include "commands/graphics_packs.hpp"
#include "core/result.hpp"

// Players' faces from the user's graphics packs: a faces folder, flat (pictures named <uid>.png, whose
// paths the page builds itself) or mapped by its config.xml, and the regen packs beside and inside it,
// whose mappings join the folder's. The lookup answers the master config's mappings first.
namespace tessary::commands {

// The most stems a regen pack's index of bare picture names holds.
inline constexpr std::size_t REGEN_STEM_CAP = 300000;

inline constexpr std::string_view NO_FACES_TEXT =
    "That folder has no .png files (expected FM player pictures named <uid>.png)";

// Scans a faces folder: stores its mappings in FacesDir (clears it for a flat folder) and grants the page
// the folder's direct files.
std::optional<GfxFolderInfo> scan_faces_dir(const app::AppHandle& app, const std::filesystem::path& folder);

// The faces folder of the game's graphics folder under the first Documents folder that has the edition's
// folder: "faces", the graphics folder itself, then each of its subfolders in listing order.
std::optional<GfxFolderInfo> detect_faces_dir(const app::AppHandle& app);

// (uid, picture path) for each uid that the master config or the faces folder maps, in the order asked.
std::vector<std::pair<std::int64_t, std::string>>
face_files(const std::vector<std::int64_t>& uids, app::FacesDir& faces, app::MasterFaceMap& master);

// One record of a regen config line: the uid of graphics/pictures/person/[r-]<uid>/portrait and the
// from value.
struct RegenEntry {
    std::int64_t uid = 0;
    std::string from;
    bool operator==(const RegenEntry&) const = default;
};
std::optional<RegenEntry> parse_regen_line(std::string_view line);
std::vector<RegenEntry> parse_regen_lines(std::string_view text);

// The .png files under a regen pack by stem, down to four folders below it (linked folders not entered),
// at most `cap` stems; the first file met for a stem is kept.
std::unordered_map<std::string, std::filesystem::path>
regen_stem_index(const std::filesystem::path& candidate, std::size_t cap = REGEN_STEM_CAP);

// Merges the regen packs found beside the faces folder (in `base`) and inside it into FacesDir, granting
// each pack's whole tree; the number of mappings merged.
std::size_t scan_regens(const app::AppHandle& app, const std::filesystem::path& base,
                        const std::filesystem::path& faces, std::size_t stem_cap = REGEN_STEM_CAP);

// The commands.
Result<GfxFolderInfo> gfx_set_faces_dir(std::string path, const app::AppHandle& app);
std::optional<GfxFolderInfo> gfx_detect_faces(const app::AppHandle& app);
json::Value gfx_face_files(std::vector<std::int64_t> uids, app::FacesDir& faces, app::MasterFaceMap& master);

} // namespace tessary::commands
