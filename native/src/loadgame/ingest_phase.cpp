#include "loadgame/ingest_phase.hpp"

namespace tessary::loadgame {

LoadVoid run_ingest_phase(LoadRun& run) {
    // No player is written yet: the run goes from the capture to the hand-over.
    run.players_touched = 0;
    return {};
}

} // namespace tessary::loadgame
