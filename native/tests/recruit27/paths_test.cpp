/*
 * Runs small assembled routines through enumerate_paths and checks which outcomes come back, in
 * which order, and whether the enumeration reports itself truncated. A Game holds the module
 * memory and the settings. A test changes its fields first and then calls enumerate(), which
 * builds a fresh RunConfig from them and counts runs through the argument builder. Expected values
 * come from the results(), values() and rva() helpers, so successes and stops are compared in one
 * list. The order of outcomes is part of what is checked, since the lists are compared element by
 * element.
 */
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assembled_routines.hpp"
#include "plausible_read.hpp"
#include "recruit27/paths.hpp"

namespace tessary::recruit27::paths_test {
namespace {

using native_exec::StopReason;
using Kind = Assumption::Kind;

constexpr std::uint64_t BASE = 0x180000000;
constexpr std::uint64_t MODULE_SIZE = 0x100000;
// OR-ed with a stub's rva, this gives the id that key_ids is expected to hold for a choice made in
// non-plain mode. An rva has 32 bits, so the two parts do not overlap.
constexpr std::uint64_t VALUE_KEYS = 0x1000000000000000;

const testkit::AssembledRoutine& routines() {
    return testkit::assembled_routine("enumeration");
}
// Labels resolve to absolute addresses, while the facts and entry points take offsets from BASE.
// The narrowing is lossless for labels inside the module, because MODULE_SIZE is far below 2^32.
std::uint32_t rva(std::string_view label) {
    return static_cast<std::uint32_t>(routines().symbol(label) - BASE);
}

// The routines of enumeration.S in a module at BASE, with the facts that name their stubs.
struct Game {
    std::shared_ptr<testkit::SegmentMemory> memory = std::make_shared<testkit::SegmentMemory>();
    ImageFacts facts;
    std::vector<std::uint64_t> bool_options{5, 9};
    std::vector<std::uint64_t> value_options{1, 2};
    // Selects the mode: config() sets a TLS template only when this is true. Outcomes then start
    // from the Initial assumption instead of Plain.
    bool non_plain = false;
    std::size_t max_paths = 64;
    std::size_t max_pass_outcomes = 256;
    std::optional<std::chrono::nanoseconds> timeout;
    // Not owned. The flag it points to must outlive the enumeration.
    const std::atomic<bool>* cancel = nullptr;

    Game() { testkit::place(*memory, routines()); }

    // Reads the fields at the time of the call, so a setting changed afterwards does not reach a
    // config that was already built.
    RunConfig config() {
        ImageFacts image;
        StubSpec boolean{.kind = StubSpec::Kind::BoolStub, .rva = rva("bool_stub"), .options = bool_options};
        boolean.bool_call_sites = {rva("bool_result_site"), rva("bool_ignored_site"), rva("bool_chain_site")};
        StubSpec branch{.kind = StubSpec::Kind::BranchStub, .rva = rva("branch_stub")};
        // The choice log records 1 for a run that goes to the taken target and 0 for one that goes
        // to the fall target.
        branch.taken = rva("branch_taken");
        branch.fall = rva("branch_fall");
        StubSpec value{.kind = StubSpec::Kind::ValueStub, .rva = rva("value_stub"), .options = value_options};
        image.stubs = {boolean, branch, value};
        // The bool stub is left out here, and the tests that enumerate its answers all set
        // non_plain.
        image.plain_stubs = {rva("branch_stub"), rva("value_stub")};
        image.identity_rva = rva("identity_site");
        image.alloc_rva = rva("bool_stub") + 0x100; // nothing calls it
        image.tls_flag_rva = rva("tls_flag");

        RunConfig config;
        config.timeout = timeout;
        config.image = std::make_shared<const ImageFacts>(image);
        config.memory = memory;
        config.pages = std::make_shared<const native_exec::PageSource>(*memory, BASE, BASE + MODULE_SIZE);
        config.imports = std::make_shared<const ImportMap>();
        config.module_base = BASE;
        if (non_plain) config.tls_template = std::make_shared<const std::vector<std::uint8_t>>(2304, 0);
        config.max_paths = max_paths;
        config.max_pass_outcomes = max_pass_outcomes;
        config.cancel = cancel;
        return config;
    }

    // Runs the routine; `runs` counts the runs (one argument build each).
    Enumeration enumerate(std::string_view entry, std::vector<std::uint64_t> arguments = {}) {
        // The builder holds a pointer to this Game and its own copy of the arguments. It hands out
        // the same arguments again for a later run, and its call count is what the tests read as
        // the number of runs.
        ArgumentBuilder builder = [this, arguments](Machine&) -> Step<std::vector<std::uint64_t>> {
            ++runs;
            return arguments;
        };
        return enumerate_paths(config(), rva(entry), observations, {}, builder);
    }

    std::vector<ObservationSpec> observations;
    // Adds up over enumerate() calls on the same Game, so tests that check it use a new Game for
    // each enumeration.
    int runs = 0;
};

// Keeps the outcome order and carries stops along as unexpected values, so a failed run shows up
// in the comparison instead of being dropped.
std::vector<Step<std::uint64_t>> results(const Enumeration& enumeration) {
    std::vector<Step<std::uint64_t>> out;
    for (const auto& outcome : enumeration.outcomes)
        out.push_back(outcome.result);
    return out;
}

// The braces pick the iterator-range constructor, because an iterator does not convert to a Step.
// Each number becomes one successful Step.
std::vector<Step<std::uint64_t>> values(std::vector<std::uint64_t> raxes) {
    return {raxes.begin(), raxes.end()};
}

TEST(EnumeratePaths, RoutineWithoutChoicesHasOneOutcomeInEitherMode) {
    for (bool non_plain : {false, true}) {
        SCOPED_TRACE(non_plain ? "non-plain" : "plain");
        Game game;
        game.non_plain = non_plain;
        Enumeration enumeration = game.enumerate("no_choice");
        EXPECT_FALSE(enumeration.truncated);
        EXPECT_EQ(results(enumeration), values({42}));
        EXPECT_EQ(game.runs, 1); // one pass of one run
        EXPECT_EQ(enumeration.outcomes[0].assumption.kind, non_plain ? Kind::Initial : Kind::Plain);
        EXPECT_TRUE(enumeration.outcomes[0].choice_log.empty());
    }
}

TEST(EnumeratePaths, ArgumentsReachTheRoutineInOrder) {
    Game game;
    // Three different values make a shifted or swapped argument visible: only the second one gives
    // 22.
    EXPECT_EQ(results(game.enumerate("second_argument", {11, 22, 33})), values({22}));
}

TEST(EnumeratePaths, MarkedBoolStubIsEnumeratedInTheSecondPass) {
    Game game;
    game.non_plain = true;
    Enumeration enumeration = game.enumerate("bool_result");
    EXPECT_FALSE(enumeration.truncated);
    ASSERT_EQ(results(enumeration), values({5, 9}));
    // Pass 1 marks the key in one run; pass 2 stops at it once, then runs each option.
    EXPECT_EQ(game.runs, 4);
    const auto& first = enumeration.outcomes[0];
    const auto& second = enumeration.outcomes[1];
    ASSERT_EQ(first.choice_log.size(), 1u);
    ASSERT_EQ(second.choice_log.size(), 1u);
    // The key's own value is not fixed by the test. It is taken from the first outcome, then the
    // second must use the same key and key_ids must map it to the stub.
    std::uint64_t key = first.choice_log[0].first;
    EXPECT_EQ(first.choice_log[0].second, 5u);
    EXPECT_EQ(second.choice_log[0], std::make_pair(key, std::uint64_t{9}));
    EXPECT_EQ(first.key_ids.at(key), VALUE_KEYS | rva("bool_stub"));
    // Enumerated keys carry no mark, so the second pass adds nothing.
    EXPECT_TRUE(first.influencing.empty());
    EXPECT_TRUE(second.influencing.empty());
}

TEST(EnumeratePaths, ChoiceThatDoesNotReachTheResultEndsAfterOnePass) {
    Game game;
    game.non_plain = true;
    Enumeration enumeration = game.enumerate("bool_ignored");
    EXPECT_FALSE(enumeration.truncated);
    // Both options would lead to 3, so one outcome stands for them and the choice is never split.
    EXPECT_EQ(results(enumeration), values({3}));
    EXPECT_EQ(game.runs, 1);
    EXPECT_TRUE(enumeration.outcomes[0].influencing.empty());
    EXPECT_TRUE(enumeration.outcomes[0].choice_log.empty()); // answered with a mark, not from the prefix
}

// Each pass finds one more question of the chain; with N questions the fixed point is pass N + 1, so 23
// settle within the 24 passes and 24 do not.
TEST(EnumeratePaths, FixedPointWithinTwentyFourPasses) {
    struct Case {
        std::uint64_t questions;
        bool truncated;
        std::size_t outcomes;
    };
    for (const Case& c : {Case{1, false, 2}, Case{23, false, 24}, Case{24, true, 0}}) {
        SCOPED_TRACE(c.questions);
        Game game;
        game.non_plain = true;
        // An answer of 0 ends the chain and 1 goes on to the next question, so N questions give N
        // + 1 outcomes: 23 questions give 24 results, 0 to 23.
        game.bool_options = {0, 1};
        Enumeration enumeration = game.enumerate("bool_chain", {c.questions});
        EXPECT_EQ(enumeration.truncated, c.truncated);
        // With 24 questions no pass settles and the expected list is empty, not partial. The
        // assert also guards the indexing below.
        ASSERT_EQ(enumeration.outcomes.size(), c.outcomes);
        // Depth first, answer 0 first: 0 questions answered 1, then 1, and so on.
        for (std::size_t i = 0; i < c.outcomes; ++i)
            EXPECT_EQ(enumeration.outcomes[i].result, Step<std::uint64_t>(i));
    }
}

TEST(EnumeratePaths, PlainBranchStubTakesTheFallTargetFirst) {
    Game game;
    Enumeration enumeration = game.enumerate("through_branch");
    EXPECT_FALSE(enumeration.truncated);
    ASSERT_EQ(results(enumeration), values({2, 1}));
    using Log = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    EXPECT_EQ(enumeration.outcomes[0].choice_log, (Log{{rva("branch_stub"), 0}}));
    EXPECT_EQ(enumeration.outcomes[1].choice_log, (Log{{rva("branch_stub"), 1}}));
    // One run stops at the branch, then one run follows each of the two targets.
    EXPECT_EQ(game.runs, 3);
}

TEST(EnumeratePaths, ObservationSpecsGoToEveryRun) {
    Game game;
    game.observations = {
        ObservationSpec{.label = "argument", .address = BASE + rva("branch_taken"), .reg = 1}};
    Enumeration enumeration = game.enumerate("through_branch", {0x33});
    ASSERT_EQ(enumeration.outcomes.size(), 2u);
    EXPECT_TRUE(enumeration.outcomes[0].observations.empty()); // the fall target
    using Observed = std::map<std::string, std::vector<std::int64_t>>;
    EXPECT_EQ(enumeration.outcomes[1].observations, (Observed{{"argument", {0x33}}}));
}

TEST(EnumeratePaths, PlainTreeIsWalkedDepthFirstFirstOptionFirst) {
    Game game;
    Enumeration enumeration = game.enumerate("two_values");
    EXPECT_FALSE(enumeration.truncated);
    // The first call supplies the hundreds and the second the units: options 2 then 1 give 201,
    // the third outcome.
    EXPECT_EQ(results(enumeration), values({101, 102, 201, 202}));
    using Log = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    // The same stub is asked twice, so its key appears twice in the log with separate answers, in
    // call order.
    EXPECT_EQ(enumeration.outcomes[2].choice_log, (Log{{rva("value_stub"), 2}, {rva("value_stub"), 1}}));
}

TEST(EnumeratePaths, PathsPerAssumptionAreLimited) {
    struct Case {
        std::size_t leaves;
        std::size_t outcomes;
        bool truncated;
    };
    // Exactly 64 leaves fit the default max_paths. With 65 the first 64 outcomes are kept and
    // truncated is set. A stub with no options yields no outcome, and that does not count as
    // truncation.
    for (const Case& c : {Case{64, 64, false}, Case{65, 64, true}, Case{0, 0, false}}) {
        SCOPED_TRACE(c.leaves);
        Game game;
        game.value_options.resize(c.leaves);
        // Options count up from 100, so outcome i must return 100 + i, and the last one kept
        // returns 163.
        std::iota(game.value_options.begin(), game.value_options.end(), std::uint64_t{100});
        Enumeration enumeration = game.enumerate("one_value");
        EXPECT_EQ(enumeration.truncated, c.truncated);
        ASSERT_EQ(enumeration.outcomes.size(), c.outcomes);
        for (std::size_t i = 0; i < c.outcomes; ++i)
            EXPECT_EQ(enumeration.outcomes[i].result, Step<std::uint64_t>(100 + i));
    }
}

TEST(EnumeratePaths, IdentityValuesAddTheirAssumptionsOnce) {
    Game game;
    game.non_plain = true;
    Enumeration enumeration = game.enumerate("two_identities");
    EXPECT_FALSE(enumeration.truncated);
    // Each run meets 0 and 7. Initial: 1 + 0; then the last added first: Value 7: 1 + 7; Zero: 0 + 0.
    ASSERT_EQ(results(enumeration), values({1, 8, 0}));
    std::vector<Assumption> assumptions;
    for (const auto& outcome : enumeration.outcomes) {
        assumptions.push_back(outcome.assumption);
        EXPECT_EQ(outcome.identity_values, (std::set<std::uint64_t>{0, 7}));
    }
    EXPECT_EQ(assumptions, (std::vector<Assumption>{{Kind::Initial, 0}, {Kind::Value, 7}, {Kind::Zero, 0}}));
    // Later runs meet 0 and 7 again, but those assumptions are already known, so the work ends
    // after three runs.
    EXPECT_EQ(game.runs, 3);
}

TEST(EnumeratePaths, OutcomesPerPassAreLimited) {
    struct Case {
        std::size_t limit;
        std::vector<std::uint64_t> results;
        bool truncated;
    };
    // The full set has three outcomes. Limits of 1 and 2 keep the leading ones and set truncated,
    // while a limit of 3 is met exactly and does not.
    for (const Case& c : {Case{1, {1}, true}, Case{2, {1, 8}, true}, Case{3, {1, 8, 0}, false}}) {
        SCOPED_TRACE(c.limit);
        Game game;
        game.non_plain = true;
        game.max_pass_outcomes = c.limit;
        Enumeration enumeration = game.enumerate("two_identities");
        EXPECT_EQ(enumeration.truncated, c.truncated);
        EXPECT_EQ(results(enumeration), values(c.results));
    }
}

TEST(EnumeratePaths, StopsBeforeTheCallAreThePathsResults) {
    Game game;
    ArgumentBuilder refusing = [](Machine&) -> Step<std::vector<std::uint64_t>> {
        return std::unexpected(StopReason::hook("no arguments"));
    };
    // Calls enumerate_paths directly because the builder in Game::enumerate always succeeds. The
    // refusal comes before any choice is met, so there is one outcome rather than the four this
    // routine normally gives.
    Enumeration enumeration = enumerate_paths(game.config(), rva("two_values"), {}, {}, refusing);
    EXPECT_EQ(results(enumeration),
              (std::vector<Step<std::uint64_t>>{std::unexpected(StopReason::hook("no arguments"))}));
}

// A cancelled or expired enumeration still starts its run, which stops at once and spawns nothing.
TEST(EnumeratePaths, CancelledOrExpiredRunsStopAtTheirFirstStep) {
    std::atomic<bool> cancelled{true};
    struct Case {
        const char* name;
        const std::atomic<bool>* cancel;
        std::optional<std::chrono::nanoseconds> timeout;
        StopReason stop;
    };
    // Each case sets one cause and leaves the other off, so the stop reason shows which one ended
    // the run.
    for (const Case& c : {Case{"cancelled", &cancelled, std::nullopt, StopReason::cancelled()},
                          Case{"no time", nullptr, std::chrono::nanoseconds{0}, StopReason::budget()}}) {
        SCOPED_TRACE(c.name);
        for (bool non_plain : {false, true}) {
            Game game;
            game.non_plain = non_plain;
            game.cancel = c.cancel;
            game.timeout = c.timeout;
            Enumeration enumeration = game.enumerate("two_values");
            // A stopped run is reported as an outcome holding its stop reason. The truncated flag
            // stays false, so a caller has to look at the results to notice it.
            EXPECT_FALSE(enumeration.truncated);
            EXPECT_EQ(results(enumeration), (std::vector<Step<std::uint64_t>>{std::unexpected(c.stop)}));
        }
    }
}

} // namespace
} // namespace tessary::recruit27::paths_test
