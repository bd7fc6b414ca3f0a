/*
 * Checks the score term that weighs the pay a club could offer against the pay a person has now,
 * using a synthetic game memory. A Spec describes the default world and a case changes a few of
 * its fields; FinanceGame writes that world into memory and builds the context, and term() runs
 * club_finance_nation and turns its number or refusal into text. The layout has to come first,
 * because the context holds addresses inside that memory. The state argument belongs to the caller
 * and a call can change it, so the table gives each case a new one. Two further tests cover the
 * values of that state and the early exits, the latter through the read log.
 */
#include "interest27/native/club_finance_term.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "interest27/native/evaluator_walks.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_finance_term_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;

constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;
constexpr std::int32_t SCORE = 500;
constexpr std::uint64_t KIND_1_CONTRACT = 0x1d4e270;

// The evaluated club (id 630, which the finance test passes), its first team's competition, the person
// with the contract the evaluator hands in, and what the cases change.
struct Spec {
    // Becomes the context's club_level. The term counts at 8, and at 7 the score comes back
    // unchanged.
    std::uint8_t depth = 8;
    // At 30 the reduction of (30 - age) steps is 0, so the default world shows the pay arithmetic
    // alone.
    std::uint16_t age = 30;
    std::int32_t handed_pay = 50'000; // X +0x20; -1 hands in no contract
    std::int32_t own_pay = 0;         // C +0x248
    std::int32_t loan_pay = -1;       // the loan in the person's first job slot, when not -1
    std::int32_t figure = 120'000;    // IDN +0xc8
    std::int16_t reputation = 160;    // comp +0x188
    std::uint32_t competition_id = 7;
    std::uint8_t competition_1aa = 0;
    std::uint8_t finance_kind = 0;
    std::int8_t nation_1ec = 0;
    std::int8_t ambition = 11; // person +0x52
    // 465 days before day 200 of 2026 is day 100 of 2025. The cases place the limit for a recent
    // move between 199 days (recent) and 200 (not recent).
    std::uint16_t moved_days_ago = 465;
    bool employer = false;        // the person's own team is a club's, for the recent-move scaling
    std::uint32_t present_id = 0; // the present club of a team of a club, when not 0
    std::int16_t present_team_a8 = 0;
};

// Owns the memory that the addresses in context and handed point into, so both are meaningful only
// while this object lives. m is set up in the initialiser list because the constructor body writes
// through it.
struct FinanceGame {
    ScoreMemory m;
    EvalContext context;
    std::uint64_t handed = 0;

    FinanceGame(const Spec& spec, Build build) : m(build) {
        testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, {TODAY_DAY, TODAY_YEAR});
        // The three factors are game globals that the term reads from memory, so they must be
        // written here: 0.5 turns a gain of 35000 into 17500, 1.5 into 52500 and 2.0 into 70000.
        // The expected scores then add the 500 that stood before the term.
        testkit::synthetic::write_global_f32(m.writer, MODULE, m.rvas, 0x4c2a5f0, 0.5F);
        testkit::synthetic::write_global_f32(m.writer, MODULE, m.rvas, 0x4c4c130, 1.5F);
        testkit::synthetic::write_global_f32(m.writer, MODULE, m.rvas, 0x4c05894, 2.0F);

        const std::uint64_t club = m.object(0x200);
        m.writer.write_u32(club + 0xc, 630);
        const std::uint64_t finance = m.object(0x40);
        m.writer.write_u8(finance + 0x34, spec.finance_kind);
        m.writer.write_u64(club + 0x150, finance);
        const std::uint64_t idn = m.object(0x100);
        m.i32(idn + 0xc8, spec.figure);
        m.writer.write_u64(club + 0x100, idn);
        const std::uint64_t competition = m.object(0x200);
        m.writer.write_u32(competition + 0xc, spec.competition_id);
        m.writer.write_u16(competition + 0x188, static_cast<std::uint16_t>(spec.reputation));
        m.writer.write_u8(competition + 0x1aa, spec.competition_1aa);
        const std::uint64_t first_team = m.object(0x100);
        m.writer.write_u64(first_team + 0x30, club);
        m.writer.write_u64(first_team + 0x50, competition);
        teams(club, first_team);

        // The person's own team: not a club's unless the case gives him a present club.
        const std::uint64_t team = m.object(0x100);
        m.writer.write_u8(team + 0x2f, 1);
        // Byte +0x2f goes back to 0 together with the pointer at +0x30; the two have to agree for
        // the team to count as a club's.
        if (spec.present_id != 0) {
            const std::uint64_t present = m.object(0x100);
            m.writer.write_u32(present + 0xc, spec.present_id);
            const std::uint64_t present_team = m.object(0x100);
            m.writer.write_u16(present_team + 0xa8, static_cast<std::uint16_t>(spec.present_team_a8));
            teams(present, present_team);
            m.writer.write_u8(team + 0x2f, 0);
            m.writer.write_u64(team + 0x30, present);
        }
        const std::uint64_t contract = m.kind_object(0x88, score_fixture::PLAIN_CONTRACT);
        m.writer.write_u64(contract + 0x18, team);

        std::uint64_t slots = 0;
        // Without a loan the slot list stays a null pointer instead of becoming an empty list.
        if (spec.loan_pay >= 0) {
            const std::uint64_t loan = m.kind_object(0x88, KIND_1_CONTRACT);
            m.i32(loan + 0x20, spec.loan_pay);
            slots = m.object(0x20);
            m.writer.write_u64(slots, loan);
        }
        const std::uint64_t nation = m.object(0x200);
        m.writer.write_u8(nation + 0x1ec, static_cast<std::uint8_t>(spec.nation_1ec));
        // The birthday lies ten days before today, so TODAY_YEAR - age gives exactly that age in
        // full years. The class in slot 0x238 is the one named by the refusal that the recent-move
        // case expects.
        const testkit::synthetic::G1Person person = testkit::synthetic::lay_out_g1_person(
            m.writer, MODULE, m.rvas,
            {.slots = {{0x238, 0xfa31e0}, {0x228, 0x166ab70}},
             .birth_day = TODAY_DAY - 10,
             .birth_year = static_cast<std::uint16_t>(TODAY_YEAR - spec.age),
             .slot_1c8_object = nation,
             .contract = contract,
             .field_88 = slots});
        const std::uint64_t p = person.vbase2 - 8;
        m.writer.write_u8(p + 0x52, static_cast<std::uint8_t>(spec.ambition));
        m.i32(person.person + 0x248, spec.own_pay);
        // Counts back from today within one year boundary. 199 days gives 200 - 199 = 1, day 1 of
        // 2026; 200 days gives 0, which is no valid day, so 365 is added and the year drops to
        // 2025. The result is a valid day only up to 564 days back.
        const auto moved = static_cast<std::int32_t>(TODAY_DAY) - spec.moved_days_ago;
        m.writer.write_u16(p + 0xfc, static_cast<std::uint16_t>(moved > 0 ? moved : moved + 365));
        m.writer.write_u16(p + 0xfe, moved > 0 ? TODAY_YEAR : TODAY_YEAR - 1);
        if (spec.employer) {
            // The team of slot 0x228's class lies 0x158 below the person sub-object.
            const std::uint64_t own_team = m.object(0x100);
            m.writer.write_u64(own_team + 0x30, club);
            m.writer.write_u64(person.sub_object - 0x158, own_team);
        }

        // A negative pay leaves handed at 0, the null contract that makes the term turn to the
        // person's own pay.
        if (spec.handed_pay >= 0) {
            handed = m.object(0x40);
            m.i32(handed + 0x20, spec.handed_pay);
        }
        context = EvalContext{.person = person.person,
                              .club = club,
                              .module_base = MODULE,
                              .day = TODAY_DAY,
                              .year = TODAY_YEAR,
                              .club_level = spec.depth};
    }

    // Writes a list with exactly one team: begin at +0x18, end at +0x20, and the end lies one
    // 8-byte pointer after the begin.
    void teams(std::uint64_t club, std::uint64_t first) {
        const std::uint64_t vector = m.object(0x10);
        m.writer.write_u64(vector, first);
        m.writer.write_u64(club + 0x18, vector);
        m.writer.write_u64(club + 0x20, vector + 8);
    }

    // Runs the term on the laid-out world with SCORE as the score so far, so a result of "500"
    // means that nothing was added. A refusal comes back as its text and can be compared in the
    // same way.
    std::string term(std::int32_t& state) {
        return outcome(club_finance_nation(m.memory, context, handed, state, SCORE));
    }
};

struct Case {
    const char* name;
    std::function<void(Spec&)> change;
    const char* expected;
};

// k = min(IDN +0xc8, 3 x pay, 200000), lowered by (30 - age) x the reputation's tier; the term is
// (k - pay) / 20 x (21 - ambition), 500 the score before it.
TEST(ClubFinanceNation, TheOfferAgainstThePresentPay) {
    // A traced case: 24 years at reputation 160 gives k = 120000 - 6 x 1000 = 114000, then (114000
    // - 50000) / 20 = 3200, times 21 - 11 = 10 is 32000, plus 500 is 32500. At reputation 120 the
    // reduction is 150000, k falls below the pay and the score stays at 500. Cases on both sides
    // of a limit come in pairs, such as 9999 and 10000.
    const Case cases[] = {
        {"k 120000 against 50000: 3500 x 10", nullptr, "35500"},
        {"k capped at three times the pay: 150000", [](Spec& s) { s.figure = 200'000; }, "50500"},
        {"the pay capped at 200000 leaves nothing to gain",
         [](Spec& s) {
             s.handed_pay = 300'000;
             s.figure = 250'000;
         },
         "500"},
        {"without a handed contract the person's own pay counts",
         [](Spec& s) {
             s.handed_pay = -1;
             s.own_pay = 40'000;
         },
         "40500"},
        {"a loan in the first job slot pays more: 60000", [](Spec& s) { s.loan_pay = 60'000; }, "30500"},
        {"a loan paying less leaves the handed pay", [](Spec& s) { s.loan_pay = 10'000; }, "35500"},
        {"k 9999 is too little",
         [](Spec& s) {
             s.handed_pay = 5'000;
             s.figure = 9'999;
         },
         "500"},
        {"k 10000 is enough: 250 x 10",
         [](Spec& s) {
             s.handed_pay = 5'000;
             s.figure = 10'000;
         },
         "3000"},
        {"24 at reputation 160: k lowered by 6 x 1000", [](Spec& s) { s.age = 24; }, "32500"},
        {"24 at reputation 120: k lowered by 6 x 25000",
         [](Spec& s) {
             s.age = 24;
             s.reputation = 120;
         },
         "500"},
        {"reputation below 150 halves the gain by K 0x4c2a5f0", [](Spec& s) { s.reputation = 149; }, "18000"},
        {"finance kind 2 scales the term by K 0x4c4c130", [](Spec& s) { s.finance_kind = 2; }, "53000"},
        {"finance kind 1: a first team the season check turns down exempts and halves",
         [](Spec& s) {
             s.finance_kind = 1;
             s.age = 24;
             s.reputation = 120;
         },
         "18000"},
        {"competition 130931, nation +0x1ec 2, age 26 exempts",
         [](Spec& s) {
             s.competition_id = 130'931;
             s.nation_1ec = 2;
             s.age = 26;
             s.reputation = 120;
         },
         "18000"},
        {"the same at 25 does not",
         [](Spec& s) {
             s.competition_id = 130'931;
             s.nation_1ec = 2;
             s.age = 25;
             s.reputation = 120;
         },
         "500"},
        {"ambition 21 gives nothing", [](Spec& s) { s.ambition = 21; }, "500"},
        {"a recent move to a club doubles the term by K 0x4c05894",
         [](Spec& s) {
             s.moved_days_ago = 199;
             s.employer = true;
         },
         "70500"},
        {"a recent move without a club's team reaches the person's job, whose kind is not resolved",
         [](Spec& s) { s.moved_days_ago = 199; }, "0xfa31e0: job vt+0x68 not resolved"},
        {"200 days is not recent",
         [](Spec& s) {
             s.moved_days_ago = 200;
             s.employer = true;
         },
         "35500"},
        {"a depth of 7", [](Spec& s) { s.depth = 7; }, "500"},
        {"a first-team competition with +0x1aa set", [](Spec& s) { s.competition_1aa = 1; }, "500"},
        {"a present club of id 915", [](Spec& s) { s.present_id = 915; }, "500"},
        {"a present club whose first team stands at 9500",
         [](Spec& s) {
             s.present_id = 77;
             s.present_team_a8 = 9'500;
         },
         "500"},
        {"a present club at 9499 in no competition",
         [](Spec& s) {
             s.present_id = 77;
             s.present_team_a8 = 9'499;
         },
         "35500"},
    };
    // Has to stay alive for the whole loop, as its answer of 1 applies only while this object is
    // in scope.
    const ScopedClubNationFinance finance(
        [](const reader::MemorySource&, const EvalContext&) -> Ported<std::uint8_t> {
            return std::uint8_t{1};
        });
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            Spec spec;
            // A case with nullptr holds an empty std::function, and calling that would throw, so
            // it is tested first.
            if (c.change) c.change(spec);
            FinanceGame game(spec, build);
            std::int32_t state = 1;
            EXPECT_EQ(game.term(state), c.expected)
                << c.name << " (" << gate1_fixture::build_name(build) << ")";
        }
    }
}

// The state decides whether the term counts: 2 blocks it and is kept, while 0 makes the term ask
// for the nation's finance and store the answer. An answer of 1 adds the term, and an answer of 0
// leaves both score and state as they were.
TEST(ClubFinanceNation, TheStateCountsOnlyAtOne) {
    FinanceGame game({}, Build::Reference);
    std::int32_t state = 2;
    EXPECT_EQ(game.term(state), "500");
    EXPECT_EQ(state, 2);
    for (const std::uint8_t answer : {1, 0}) {
        const ScopedClubNationFinance finance(
            [answer](const reader::MemorySource&, const EvalContext&) -> Ported<std::uint8_t> {
                return answer;
            });
        // Reset on each pass; otherwise the 1 stored by the first answer would still stand and the
        // second answer would not be seen.
        state = 0;
        EXPECT_EQ(game.term(state), answer == 1 ? "35500" : "500");
        EXPECT_EQ(state, answer);
    }
}

TEST(ClubFinanceNation, ALowDepthOrScoreReadsNothing) {
    Spec spec;
    spec.depth = 7;
    FinanceGame game(spec, Build::Reference);
    // Taken after the layout, so the comparison at the end covers just the two calls below.
    const std::size_t before = game.m.memory.read_log().size();
    std::int32_t state = 1;
    EXPECT_EQ(game.term(state), "500");
    // With the depth raised to 8, only the score of -100000 is left to stop the second call before
    // its first read.
    game.context.club_level = 8;
    EXPECT_EQ(outcome(club_finance_nation(game.m.memory, game.context, game.handed, state, -100'000)),
              "-100000");
    EXPECT_EQ(game.m.memory.read_log().size(), before);
}

} // namespace
} // namespace tessary::interest27::native::club_finance_term_test
