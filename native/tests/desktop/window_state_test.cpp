/*
 * Checks the window geometry kept on disk and the stepping of the zoom factor. The geometry tests
 * write into a temporary directory, read the same path back and compare the fields or part of the
 * error text. The zoom test needs no file: it passes a current factor and a direction and compares
 * the next factor.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "desktop/main_window.hpp"
#include "desktop/window_state.hpp"

namespace tessary::desktop {
namespace {

TEST(WindowStateFile, KeepsEveryWindowsGeometryAcrossAWriteAndARead) {
    testkit::TempDir dir;
    auto file = dir.path() / WINDOW_STATE_FILE;
    WindowStates states;
    states["main"] = WindowGeometry{1400, 900, 40, 60, true, true, false, false};
    // The sign of x and all four flags differ from the first window's, so a mixed-up field or a
    // lost minus shows.
    states["other"] = WindowGeometry{300, 200, -10, 0, false, false, true, true};
    ASSERT_TRUE(write_window_states(file, states));
    auto read = read_window_states(file);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->size(), 2u);
    const auto& main = read->at("main");
    EXPECT_EQ(std::tie(main.width, main.height, main.x, main.y, main.maximized),
              std::tuple(1400, 900, 40, 60, true));
    const auto& other = read->at("other");
    EXPECT_EQ(std::tie(other.x, other.visible, other.decorated, other.fullscreen),
              std::tuple(-10, false, true, true));
    // The partial file must be gone once the write has succeeded.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ".window-state.json.partial"));
}

TEST(WindowStateFile, AMissingFileIsAFirstStartAndABrokenOneAnError) {
    testkit::TempDir dir;
    auto file = dir.path() / WINDOW_STATE_FILE;
    auto none = read_window_states(file);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    struct Case {
        std::string text;
        std::string error_part;
    };
    const Case cases[] = {
        {"not json", "is not a window-state file"},
        {"[]", "is not a window-state file"},
        {R"({"main":{"width":0,"height":10,"x":0,"y":0}})", "window main: width"},
        {R"({"main":{"width":10,"height":10,"x":"0","y":0}})", "window main: x"},
        {R"({"main":{"width":10,"height":10,"x":0,"y":0,"maximized":1}})", "window main: maximized"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the read, and trunc drops the previous case's text.
        std::ofstream(file, std::ios::trunc) << c.text;
        auto read = read_window_states(file);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().find(c.error_part), std::string::npos) << read.error();
    }
}

TEST(ZoomKeys, StepThroughTheWebViewsZoomLevels) {
    struct Case {
        double current;
        int direction;
        double expected;
    };
    // Between two levels the nearest one in the direction is taken: 1.05 goes up to 1.1 and down
    // to 1.0. The ends hold at 5.0 and 0.25, and direction 0 goes back to 1.0.
    const Case cases[] = {{1.0, 1, 1.1}, {1.0, -1, 0.9},   {1.05, 1, 1.1}, {1.05, -1, 1.0},
                          {5.0, 1, 5.0}, {0.25, -1, 0.25}, {2.0, 0, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.current, c.direction));
        EXPECT_DOUBLE_EQ(next_zoom_step(c.current, c.direction), c.expected);
    }
}

} // namespace
} // namespace tessary::desktop
