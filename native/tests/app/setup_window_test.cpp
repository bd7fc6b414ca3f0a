/*
 * Runs setup_app with a fake main window that notes the order of its calls and returns results
 * prepared by the test. The test then reads the log file to see which failures left a warning, and
 * checks that start-up went on regardless.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "app/managed_states.hpp"
#include "app/setup.hpp"
#include "app_harness.hpp"
#include "logging/log.hpp"

namespace tessary::app {
namespace {

class FakeMainWindow final : public MainWindowSetup {
public:
    // A default VoidResult means success, so a test sets only the step that should fail.
    VoidResult restore_result;
    VoidResult watch_result;
    std::vector<std::string> steps;
    VoidResult restore_geometry() override {
        steps.push_back("restore");
        return restore_result;
    }
    void pin_webview_scale() override { steps.push_back("scale"); }
    VoidResult watch_renderer() override {
        steps.push_back("watch");
        return watch_result;
    }
};

TEST(SetupMainWindow, RestoresThenPinsThenWatchesAndAFailedRestoreIsOnlyAWarning) {
    struct Case {
        VoidResult restore;
        VoidResult watch;
        std::vector<std::string> warnings;
    };
    // The rows are: all well, a failed restore, a failed watch. Only the failed restore is
    // expected to leave a warning line.
    const Case cases[] = {
        {{}, {}, {}},
        {fail("bad geometry"), {}, {"[WARN][app_lib] window-state restore failed: bad geometry"}},
        {{}, fail("no web view"), {}},
    };
    for (const auto& c : cases) {
        testkit::TempDir dir;
        StateRegistry states;
        EventBus events;
        AsyncRuntime runtime(1, 1);
        AppHandle app(states, events, runtime, AppFolders::under(dir.path()), {});
        FakeMainWindow window;
        window.restore_result = c.restore;
        window.watch_result = c.watch;
        ASSERT_TRUE(setup_app(app, {.log_to_stdout = false, .main_window = &window}));
        EXPECT_EQ(window.steps, (std::vector<std::string>{"restore", "scale", "watch"}));
        // The log is taken down before its file is read, and before the next pass sets up another
        // in a new folder.
        log::uninstall();
        std::ifstream log_file(*app.app_log_dir() / log::LOG_FILE_NAME);
        std::vector<std::string> warnings;
        for (std::string line; std::getline(log_file, line);)
            if (line.find("[WARN]") != std::string::npos)
                warnings.push_back(line.substr(line.find("[WARN]")));
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_NE(states.try_get<GlobalDb>(), nullptr);
    }
}

} // namespace
} // namespace tessary::app
