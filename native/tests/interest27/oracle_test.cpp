/*
 * Exercises a driver that resolves unknown choice points by running an evaluation repeatedly with
 * different prefixes of option indices. The first tests call oracle_choose on a state built by
 * hand, the enumeration tests compare the paths returned by oracle_enumerate in order, and the
 * keyed tests demand the same answers through a per-thread pointer to that state. The last tests
 * cover a per-thread record that keeps the first value stored in it. Tests that alter the key or
 * such a record run in threads of their own, so nothing they leave behind reaches another test.
 */
#include "interest27/oracle/oracle.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/panic.hpp"
#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "translating_profile.hpp"

namespace tessary::interest27::oracle::oracle_test {
namespace {

using native::Ported;
using native::refuse;
using Prefix = std::vector<std::uint32_t>;

constexpr std::array<std::uint64_t, 2> BYTES{0, 1};
// Descending values keep an option's index apart from its value: index 2 answers 10, so returning
// the index by mistake would show.
constexpr std::array<std::uint64_t, 3> THREE{30, 20, 10};

// Works on the calling thread's state, so the answer depends on the run installed there at that
// moment.
Ported<std::uint64_t> ask(std::span<const std::uint64_t> candidates) {
    return oracle_choose(thread_oracle_state(), candidates);
}

// A path's prefix and its outcome written out: the value, or the refusal's text.
std::string shown(const Ported<std::int64_t>& outcome) {
    return outcome ? std::to_string(*outcome) : std::string(outcome.error().text());
}

struct ShownPath {
    Prefix prefix;
    std::string outcome;
    // GoogleTest compares whole vectors with this, so both the prefix and the outcome text have to
    // match.
    bool operator==(const ShownPath&) const = default;
};

// Keeps the order of the paths, which lets a comparison check the order of enumeration as well as
// the outcomes.
std::vector<ShownPath> shown(const std::vector<OraclePath<std::int64_t>>& paths) {
    std::vector<ShownPath> out;
    for (const auto& path : paths)
        out.push_back({path.prefix, shown(path.outcome)});
    return out;
}

// GoogleTest finds this by argument-dependent lookup when it reports a mismatch, so it has to stay
// in the namespace of ShownPath.
void PrintTo(const ShownPath& path, std::ostream* out) {
    *out << '[';
    for (std::uint32_t entry : path.prefix)
        *out << entry << ' ';
    *out << "] " << path.outcome;
}

TEST(OracleChoose, OutsideAnEnumerationRefusesAndLeavesTheStateAlone) {
    OracleState state;
    // Entry 1 would be a valid pick from BYTES. The refusal therefore has to come from the state
    // not enumerating, and not from a missing or bad entry.
    state.prefix = {1};
    EXPECT_EQ(oracle_choose(state, BYTES).error(), ORACLE_OUTSIDE_ENUMERATION);
    EXPECT_EQ(ORACLE_OUTSIDE_ENUMERATION.text(), "unknown point outside an enumeration");
    EXPECT_EQ(state.cursor, 0u);
    EXPECT_FALSE(state.pending);
    // The thread's own state is outside an enumeration until a driver installs one.
    EXPECT_EQ(ask(BYTES).error(), ORACLE_OUTSIDE_ENUMERATION);
}

TEST(OracleChoose, ThePrefixPicksCandidatesThenThePointBeyondItIsRecorded) {
    // Two entries serve two points: 2 picks 10 from THREE, then 0 picks 0 from BYTES, and the
    // cursor moves by one each time.
    OracleState state{.enumerating = true, .prefix = {2, 0}};
    EXPECT_EQ(oracle_choose(state, THREE), 10u);
    EXPECT_EQ(state.cursor, 1u);
    EXPECT_EQ(oracle_choose(state, BYTES), 0u);
    EXPECT_EQ(state.cursor, 2u);
    EXPECT_FALSE(state.pending);

    // The cursor equals the prefix length here, so no entry is left. The point's option count is
    // recorded for the driver to branch on, and the cursor stays at 2.
    EXPECT_EQ(oracle_choose(state, THREE).error(), ORACLE_UNKNOWN_POINT);
    EXPECT_EQ(ORACLE_UNKNOWN_POINT.text(), "oracle: unknown point (enumerated by the driver)");
    EXPECT_TRUE(state.pending);
    EXPECT_EQ(state.pending_options, 3u);
    EXPECT_EQ(state.cursor, 2u);
    // A later point of the same run stops as well but leaves the first one recorded.
    EXPECT_EQ(oracle_choose(state, BYTES).error(), ORACLE_UNKNOWN_POINT);
    EXPECT_EQ(state.pending_options, 3u);
}

TEST(OracleChoose, AnEntryBeyondThePointsOptionsRefuses) {
    struct Case {
        const char* name;
        Prefix prefix;
        std::span<const std::uint64_t> candidates;
    };
    // Index 2 is the first one past the two options of BYTES. An empty candidate list is out of
    // range even when the prefix is used up, since an unknown point with zero options would give
    // the driver nothing to branch on.
    const std::vector<Case> cases{
        {"index equal to the count", {2}, BYTES},
        {"no options with an entry", {0}, {}},
        {"no options beyond the prefix", {}, {}},
    };
    for (const Case& c : cases) {
        OracleState state{.enumerating = true, .prefix = c.prefix};
        EXPECT_EQ(oracle_choose(state, c.candidates).error(), ORACLE_CHOICE_OUT_OF_RANGE) << c.name;
        // A refused entry is not consumed, and no point is recorded for the driver.
        EXPECT_EQ(state.cursor, 0u) << c.name;
        EXPECT_FALSE(state.pending) << c.name;
    }
}

// A point of three options; its middle option leads to a nested point of two, whose option 1 refuses.
Ported<std::int64_t> nested_evaluation(std::vector<Prefix>& installed) {
    // Logged before the first ask, so that runs which stop at an unknown point appear in the list
    // too.
    installed.push_back(thread_oracle_state().prefix);
    // TRY returns a refusal to the caller at once, so an unknown point ends the run here and the
    // nested point is not reached.
    const std::uint64_t first = TRY(ask(THREE));
    if (first != 20) return static_cast<std::int64_t>(first);
    const std::uint64_t second = TRY(ask(BYTES));
    if (second == 1) return refuse("game branch not ported");
    return 100;
}

TEST(OracleEnumerate, RunsDepthFirstWithOptionsAscending) {
    std::vector<Prefix> installed;
    const auto paths = oracle_enumerate([&] { return nested_evaluation(installed); });
    // Four paths take six runs. The empty prefix stops at the point of three, {0} ends with 30,
    // {1} stops at the nested point, {1, 0} and {1, 1} finish it, and {2} ends with 10. An
    // ordinary refusal is the outcome of its path and does not end the enumeration.
    const std::vector<ShownPath> expected{
        {{0}, "30"},
        {{1, 0}, "100"},
        {{1, 1}, "game branch not ported"},
        {{2}, "10"},
    };
    EXPECT_EQ(shown(paths), expected);
    // Every run starts with its whole prefix installed; the stopped ones ran with the empty prefix and {1}.
    const std::vector<Prefix> runs{{}, {0}, {1}, {1, 0}, {1, 1}, {2}};
    EXPECT_EQ(installed, runs);
    // The driver has to put the thread's state back when it is done, or later asks would still see
    // the last prefix.
    EXPECT_EQ(ask(BYTES).error(), ORACLE_OUTSIDE_ENUMERATION);
}

TEST(OracleEnumerate, RunsWithoutAPointOrWithAMarkerOfTheirOwnAreOnePath) {
    struct Case {
        const char* name;
        Ported<std::int64_t> answer;
        std::string outcome;
    };
    const std::vector<Case> cases{
        {"a value", 7, "7"},
        {"a refusal", refuse("club id"), "club id"},
        // The marker without a recorded point has nothing to enumerate: the run is answered as it stopped.
        {"the marker alone", refuse(ORACLE_UNKNOWN_POINT),
         "oracle: unknown point (enumerated by the driver)"},
    };
    for (const Case& c : cases) {
        // The evaluation asks nothing, so its single path carries the empty prefix whatever the
        // answer is.
        const auto paths = oracle_enumerate([&] { return c.answer; });
        const std::vector<ShownPath> expected{{{}, c.outcome}};
        EXPECT_EQ(shown(paths), expected) << c.name;
    }
}

TEST(OracleEnumerate, APointWhoseRefusalIsSwallowedStillBranches) {
    // The evaluation takes the marker for "no" and goes on: the recorded point is enumerated all the same.
    const auto paths = oracle_enumerate([]() -> Ported<std::int64_t> {
        auto choice = ask(BYTES);
        if (!choice) return refuse(choice.error());
        // Adding one separates the outcome from the option picked: option 0 gives 1 and option 1
        // gives 2.
        return static_cast<std::int64_t>(*choice) + 1;
    });
    const std::vector<ShownPath> expected{{{0}, "1"}, {{1}, "2"}};
    EXPECT_EQ(shown(paths), expected);
}

TEST(OracleEnumerate, AnEnumerationInsideARunKeepsTheOuterState) {
    const auto paths = oracle_enumerate([]() -> Ported<std::int64_t> {
        const std::uint64_t outer = TRY(ask(BYTES));
        // The inner driver installs states of its own on the same thread. If it used the outer
        // prefix, its ask would consume an entry meant for the second outer point, and the count
        // of three paths would not hold.
        const auto inner = oracle_enumerate(
            []() -> Ported<std::int64_t> { return static_cast<std::int64_t>(TRY(ask(THREE))); });
        if (inner.size() != 3) return refuse("inner enumeration");
        // The outer run's cursor is where it was: a second point beyond its prefix stops it.
        const std::uint64_t again = TRY(ask(BYTES));
        // Gives each pair of picks its own number: prefix {1, 0} gives 10 and {0, 1} gives 1.
        return static_cast<std::int64_t>(10 * outer + again);
    });
    const std::vector<ShownPath> expected{{{0, 0}, "0"}, {{0, 1}, "1"}, {{1, 0}, "10"}, {{1, 1}, "11"}};
    EXPECT_EQ(shown(paths), expected);
}

// One point as both askers see it on the thread's state: the value or the refusal's text, then the cursor
// and the pending record the ask left.
struct Asked {
    std::string answer;
    std::size_t cursor = 0;
    bool pending = false;
    std::uint32_t pending_options = 0;
    bool operator==(const Asked&) const = default;
};

void PrintTo(const Asked& asked, std::ostream* out) {
    *out << asked.answer << " cursor " << asked.cursor << (asked.pending ? " pending " : " ")
         << asked.pending_options;
}

// The ask has to come first, because the cursor and pending fields are copied afterwards to show
// what it left behind.
template <class Ask> Asked asked(Ask ask_once) {
    const Ported<std::uint64_t> answer = ask_once();
    const OracleState& state = thread_oracle_state();
    return {answer ? std::to_string(*answer) : std::string(answer.error().text()), state.cursor,
            state.pending, state.pending_options};
}

TEST(OracleChooseWithKey, GivesTheAnswersAndRefusalsOfTheThreadsState) {
    struct Case {
        const char* name;
        std::optional<Prefix> prefix; // none: outside any enumeration
        Asked expected;
    };
    // All cases ask THREE. Entry 2 is its last option and moves the cursor to 1, while entry 3
    // equals the count and is refused with the cursor still at 0.
    const std::vector<Case> cases{
        {"outside an enumeration", std::nullopt, {"unknown point outside an enumeration", 0, false, 0}},
        {"an entry of the prefix", Prefix{2}, {"10", 1, false, 0}},
        {"the prefix used up", Prefix{}, {"oracle: unknown point (enumerated by the driver)", 0, true, 3}},
        {"an entry beyond the options",
         Prefix{3},
         {"oracle: prefix entry beyond the point's options", 0, false, 0}},
    };
    for (const Case& c : cases) {
        for (const bool with_key : {false, true}) {
            // Declared inside the inner loop, so each asker gets a fresh run with its cursor at 0,
            // and the run is still installed when asked reads the state.
            std::optional<ScopedOracleRun> run;
            if (c.prefix) run.emplace(*c.prefix);
            const Asked got = asked([&] { return with_key ? oracle_choose_with_key(THREE) : ask(THREE); });
            EXPECT_EQ(got, c.expected) << c.name << (with_key ? " (with the key)" : "");
        }
    }
}

TEST(OracleChooseWithKey, EnumeratesLikeTheThreadsState) {
    std::vector<Prefix> installed;
    // Both evaluations have the same shape and differ in how they ask, so prefixes, outcomes and
    // order must all agree.
    const auto direct = shown(oracle_enumerate([&] { return nested_evaluation(installed); }));
    const auto keyed = shown(oracle_enumerate([]() -> Ported<std::int64_t> {
        const std::uint64_t first = TRY(oracle_choose_with_key(THREE));
        if (first != 20) return static_cast<std::int64_t>(first);
        const std::uint64_t second = TRY(oracle_choose_with_key(BYTES));
        if (second == 1) return refuse("game branch not ported");
        return 100;
    }));
    EXPECT_EQ(keyed, direct);
    // Equality alone would also hold for two empty lists; the count rules that out.
    EXPECT_EQ(keyed.size(), 4u);
}

TEST(OracleChooseWithKey, AFreshThreadsKeyHoldsItsOwnStateAndAnEmptyKeyPanics) {
    // The key is changed below, so this runs on a thread that ends with the test.
    std::thread([] {
        EXPECT_EQ(oracle_state_key(), &thread_oracle_state());
        EXPECT_EQ(oracle_choose_with_key(BYTES).error(), ORACLE_OUTSIDE_ENUMERATION);
        oracle_state_key() = nullptr;
        EXPECT_THROW((void)oracle_choose_with_key(BYTES), Panic);
        // The key must point at the state again before the next choice, which would otherwise
        // panic like the one above.
        oracle_state_key() = &thread_oracle_state();
        // The run is installed in the thread's state and not through the key, yet the keyed choice
        // sees it: entry 1 picks 1 from BYTES.
        ScopedOracleRun run({1});
        EXPECT_EQ(oracle_choose_with_key(BYTES), 1u);
    }).join();
}

// A record of the test's own, per thread.
native::FirstNoted& test_record() {
    // Tests pass the function itself, so the record is looked up on whichever thread makes the
    // call.
    thread_local native::FirstNoted record;
    return record;
}

TEST(OracleTlsInit, StoresTheFirstValueOnlyAndAnswersTheRecord) {
    std::thread([] {
        EXPECT_FALSE(test_record().set);
        native::FirstNoted& first = oracle_tls_init(test_record, 0x581c351);
        EXPECT_EQ(&first, &test_record());
        EXPECT_TRUE(first.set);
        EXPECT_EQ(first.value, 0x581c351u);
        // Neither a zero nor another value replaces the first one, and each call still answers the
        // stored record.
        EXPECT_EQ(oracle_tls_init(test_record, 0).value, 0x581c351u);
        EXPECT_EQ(oracle_tls_init(test_record, 0x57ca3b8).value, 0x581c351u);
    }).join();
    // Every thread has a record of its own.
    std::thread([] { EXPECT_EQ(oracle_tls_init(test_record, 0x7).value, 0x7u); }).join();
}

TEST(OracleTlsInit, KeepsTheFirstUntranslatedRvaTheTranslationNoted) {
    std::thread([] {
        EXPECT_FALSE(native::rva_diagnostics().set);
        EXPECT_EQ(oracle_tls_init(native::rva_diagnostics, 0x1001f0).value, 0x1001f0u);
        // This profile translates 0x57ca3b8 alone, so looking up 0x581c351 is a miss.
        testkit::TranslatingProfile later({{0x57ca3b8, 0x58268e0}});
        native::ScopedBuildProfile installed(later.profile());
        // A later miss of the translation leaves the record as it was.
        EXPECT_EQ(native::to_build_rva(0x581c351), native::UNTRANSLATED_BUILD_RVA);
        EXPECT_EQ(&oracle_tls_init(native::rva_diagnostics, 0x581c351), &native::rva_diagnostics());
        EXPECT_EQ(native::rva_diagnostics().value, 0x1001f0u);
    }).join();
    std::thread([] {
        // The translation's first miss fills the record; the routine's own value comes too late.
        testkit::TranslatingProfile later({{0x57ca3b8, 0x58268e0}});
        // Declared after the profile it installs, so it is destroyed first and the profile
        // outlives its installation.
        native::ScopedBuildProfile installed(later.profile());
        EXPECT_EQ(native::to_build_rva(0x581c351), native::UNTRANSLATED_BUILD_RVA);
        EXPECT_EQ(oracle_tls_init(native::rva_diagnostics, 0x1001f0).value, 0x581c351u);
    }).join();
}

} // namespace
} // namespace tessary::interest27::oracle::oracle_test
