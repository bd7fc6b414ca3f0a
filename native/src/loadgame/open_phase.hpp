#pragma once

#include <cstdint>

#include "loadgame/load_result.hpp"
#include "loadgame/run_state.hpp"

namespace tessary::loadgame {

// Steps 4 to 6: opens (creating and migrating) the save's database, clears an FM27 save's stored league
// reputations and tiers, and captures the tracked players before anything of this read is written.
// Only a failure to open ends the load.
LoadVoid run_open_phase(LoadRun& run);

// The FM27 league clear alone: each FM27 read writes league reputations and tiers afresh. It is the first
// write of the read, so it marks the read begun in its own transaction.
void clear_fm27_league_reputation(db::Connection& connection, std::int64_t read_time);

} // namespace tessary::loadgame
