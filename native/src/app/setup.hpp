#pragma once

#include "app/app_handle.hpp"
#include "core/result.hpp"

namespace tessary::app {

struct SetupOptions {
    bool log_to_stdout = true;
};

// The one-time start-up: logging, the start line, the panic log, the data folders, global.sqlite at
// its schema and the managed states. Returns an error only when logging cannot be set up; a failed
// data step panics with the step's name ("app_data_dir", "create saves dir", "open global.sqlite",
// "global schema").
VoidResult setup_app(const AppHandle& app, SetupOptions options = {});

} // namespace tessary::app
