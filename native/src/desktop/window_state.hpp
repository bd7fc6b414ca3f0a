#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "core/result.hpp"

// The windows' geometry between runs: written for every window when the program exits, read back
// when a window is created, in ".window-state.json" of the application-data folder.
namespace tessary::desktop {

inline constexpr std::string_view WINDOW_STATE_FILE = ".window-state.json";

// Size and position of the window's normal (not maximised) state in logical pixels, and its flags.
struct WindowGeometry {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    bool maximized = false;
    bool visible = true;
    bool decorated = false;
    bool fullscreen = false;
};

using WindowStates = std::map<std::string, WindowGeometry, std::less<>>;

// A missing file is an empty set of states; a file that cannot be read or understood is an error.
Result<WindowStates> read_window_states(const std::filesystem::path& file);
// Writes the states, replacing the file whole (written aside and renamed into place).
VoidResult write_window_states(const std::filesystem::path& file, const WindowStates& states);

} // namespace tessary::desktop
