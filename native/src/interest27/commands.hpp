#pragma once

#include <vector>

#include "app/command.hpp"

// The transfer-interest commands of FM27 careers: whether the running build can be checked, the verdicts of
// given players (stored, or evaluated and stored), the check of the players matching a filter with its
// progress event, its cancel, and forgetting every stored verdict.
namespace tessary::interest27 {

inline constexpr std::string_view PROGRESS_EVENT = "fm27-interest-progress";

std::vector<app::Command> interest_commands();

} // namespace tessary::interest27
