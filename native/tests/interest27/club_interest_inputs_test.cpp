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
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_interest_inputs_test {
namespace {

using contract_move_fixture::MoveGame;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;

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
};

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
        k = contract();
        writer.write_u64(base() + 0x88, k);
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

} // namespace
} // namespace tessary::interest27::native::club_interest_inputs_test
