#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "desktop/main_loop_save_dialog.hpp"

namespace tessary::desktop {
namespace {

constexpr std::string_view CLOSED = "the window has closed: no save dialog can be shown";

// A task waiting for the dialog must not hold up the exit: closing the window answers it.
TEST(MainLoopSaveDialog, ClosingTheWindowAnswersWaitingAndLaterRequests) {
    MainLoopSaveDialog dialog;
    platform::SaveDialogRequest request{"notes.txt", "Text", {"txt"}};
    auto waiting = std::async(std::launch::async, [&] { return dialog.ask(request); });
    // The request waits for the main loop, which does not run here.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    dialog.close();
    auto answer = waiting.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), CLOSED);

    auto later = std::async(std::launch::async, [&] { return dialog.ask(request); }).get();
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error(), CLOSED);
}

} // namespace
} // namespace tessary::desktop
