#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::db {

// The open save's precomputed rankings (role fit, efficiency) and the Moneyball lens's breakpoints.
std::vector<app::Command> analytics_commands();

} // namespace tessary::db
