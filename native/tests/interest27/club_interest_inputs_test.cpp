#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contract_move_fixture.hpp"
#include "gate1_fixture.hpp"
#include "interest27/native/club_interest_inputs.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/oracle/oracle.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_interest_inputs_test {
namespace {

using contract_move_fixture::MoveGame;
using contract_move_fixture::undated;
using oracle::oracle_enumerate;
using oracle::OraclePath;
using oracle::ScopedOracleRun;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using testkit::synthetic::G1RingItem;

constexpr Build BUILDS[] = {Build::Reference, Build::Translated};

constexpr std::uint64_t F_HIGH_ESTIMATE = 0x4e90824;

// What a case sets of the person, his contract, the evaluated club and his current club. The person's
// estimate through the club's rater is his ability × 220, the club's level figure its IDN level.
struct InputsSpec {
    std::uint8_t age = 23;
    std::uint8_t ability = 100; // 22,000
    std::int32_t level = 23'000;
    std::int16_t value_262 = 0;
    std::uint8_t byte_150 = 15; // above 14: the estimate is capped at 37,000
    std::uint8_t mode = 6;
    std::uint8_t fifth_argument = 0;
    std::int16_t club_standing = 2000;
    std::optional<std::int16_t> cur_standing; // the current club's first team (none: 1500)
    bool manager_team_28 = false;             // the club's first team's +0x28 (the manager flag's refusal)
    std::uint32_t club_id = 7;
    std::int16_t value_260 = 6000;
    std::uint8_t flags_2a = 0;
    std::uint8_t flags_57 = 0;
    bool history = false; // the club's +0x108, which opens the history block
    std::uint8_t kind_54 = 0;
};

constexpr std::uint64_t CONTRACT_DATE = 0x23ca7e0;

struct InputsGame : MoveGame {
    explicit InputsGame(Build build, const InputsSpec& spec = {}) : MoveGame(build, world(spec)), spec(spec) {
        using namespace testkit::synthetic;
        f32(F_HIGH_ESTIMATE, 0.875F);
        idn(club, {100, 2026}, spec.level);
        writer.write_u32(club + 0xc, spec.club_id);
        writer.write_u16(first_team + 0xa8, static_cast<std::uint16_t>(spec.club_standing));
        if (spec.manager_team_28) writer.write_u8(first_team + 0x28, 1);
        writer.write_u8(candidate.person + 0x150, spec.byte_150);
        write_g1_move_person(writer, candidate, {.value_262 = spec.value_262});
        k = contract({.kind_54 = spec.kind_54, .flags_57 = spec.flags_57});
        // The contract's date behind its slot 0xe8, beside the slots the layout gives it.
        writer.write_u64(k, vtable({{0x68, 0x319a10},
                                    {0x88, score_fixture::PLAIN_CONTRACT},
                                    {0xd0, 0x319ab0},
                                    {0xe8, CONTRACT_DATE},
                                    {0xf8, 0x319ad0},
                                    {0x120, 0x319b20}}));
        writer.write_u8(k + 0x2a, spec.flags_2a);
        writer.write_u64(base() + 0x88, k);
        if (spec.history) {
            writer.write_u64(club + 0x108, object(0x200));
            f32(0x4c01c4c, 0.5F); // the level block's bound, which case 9 leaves aside
        }
        if (spec.cur_standing) {
            cur_team = lay_out_g1_team(writer, {.id = 88, .value_a8 = *spec.cur_standing});
            cur = lay_out_g1_club(writer, {.id = 8, .teams = {cur_team}});
        } else {
            cur = lay_out_g1_club(writer, {.id = 8});
        }
    }

    static rater_fixture::WorldSpec world(const InputsSpec& spec) {
        rater_fixture::WorldSpec world{.age = spec.age};
        world.fields.ability = spec.ability;
        world.fields.value_260 = spec.value_260;
        return world;
    }
    // The person's flag switch: the byte 0x20 past his table's displacement at byte 4.
    std::uint64_t switch_address() const {
        const std::uint64_t table = *read_u64(memory, candidate.person + 8, "table");
        const auto displacement = static_cast<std::int32_t>(*read_u32(memory, table + 4, "displacement"));
        return candidate.person + static_cast<std::uint64_t>(std::int64_t{displacement}) + 0x20;
    }

    EvalContext inputs_context() const {
        EvalContext context = move_context();
        context.rater = rater.rater();
        return context;
    }
    Ported<std::int32_t> evaluate(std::int32_t score, StateCell& cell) {
        return eval_club_interest_inputs(memory, inputs_context(), cur, k, spec.mode, spec.fifth_argument,
                                         rater.rater(), cell, score);
    }
    std::string run(std::int32_t score, StateCell cell = {1, 1}) { return outcome(evaluate(score, cell)); }

    // The contract's history ring of these items, slot 0 first, the newest at slot count - 1.
    void history_ring(const std::vector<G1RingItem>& items) {
        std::vector<std::uint64_t> laid;
        for (const G1RingItem& i : items)
            laid.push_back(item(i));
        writer.write_u64(k + 0x30, ring(static_cast<std::uint8_t>(laid.size()), 0, laid));
    }
    // The contract's stored date (K +0x48, +0x4a).
    void contract_date(std::uint16_t day, std::uint16_t year) {
        writer.write_u16(k + 0x48, day);
        writer.write_u16(k + 0x4a, year);
    }

    InputsSpec spec;
    std::uint64_t k = 0;
    std::uint64_t cur = 0;
    std::uint64_t cur_team = 0;
};

// ---- The running score and the contract ----

TEST(ClubInterestInputs, AScoreBelowMinus99999ComesBackBeforeAnyRead) {
    for (Build build : BUILDS) {
        InputsGame g(build);
        g.memory.clear_read_log();
        EXPECT_EQ(g.run(-100'000), "-100000");
        EXPECT_TRUE(g.memory.read_log().empty());
        // −99,999 goes on: (23,000 − 22,000) × 4 added.
        EXPECT_EQ(g.run(-99'999), "-95999");
        EXPECT_FALSE(g.memory.read_log().empty());
    }
}

TEST(ClubInterestInputs, TheContractAndTheCurrentClubMustBeTheBranchsOwn) {
    struct Case {
        const char* name;
        int change; // 0 none, 1 no contract, 2 another contract, 3 no current club, 4 the club itself
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"the branch's contract", 0, "4000"},
        {"no contract", 1, "null contract: h_375b430::ability_vs_level_375b430"},
        {"another contract", 2, "contract re-read differs from the branch's K"},
        {"no current club", 3,
         "contract with OTHER = 0 (L_375b5e8, f80 = 0, o60 = 0) not executed in the reference"},
        {"the evaluated club", 4, "contract with OTHER == CLUB (f80 path) not executed in the reference"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            InputsGame g(build);
            if (c.change == 1) g.writer.write_u64(g.base() + 0x88, 0);
            if (c.change == 2) g.writer.write_u64(g.base() + 0x88, g.contract());
            if (c.change == 3) g.cur = 0;
            if (c.change == 4) g.cur = g.club;
            EXPECT_EQ(g.run(0), c.expected) << c.name;
        }
}

// ---- The state cell and the manager flag ----

TEST(ClubInterestInputs, AKnownCellOfOneGivesTheManagerFlagWithoutReadingTheFirstTeam) {
    for (Build build : BUILDS) {
        // An estimate cap that needs the flag (attribute 14): the flag 1 scales the young person's
        // estimate 44,000 by 1.125 (49,500), capped at 38,000; the level 40,000 gives (2,000 × 4).
        InputsGame g(build, {.ability = 200, .level = 40'000, .byte_150 = 14, .manager_team_28 = true});
        g.memory.clear_read_log();
        EXPECT_EQ(g.run(0, {1, 1}), "8000");
        EXPECT_FALSE(g.was_read(g.first_team + 0x28));
        EXPECT_FALSE(g.was_read(g.first_team + 0x80));
        // Unknown, the flag is worked out from the first team, whose +0x28 is not carried out.
        g.memory.clear_read_log();
        EXPECT_EQ(g.run(0, {0, 0}), "0x120c4d0 not ported");
        EXPECT_TRUE(g.was_read(g.first_team + 0x28));
    }
}

TEST(ClubInterestInputs, TheManagerFlagsRefusalIsHeldBackUntilAStepUsesIt) {
    struct Case {
        const char* name;
        InputsSpec spec;
        StateCell cell;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // The estimate cap of attribute 14 uses the flag.
        {"no manager, cell unknown, cap", {.byte_150 = 14}, {0, 0}, "0xec1620 result unknown"},
        {"the team's +0x28, cell unknown, cap",
         {.byte_150 = 14, .manager_team_28 = true},
         {0, 0},
         "0x120c4d0 not ported"},
        // Known with 2 and no manager: the flag is 0; 22,000 under the cap of 38,000, scaled by 4.
        {"no manager, cell known 2", {.byte_150 = 14}, {1, 2}, "4000"},
        // The general scaling uses it only after the level step (mode 6); mode 1 keeps the term as it is
        // and a club outside the finance list never doubles it.
        {"no manager, mode 6", {}, {0, 0}, "0xec1620 result unknown"},
        {"no manager, mode 1", {.mode = 1}, {0, 0}, "1000"},
        {"the team's +0x28, mode 1", {.mode = 1, .manager_team_28 = true}, {0, 0}, "1000"},
        // The finance doubling of club 630 uses it.
        {"no manager, mode 1, club 630", {.mode = 1, .club_id = 630}, {0, 0}, "0xec1620 result unknown"},
        {"flag 1, mode 1, club 630", {.mode = 1, .club_id = 630}, {1, 1}, "2000"},
        {"flag 0, mode 1, club 630", {.mode = 1, .club_id = 630}, {1, 2}, "1000"},
        // Flag 1 and a current club whose first team stands higher: eight times instead of four.
        {"flag 1, a stronger current club", {.cur_standing = 2001}, {1, 1}, "8000"},
        {"flag 1, an equal current club", {.cur_standing = 2000}, {1, 1}, "4000"},
        {"flag 0, a stronger current club", {.cur_standing = 2001}, {1, 2}, "4000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            InputsGame g(build, c.spec);
            EXPECT_EQ(g.run(0, c.cell), c.expected) << c.name;
        }
}

TEST(ClubInterestInputs, TheNationFinanceTestFillsTheCellAndItsRefusalClearsIt) {
    struct Case {
        const char* name;
        StateCell cell;
        std::optional<std::uint8_t> answer; // none: the test refuses
        StateCell after;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"known 0, answered 1", {1, 0}, 1, {1, 1}, "4000"},
        {"known 0, answered 0", {1, 0}, 0, {1, 0}, "0xec1620 result unknown"},
        {"known 0, refused", {1, 0}, std::nullopt, {0, 0}, "0xec1620 result unknown"},
        {"known 1 is not asked", {1, 1}, std::nullopt, {1, 1}, "4000"},
        {"unknown is not asked", {0, 0}, 1, {0, 0}, "0xec1620 result unknown"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            InputsGame g(build);
            int asked = 0;
            ScopedClubNationFinance answer(
                [&](const reader::MemorySource&, const EvalContext&) -> Ported<std::uint8_t> {
                    ++asked;
                    if (!c.answer) return refuse("nation finance refused");
                    return *c.answer;
                });
            StateCell cell = c.cell;
            EXPECT_EQ(outcome(g.evaluate(0, cell)), c.expected) << c.name;
            EXPECT_EQ(cell.known, c.after.known) << c.name;
            if (cell.known != 0) {
                EXPECT_EQ(cell.value, c.after.value) << c.name;
            }
            const bool asks = c.cell == StateCell{.known = 1, .value = 0};
            EXPECT_EQ(asked, asks ? 1 : 0) << c.name;
        }
}

// ---- The level figure and the estimate ----

TEST(ClubInterestInputs, TheClubsLevelIsRaisedTo8500) {
    struct Case {
        std::int32_t level;
        std::string expected;
    };
    // The estimate 40 × 220 = 8,800 against the level or its floor, the difference scaled by 4.
    const std::vector<Case> cases = {
        {3000, "-1200"}, {8499, "-1200"}, {8500, "-1200"}, {8501, "-1196"}, {9800, "4000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            InputsGame g(build, {.ability = 40, .level = c.level});
            EXPECT_EQ(g.run(0), c.expected) << c.level;
        }
}

TEST(ClubInterestInputs, TheEstimateIsCappedAt37000AboveAttribute14And38000Below) {
    struct Case {
        std::uint8_t ability;
        std::uint8_t byte_150;
        std::string expected;
    };
    // The level 40,000 less the estimate, scaled by 4. The rater's view puts ability 150 at 146 (32,120).
    const std::vector<Case> cases = {
        {120, 15, "54400"},  // 26,400: below 30,000, not scaled
        {150, 15, "47580"},  // 32,120 × 0.875 = 28,105
        {200, 15, "12000"},  // 44,000 × 0.875 = 38,500, capped at 37,000
        {200, 100, "12000"}, // the same above attribute 14
        {200, 14, "8000"},   // 44,000 × 1.125 (the flag of a young person), capped at 38,000
        {150, 14, "15460"},  // 32,120 × 1.125 = 36,135, under the cap
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            InputsGame g(build, {.ability = c.ability, .level = 40'000, .byte_150 = c.byte_150});
            EXPECT_EQ(g.run(0), c.expected) << int{c.ability} << ", " << int{c.byte_150};
        }
}

// ---- The term's last steps ----

TEST(ClubInterestInputs, ATermOfZeroStillReadsTheScalingAndTheYouthCap) {
    for (Build build : BUILDS) {
        // The level equals the estimate: the score comes back, after the reads of the last steps.
        InputsGame g(build, {.age = 21, .level = 22'000, .cur_standing = 1000});
        g.memory.clear_read_log();
        EXPECT_EQ(g.run(500), "500");
        EXPECT_TRUE(g.was_read(g.cur_team + 0xa8));
        EXPECT_TRUE(g.was_read(g.field(0x262)));

        // A current club's first team whose standing cannot be read refuses, though the term is 0.
        InputsGame far(build, {.age = 21, .level = 22'000});
        const std::uint64_t last = score_fixture::HEAP + score_fixture::HEAP_SIZE - 0x60;
        const std::uint64_t teams = far.object(0x10);
        far.writer.write_u64(teams, last);
        far.writer.write_u64(far.cur + 0x18, teams);
        far.writer.write_u64(far.cur + 0x20, teams + 8);
        EXPECT_EQ(far.run(500), "team0 +0xa8");
    }
}

TEST(ClubInterestInputs, AYoungPersonOfLowStandingGetsAtMost20000) {
    struct Case {
        std::uint8_t age;
        std::int16_t value_262;
        std::string expected;
    };
    // The level 40,000 less 22,000, scaled by 4: 72,000.
    const std::vector<Case> cases = {
        {21, 5250, "20000"},
        {21, 5251, "72000"},
        {21, -1, "20000"},
        {22, 5250, "72000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            InputsGame g(build, {.age = c.age, .level = 40'000, .value_262 = c.value_262});
            EXPECT_EQ(g.run(0), c.expected) << int{c.age} << ", " << c.value_262;
        }
}

TEST(ClubInterestInputs, APositiveTermIsDividedByThePersonsSwitch) {
    struct Case {
        bool switch_bit;
        std::uint16_t p_114;
        std::string expected;
    };
    // 4,000 × 2 for club 630 with the flag, then the switch's division (unsigned).
    const std::vector<Case> cases = {
        {false, 0, "8000"},
        {true, 0, "800"},
        {true, 49, "800"},
        {true, 50, "320"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            InputsGame g(build, {.club_id = 630});
            if (c.switch_bit) g.writer.write_u8(g.switch_address(), 1);
            g.writer.write_u16(g.base() + 0x114, c.p_114);
            EXPECT_EQ(g.run(0), c.expected) << c.switch_bit << ", " << c.p_114;
        }
}

TEST(ClubInterestInputs, TheSumWrapsAt32Bits) {
    InputsGame g(Build::Reference);
    EXPECT_EQ(g.run(2'147'483'647), "-2147479649");
}

// ---- The early answers ----

TEST(ClubInterestInputs, AHighContractLevelAgainstAStrongerCurrentClubCosts10000) {
    struct Case {
        const char* name;
        std::uint8_t fifth_argument;
        std::uint8_t kind_54; // the contract's level through the level table: 10 + kind
        float factor;         // K 0x5046080[0], the current club's standing 1500 (F 0x4d905e0) weighed
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"fifth argument 3, level 11", 3, 1, 2.0F, "-10000"},
        {"fifth argument 4, level 11", 4, 1, 2.0F, "-10000"},
        {"fifth argument 5", 5, 1, 2.0F, "4000"},
        {"fifth argument 3, level 0 (no table entry)", 3, 0, 2.0F, "4000"},
        {"fifth argument 3, the clubs' standing check fails", 3, 1, 1.0F, "4000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            InputsGame g(build, {.fifth_argument = c.fifth_argument, .kind_54 = c.kind_54});
            const std::uint64_t nation = g.object(0x20);
            g.writer.write_u64(g.club + 0xd8, nation);
            g.writer.write_u64(g.cur + 0xd8, nation);
            g.f32(0x5046080, c.factor);
            g.f32(0x4d905e0, 1500.0F);
            EXPECT_EQ(g.run(0), c.expected) << c.name;
        }
}

TEST(ClubInterestInputs, AnOlderPersonOfHighStandingInAStartedCompetitionCosts50000) {
    struct Case {
        std::uint8_t age;
        std::int16_t value_262;
        std::optional<std::int8_t> competition_1aa; // the first team's competition and its +0x1aa
        std::string expected;
    };
    const std::vector<Case> cases = {
        {30, 6250, 1, "-40000"}, {31, 6250, 1, "-40000"}, {29, 6250, 1, "14000"},
        {30, 6249, 1, "14000"},  {30, 6250, 0, "14000"},  {30, 6250, {}, "14000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            InputsGame g(build, {.age = c.age, .value_262 = c.value_262});
            if (c.competition_1aa) {
                const std::uint64_t competition = testkit::synthetic::lay_out_g1_competition(
                    g.writer, {.id = 7, .stage_1aa = *c.competition_1aa});
                g.writer.write_u64(g.first_team + 0x58, competition);
            }
            EXPECT_EQ(g.run(10'000), c.expected) << int{c.age} << ", " << c.value_262;
        }
}

TEST(ClubInterestInputs, ANegativeTermIsMultipliedByHowFarThePersonStandsAboveTheClub) {
    struct Case {
        const char* name;
        std::vector<double> factors; // D 0x4d907b0, 0x4df3e08, 0x4c43c58, 0x4d905d0 times the club's 2000
        std::uint8_t mode;
        std::optional<std::uint8_t> relation_value; // a kind-3 relation of the person toward the club
        std::int32_t multiplier;
    };
    // The person's C +0x260 is 6000: a factor of 2.9 (5800) lies below it, 3.5 (7000) above.
    const std::vector<Case> cases = {
        {"above the first step", {2.9, 3.5, 3.5, 3.5}, 6, std::nullopt, 20},
        {"above the second", {3.5, 2.9, 3.5, 3.5}, 6, std::nullopt, 10},
        {"above the third", {3.5, 3.5, 2.9, 3.5}, 6, std::nullopt, 5},
        {"above the fourth", {3.5, 3.5, 3.5, 2.9}, 6, std::nullopt, 2},
        {"a relation of value 0 holds nothing back", {2.9, 3.5, 3.5, 3.5}, 6, 0, 20},
        {"a relation of value 1 holds the multiplier back", {2.9, 3.5, 3.5, 3.5}, 6, 1, 1},
        {"mode 2 takes no multiplier", {2.9, 3.5, 3.5, 3.5}, 2, std::nullopt, 1},
    };
    constexpr std::uint32_t STEPS[] = {0x4d907b0, 0x4df3e08, 0x4c43c58, 0x4d905d0};
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            // The level's floor 8,500 against the estimate 22,000.
            const auto run = [&](const std::vector<double>& factors) {
                InputsGame g(build, {.age = 24, .level = 1000, .mode = c.mode});
                for (std::size_t i = 0; i < factors.size(); ++i)
                    testkit::synthetic::write_global_f64(g.writer, MODULE, g.rvas, STEPS[i], factors[i]);
                if (c.relation_value) {
                    const std::uint64_t record = g.object(0x20);
                    g.writer.write_u64(record, 0x1234); // another club's first
                    g.writer.write_u64(record + 0x10, g.club);
                    g.writer.write_u8(record + 0x1b, 3);
                    g.writer.write_u8(record + 0x1c, *c.relation_value);
                    const std::uint64_t relations = g.object(0x10);
                    g.writer.write_u64(relations, record);
                    g.writer.write_u64(relations + 8, record + 0x20);
                    g.writer.write_u64(g.base() + 0x58, relations);
                }
                StateCell cell{1, 1};
                return g.evaluate(0, cell);
            };
            const Ported<std::int32_t> base = run({3.5, 3.5, 3.5, 3.5});
            const Ported<std::int32_t> multiplied = run(c.factors);
            ASSERT_TRUE(base.has_value() && multiplied.has_value()) << c.name;
            EXPECT_LT(*base, 0) << c.name;
            EXPECT_EQ(*multiplied, *base * c.multiplier) << c.name;
        }
}

TEST(ClubInterestInputs, Modes3And8InTheSameNation771TakeTheStandingForTheTerm) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::uint32_t nation_id;
        std::int8_t own_1aa;   // the club's first team's competition
        std::int8_t other_1aa; // the current club's first team's competition
        std::string expected;
    };
    // -10 x C +0x260 (6000); otherwise the term 1,000 scaled by 4.
    const std::vector<Case> cases = {
        {"mode 3", 3, 771, 2, 0, "-60000"},
        {"mode 8", 8, 771, 3, 0, "-60000"},
        {"another nation", 3, 770, 2, 0, "4000"},
        {"a lower competition of the club", 3, 771, 1, 0, "4000"},
        {"a started competition of the current club", 3, 771, 2, 1, "4000"},
        {"mode 6", 6, 771, 2, 0, "4000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            InputsGame g(build, {.mode = c.mode, .cur_standing = 1000});
            const std::uint64_t nation = g.object(0x20);
            g.writer.write_u32(nation + 0xc, c.nation_id);
            g.writer.write_u64(g.club + 0xd8, nation);
            g.writer.write_u64(g.cur + 0xd8, nation);
            g.f32(0x4d905e0, 1500.0F);
            const std::uint64_t own =
                testkit::synthetic::lay_out_g1_competition(g.writer, {.id = 7, .stage_1aa = c.own_1aa});
            const std::uint64_t other =
                testkit::synthetic::lay_out_g1_competition(g.writer, {.id = 8, .stage_1aa = c.other_1aa});
            g.writer.write_u64(g.first_team + 0x58, own);
            g.writer.write_u64(g.cur_team + 0x58, other);
            EXPECT_EQ(g.run(0), c.expected) << c.name;
        }
}

// ---- The history ring's choice points ----

// Each enumerated path as "PREFIX: OUTCOME".
template <class T> std::vector<std::string> shown(const std::vector<OraclePath<T>>& paths) {
    std::vector<std::string> lines;
    for (const OraclePath<T>& path : paths) {
        std::string prefix;
        for (std::uint32_t option : path.prefix)
            prefix += std::to_string(option);
        lines.push_back(prefix + ": " + outcome(path.outcome));
    }
    return lines;
}

TEST(RingBestItemCheck, AFirstPointThenOneForEachUndatedItem) {
    struct Case {
        const char* name;
        std::uint8_t flags_57;
        std::vector<G1RingItem> items; // slot 0 first; the walk starts at the newest
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {"no ring", 0, {}, {"0: false", "1: true"}},
        {"bit 3 of +0x57", 0x08, {undated(11, 3)}, {"0: true", "1: true"}},
        // The newest (grade 5, type 12) is best unless passed over; the older one (3, 11) then is.
        {"two undated items",
         0,
         {undated(11, 3), undated(12, 5)},
         {"000: false", "001: false", "010: true", "011: false", "1: true"}},
        // A dated item and one of grade -3 meet no point.
        {"a dated item and a grade below -2",
         0,
         {undated(11, 3), undated(1, -3), {.date = {100, 2025}, .byte_18 = 5, .type = 1}},
         {"00: true", "01: false", "1: true"}},
        {"types 19 and 20 are asked about but never best",
         0,
         {undated(19, 5), undated(20, 5)},
         {"000: false", "001: false", "010: false", "011: false", "1: true"}},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            InputsGame g(build, {.flags_57 = c.flags_57});
            if (!c.items.empty()) g.history_ring(c.items);
            const auto paths = oracle_enumerate([&] { return ring_best_item_check(g.memory, MODULE, g.k); });
            EXPECT_EQ(shown(paths), c.paths) << c.name;
        }
}

TEST(RingBestItemCheck, ReadsUnderItsOwnLabels) {
    InputsGame g(Build::Reference);
    g.history_ring({undated(11, 3)});
    const std::uint64_t ring = *read_u64(g.memory, g.k + 0x30, "ring");
    g.writer.write_u64(ring + 8, 0x10);
    ScopedOracleRun run({0});
    EXPECT_EQ(outcome(ring_best_item_check(g.memory, MODULE, g.k)), "ring item +6");
    // The class of slot 0x120 under its bare label.
    g.writer.write_u64(g.k, g.vtable({{0x88, score_fixture::PLAIN_CONTRACT}}));
    ScopedOracleRun again({0});
    EXPECT_EQ(outcome(ring_best_item_check(g.memory, MODULE, g.k)), "contract vt+0x120");
}

TEST(RingRaterCap, AnItemOfGrade2OrMoreMayLowerTheCap) {
    for (Build build : BUILDS) {
        InputsGame g(build);
        // Walked newest first: grade 1 asks nothing, grade 2 asks, then grade 4.
        g.history_ring({undated(1, 4), undated(1, 2), undated(1, 1)});
        const auto paths = oracle_enumerate([&] { return ring_rater_cap(g.memory, g.k, 38'000); });
        EXPECT_EQ(shown(paths), (std::vector<std::string>{"0: 36000", "10: 36000", "11: 38000"}));
        // No ring: the cap stands without a point.
        InputsGame bare(build);
        EXPECT_EQ(outcome(ring_rater_cap(bare.memory, bare.k, 38'000)), "38000");
    }
}

TEST(ClubInterestInputs, TheRaterCapsPointComesBeforeTheBestItemsPoints) {
    for (Build build : BUILDS) {
        // Attribute 14 reaches the ring's cap; the club's +0x108 the best-item check.
        InputsGame g(build, {.ability = 200, .level = 40'000, .byte_150 = 14, .history = true});
        g.history_ring({undated(1, 4)});
        g.contract_date(300, 2027);
        testkit::synthetic::write_global_f64(g.writer, MODULE, g.rvas, 0x4c33ee8, 1.0);
        const auto paths = oracle_enumerate([&] {
            StateCell cell{1, 1};
            return g.evaluate(0, cell);
        });
        // The cap 36,000 (first option 0) or 38,000, then the best item's first point and the item's.
        const std::vector<std::string> expected = {
            "000: 16000", "001: 16000", "01: 16000", "100: 8000", "101: 8000", "11: 8000",
        };
        EXPECT_EQ(shown(paths), expected);
    }
}

// ---- The contract's date ----

TEST(ContractDateK, StoredOrTodayAYearOn) {
    struct Case {
        std::uint8_t flags_2b;
        std::uint16_t today_day;
        std::uint16_t today_year;
        GameDate expected;
    };
    // The stored date is day 200 of 2027.
    const std::vector<Case> cases = {
        {0x00, 60, 2026, {.day = 200, .year = 2027}},
        {0x08, 60, 2026, {.day = 60, .year = 2027}},
        {0x08, 366, 2028, {.day = 365, .year = 2029}},
        {0x08, 365, 2027, {.day = 365, .year = 2028}},
        {0x08, 366, 2027, {.day = 366, .year = 2028}},
        {0x08, 0x8000 | 366, 2028, {.day = 0x8000 | 365, .year = 2029}},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            InputsGame g(build);
            g.contract_date(200, 2027);
            g.writer.write_u8(g.k + 0x2b, c.flags_2b);
            testkit::synthetic::write_game_today(g.writer, MODULE, g.rvas, {c.today_day, c.today_year});
            const Ported<GameDate> date = contract_date_k(g.memory, MODULE, g.k);
            ASSERT_TRUE(date.has_value()) << date.error().text();
            EXPECT_EQ(*date, c.expected) << c.today_day << "/" << c.today_year;
        }
    InputsGame g(Build::Reference);
    g.writer.write_u64(g.k, g.vtable({{0x88, score_fixture::PLAIN_CONTRACT}}));
    const Ported<GameDate> refused = contract_date_k(g.memory, MODULE, g.k);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(), "contract vt+0xe8");
}

// ---- The history block's contract-date test ----

TEST(ClubInterestInputs, TheContractsDateScalesTheLevel) {
    struct Case {
        const char* name;
        std::uint16_t day;
        std::uint16_t year;
        std::int16_t club_standing; // against the person's 6000: 7000 is not met
        std::int16_t value_262;     // against the club's standing x 0.25
        std::uint8_t flags_2a;
        std::string expected;
    };
    // The level 40,000 times the factor, less 22,000, times 4 (72,000 unscaled).
    const std::vector<Case> cases = {
        {"199 days, standing met, above the threshold", 299, 2026, 2000, 2500, 0, "32000"},
        {"199 days, standing not met", 299, 2026, 7000, 2500, 0, "52000"},
        {"200 days, standing met", 300, 2026, 2000, 2500, 0, "32000"},
        {"200 days, standing not met", 300, 2026, 7000, 2500, 0, "12000"},
        {"399 days, standing not met", 134, 2027, 7000, 2500, 0, "12000"},
        {"400 days, standing not met", 135, 2027, 7000, 2500, 0, "32000"},
        {"400 days, at the threshold, no flag", 135, 2027, 7000, 1750, 0, "72000"},
        {"400 days, at the threshold, flag", 135, 2027, 7000, 1750, 2, "-8000"},
        {"day 2 of 1900: the standing test", 2, 1900, 7000, 2500, 0, "52000"},
        {"day 1 of 1900: the threshold test", 1, 1900, 7000, 2500, 0, "32000"},
        {"long past: the gap wraps to a far one", 100, 1900, 7000, 2500, 0, "32000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            InputsGame g(build, {.level = 40'000,
                                 .value_262 = c.value_262,
                                 .club_standing = c.club_standing,
                                 .flags_2a = c.flags_2a,
                                 .history = true});
            g.f32(0x4d904a4, 0.875F);
            g.f32(0x5046094, 0.625F);
            g.f32(0x4c058b4, 0.75F);
            testkit::synthetic::write_global_f64(g.writer, MODULE, g.rvas, 0x4c33ee8, 0.25);
            g.contract_date(c.day, c.year);
            // The best item's first point: go on.
            ScopedOracleRun run({0});
            EXPECT_EQ(g.run(0), c.expected) << c.name;
        }
}

} // namespace
} // namespace tessary::interest27::native::club_interest_inputs_test
