/*
 * Tests walk_person_links_nation, its helpers competition_reputation and contract_ring_threshold,
 * and person_links_nation_entry on synthetic game objects. Most cases start from base_layout(),
 * change a few fields, build a Game from the result and compare the returned score, or the error
 * text, as a string. The choices the code asks of the oracle come from a prefix held by a
 * ScopedOracleRun, which must be alive during the call. Expected scores are the starting score of
 * 500 plus the gain in competition reputation times a rate, so they can be checked by hand.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/person_links_nation.hpp"
#include "interest27/oracle/oracle.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::person_links_nation_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using testkit::synthetic::LinksNation;
using testkit::synthetic::LinksNationLayout;

constexpr std::uint64_t MODULE_BASE = 0x1'4000'0000;
constexpr std::uint64_t HEAP_BASE = 0x2'0000'0000;
// The score handed to the walk. A result of 500 therefore means that nothing was added.
constexpr std::int32_t SCORE = 500;

std::string outcome(const Ported<std::int32_t>& result) {
    if (!result) return std::string(result.error().text());
    return std::to_string(*result);
}

// The game laid out for one build, whose profile stays installed while it lives.
struct Game {
    // Declared first, so the build is installed before the other members are made and removed
    // after they are gone. The constructor body also needs its rvas() for the layout.
    gate1_fixture::InstalledBuild installed;
    testkit::SegmentMemory memory;
    LinksNation objects;
    EvalContext context;

    explicit Game(const LinksNationLayout& layout, Build build = Build::Reference) : installed(build) {
        testkit::synthetic::GameWriter writer =
            testkit::synthetic::segment_writer(memory, HEAP_BASE, 0x80'0000);
        objects = testkit::synthetic::lay_out_links_nation(writer, MODULE_BASE, installed.rvas(), layout);
        // The day and year are the "today" against which the person_date values in the cases are
        // counted. The mode here stays 9; the walk gets its own mode as an argument.
        context = EvalContext{.person = objects.person,
                              .club = objects.club,
                              .module_base = MODULE_BASE,
                              .day = 200,
                              .year = 2026,
                              .mode = 9};
    }

    // The walk with the previous club, in one enumeration whose choices follow `prefix`.
    std::string walk(std::uint8_t mode, std::vector<std::uint32_t> prefix = {1}, bool previous = true) {
        // The run must stay in scope until the walk has returned. An empty prefix leaves the first
        // question without an answer, which comes back as an error.
        const oracle::ScopedOracleRun run(std::move(prefix));
        return outcome(
            walk_person_links_nation(memory, context, previous ? objects.previous : 0, mode, SCORE));
    }
};

// The layout every case starts from: a club whose competition (1100) stands above the previous club's
// (1000), no contract, no links, no exemption; mode 9 gives the plain bonus of 100 per point.
struct Case {
    // `change` edits the base layout before the game is laid out and may be null. `prefix` holds
    // the answers for the oracle, and `expected` is either a score or an error text.
    const char* name;
    std::function<void(LinksNationLayout&)> change;
    std::uint8_t mode;
    std::vector<std::uint32_t> prefix;
    const char* expected;
};

LinksNationLayout base_layout() {
    LinksNationLayout layout;
    // The gain of 100 points gives 100 * 100 = 10000 on top of the score, so the unchanged layout
    // ends at 10500.
    layout.club.reputation = 1100;
    layout.previous.reputation = 1000;
    return layout;
}

void run_cases(std::span<const Case> cases) {
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            // Layout and game are made anew for each case and build, so a change cannot leak into
            // the next case.
            LinksNationLayout layout = base_layout();
            // Calling an empty std::function throws, and some cases have no change.
            if (c.change) c.change(layout);
            Game game(layout, build);
            EXPECT_EQ(game.walk(c.mode, c.prefix), c.expected)
                << c.name << " (" << game.installed.name() << ")";
        }
}

TEST(PersonLinksNationWalk, ALowScoreComesBackWithoutAnyRead) {
    // The previous club and the layout are those that otherwise earn a bonus, so the low score
    // alone must end the walk.
    Game game(base_layout());
    testkit::SegmentMemory& memory = game.memory;
    const std::size_t before = memory.read_log().size();
    // The score of -100,000 comes back as it went in, and the unchanged size of the log proves
    // that the return happens before the first read.
    EXPECT_EQ(outcome(walk_person_links_nation(memory, game.context, game.objects.previous, 9, -100'000)),
              "-100000");
    EXPECT_EQ(memory.read_log().size(), before);
}

TEST(PersonLinksNationWalk, ReturnsTheScoreWhereTheGameLeavesEarly) {
    // Each condition for leaving early is paired with its nearest miss. Nation 133 leaves only
    // with the flag set and +0x262 at 7000: 6999, a clear flag or nation 134 each give the full
    // 10500. Likewise a type-3 link leaves and a type-2 link does not, and 100,000 links are
    // walked while one more is an error.
    const Case cases[] = {
        {"the plain walk", nullptr, 9, {1}, "10500"},
        {"previous nation 133, flag set, C +0x262 7000",
         [](LinksNationLayout& l) {
             l.previous_nation_id = 133;
             l.c262 = 7000;
         },
         9,
         {1},
         "500"},
        {"previous nation 133, flag set, C +0x262 6999",
         [](LinksNationLayout& l) {
             l.previous_nation_id = 133;
             l.c262 = 6999;
         },
         9,
         {1},
         "10500"},
        {"previous nation 133, flag clear",
         [](LinksNationLayout& l) {
             l.previous_nation_id = 133;
             l.previous_record_flag = 0;
             l.c262 = 7000;
         },
         9,
         {1},
         "10500"},
        {"previous nation 134",
         [](LinksNationLayout& l) {
             l.previous_nation_id = 134;
             l.c262 = 7000;
         },
         9,
         {1},
         "10500"},
        {"a type-3 link to the club",
         [](LinksNationLayout& l) {
             l.link_count = 1;
             l.link_type = 3;
         },
         9,
         {1},
         "500"},
        {"a type-2 link to the club",
         [](LinksNationLayout& l) {
             l.link_count = 1;
             l.link_type = 2;
         },
         9,
         {1},
         "10500"},
        {"100,000 links walked",
         [](LinksNationLayout& l) {
             l.link_count = 100'000;
             l.link_type = 2;
         },
         9,
         {1},
         "10500"},
        {"100,001 links refused",
         [](LinksNationLayout& l) {
             l.link_count = 100'001;
             l.link_type = 2;
         },
         9,
         {1},
         "person links bounds"},
        {"the choice 0", nullptr, 9, {0}, "500"},
        {"the choice 255", nullptr, 9, {1}, "10500"},
        {"a club without a team", [](LinksNationLayout& l) { l.club.has_team = false; }, 9, {1}, "500"},
    };
    run_cases(cases);
}

TEST(PersonLinksNationWalk, WithoutAPreviousClubTheScoreComesBack) {
    Game game(base_layout());
    EXPECT_EQ(game.walk(9, {1}, false), "500");
}

TEST(PersonLinksNationWalk, UnknownChoiceIsLeftToTheOracle) {
    // The same game gives 10500 with the prefix {1}. Without a choice the walk must report the
    // open question and not pick an answer itself.
    Game game(base_layout());
    EXPECT_EQ(game.walk(9, {}), "oracle: unknown point (enumerated by the driver)");
}

TEST(PersonLinksNationWalk, ModesMultipliersAndDoubling) {
    // The inner lambda copies the three values, since the parameters are gone once the outer one
    // has returned.
    const auto reputations = [](std::int16_t club, std::int16_t previous, std::uint32_t id) {
        return [=](LinksNationLayout& l) {
            l.club.reputation = club;
            l.previous.reputation = previous;
            l.club.competition_id = id;
        };
    };
    // Mode 3 adds nothing at a gain of 100 but takes 101: 500 + 101 * 100 = 10600. The multiplier
    // cases use a gain of 50: at 500 a point 25500, at 300 a point 15500, at the plain 100 a point
    // 5500. The free player's date, day 171, is 29 days before day 200. For the doubling, -1000 *
    // 100 * 2 + 500 = -199500, while -999 gives -99400. The last case halves -99900 to -49950 and
    // ends at -49450; its date is 265 + 200 = 465 days back.
    const Case cases[] = {
        {"mode 3, gain 100", reputations(1100, 1000, 1), 3, {1}, "500"},
        {"mode 3, gain 101", reputations(1101, 1000, 1), 3, {1}, "10600"},
        {"mode 7 takes no multiplier", reputations(1050, 1000, 1), 7, {1}, "5500"},
        {"id 7880000 skips the multipliers",
         [&](LinksNationLayout& l) {
             reputations(1050, 1000, 7880000)(l);
             l.ratio_a = 1.01;
         },
         9,
         {1},
         "5500"},
        {"id 1 takes them: 500 a point",
         [&](LinksNationLayout& l) {
             reputations(1050, 1000, 1)(l);
             l.ratio_a = 1.01;
         },
         9,
         {1},
         "25500"},
        {"id 1, 300 a point",
         [&](LinksNationLayout& l) {
             reputations(1050, 1000, 1)(l);
             l.ratio_a = 1.2;
             l.ratio_b = 1.01;
         },
         9,
         {1},
         "15500"},
        {"a long-serving free player skips them",
         [&](LinksNationLayout& l) {
             reputations(1050, 1000, 1)(l);
             l.ratio_a = 1.01;
             l.attribute_0 = 15;
         },
         9,
         {1},
         "5500"},
        {"a free player of 29 days takes them",
         [&](LinksNationLayout& l) {
             reputations(1050, 1000, 1)(l);
             l.ratio_a = 1.01;
             l.attribute_0 = 15;
             l.person_date = {.day = 171, .year = 2026};
         },
         9,
         {1},
         "25500"},
        {"16000 against 17000 doubles", reputations(16000, 17000, 7880000), 9, {1}, "-199500"},
        {"16001 against 17000 does not", reputations(16001, 17000, 7880000), 9, {1}, "-99400"},
        {"16000 against 16999 does not", reputations(16000, 16999, 7880000), 9, {1}, "-99400"},
        {"a step down to a weaker first team, long ago",
         [&](LinksNationLayout& l) {
             reputations(16001, 17000, 7880000)(l);
             l.previous.team_a8 = 101;
         },
         9,
         {1},
         "-99400"},
        {"a step down to a weaker first team, within 500 days",
         [&](LinksNationLayout& l) {
             reputations(16001, 17000, 7880000)(l);
             l.previous.team_a8 = 101;
             l.person_date = {.day = 100, .year = 2025};
         },
         9,
         {1},
         "-49450"},
    };
    run_cases(cases);
}

// The scaled value is cut towards zero, so -3 * 1.5 = -4.5 becomes -4, where rounding down would
// give -5. The flag is set for a weight of 1 but not for 0 or -1.
TEST(PersonLinksNationWalk, CompetitionReputationTruncatesItsScaledValue) {
    struct Standing {
        std::int16_t reputation;
        std::int8_t weight;
        float factor;
        CompetitionStanding expected;
    };
    // Casting infinity to an integer has no defined result in C++. The expected minimum is what
    // the x86 truncating conversion yields for a value out of range.
    const Standing cases[] = {
        {1000, 0, 1.5F, {1000, 1500, false}},
        {-3, 1, 1.5F, {-3, -4, true}},
        {7, -1, 0.5F, {7, 3, false}},
        {100,
         1,
         std::numeric_limits<float>::infinity(),
         {100, std::numeric_limits<std::int32_t>::min(), true}},
    };
    for (const Standing& c : cases) {
        testkit::SegmentMemory memory;
        constexpr std::uint64_t COMPETITION = 0x9000;
        // Copies the raw bytes of the host value, 2 for the reputation and 1 for the weight, to
        // the offsets the function reads.
        memory.write_bytes(COMPETITION + 0x188,
                           std::string_view(reinterpret_cast<const char*>(&c.reputation), 2));
        memory.write_bytes(COMPETITION + 0x1aa,
                           std::string_view(reinterpret_cast<const char*>(&c.weight), 1));
        const Ported<CompetitionStanding> standing = competition_reputation(memory, COMPETITION, c.factor);
        ASSERT_TRUE(standing) << c.reputation;
        EXPECT_EQ(*standing, c.expected) << c.reputation;
    }
    // With no memory at all every read fails, so the text names the first one, which is the
    // reputation at +0x188.
    testkit::SegmentMemory empty;
    EXPECT_EQ(competition_reputation(empty, 0x9000, 1.0F).error().text(), "comp +0x188");
}

// A plain contract ending on `end`, with a history ring of one item that asks the oracle.
struct RingCase {
    // `prefix` answers the ring item's question; `previous` decides whether a previous club is
    // passed. `flags_57` goes to the contract's +0x57 and `loan_byte` to +0x28 of the object at
    // the person's +0x130.
    const char* name;
    std::uint16_t end_day, end_year;
    bool asking_item;
    std::vector<std::uint32_t> prefix;
    bool previous;
    std::uint8_t flags_57;
    std::uint8_t loan_byte;
    const char* expected;
};

std::string threshold_outcome(const Ported<ContractThreshold>& result) {
    if (!result) return std::string(result.error().text());
    // The suffix lets one string cover both fields of the result.
    return std::to_string(result->threshold) + (result->loan_flag ? " loan" : "");
}

TEST(PersonLinksNationWalk, ContractRingThreshold) {
    // Counted from day 200 of 2026, the end dates are 150, 265 and 730 days away. At 150 the
    // threshold is 7 with an empty prefix, so the ring item is not asked. At 265 the item decides:
    // choice 0 gives 7, choice 1 gives 5. At 730, or with day 1 of 1900 standing for no date, it
    // is 5 even with choice 0. The loan flag needs both bit 0 of +0x57 and the loan byte.
    const RingCase cases[] = {
        {"ends within 200 days", 350, 2026, true, {}, false, 0, 0, "7"},
        {"ends on the 2nd of 1900", 2, 1900, true, {}, false, 0, 0, "7"},
        {"ends within 400 days, the ring item chosen", 100, 2027, true, {0}, false, 0, 0, "7"},
        {"ends within 400 days, the ring item passed", 100, 2027, true, {1}, false, 0, 0, "5"},
        {"ends later, the ring item chosen", 200, 2028, true, {0}, false, 0, 0, "5"},
        {"no date, the ring item chosen", 1, 1900, true, {0}, false, 0, 0, "5"},
        {"an item that does not ask", 100, 2027, false, {}, false, 0, 0, "5"},
        {"the ring item left to the oracle",
         100,
         2027,
         true,
         {},
         false,
         0,
         0,
         "oracle: unknown point (enumerated by the driver)"},
        {"a previous club, loan byte set", 350, 2026, false, {}, true, 1, 1, "7 loan"},
        {"a previous club, +0x57 bit 0 clear", 350, 2026, false, {}, true, 8, 1, "7"},
        {"a previous club, loan byte clear", 350, 2026, false, {}, true, 1, 0, "7"},
    };
    for (Build build : BUILDS)
        for (const RingCase& c : cases) {
            Game game(base_layout(), build);
            const testkit::synthetic::BuildRvas rvas = game.installed.rvas();
            // A second region, away from the one at HEAP_BASE, so the contract and its ring do not
            // overlap the objects of the game.
            testkit::synthetic::GameWriter writer =
                testkit::synthetic::segment_writer(game.memory, 0x3'0000'0000, 0x1'0000);
            const std::uint64_t contract = writer.allocate(0x100);
            writer.write_u64(contract, testkit::synthetic::lay_out_vtable(
                                           writer, MODULE_BASE, rvas,
                                           {{0x88, 0x319a50}, {0xe8, 0x23ca7e0}, {0x120, 0x319b20}}));
            writer.write_u16(contract + 0x48, c.end_day);
            writer.write_u16(contract + 0x4a, c.end_year);
            writer.write_u8(contract + 0x57, c.flags_57);
            const std::uint64_t ring = writer.allocate(0x60);
            const std::uint64_t item = writer.allocate(0x20);
            writer.write_u16(item + 4, 1);
            writer.write_u16(item + 6, 1900);
            // This byte decides whether the item asks the oracle: 3 asks, 2 does not.
            writer.write_u8(item + 0x18, c.asking_item ? 3 : 2);
            writer.write_u8(ring, 1);
            // The pointer to the item goes into slot 9, at ring + 8 + 72 = ring + 0x50, the last 8
            // bytes before this byte.
            writer.write_u8(ring + 0x58, 9);
            writer.write_u64(ring + 8 + 8 * 9, item);
            writer.write_u64(contract + 0x30, ring);
            const std::uint64_t loan = writer.allocate(0x30);
            writer.write_u8(loan + 0x28, c.loan_byte);
            writer.write_u64(game.objects.person + 0x130, loan);
            const oracle::ScopedOracleRun run(c.prefix);
            EXPECT_EQ(threshold_outcome(contract_ring_threshold(game.memory, game.objects.person, MODULE_BASE,
                                                                game.objects.person_base, contract,
                                                                c.previous ? game.objects.previous : 0)),
                      c.expected)
                << c.name << " (" << game.installed.name() << ")";
        }
}

TEST(PersonLinksNationWalk, TheEntryRefusesARejoin) {
    Game game(base_layout());
    {
        // The inner scope ends this run before the next one starts, so each call gets its own
        // choice from a fresh prefix.
        const oracle::ScopedOracleRun run({1});
        EXPECT_EQ(outcome(person_links_nation_entry(game.memory, game.context, SCORE)), "500");
    }
    // Makes the person's field at +0xe8 point to the very club being evaluated. Nothing else
    // differs from the call above, so this pointer alone turns the result into a refusal.
    game.memory.write_u64(game.objects.person_base + 0xe8, game.objects.club);
    const oracle::ScopedOracleRun run({1});
    EXPECT_EQ(outcome(person_links_nation_entry(game.memory, game.context, SCORE)), "rejoin path");
}

} // namespace
} // namespace tessary::interest27::native::person_links_nation_test
