#pragma once

#include <chrono>

#include "app/managed_states.hpp"

// Stopping the companion mod when the program ends.
namespace tessary::lib {

inline constexpr int TERVANE_STOP_PAUSES = 30;
inline constexpr auto TERVANE_STOP_PAUSE = std::chrono::milliseconds(100);

// Asks the process to stop ("stop\n" on its standard input, which is then closed), looks whether it
// has ended at once and after each of up to `pauses` pauses, and kills it when it is still running
// after the last one or its state cannot be read. Every error is swallowed.
void stop_tervane_gracefully(const app::TervaneProcess& process, int pauses);

// Takes the mod's process out of the state (leaving it empty) and stops it gracefully with 30
// pauses. Does nothing when the state's lock is poisoned. Blocks the caller for about 3 seconds at
// most, plus the kill.
void stop_tervane_on_exit(app::TervaneState& state);

} // namespace tessary::lib
