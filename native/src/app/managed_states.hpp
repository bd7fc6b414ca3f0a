#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/managed_state.hpp"
#include "db/connection.hpp"
#include "permissions/asset_scope.hpp"

// The nine process-wide states that commands share. Each is one value behind its own lock; commands
// declare the ones they take, and the start-up hook registers all of them before the first command.
namespace tessary::app {

// The game edition in use; stored as one byte, 0 for FM26 and 1 for FM27.
enum class Edition : std::uint8_t { Fm26 = 0, Fm27 = 1 };

// The faces folder the face lookup answers from: each uid's picture as a file name relative to `root`
// (from the folder's config.xml) or as an absolute path (from a regen pack).
struct FacesScan {
    std::filesystem::path root;
    std::unordered_map<std::int64_t, std::string> map;
};

// One scanned logo pack: each id's picture file name, relative to `root`. Never stored with an empty map.
struct LogoDir {
    std::filesystem::path root;
    std::unordered_map<std::int64_t, std::string> map;
};

// The companion mod's running process with the pipe to its standard input.
struct TervaneProcess {
    int pid = -1;
    int stdin_fd = -1;
};

// The read-write connection to global.sqlite, opened and migrated at start-up.
struct GlobalDb : Managed<db::Connection> {
    static constexpr std::string_view type_name = "app_lib::db::GlobalDb";
    explicit GlobalDb(db::Connection connection) : Managed<db::Connection>(std::move(connection)) {}
};
// The open save's read-write connection; empty while no save is open.
struct SaveDb : Managed<std::optional<db::Connection>> {
    static constexpr std::string_view type_name = "app_lib::commands::SaveDb";
};
// The open save's read-only companion connection, for heavy read-only queries.
struct SaveDbRo : Managed<std::optional<db::Connection>> {
    static constexpr std::string_view type_name = "app_lib::commands::SaveDbRo";
};
// The faces folder last scanned with mappings (or given regen mappings); empty for a flat folder.
struct FacesDir : Managed<std::optional<FacesScan>> {
    static constexpr std::string_view type_name = "app_lib::commands::FacesDir";
};
// Face mappings of the user's master config.xml.
struct MasterFaceMap : Managed<std::unordered_map<std::int64_t, std::string>> {
    static constexpr std::string_view type_name = "app_lib::commands::MasterFaceMap";
};
// The club and the competition logo pack, each present while its kind's folder was last scanned as a
// mapping pack.
struct LogoPacks {
    std::optional<LogoDir> club;
    std::optional<LogoDir> competition;
};
struct LogoDirs : Managed<LogoPacks> {
    static constexpr std::string_view type_name = "app_lib::commands::LogoDirs";
};
struct TervaneState : Managed<std::optional<TervaneProcess>> {
    static constexpr std::string_view type_name = "app_lib::tervane::TervaneState";
};
struct ActiveEdition : Managed<Edition> {
    static constexpr std::string_view type_name = "app_lib::fmgame::ActiveEdition";
    ActiveEdition() : Managed<Edition>(Edition::Fm26) {}
};
// The folders the page may load files from through the asset protocol; empty at start, only grows.
struct AssetProtocolScope : Managed<permissions::AssetScope> {
    static constexpr std::string_view type_name = "app_lib::permissions::AssetProtocolScope";
};

class StateRegistry;
// Registers the nine states with their start values, in the order of start-up; GlobalDb takes the
// connection start-up opened.
void manage_initial_states(StateRegistry& registry, db::Connection global_db);

} // namespace tessary::app
