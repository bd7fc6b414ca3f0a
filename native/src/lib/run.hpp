#pragma once

#include <span>

#include "frontend/embedded_files.hpp"

namespace tessary::lib {

inline constexpr std::string_view WEBVIEW_ARGUMENTS_VARIABLE = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
inline constexpr std::string_view WEBVIEW_ARGUMENTS_DEFAULT = "--js-flags=--max-old-space-size=4096";

// Gives the web view's start arguments their default when the variable is absent; a value already
// set, the empty one included, stays.
void default_webview_arguments();

// The desktop application: the window "main" with the page, until the window closes or the program
// is asked to end (SIGINT, SIGTERM). Returns the exit status; relaunches the program when the page
// asked for a restart. Fails with status 1 when no display can be opened.
int run(int argc, char** argv, std::span<const frontend::EmbeddedFile> files);

} // namespace tessary::lib
