#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/main_loop_save_dialog.hpp"

namespace tessary::desktop {
namespace {

using Ask = std::function<Result<std::optional<platform::SaveLocation>>(MainLoopSaveDialog&)>;

// A task waiting for a dialog must not hold up the exit: closing the window answers it.
TEST(MainLoopSaveDialog, ClosingTheWindowAnswersWaitingAndLaterRequests) {
    struct Case {
        const char* kind;
        Ask ask;
        std::string closed;
    };
    const std::vector<Case> cases = {
        {"save",
         [](MainLoopSaveDialog& dialog) {
             return dialog.ask({"notes.txt", "Text", {"txt"}, std::nullopt});
         },
         "the window has closed: no save dialog can be shown"},
        {"open",
         [](MainLoopSaveDialog& dialog) {
             return dialog.ask_open({"FM Shortlist", {"fmf"}, std::filesystem::path("/tmp")});
         },
         "the window has closed: no open dialog can be shown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        MainLoopSaveDialog dialog;
        auto waiting = std::async(std::launch::async, [&] { return c.ask(dialog); });
        // The request waits for the main loop, which does not run here.
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        dialog.close();
        auto answer = waiting.get();
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.closed);

        auto later = std::async(std::launch::async, [&] { return c.ask(dialog); }).get();
        ASSERT_FALSE(later);
        EXPECT_EQ(later.error(), c.closed);
    }
}

} // namespace
} // namespace tessary::desktop
