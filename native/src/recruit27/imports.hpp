#pragma once

#include <cstdint>
#include <string_view>

#include "recruit27/env.hpp"

// The imported functions game code calls that the interpreter answers by a model.
namespace tessary::recruit27 {

// The family of an imported function by its exact name (case-sensitive); UNMODELLED_IMPORT for the rest.
ImportFamily classify_import(std::string_view name);

// The hook's answer for an address outside the game module.
HookOutcome model_import(RunEnv& env, Machine& machine, std::uint64_t rip);

} // namespace tessary::recruit27
