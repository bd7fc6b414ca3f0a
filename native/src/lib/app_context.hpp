#pragma once

#include <span>

#include "desktop/main_window.hpp"
#include "frontend/embedded_files.hpp"

namespace tessary::lib {

// Everything the desktop shell is built with, fixed inside the program: its identity, the one window
// and the page's files. The page permissions are the fixed table of permissions/page_permissions.
struct AppContext {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    desktop::WindowSettings main_window;
    frontend::FrontendFiles files;
};

// Cannot fail: every part of it is a constant of the program.
AppContext build_context(std::span<const frontend::EmbeddedFile> files);

} // namespace tessary::lib
