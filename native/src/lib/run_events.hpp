#pragma once

#include "app/app_handle.hpp"

// What the program does on the application's run events: on exit requested and on exit it marks the
// program as exiting (for the panic log and the renderer watch), stops the companion mod and stops the
// background sweep, waiting at most for the player it is evaluating.
namespace tessary::lib {

enum class RunEvent { Ready, WindowEvent, ExitRequested, Exit };

void on_run_event(const app::AppHandle& app, RunEvent event);

} // namespace tessary::lib
