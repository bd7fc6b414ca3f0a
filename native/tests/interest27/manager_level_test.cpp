/*
 * Lays out a small synthetic game in memory and checks what manager_level_path adds to a running
 * value, along with the readers it sits beside: the competition flags, the constants and the
 * attribute byte. A PathSpec describes the case, ManagerGame writes it into memory on top of
 * MoveGame, and run turns the result into a string, either the number or the text of a refusal, so
 * one table column can expect both. With an unchanged PathSpec the level exceeds the estimate by
 * 1,000 and the path adds four times that, so "4000" in a table means that no special rule
 * applied. Tests about order or about skipped work clear the memory's read log after the set-up
 * and then look up addresses in it.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contract_move_fixture.hpp"
#include "gate1_fixture.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/manager_level.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "plausible_read.hpp"
#include "rater_fixture.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::manager_level_test {
namespace {

using contract_move_fixture::MoveGame;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using ReadRecord = testkit::SegmentMemory::ReadRecord;

// Tests that loop over this expect the same strings from both builds, so the expected values must
// not depend on where a build keeps its data.
constexpr Build BUILDS[] = {Build::Reference, Build::Translated};

constexpr std::uint64_t K_HIGH_ESTIMATE = 0x4e90824;
constexpr std::uint64_t K_YOUNG = 0x4d8e5d8;
constexpr std::uint64_t K_DOUBLE = 0x4d90608;

// What a case sets of the candidate and the evaluated club. The candidate's estimate through the club's
// rater is his ability × 220; the club's level is its IDN level.
struct PathSpec {
    std::uint8_t age = 25;
    std::uint8_t ability = 100; // 22,000
    std::int32_t level = 23'000;
    // Two limits use this value: 6,250 and up for the 50,000 loss of older candidates, 5,250 and
    // down for the cap on those under 22. The default 0 is on the low side of both, so a case with
    // an age under 22 meets the cap unless it sets this.
    std::int16_t value_262 = 0;
    // From 60,000 a positive difference counts 15 times instead of 4.
    std::int32_t value_248 = 0;
    std::uint8_t byte_150 = 10; // 15 or more: the candidate's attribute flag
    bool rater = true;
    std::optional<std::int8_t> competition_1aa; // the first team's competition at +0x58 and its +0x1aa
    // Has an effect only when competition_1aa is set, since without it no competition is laid out.
    std::uint32_t competition_id = 7;
    std::optional<std::uint8_t> finance_34; // the club's finance record at +0x150
    // Divides a positive term; p_114 then picks the divisor, 10 at 49 and 25 at 50.
    bool scaling_switch = false;
    std::uint16_t p_114 = 0;
    // The club's level block at +0x108 and the days since the candidate's date (none: no block).
    std::optional<std::int32_t> days;
};

struct ManagerGame : MoveGame {
    // The base class is built before the spec member exists, so world must be static and take the
    // parameter. Inside the body, spec also means the parameter, not the member.
    explicit ManagerGame(Build build, const PathSpec& spec = {}) : MoveGame(build, world(spec)), spec(spec) {
        using namespace testkit::synthetic;
        f32(K_HIGH_ESTIMATE, 0.875F);
        f32(0x4c058b4, 1.0F);
        f32(0x4d905e4, 100'000.0F);
        f32(0x4c435b8, 3.0F);
        f32(0x4d903e4, 4.0F);
        f32(0x4c01c4c, 0.5F);
        f32(0x4dde054, 0.5F); // the former club's level for kind 7
        // The double goes in as its 64-bit pattern, at the address rvas gives for this build.
        writer.write_u64(MODULE + rvas(K_DOUBLE), std::bit_cast<std::uint64_t>(1.5));
        idn(club, {100, 2026}, spec.level);
        writer.write_u8(candidate.person + 0x150, spec.byte_150);
        writer.write_u32(candidate.person + 0x248, static_cast<std::uint32_t>(spec.value_248));
        write_g1_move_person(writer, candidate, {.value_262 = spec.value_262, .since = since(spec)});
        if (spec.competition_1aa) {
            competition = lay_out_g1_competition(
                writer, {.id = spec.competition_id, .stage_1aa = *spec.competition_1aa});
            writer.write_u64(first_team + 0x58, competition);
        }
        if (spec.finance_34) {
            finance = object(0x40);
            writer.write_u8(finance + 0x34, *spec.finance_34);
            writer.write_u64(club + 0x150, finance);
        }
        // Must come after the person is laid out, because switch_address follows pointers that are
        // already in memory.
        if (spec.scaling_switch) writer.write_u8(switch_address(), 1);
        writer.write_u16(base() + 0x114, spec.p_114);
        // The multiplier on the club's level shows in the results only when days is set. Without
        // it the other cases keep their plain level, whatever date the candidate has.
        if (spec.days) {
            writer.write_u64(club + 0x108, lay_out_g1_level_block(writer, {}));
            // A former club of its own level, so that the time since the move is what counts.
            prev = lay_out_g1_club(writer, {.id = 92});
            idn(prev, {100, 2026}, 1000);
            writer.write_u64(base() + 0xe8, prev);
        }
    }

    static rater_fixture::WorldSpec world(const PathSpec& spec) {
        rater_fixture::WorldSpec world{.age = spec.age};
        world.fields.ability = spec.ability;
        return world;
    }
    // The candidate's date: `days` before today, in today's year up to its day 100, else in an earlier one.
    static testkit::synthetic::G1StoredDate since(const PathSpec& spec) {
        // Every year counts as 365 days. With today at day 100, 99 days back is day 1 of this year
        // (back = 0), 100 days back is day 365 of last year (back = 1), and 499 days back is day
        // 100 + 730 − 499 = 331 two years ago (back = 2). The day therefore stays within 1 to 365
        // for any non-negative count.
        const std::int32_t days = spec.days.value_or(0);
        const std::int32_t today = rater_fixture::TODAY.day;
        const std::int32_t back = days < today ? 0 : (days - today) / 365 + 1;
        return {static_cast<std::uint16_t>(today + 365 * back - days),
                static_cast<std::uint16_t>(rater_fixture::TODAY.year - back)};
    }
    // The candidate's scaling switch: the byte 0x20 past his table's displacement at byte 4.
    std::uint64_t switch_address() const {
        const std::uint64_t table = *read_u64(memory, candidate.person + 8, "table");
        // The displacement is signed: it is read as 32 bits, then widened with its sign before the
        // unsigned addition, so a negative one moves the address back from the person. Both reads
        // are dereferenced unchecked and need a laid-out person.
        const auto displacement = static_cast<std::int32_t>(*read_u32(memory, table + 4, "displacement"));
        return candidate.person + static_cast<std::uint64_t>(std::int64_t{displacement}) + 0x20;
    }

    EvalContext path_context() const {
        EvalContext context = move_context();
        // Leaving this out is how a case reaches the refusal of the fallback rater.
        if (spec.rater) context.rater = rater.rater();
        return context;
    }
    // The pair is taken by value, so what the path writes back into it is lost here. A test that
    // checks the pair afterwards has to call manager_level_path itself. The default (1, 1) already
    // has the flag set, so the finance test is not asked.
    std::string run(std::int32_t u, ManagerFlagPair flags = {1, 1}) {
        return outcome(manager_level_path(memory, path_context(), flags, u));
    }

    PathSpec spec;
    // These three addresses stay 0 unless the spec asked for the object, so a test may use one
    // only together with its option.
    std::uint64_t competition = 0;
    std::uint64_t finance = 0;
    std::uint64_t prev = 0;
};

// ---- The running value, the main contract and the floor of the club's level ----

TEST(ManagerLevelPath, AValueBelowMinus99999ComesBackBeforeAnyRead) {
    // The second run shows that the log does record reads, so the empty log of the first one means
    // something.
    for (Build build : BUILDS) {
        ManagerGame m(build);
        m.memory.clear_read_log();
        EXPECT_EQ(m.run(-100'000), "-100000");
        EXPECT_TRUE(m.memory.read_log().empty());
        // −99,999 goes on: (23,000 − 22,000) × 4 added.
        EXPECT_EQ(m.run(-99'999), "-95999");
        EXPECT_FALSE(m.memory.read_log().empty());
    }
}

TEST(ManagerLevelPath, AMainContractRefusesBeforeTheClubIsRead) {
    for (Build build : BUILDS) {
        ManagerGame m(build);
        m.writer.write_u64(m.base() + 0x88, m.contract());
        m.memory.clear_read_log();
        EXPECT_EQ(m.run(0), "person contract: vt+0x88 and the contract branches not ported");
        // Checks the order through an absence: the start of the club's team list must not appear
        // in the log at all, which would happen if the club were looked at before the contract.
        for (const ReadRecord& read : m.memory.read_log())
            EXPECT_NE(read.address, m.club + 0x18) << "the club's teams were read";
    }
}

TEST(ManagerLevelPath, TheClubsLevelIsRaisedTo8500BeforeAnyFactor) {
    struct Case {
        std::int32_t level;
        std::uint8_t ability;
        std::string expected;
    };
    // The estimate 40 × 220 = 8,800 against the level or its floor.
    const std::vector<Case> cases = {
        {3000, 40, "-1200"},
        {8500, 40, "-1200"},
        {8501, 40, "-1196"},
        {9800, 40, "4000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ManagerGame m(build, {.ability = c.ability, .level = c.level});
            EXPECT_EQ(m.run(0), c.expected) << c.level;
        }
}

TEST(ManagerLevelPath, AnOlderCandidateOfHighValueInAStartedCompetitionLoses50000) {
    struct Case {
        std::uint8_t age;
        std::int16_t value_262;
        std::optional<std::int8_t> competition_1aa;
        std::string expected;
    };
    // The loss replaces the level term instead of joining it: 10,000 − 50,000 = −40,000, with no
    // 4,000 added. The other rows each miss one condition by a step (age 29, value 6,249, stage
    // −1) or have no competition, and end at 10,000 + 4,000.
    const std::vector<Case> cases = {
        {31, 6250, 1, "-40000"}, {30, 6250, 1, "-40000"}, {29, 6250, 1, "14000"},
        {31, 6249, 1, "14000"},  {31, 6250, -1, "14000"}, {31, 6250, {}, "14000"},
    };
    for (const Case& c : cases) {
        ManagerGame m(Build::Reference,
                      {.age = c.age, .value_262 = c.value_262, .competition_1aa = c.competition_1aa});
        // A started competition keeps the club's nation entry out; without a nation nothing changes.
        EXPECT_EQ(m.run(10'000), c.expected) << int{c.age} << ", " << c.value_262;
    }
}

// ---- The finance step and the rater ----

TEST(ManagerLevelPath, TheFinanceStepComesBeforeTheFallbackRatersRefusal) {
    struct Case {
        const char* name;
        std::optional<std::uint8_t> finance_34;
        std::uint32_t competition_id;
        bool rater;
        std::string expected;
    };
    // The level 23,000 doubled by K 0x4c03f70 for competition 16 of a flagged finance record.
    const std::vector<Case> cases = {
        {"competition 16", 1, 16, true, "96000"},
        {"competition 16 unflagged", 0, 16, true, "4000"},
        {"competition 130931", 1, 130'931, true, "0xf9ff50 not ported"},
        {"competition 130931 without a rater", 1, 130'931, false, "0xf9ff50 not ported"},
        {"no finance record, no rater", {}, 130'931, false, "0x10e5b10 fallback rater not ported"},
        {"competition 16 without a rater", 1, 16, false, "0x10e5b10 fallback rater not ported"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ManagerGame m(build, {.rater = c.rater,
                                  .competition_1aa = 1,
                                  .competition_id = c.competition_id,
                                  .finance_34 = c.finance_34});
            EXPECT_EQ(m.run(0), c.expected) << c.name;
        }
    // A finance record without a competition: its flag byte is read, the competition id is not.
    ManagerGame m(Build::Reference, {.finance_34 = 1});
    m.memory.clear_read_log();
    EXPECT_EQ(m.run(0), "4000");
    EXPECT_TRUE(m.was_read(m.finance + 0x34));
}

TEST(ManagerLevelPath, TheEstimateIsCappedAt37000WithTheFlagAnd38000Without) {
    struct Case {
        std::uint8_t ability;
        std::int32_t estimate; // what the club's rater makes of that ability
        std::uint8_t byte_150;
        float k_high;
        std::string expected; // 50,000 − the estimate as the path leaves it, × 4
    };
    // Scaling comes before the cap: 40,040 × 0.875 = 35,035 stays under 37,000, whereas capping
    // first would have left 32,375. The last row lies between the two caps, so 37,400 passes whole
    // without the flag: 12,600 × 4 = 50,400.
    const std::vector<Case> cases = {
        {186, 40'040, 15, 0.875F, "59860"}, // × 0.875 = 35,035
        {186, 40'040, 15, 1.0F, "52000"},   // capped at 37,000
        {140, 29'920, 15, 0.5F, "80320"},   // below 30,000: not scaled
        {141, 30'140, 15, 0.5F, "139720"},  // × 0.5 = 15,070
        {186, 40'040, 14, 0.875F, "48000"}, // without the flag: capped at 38,000
        {174, 37'400, 14, 0.875F, "50400"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ManagerGame m(build, {.ability = c.ability, .level = 50'000, .byte_150 = c.byte_150});
            m.f32(K_HIGH_ESTIMATE, c.k_high);
            // The estimates in this table are not ability × 220: 186 gives 40,040, which is 182 ×
            // 220. Checking the rater's figure first tells a change in the rater apart from a
            // change in the path's scaling or cap.
            ASSERT_EQ(outcome(rater_estimate(m.memory, m.path_context(), 2, m.rater.rater(), false, true)),
                      std::to_string(c.estimate));
            EXPECT_EQ(m.run(0), c.expected) << int{c.ability} << ", " << int{c.byte_150};
        }
}

// ---- The flag pair ----

TEST(ManagerLevelPath, TheFlagPairIsAskedAgainOnlyWhenItHoldsOneAndZero) {
    struct Case {
        const char* name;
        ManagerFlagPair flags;
        std::optional<std::uint8_t> answer; // none: the finance test refuses
        std::uint8_t byte_150;
        int asked;
        ManagerFlagPair after;
        std::string expected;
    };
    // A young candidate (23) gains K 0x4d8e5d8 = 1.125 on his estimate only with the flag set:
    // 22,000 × 1.125 = 24,750.
    const std::vector<Case> cases = {
        {"(1, 0) asked, yes", {1, 0}, 1, 10, 1, {1, 1}, "-7000"},
        {"(1, 0) asked, no", {1, 0}, 0, 10, 1, {1, 0}, "0xec1620 result unknown"},
        {"(1, 0) asked, refused", {1, 0}, {}, 10, 1, {0, 0}, "0xec1620 result unknown"},
        {"(1, 1) not asked", {1, 1}, 0, 10, 0, {1, 1}, "-7000"},
        {"(1, 2) not asked, no flag", {1, 2}, 1, 10, 0, {1, 2}, "4000"},
        {"(0, 0) not asked", {0, 0}, 1, 10, 0, {0, 0}, "0xec1620 result unknown"},
        {"(0, 0) with the attribute flag", {0, 0}, 1, 15, 0, {0, 0}, "4000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ManagerGame m(build, {.age = 23, .byte_150 = c.byte_150});
            int asked = 0;
            // The callback holds asked and c by reference, so both must outlive this object; asked
            // is declared before it for that reason.
            ScopedClubNationFinance finance(
                [&](const reader::MemorySource&, const EvalContext&) -> Ported<std::uint8_t> {
                    ++asked;
                    if (!c.answer) return refuse("finance refused");
                    return *c.answer;
                });
            // The path writes into the pair, so it works on a copy and the table row stays usable
            // for the other build.
            ManagerFlagPair flags = c.flags;
            EXPECT_EQ(outcome(manager_level_path(m.memory, m.path_context(), flags, 0)), c.expected)
                << c.name;
            EXPECT_EQ(asked, c.asked) << c.name;
            EXPECT_EQ(flags, c.after) << c.name;
        }
}

TEST(ManagerLevelPath, AFirstTeamManagerSetsTheFlagAndHisTeamsByteIsDeferred) {
    for (Build build : BUILDS) {
        // A first-team byte +0x28 leads into an unported routine: reported only where the flag is needed.
        ManagerGame m(build, {.age = 23});
        m.writer.write_u8(m.first_team + 0x28, 1);
        EXPECT_EQ(m.run(0, {0, 0}), "0x120c4d0 not ported");
        // The same byte does no harm once the attribute flag is set, because the path then never
        // needs the manager's flag.
        ManagerGame flagged(build, {.age = 23, .byte_150 = 15});
        flagged.writer.write_u8(flagged.first_team + 0x28, 1);
        EXPECT_EQ(flagged.run(0, {0, 0}), "4000");
    }
}

TEST(ManagerLevelPath, AFirstTeamManagerSetsTheFlagAndPicksTheFirstRow) {
    using namespace testkit::synthetic;
    struct Case {
        bool manager;
        ManagerFlagPair flags;
        std::uint8_t age;
        std::optional<std::int32_t> days;
        std::string expected;
    };
    // The days matter only with a manager in the last rows: at 100 days his row doubles the level,
    // (46,000 − 22,000) × 4 = 96,000, while without him it is halved, (11,500 − 22,000) × 4 =
    // −42,000. The age of 25 keeps the young factor out of these rows.
    const std::vector<Case> cases = {
        // The flag: a young candidate's estimate × 1.125 (−7,000), or the unknown answer reported.
        {true, {0, 0}, 23, {}, "-7000"},
        {false, {0, 0}, 23, {}, "0xec1620 result unknown"},
        // The multiplier: under 60 days unscaled; from 60 days × 2.0 (K 0x4c03f70); without a manager
        // the days' rows (100 days: × 0.5).
        {true, {1, 1}, 25, 59, "4000"},
        {true, {1, 1}, 25, 60, "96000"},
        {true, {1, 1}, 25, 100, "96000"},
        {false, {1, 1}, 25, 100, "-42000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ManagerGame m(build, {.age = c.age, .days = c.days});
            if (c.manager)
                m.writer.write_u64(m.first_team + 0x80,
                                   lay_out_g1_manager(m.writer, MODULE, m.rvas, {}).manager);
            EXPECT_EQ(m.run(0, c.flags), c.expected) << c.manager << ", " << c.days.value_or(-1);
        }
    // A manager slot of another class refuses in the multiplier, and is deferred in the flag.
    ManagerGame m(Build::Reference, {.days = 100});
    const G1Manager other =
        lay_out_g1_manager(m.writer, MODULE, m.rvas, {.slot_6a0 = score_fixture::UNKNOWN_RVA});
    m.writer.write_u64(m.first_team + 0x80, other.manager);
    EXPECT_EQ(m.run(0), "manager vt+0x6a0");
    ManagerGame young(Build::Reference, {.age = 23});
    const G1Manager unknown =
        lay_out_g1_manager(young.writer, MODULE, young.rvas, {.slot_6a0 = score_fixture::UNKNOWN_RVA});
    young.writer.write_u64(young.first_team + 0x80, unknown.manager);
    // Whatever the pair's value other than 1: the flag is needed without the attribute flag.
    EXPECT_EQ(young.run(0, {0, 0}), "manager vt+0x6a0");
    EXPECT_EQ(young.run(0, {1, 2}), "manager vt+0x6a0");
    // With the flag already in the pair and no days set, neither place asks the manager, so the
    // unknown slot goes unnoticed. The next write changes the same game, so it has to stay after
    // this line.
    EXPECT_EQ(young.run(0, {1, 1}), "-7000");
    young.writer.write_u8(young.candidate.person + 0x150, 15);
    EXPECT_EQ(young.run(0, {0, 0}), "4000");
}

// ---- The multiplier's days ----

TEST(ManagerLevelPath, FiveHundredDaysSinceTheMoveSkipTheMultiplier) {
    struct Case {
        std::int32_t days;
        std::string expected; // 23,000 × 0.5 (K 0x4c02c40) − 22,000 = −10,500 × 4, or 1,000 × 4
    };
    // Both sides of each limit are tested. At 99 days (34,500 − 22,000) × 4 = 50,000, and at 29
    // days (46,000 − 22,000) × 4 = 96,000. From 500 days the level counts as it is.
    const std::vector<Case> cases = {
        {499, "-42000"}, {500, "4000"},
        {100, "-42000"}, {99, "50000"}, // 30 to 99 days: 23,000 × 1.5 (K 0x4c435bc) = 34,500
        {30, "50000"},   {29, "96000"}, // up to 29 days: × 2.0 (K 0x4c03f70) = 46,000
        {0, "96000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ManagerGame m(build, {.days = c.days});
            EXPECT_EQ(m.run(0), c.expected) << c.days;
        }
}

TEST(ManagerLevelPath, AFormerClubsStrongerCompetitionTakesTheEstimateOffUnscaled) {
    using namespace testkit::synthetic;
    struct Case {
        std::int16_t former, own; // the competitions' +0x188
        std::string expected;     // unscaled 1,000 × 4, or the multiplier's −10,500 × 4
    };
    // The rows fit a strict test, former > own × 1.5, with the 1.5 stored at K_DOUBLE: 151 passes
    // 150, but 150 does not. The equal rows set it apart from a fixed margin: −1 > −1.5 holds, 0 >
    // 0 does not.
    const std::vector<Case> cases = {
        {151, 100, "4000"},
        {150, 100, "-42000"},
        {-1, -1, "4000"},
        {0, 0, "-42000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            // A competition not yet started (+0x1aa 0) and 100 days since the move.
            ManagerGame m(build, {.competition_1aa = 0, .days = 100});
            // The cast keeps the bits of −1 as 0xffff. The path has to read them back as signed,
            // or the (−1, −1) row would fall to the multiplier.
            m.writer.write_u16(m.competition + 0x188, static_cast<std::uint16_t>(c.own));
            const std::uint64_t former = lay_out_g1_competition(m.writer, {.id = 8});
            m.writer.write_u16(former + 0x188, static_cast<std::uint16_t>(c.former));
            const std::uint64_t team = lay_out_g1_team(m.writer, {.id = 94, .competition_50 = former});
            m.writer.write_u64(team + 0x30, m.prev);
            // A list of one team: +0x18 holds the start and +0x20 the end, one 8-byte pointer
            // further on. The team points back to its club at +0x30.
            const std::uint64_t teams = m.writer.allocate(8);
            m.writer.write_u64(teams, team);
            m.writer.write_u64(m.prev + 0x18, teams);
            m.writer.write_u64(m.prev + 0x20, teams + 8);
            EXPECT_EQ(m.run(0), c.expected) << c.former << " against " << c.own;
        }
}

TEST(ManagerLevelPath, AnUnsetTodayRefusesInTheMultiplier) {
    ManagerGame m(Build::Reference, {.days = 100});
    // Day 1 of 1900 stands for a date that was never set. The path must refuse instead of counting
    // days from it.
    testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, {1, 1900});
    EXPECT_EQ(m.run(0), "null today (G 0x57e4130 branch)");
}

// ---- The scaling and the under-22 cap ----

TEST(ManagerLevelPath, ThePositiveTermIsScaledAndDividedByTheSwitch) {
    struct Case {
        std::int32_t value_248;
        bool scaling_switch;
        std::uint16_t p_114;
        std::string expected; // a difference of 1,000
    };
    // From a difference of 1,000: 4,000 / 10 = 400 and 15,000 / 10 = 1,500 at 49, then 4,000 / 25
    // = 160 and 15,000 / 25 = 600 at 50. The factor 15 starts at exactly 60,000.
    const std::vector<Case> cases = {
        {0, false, 0, "4000"},     {59'999, false, 0, "4000"}, {60'000, false, 0, "15000"},
        {0, true, 49, "400"},      {60'000, true, 49, "1500"}, {0, true, 50, "160"},
        {60'000, true, 50, "600"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ManagerGame m(build,
                          {.value_248 = c.value_248, .scaling_switch = c.scaling_switch, .p_114 = c.p_114});
            EXPECT_EQ(m.run(0), c.expected) << c.value_248 << ", " << c.p_114;
        }
    // A negative difference is four times itself, never divided.
    ManagerGame m(Build::Reference,
                  {.level = 9000, .value_248 = 60'000, .scaling_switch = true, .p_114 = 49});
    EXPECT_EQ(m.run(0), "-52000");
}

TEST(ManagerLevelPath, AnUnder22CandidateOfLowValueIsCappedAt20000) {
    struct Case {
        std::uint8_t age;
        std::int16_t value_262;
        std::string expected; // a difference of 6,250: 25,000
    };
    // (28,250 − 22,000) × 4 = 25,000 lies above the cap, so a capped row shows at once. Both
    // limits are exact: age 21 but not 22, value 5,250 but not 5,251. The −5 row needs a signed
    // read; as unsigned it would be 65,531 and escape the cap.
    const std::vector<Case> cases = {
        {21, 5250, "20000"},
        {21, 5251, "25000"},
        {22, 5250, "25000"},
        {21, -5, "20000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            // An estimate of 22,000 (no young boost: the flag pair has no flag).
            ManagerGame m(build, {.age = c.age, .level = 28'250, .value_262 = c.value_262});
            EXPECT_EQ(m.run(0, {1, 2}), c.expected) << int{c.age} << ", " << c.value_262;
        }
}

TEST(ManagerLevelPath, TheSumWrapsAt32Bits) {
    ManagerGame m(Build::Reference, {.level = 23'000});
    // 2,147,483,647 + 4,000 passes the top of the signed range by 4,000 and comes round to
    // −2,147,483,648 + 3,999. The sum is expected to wrap, not to saturate or refuse.
    EXPECT_EQ(m.run(2'147'483'647), "-2147479649");
}

// ---- The competition tests ----

TEST(CompEntryNegative, ReadsTheStandingOfTheCurrentEntry) {
    using namespace testkit::synthetic;
    ManagerGame m(Build::Reference);
    const std::uint64_t without = lay_out_g1_competition(m.writer, {.id = 40});
    // A missing entry is a refusal here, not false. The two club flags below answer false for the
    // same competition without entries.
    EXPECT_EQ(outcome(comp_entry_negative(m.memory, without)), "comp entry");
    // Only the sign counts, so 0 is not negative, and −128 checks the lowest signed byte.
    for (std::int8_t standing : {0, 1, -1, -128}) {
        const std::uint64_t competition = lay_out_g1_competition(m.writer, {.id = 40});
        lay_out_g1_competition_entry(m.writer, competition, 3, standing);
        EXPECT_EQ(outcome(comp_entry_negative(m.memory, competition)), standing < 0 ? "true" : "false");
    }
}

TEST(ClubCompFlag, ACompetition40EntryDecidesOrTheFallbackDoes) {
    using namespace testkit::synthetic;
    struct Case {
        const char* name;
        std::uint8_t entry_mode;
        std::uint8_t date_mode;
        std::uint32_t id;
        std::optional<std::int8_t> standing; // none: no entry table
        std::string flag, fallback;
    };
    // Competition 40 counts for the first function only, and needs entry mode 1, a date mode other
    // than 2 and a standing that is not negative. The two long ids are true in both columns, so
    // the first function also gives what the fallback finds. A negative standing makes every one
    // of them false.
    const std::vector<Case> cases = {
        {"40, standing 0", 1, 0, 40, 0, "true", "false"},
        {"40, negative", 1, 0, 40, -1, "false", "false"},
        {"40 without entries", 1, 0, 40, {}, "false", "false"},
        {"40, entry mode 0", 0, 0, 40, 0, "false", "false"},
        {"40, date mode 2", 1, 2, 40, 0, "false", "false"},
        {"129985", 1, 0, 129'985, 0, "true", "true"},
        {"129985 negative", 1, 0, 129'985, -1, "false", "false"},
        {"2000129935", 1, 0, 2'000'129'935, 0, "true", "true"},
        {"2000129935 negative", 1, 0, 2'000'129'935, -1, "false", "false"},
        {"another", 1, 0, 41, 0, "false", "false"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ManagerGame m(build);
            m.global_u8(0x581c353, c.entry_mode);
            m.global_u8(0x581c351, c.date_mode);
            const std::uint64_t competition = lay_out_g1_competition(m.writer, {.id = c.id});
            if (c.standing) lay_out_g1_competition_entry(m.writer, competition, 2, *c.standing);
            m.writer.write_u64(m.first_team + 0x58, competition);
            EXPECT_EQ(outcome(club_comp_flag(m.memory, MODULE, m.club)), c.flag) << c.name;
            EXPECT_EQ(outcome(club_comp_flag_fallback(m.memory, MODULE, m.club)), c.fallback) << c.name;
        }
}

TEST(ClubCompFlag, AClubWithoutAFirstTeamIsFalse) {
    ManagerGame m(Build::Reference);
    // Entry mode 1 rules out the mode as the reason for false, which leaves the missing first
    // team.
    m.global_u8(0x581c353, 1);
    const std::uint64_t club = testkit::synthetic::lay_out_g1_club(m.writer, {.id = 93});
    EXPECT_EQ(outcome(club_comp_flag(m.memory, MODULE, club)), "false");
    EXPECT_EQ(outcome(club_comp_flag_fallback(m.memory, MODULE, club)), "false");
}

// ---- The constants and the attribute flag ----

TEST(ManagerLevelConstants, ReadTheBuildsConstantsUnderTheirLabels) {
    for (Build build : BUILDS) {
        ManagerGame m(build);
        ASSERT_TRUE(read_k_tthr(m.memory, MODULE, K_HIGH_ESTIMATE).has_value());
        // Exact comparison is fine here, since 0.875 and 1.5 have exact binary forms. Both builds
        // pass the same RVA to the reader, and the ASSERT before it keeps a refusal from being
        // dereferenced.
        EXPECT_EQ(*read_k_tthr(m.memory, MODULE, K_HIGH_ESTIMATE), 0.875F);
        ASSERT_TRUE(read_k_dbl(m.memory, MODULE, K_DOUBLE).has_value());
        EXPECT_EQ(*read_k_dbl(m.memory, MODULE, K_DOUBLE), 1.5);
        EXPECT_EQ(outcome(read_k_tthr(m.memory, MODULE, score_fixture::UNKNOWN_RVA)), "K tthr");
        EXPECT_EQ(outcome(read_k_dbl(m.memory, MODULE, score_fixture::UNKNOWN_RVA)), "K dbl");
    }
}

TEST(PersonC150Flag, IsTheAttributeByteAt15OrMore) {
    struct Case {
        std::uint8_t byte;
        std::string expected;
    };
    // The byte is compared as signed: 128 reads as −128 and 255 as −1, so the flag holds from 15
    // to 127 only.
    const std::vector<Case> cases = {
        {14, "false"}, {15, "true"}, {127, "true"}, {128, "false"}, {255, "false"}};
    for (const Case& c : cases) {
        ManagerGame m(Build::Translated, {.byte_150 = c.byte});
        EXPECT_EQ(outcome(person_c150_flag(m.memory, m.candidate.person, MODULE)), c.expected) << int{c.byte};
    }
    ManagerGame broken(Build::Reference);
    // The person gets a table without the known entry at slot 0x348, so the function refuses
    // instead of reading the byte.
    broken.writer.write_u64(broken.candidate.person, broken.vtable({}));
    EXPECT_EQ(outcome(person_c150_flag(broken.memory, broken.candidate.person, MODULE)), "C vt+0x348");
}

// ---- The order of reads ----

TEST(ManagerLevelPath, ReadsTheContractThenTheClubThenTheCandidatesAge) {
    for (Build build : BUILDS) {
        ManagerGame m(build);
        m.memory.clear_read_log();
        ASSERT_EQ(m.run(0), "4000");
        // Each value is the position of an address's first read in the log, so the chain of
        // comparisons below fixes the order. Changing the order in the path would change which
        // refusal a caller sees when several apply.
        const std::size_t contract = m.first_read(m.base() + 0x88);
        const std::size_t teams = m.first_read(m.club + 0x18);
        const std::size_t idn = m.first_read(m.club + 0x100);
        const std::size_t fin = m.first_read(m.club + 0x150);
        const std::size_t attribute = m.first_read(m.candidate.person + 0x150);
        const std::size_t scaling = m.first_read(m.candidate.person + 0x248);
        const std::size_t size = m.memory.read_log().size();
        EXPECT_LT(contract, teams);
        EXPECT_LT(teams, idn);
        EXPECT_LT(idn, fin);
        EXPECT_LT(fin, attribute);
        EXPECT_LT(attribute, scaling);
        // Closes the chain: the last position lies inside the log, so all the earlier ones do too,
        // and no address passes by never having been read.
        EXPECT_LT(scaling, size);
    }
}

} // namespace
} // namespace tessary::interest27::native::manager_level_test
