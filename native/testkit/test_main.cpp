// The main of every native test program. The tests run in a pid namespace of their own: a test that starts
// the synthetic game as fm.exe and has the program look for the running game finds that one alone, however
// many other games (other test runs, a demo) run on the machine, so such tests run side by side.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <gtest/gtest.h>

#include "own_pid_namespace.hpp"

namespace {

int run_tests(int& argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Listing the tests (what CMake's test discovery asks at build time) runs none, and a death test's
// process started afresh by its test runs inside the namespace already and must end as its statement
// made it end: neither needs a namespace of its own.
bool needs_no_namespace(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        for (const char* flag : {"--gtest_list_tests", "--gtest_internal_run_death_test"})
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (!needs_no_namespace(argc, argv)) {
        // The tests end through exit, so that the sanitizers' leak check runs in their process; this one
        // and the namespace's first process leave with _exit and check nothing.
        auto code =
            tessary::testkit::run_in_own_pid_namespace([&]() -> int { std::exit(run_tests(argc, argv)); });
        if (code) _exit(*code);
        std::fprintf(stderr,
                     "tests run beside every process of the machine (no pid namespace of their own: %s)\n",
                     code.error().c_str());
    }
    return run_tests(argc, argv);
}
