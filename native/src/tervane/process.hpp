#pragma once

#include <string>

#include "app/managed_states.hpp"
#include "core/result.hpp"

// The companion mod's process side. Starting the mod is switched off in this release, so TervaneState
// stays empty from start-up to exit: the mod never runs and a stop finds nothing to stop.
namespace tessary::tervane {

// The refusal of the switched-off companion mod, for its start and its download.
std::string suspended_text();

// Whether the mod runs; false on a poisoned lock.
bool tervane_is_running(app::TervaneState& state);

// Takes whatever the state holds, leaving it empty, and has a process found there stopped on a thread
// of its own, so that the caller never waits on it. Fails with "lock" on a poisoned lock.
VoidResult spawn_tervane_stop(app::TervaneState& state);

// The commands.
bool tervane_running(app::TervaneState& state);
VoidResult tervane_start(std::string level);
VoidResult tervane_stop(app::TervaneState& state);

} // namespace tessary::tervane
