#pragma once

#include <cstdint>
#include <vector>

#include "loadgame/load_result.hpp"
#include "loadgame/run_state.hpp"

namespace tessary::loadgame {

// Steps 7 to 11: the record canary, the player ingest (which ends the load on failure), in-save marking
// and name order, statistics with nationalities and national squads, and the scouting knowledge. Sets
// the run's players_touched.
LoadVoid run_ingest_phase(LoadRun& run);

// The uid of every player, in read order.
std::vector<std::int64_t> read_uids(const std::vector<reader::NativePlayer>& players);

} // namespace tessary::loadgame
