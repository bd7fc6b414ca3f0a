/*
 * Lists the shell's four commands for the app's registry, pairing each handler with the name it is
 * called by, its run mode and its arguments. The first two run as Sync, while reading the log and
 * saving a file run as Async.
 */
#include "commands/shell_commands.hpp"

#include "commands/diagnostics.hpp"

namespace tessary::commands {

std::vector<app::Command> shell_commands() {
    using namespace app;
    std::vector<Command> rows;
    rows.push_back(command<diag_breadcrumb>("diag_breadcrumb", Mode::Sync, arg<std::string>("tag"),
                                            arg<std::optional<std::uint32_t>>("seq")));
    rows.push_back(command<sys_windows_version>("sys_windows_version", Mode::Sync, app_handle));
    rows.push_back(command<read_app_log>("read_app_log", Mode::Async, app_handle));
    rows.push_back(command<save_text_file>("save_text_file", Mode::Async, app_handle,
                                           arg<std::string>("defaultName"), arg<std::string>("content")));
    return rows;
}

} // namespace tessary::commands
