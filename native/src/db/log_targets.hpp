#pragma once

#include <string_view>

// The log targets of the storage code's areas.
namespace tessary::db {

inline constexpr std::string_view BACKUP_LOG_TARGET = "app_lib::db::backup";
inline constexpr std::string_view COMMANDS_LOG_TARGET = "app_lib::db::commands";
inline constexpr std::string_view MIGRATIONS_LOG_TARGET = "app_lib::db::migrations";
inline constexpr std::string_view SAVE_REGISTRY_LOG_TARGET = "app_lib::db::save_registry";
inline constexpr std::string_view TOP_ROLE_LOG_TARGET = "app_lib::db::top_role";
inline constexpr std::string_view WRITERS_LOG_TARGET = "app_lib::db::writers";
// The editions table belongs to the game install's area.
inline constexpr std::string_view FMGAME_LOG_TARGET = "app_lib::fmgame";

} // namespace tessary::db
