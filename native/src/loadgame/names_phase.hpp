#pragma once

#include "loadgame/load_result.hpp"
#include "loadgame/run_state.hpp"

namespace tessary::loadgame {

// Steps 12 to 18: names of clubs, competitions and nations (with the FM27 club identity), the human mark,
// the nationality pool, the game date and ages, the save metadata, the roster and process fingerprint,
// the staff and the data epoch. Sets the run's game date and roster.
LoadVoid run_names_phase(LoadRun& run);

} // namespace tessary::loadgame
