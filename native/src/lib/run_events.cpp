/*
 * Flags the shutdown for the panic log and the renderer watch before anything is stopped, and may
 * run for both exit events, because the first call already takes the mod's process out of the
 * state.
 */
#include "lib/run_events.hpp"

#include "app/managed_states.hpp"
#include "lib/tervane_exit.hpp"
#include "panic_log/panic_log.hpp"
#include "sweep27/commands.hpp"
#include "webview_watch/renderer_watch.hpp"

namespace tessary::lib {

void on_run_event(const app::AppHandle& app, RunEvent event) {
    if (event != RunEvent::ExitRequested && event != RunEvent::Exit) return;
    panic_log::EXIT_REQUESTED.store(true);
    webview_watch::renderer_watch().lock_ignoring_poison()->teardown = true;
    if (auto* tervane = app.states().try_get<app::TervaneState>()) stop_tervane_on_exit(*tervane);
    sweep27::stop_sweep_on_exit();
}

} // namespace tessary::lib
