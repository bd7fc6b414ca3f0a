#pragma once

#include <cstdint>
#include <vector>

#include "app/command.hpp"

// The commands of the tactics brought from the game: the import through the open dialog, the list of the
// open save's tactics and the delete by name.
namespace tessary::tactic {

inline constexpr std::string_view TACTIC_FILTER_NAME = "FM tactic";
inline constexpr std::string_view TACTIC_EXTENSION = "fmf";
inline constexpr std::string_view TACTICS_FOLDER = "tactics";
// The name of a tactic whose file stem is missing or not UTF-8.
inline constexpr std::string_view FALLBACK_TACTIC_NAME = "tactic";

std::vector<app::Command> tactic_commands();

} // namespace tessary::tactic
