#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "own_pid_namespace.hpp"
#include "reader/process.hpp"
#include "synthetic/game_process.hpp"

namespace pid_namespace_test {

namespace reader = tessary::reader;
using tessary::testkit::run_in_own_pid_namespace;
using tessary::testkit::synthetic::SyntheticGame;

// What the nested side reports through a pipe, as pids of its own namespace: its game, what the process
// discovery chose (0 for none), then every fm.exe it listed.
std::vector<std::uint32_t> read_all(int fd) {
    std::vector<std::uint32_t> values;
    std::uint32_t value;
    ssize_t n;
    while ((n = read(fd, &value, sizeof value)) == sizeof value || (n < 0 && errno == EINTR))
        if (n > 0) values.push_back(value);
    return values;
}

// Two runs at once: game A runs where this test runs, game B in a namespace nested in it by the function
// the test programs' main runs their tests with. The nested side lists and chooses exactly B; A, running
// all the while, stays out of its sight.
TEST(OwnPidNamespace, ANestedRunFindsOnlyItsOwnGame) {
    SyntheticGame::Options options;
    options.players = 40;
    auto a = SyntheticGame::start(options);
    ASSERT_TRUE(a.has_value()) << a.error();
    auto here = reader::list_game_processes();
    ASSERT_NE(std::ranges::find(here, (*a)->pid()), here.end());

    int seen[2];
    ASSERT_EQ(pipe(seen), 0);
    auto code = run_in_own_pid_namespace([&]() -> int {
        close(seen[0]);
        options.seed = 2;
        auto b = SyntheticGame::start(options);
        if (!b) return 2;
        std::vector<std::uint32_t> report{(*b)->pid(), reader::find_fm_process().value_or(0)};
        auto listed = reader::list_game_processes();
        report.insert(report.end(), listed.begin(), listed.end());
        auto bytes = static_cast<ssize_t>(report.size() * sizeof report.front());
        return write(seen[1], report.data(), static_cast<std::size_t>(bytes)) == bytes ? 0 : 3;
    });
    close(seen[1]);
    auto report = read_all(seen[0]);
    close(seen[0]);
    if (!code) GTEST_SKIP() << "no pid namespace here: " << code.error();
    ASSERT_EQ(*code, 0) << "the nested side could not start its game (2) or report (3)";

    ASSERT_GE(report.size(), 2u);
    auto b = report[0];
    EXPECT_EQ(report[1], b);
    EXPECT_THAT(std::vector(report.begin() + 2, report.end()), testing::ElementsAre(b));
    // A ran on through the nested run.
    here = reader::list_game_processes();
    EXPECT_NE(std::ranges::find(here, (*a)->pid()), here.end());
}

} // namespace pid_namespace_test
