/*
 * Answers whether the companion mod runs and stops it, both through the one optional process in
 * the locked state, and refuses each start with the suspension text.
 */
#include "tervane/process.hpp"

#include <optional>
#include <thread>
#include <utility>

#include "compat/compat_error.hpp"
#include "compat/enums.hpp"
#include "lib/tervane_exit.hpp"

namespace tessary::tervane {

std::string suspended_text() {
    return compat::CompatError{compat::CompatError::Suspended{compat::Capability::TervaneMod}}.text();
}

bool tervane_is_running(app::TervaneState& state) {
    auto guard = state.lock();
    if (!guard) return false;
    return (*guard)->has_value();
}

VoidResult spawn_tervane_stop(app::TervaneState& state) {
    std::optional<app::TervaneProcess> process;
    {
        auto guard = state.lock();
        if (!guard) return fail("lock");
        // Emptying the state under the lock lets only one of two simultaneous stops get the
        // process.
        process = std::exchange(**guard, std::nullopt);
    }
    // The lock is already released here, and the detached thread works on its own copy.
    if (process)
        std::thread([stopped = *process] {
            lib::stop_tervane_gracefully(stopped, lib::TERVANE_STOP_PAUSES);
        }).detach();
    return {};
}

bool tervane_running(app::TervaneState& state) {
    return tervane_is_running(state);
}

VoidResult tervane_start(std::string level) {
    (void)level;
    return fail(suspended_text());
}

VoidResult tervane_stop(app::TervaneState& state) {
    return spawn_tervane_stop(state);
}

} // namespace tessary::tervane
