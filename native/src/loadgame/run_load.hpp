#pragma once

#include "loadgame/load_result.hpp"
#include "loadgame/run_state.hpp"

// The load proper of a full read: decides which save the read belongs to, opens that save's database,
// writes the read into it step by step and finally makes it the open save. A few steps end the load
// with their error; every other step logs what went wrong and the load goes on. Until the hand-over the
// previously open save stays open.
namespace tessary::loadgame {

LoadResult<LoadGameResult> run_load(LoadRunInputs inputs);

// Step 25: the run's connection becomes the open save, its read-only companion is opened beside it, and
// the answer is made from the run's state.
LoadGameResult hand_over(LoadRun& run);

} // namespace tessary::loadgame
