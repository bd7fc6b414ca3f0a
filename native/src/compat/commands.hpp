#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "json/value.hpp"

// The compatibility commands of the connect screen: the status of the game on this PC and the build
// report for a bug report. Neither answers an error.
namespace tessary::compat {

json::Value compat_status_handler(const app::AppHandle& app);
std::optional<std::string> compat_build_report_handler(const app::AppHandle& app);

std::vector<app::Command> compat_commands();

} // namespace tessary::compat
