#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "reader/game_identity.hpp"
#include "reader/gameversion.hpp"
#include "json/record.hpp"
#include "json/value.hpp"

// Which copies of the game are installed in the user's Steam libraries and which game processes run,
// each with its identity. Only folders and version resources are read, never the game's memory, and
// nothing here fails: whatever cannot be read is passed over.
namespace tessary::fmgame {

// One installed copy of the game.
struct InstallEntry {
    std::string install_dir;
    // The install folder's own name; empty when the path has none.
    std::string folder;
    reader::GameIdentity identity;
    bool operator==(const InstallEntry&) const = default;
};

// One running game process.
struct RunningGame {
    reader::GameIdentity identity;
    std::uint32_t pid = 0;
    bool operator==(const RunningGame&) const = default;
};

// How many directory entries one module search may read before it stops descending.
inline constexpr std::uint32_t PLUGIN_SEARCH_BUDGET = 20'000;
inline constexpr std::uint32_t PLUGIN_SEARCH_DEPTH = 6;

// The version of a game_plugin.dll file, or none when it cannot be read.
using VersionReader = std::function<std::optional<reader::GameVersion>(const std::string& plugin_path)>;
// The identity of a build whose version was read.
using IdentityOfVersion = std::function<reader::GameIdentity(const reader::GameVersion&)>;

// The identity of an install or process whose version could not be read: the major from the path (26 or
// 27) when it names one.
reader::GameIdentity fallback_identity(std::optional<std::uint16_t> major);

// game_plugin.dll of an install folder: at "fm_Data/Plugins/x86_64", else by a bounded search.
std::optional<std::filesystem::path> probe_game_plugin(const std::filesystem::path& install_dir);

// A file named game_plugin.dll (any ASCII case) at most `depth` folder levels deep: a folder's files
// before its subfolders, subfolders in ascending order; every entry read spends one unit of the budget,
// and a spent budget stops the descent (a folder entered is still listed to its end).
std::optional<std::filesystem::path> find_game_plugin_recursive(const std::filesystem::path& folder,
                                                                std::uint32_t depth, std::uint32_t& budget);

// Ascending order of paths, component by component, each compared byte for byte; stable.
void order_install_candidates(std::vector<std::filesystem::path>& paths);

// Whether the path is a game install folder: a folder named "Football Manager..." holding fm.exe.
bool is_game_executable(const std::filesystem::path& path);

// The installs found under "steamapps/common" of each library, in library order; the same folder
// reached through two libraries (ASCII case aside) is listed once.
std::vector<InstallEntry> scan_steam_libraries(const std::vector<std::string>& libraries,
                                               const VersionReader& version_of,
                                               const IdentityOfVersion& identity_of);

// One entry per process id, in the same order.
std::vector<RunningGame> running_games(const std::vector<std::uint32_t>& pids,
                                       const std::function<reader::VersionReading(std::uint32_t)>& version_of,
                                       const IdentityOfVersion& identity_of);

// The process the compatibility status reports: an FM26 known by its version resource first, else one
// whose version could not be read, else the first.
const RunningGame* choose_game_process(const std::vector<RunningGame>& games);

// The first FM26 install known by its version resource as {"exePath", "found", "identity",
// "installDir"}; found false with nulls when there is none.
json::Value read_install_identity(const std::vector<InstallEntry>& installs);

} // namespace tessary::fmgame

template <> struct tessary::json::Record<tessary::fmgame::InstallEntry> {
    using T = tessary::fmgame::InstallEntry;
    static constexpr std::string_view name = "InstallEntry";
    static constexpr auto fields = std::tuple{field("install_dir", &T::install_dir),
                                              field("folder", &T::folder), field("identity", &T::identity)};
};

template <> struct tessary::json::Record<tessary::fmgame::RunningGame> {
    using T = tessary::fmgame::RunningGame;
    static constexpr std::string_view name = "RunningGame";
    static constexpr auto fields = std::tuple{field("identity", &T::identity), field("pid", &T::pid)};
};
