#include "loadgame/names_phase.hpp"

namespace tessary::loadgame {

LoadVoid run_names_phase(LoadRun& run) {
    // Until the save's metadata and roster are written, the answer's roster is what the detection found.
    run.roster = run.detected_scopes;
    return {};
}

} // namespace tessary::loadgame
