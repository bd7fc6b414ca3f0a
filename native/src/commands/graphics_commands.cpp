/*
 * Builds the table that ties each graphics command's name to its handler and to the source of
 * every handler parameter: a named argument, a managed state or the app handle. The handlers live
 * in other units, and nothing runs here beyond building the rows.
 */
#include "commands/graphics_commands.hpp"

#include <cstdint>
#include <string>

#include "app/managed_states.hpp"
#include "commands/faces.hpp"
#include "commands/graphics_root.hpp"
#include "commands/logo_folders.hpp"
#include "commands/master_face_config.hpp"

namespace tessary::commands {

std::vector<app::Command> graphics_commands() {
    using app::Mode, app::arg, app::state, app::app_handle;
    using Ids = std::vector<std::int64_t>;
    // Each row lists its sources in the order of the handler's parameters, so a changed signature
    // needs its row changed too. The label "map" goes with FacesDir in one row and MasterFaceMap
    // in another, so the type is what tells the states apart.
    return {
        app::command<&gfx_set_faces_dir>("gfx_set_faces_dir", Mode::Async, arg<std::string>("path"),
                                         app_handle),
        app::command<&gfx_detect_faces>("gfx_detect_faces", Mode::Async, app_handle),
        app::command<&gfx_face_files>("gfx_face_files", Mode::Async, arg<Ids>("uids"),
                                      state<app::FacesDir>("map"), state<app::MasterFaceMap>("master")),
        app::command<&gfx_set_master_config>("gfx_set_master_config", Mode::Async, arg<std::string>("path"),
                                             app_handle, state<app::MasterFaceMap>("map")),
        app::command<&gfx_set_logo_dir>("gfx_set_logo_dir", Mode::Async, arg<std::string>("path"),
                                        arg<std::string>("kind"), app_handle),
        app::command<&gfx_logo_files>("gfx_logo_files", Mode::Async, arg<std::string>("kind"),
                                      arg<Ids>("ids"), state<app::LogoDirs>("dirs")),
        app::command<&gfx_detect_graphics>("gfx_detect_graphics", Mode::Async, app_handle),
        app::command<&gfx_set_graphics_root>("gfx_set_graphics_root", Mode::Async, arg<std::string>("path"),
                                             app_handle),
    };
}

} // namespace tessary::commands
