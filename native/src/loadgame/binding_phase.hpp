#pragma once

#include "loadgame/load_result.hpp"
#include "loadgame/run_state.hpp"

namespace tessary::loadgame {

// Steps 19 to 24: the managed bindings, the ownership marking, the intake cohort, the progression write,
// the adoption of earlier saves, and the read's duration with its summary line. Sets the run's
// adopted_from and adoption_candidates.
LoadVoid run_binding_phase(LoadRun& run);

} // namespace tessary::loadgame
