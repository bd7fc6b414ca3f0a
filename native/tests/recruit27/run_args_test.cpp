/*
 * Checks the two ends of a recruitment run: how its arguments are laid out in the machine's
 * scratch memory, and how the enumerated paths are reduced to numbers. The layout tests build
 * blocks on a machine over empty memory and read them back. Blocks are handed out one after
 * another, so the expected addresses hold only on a machine that has allocated nothing before. The
 * summary tests run no code and work on handmade outcomes.
 */
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "empty_memory.hpp"
#include "recruit27/run_args.hpp"

namespace tessary::recruit27::run_args_test {
namespace {

using native_exec::SCRATCH_BASE;
using native_exec::StopReason;

// Four different values, so that two swapped words show up in the layout checks.
constexpr SearchContext CONTEXT{.w0 = 0x1000, .w1 = 0x2001, .w2 = 0x3002, .w3 = 0x4003};

// A fresh machine over memory that has nothing in it.
struct FreshMachine {
    testkit::EmptyMemory memory;
    // The page source is built over the memory and the machine over the page source, so the three
    // have to stay declared in this order.
    native_exec::PageSource pages{memory, 0x180000000, 0x186000000};
    Machine machine{pages, 0, 0};

    std::uint64_t u64(std::uint64_t address) { return machine.read_u64(address).value(); }
    std::vector<std::uint8_t> bytes(std::uint64_t address, std::size_t length) {
        std::vector<std::uint8_t> out(length);
        // A failed read is recorded but does not end the test; the caller then gets zeros, which
        // can equal an expected zero block.
        EXPECT_TRUE(machine.read_memory(address, out));
        return out;
    }
};

TEST(SearchContextBlock, HoldsTheWordsInTheRecordsOrder) {
    FreshMachine fresh;
    auto address = build_search_context(fresh.machine, CONTEXT);
    ASSERT_TRUE(address);
    EXPECT_EQ(*address, SCRATCH_BASE);
    EXPECT_EQ(fresh.u64(*address + 0), 0u);
    // w1 comes before w0 in the block. The five words end at offset 40, and 24 zero bytes fill it
    // up to 64.
    EXPECT_EQ(fresh.u64(*address + 8), CONTEXT.w1);
    EXPECT_EQ(fresh.u64(*address + 16), CONTEXT.w0);
    EXPECT_EQ(fresh.u64(*address + 24), CONTEXT.w2);
    EXPECT_EQ(fresh.u64(*address + 32), CONTEXT.w3);
    EXPECT_EQ(fresh.bytes(*address + 40, 24), std::vector<std::uint8_t>(24, 0));
    EXPECT_EQ(fresh.machine.scratch_next(), SCRATCH_BASE + 64);
}

TEST(RecruitArguments, BlocksOnAFreshMachine) {
    struct Case {
        const char* name;
        std::function<Step<std::vector<std::uint64_t>>(Machine&)> build;
    };
    const Case cases[] = {
        {"score", [](Machine& m) { return score_arguments(m, 0xabcdef0123, CONTEXT); }},
        {"threshold", [](Machine& m) { return threshold_arguments(m, 0x7e, 0xabcdef0123, CONTEXT); }},
        {"score, as enumerate_paths takes it", score_argument_builder(0xabcdef0123, CONTEXT)},
        {"threshold, as enumerate_paths takes it", threshold_argument_builder(0x7e, 0xabcdef0123, CONTEXT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own machine: a second build on the same one would start at
        // 0x6f2000000090, and the addresses below would not hold.
        FreshMachine fresh;
        auto arguments = c.build(fresh.machine);
        ASSERT_TRUE(arguments);
        // The 64-byte block, the 16-byte block, then the 64-byte context block.
        EXPECT_EQ(*arguments, (std::vector<std::uint64_t>{0x6f2000000000, 0x6f2000000040, 0x6f2000000050}));
        EXPECT_EQ(fresh.u64(0x6f2000000040), 0u);
        EXPECT_EQ(fresh.u64(0x6f2000000048), 0xabcdef0123u);
        EXPECT_EQ(fresh.u64(0x6f2000000050 + 8), CONTEXT.w1);
        EXPECT_EQ(fresh.u64(0x6f2000000050 + 16), CONTEXT.w0);
        EXPECT_EQ(fresh.machine.scratch_next(), 0x6f2000000090u);
    }
}

TEST(RecruitArguments, ThresholdFirstBlockHoldsOnlyTheFlagAndOne) {
    FreshMachine fresh;
    auto arguments = threshold_arguments(fresh.machine, 0x7e, 5, CONTEXT);
    ASSERT_TRUE(arguments);
    std::vector<std::uint8_t> expected(64, 0);
    expected[24] = 0x7e;
    expected[25] = 1;
    EXPECT_EQ(fresh.bytes((*arguments)[0], 64), expected);

    FreshMachine score;
    ASSERT_TRUE(score_arguments(score.machine, 5, CONTEXT));
    EXPECT_EQ(score.bytes(SCRATCH_BASE, 64), std::vector<std::uint8_t>(64, 0));
}

PathOutcome path(std::map<std::string, std::vector<std::int64_t>> observations, Step<std::uint64_t> result) {
    PathOutcome outcome;
    outcome.observations = std::move(observations);
    outcome.result = result;
    return outcome;
}

TEST(PathSummaries, ScoreIsTheFirstValueObservedAsScore) {
    const std::vector<PathOutcome> paths = {
        path({{"score", {1500, 1700}}, {"thr", {9}}}, 1500),
        path({{"thr", {9}}}, 7),
        path({{"score", {}}}, std::unexpected(StopReason::hook("protected stub (never run)"))),
        path({{"score", {-3}}}, std::unexpected(StopReason::wall(0x180002000))),
    };
    // A path without a score, or with an empty list of them, still gets a summary, so the
    // summaries keep the paths' positions. The result is carried over as it is: the last path
    // keeps both its -3 and the wall that stopped it.
    const std::vector<ScoreSummary> expected = {
        {1500, 1500},
        {std::nullopt, 7},
        {std::nullopt, std::unexpected(StopReason::hook("protected stub (never run)"))},
        {-3, std::unexpected(StopReason::wall(0x180002000))},
    };
    EXPECT_EQ(score_summaries(paths), expected);
    EXPECT_TRUE(score_summaries({}).empty());
}

TEST(PathSummaries, ThresholdValuesLeaveOutPathsWithoutQ) {
    const std::vector<PathOutcome> paths = {
        path({{"q", {40, 41}}, {"thr", {1}}}, 0),
        path({{"thr", {2}}}, 0),
        path({{"q", {}}}, 0),
        path({{"q", {-1}}}, std::unexpected(StopReason::budget())),
    };
    // Unlike the scores, these values lose their path: four paths give two values, the first q of
    // each path that has one. The last path counts although its run ended on the budget.
    EXPECT_EQ(threshold_values(paths), (std::vector<std::int64_t>{40, -1}));
}

} // namespace
} // namespace tessary::recruit27::run_args_test
