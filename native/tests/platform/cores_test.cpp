#include "platform/cores.hpp"

#include <thread>

#include <gtest/gtest.h>
#include <sched.h>

namespace {

using tessary::platform::usable_cores;

TEST(UsableCores, FollowsTheAffinityMaskNotTheMachine) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(sched_getaffinity(0, sizeof(mask), &mask), 0);
    EXPECT_EQ(usable_cores(), static_cast<unsigned>(CPU_COUNT(&mask)));

    // A thread narrowed to one core of the mask (as `taskset -c N` narrows a process) sees one.
    int first = 0;
    while (!CPU_ISSET(first, &mask))
        ++first;
    unsigned seen = 0;
    std::thread narrowed([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof(one), &one) == 0) seen = usable_cores();
    });
    narrowed.join();
    EXPECT_EQ(seen, 1u);
}

} // namespace
