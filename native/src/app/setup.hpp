#pragma once

#include "app/app_handle.hpp"
#include "core/result.hpp"

namespace tessary::app {

// The start-up steps that belong to the main window; the browser mode has no window and none of them.
class MainWindowSetup {
public:
    virtual ~MainWindowSetup() = default;
    // Applies the window's saved geometry; an error says why it could not be applied.
    virtual VoidResult restore_geometry() = 0;
    // Keeps the page's scale in step with the window's scale factor and size.
    virtual void pin_webview_scale() = 0;
    // Installs the renderer-crash watch; an error means the window runs without it.
    virtual VoidResult watch_renderer() = 0;
};

struct SetupOptions {
    bool log_to_stdout = true;
    // The window labelled "main", when there is one.
    MainWindowSetup* main_window = nullptr;
};

// The one-time start-up: logging, the start line, the panic log, the data folders, global.sqlite at
// its schema and the managed states. Returns an error only when logging cannot be set up; a failed
// data step panics with the step's name ("app_data_dir", "create saves dir", "open global.sqlite",
// "global schema"). Then the main window, when there is one: its saved geometry (a failure is a
// warning), its scale and its renderer watch.
VoidResult setup_app(const AppHandle& app, SetupOptions options = {});

} // namespace tessary::app
