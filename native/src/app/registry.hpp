#pragma once

#include "app/dispatch.hpp"

namespace tessary::app {

// The one table of every command the page can call, gathered from each subsystem's rows.
CommandRegistry build_command_registry();

} // namespace tessary::app
