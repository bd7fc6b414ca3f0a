/*
 * Connects the compatibility commands to the code that does their work: each handler passes the
 * app handle on and returns the answer as it comes. The handlers return plain values instead of a
 * Result, which leaves them no way to report an error.
 */
#include "compat/commands.hpp"

#include "compat/build_identity.hpp"
#include "compat/build_report.hpp"
#include "compat/compat_status.hpp"
#include "fmgame/install_detection.hpp"

namespace tessary::compat {

json::Value compat_status_handler(const app::AppHandle& app) {
    return compat_status_json(gather_compat_evidence(app));
}

std::optional<std::string> compat_build_report_handler(const app::AppHandle& app) {
    return compose_build_report(app);
}

json::Value detect_game_install(const app::AppHandle& app) {
    return fmgame::read_install_identity(scan_game_installs(app));
}

std::vector<app::Command> compat_commands() {
    // The quoted names are what callers use and need not match the function: "detect_fm" runs
    // detect_game_install.
    return {
        app::command<compat_status_handler>("compat_status", app::Mode::Async, app::app_handle),
        app::command<compat_build_report_handler>("compat_build_report", app::Mode::Async, app::app_handle),
        app::command<detect_game_install>("detect_fm", app::Mode::Async, app::app_handle),
    };
}

} // namespace tessary::compat
