#pragma once

#include <vector>

#include "app/command.hpp"

namespace tessary::db {

// The registry rows of the tracked players' history and the cohort figures: one player's progression, the
// managed squad's progression, the youth intake cohorts and the cohort scatter.
std::vector<app::Command> progression_commands();

} // namespace tessary::db
