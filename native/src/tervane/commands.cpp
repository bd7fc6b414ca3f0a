/*
 * Builds the table that binds each companion mod command name to its function, its Sync or Async
 * mode and the source of its parameter: the managed process state, the app handle, or the caller's
 * own `level` text.
 */
#include "tervane/commands.hpp"

#include <string>

#include "app/managed_states.hpp"
#include "tervane/binary.hpp"
#include "tervane/process.hpp"

namespace tessary::tervane {

std::vector<app::Command> tervane_commands() {
    using app::Mode, app::arg, app::state, app::app_handle;
    return {
        app::command<&tervane_running>("tervane_running", Mode::Sync, state<app::TervaneState>("state")),
        app::command<&tervane_start>("tervane_start", Mode::Sync, arg<std::string>("level")),
        app::command<&tervane_stop>("tervane_stop", Mode::Sync, state<app::TervaneState>("state")),
        app::command<&tervane_binary_status>("tervane_binary_status", Mode::Async, app_handle),
        app::command<&tervane_ensure_binary>("tervane_ensure_binary", Mode::Async, app_handle),
    };
}

} // namespace tessary::tervane
