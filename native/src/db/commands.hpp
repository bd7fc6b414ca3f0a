#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::db {

// The registry rows of the stored saves and the open save's read status and managed scope.
std::vector<app::Command> save_commands();

} // namespace tessary::db
