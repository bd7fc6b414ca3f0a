#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "json/value.hpp"

// The compatibility commands of the connect screen: the status of the game on this PC, the build report
// for a bug report and the installed game. None answers an error.
namespace tessary::compat {

json::Value compat_status_handler(const app::AppHandle& app);
std::optional<std::string> compat_build_report_handler(const app::AppHandle& app);

// The installed FM26 found through the Steam libraries, as `read_install_identity` answers it.
json::Value detect_game_install(const app::AppHandle& app);

std::vector<app::Command> compat_commands();

} // namespace tessary::compat
