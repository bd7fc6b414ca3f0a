#pragma once

#include <string_view>
#include <vector>

#include "app/command.hpp"

namespace tessary::db {

// The refusal of a command that needs an open save when none is open.
inline constexpr std::string_view NO_SAVE_OPEN = "No save is open";

// The registry rows of the stored saves and the open save's read status and managed scope.
std::vector<app::Command> save_commands();

} // namespace tessary::db
