#pragma once

#include "app/command.hpp"

namespace tessary::db {

// The registry row of `fast_reload`: the tracked players of the open save brought up to date from the
// running game, then their role fits and efficiency figures.
app::Command fast_reload_command();

} // namespace tessary::db
