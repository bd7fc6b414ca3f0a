#pragma once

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

// Club and competition logos from the user's graphics packs: a mapping pack (config.xml maps ids to
// pictures, and the page asks for each id's path) or a numbered folder (<id>.png, addressed by the page).
namespace tessary::commands {

enum class LogoKind { Club, Competition };

// Exactly "club" is the club kind; every other text is the competition kind.
LogoKind logo_kind(std::string_view text) noexcept;

inline constexpr std::string_view NO_LOGOS_TEXT =
    "That folder has no logo .png files (expected FM logos via config.xml or <id>.png)";

// id -> from value + ".png" of every line whose to value is graphics/pictures/<kind's word>/<id>[/...].
std::unordered_map<std::int64_t, std::string> parse_logo_config(std::string_view text, LogoKind kind);

// Scans a logo folder for one kind: stores its mappings in that kind's LogoDirs entry (clears it for a
// numbered folder) and grants the page the folder's direct files.
std::optional<GfxFolderInfo> scan_logo_dir(const app::AppHandle& app, const std::filesystem::path& folder,
                                           LogoKind kind);

// (id, picture path) for each id the kind's mapping pack maps, in the order asked.
std::vector<std::pair<std::int64_t, std::string>>
logo_files(std::string_view kind, const std::vector<std::int64_t>& ids, app::LogoDirs& dirs);

// The commands.
Result<GfxFolderInfo> gfx_set_logo_dir(std::string path, std::string kind, const app::AppHandle& app);
json::Value gfx_logo_files(std::string kind, std::vector<std::int64_t> ids, app::LogoDirs& dirs);

} // namespace tessary::commands
