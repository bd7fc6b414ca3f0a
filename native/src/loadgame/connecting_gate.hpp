#pragma once

#include <cstdint>
#include <string>

#include "loadgame/load_result.hpp"
#include "loadgame/run_state.hpp"
#include "reader/gameversion.hpp"

namespace tessary::loadgame {

// Whether a read of this build is written only after its data contract passed for the running process:
// FM26 from 26.4 on, and FM27 builds the registry does not know.
bool build_needs_contract(const reader::GameVersion& version);

// Step 1 of the run: refuses a build that may not be read, and a build that needs a passing data contract
// when none passed for this process under this version text. Sets the FM27 flag and the version text.
LoadVoid run_connecting_gate(LoadRun& run);

} // namespace tessary::loadgame
