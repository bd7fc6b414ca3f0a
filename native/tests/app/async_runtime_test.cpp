#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "app/async_runtime.hpp"

namespace tessary::app {
namespace {

using namespace std::chrono_literals;

TEST(AsyncRuntime, StartsNoThreadBeforeTheFirstTask) {
    AsyncRuntime runtime(8, 16);
    EXPECT_EQ(runtime.started_threads(), 0u);
}

// One task after another finds the thread of the one before idle and starts no other.
TEST(AsyncRuntime, TasksOneAfterAnotherShareOneThread) {
    AsyncRuntime runtime(8, 16);
    std::set<std::thread::id> ran_on;
    for (int i = 0; i < 5; ++i) {
        std::promise<std::thread::id> done;
        auto ran = done.get_future();
        runtime.spawn([&done] { done.set_value(std::this_thread::get_id()); });
        ran_on.insert(ran.get());
        // Time for the thread to go back to waiting, as between two polls of the page.
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(runtime.started_threads(), 1u);
    EXPECT_EQ(ran_on.size(), 1u);
}

// Tasks that wait for each other all run at once: each starts a thread of its own while the pool has room.
TEST(AsyncRuntime, TasksRunningAtOnceStartAThreadEach) {
    for (bool blocking : {false, true}) {
        SCOPED_TRACE(blocking ? "blocking pool" : "task pool");
        AsyncRuntime runtime(4, 4);
        std::latch all_running(4);
        for (int i = 0; i < 4; ++i) {
            auto task = [&all_running] { all_running.arrive_and_wait(); };
            blocking ? runtime.spawn_blocking(task) : runtime.spawn(task);
        }
        all_running.wait();
        EXPECT_EQ(runtime.started_threads(), 4u);
    }
}

// Beyond its size a pool starts no thread: the tasks wait in the queue and all run in the end.
TEST(AsyncRuntime, TasksBeyondThePoolsSizeWaitAndRun) {
    AsyncRuntime runtime(2, 1);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<int> finished = 0;
    for (int i = 0; i < 10; ++i)
        runtime.spawn([released, &finished] {
            released.wait();
            ++finished;
        });
    for (int i = 0; i < 5; ++i)
        runtime.spawn_blocking([released, &finished] {
            released.wait();
            ++finished;
        });
    EXPECT_EQ(runtime.started_threads(), 3u);
    release.set_value();
    runtime.shut_down();
    EXPECT_EQ(finished, 15);
    EXPECT_EQ(runtime.started_threads(), 0u);
}

} // namespace
} // namespace tessary::app
