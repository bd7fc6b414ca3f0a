#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "club_level_fixture.hpp"
#include "interest27/native/rater_ops.hpp"
#include "interest27/native/score_entry.hpp"
#include "interest27/native/score_main.hpp"
#include "rater_fixture.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// SCORE of a club's candidate by the club's rater, run from the score cache through the production rater
// table: the rater's hint, his view of the candidate, the club's level stamp and its level case, on one
// game laid out for each build.
// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::score_production_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using rater_fixture::RaterMemory;
using rater_fixture::TODAY;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;

constexpr std::uint64_t CACHE_POOL_GUARD = 0x5825550;
constexpr std::uint64_t SHARE_TABLE = 0x580ec28;
constexpr std::uint64_t JUDGEMENT_SWITCH = 0x581c387;
constexpr std::uint64_t JUDGE_OBJECT = 0x581e9f0;
constexpr std::uint64_t DATE_MODE = 0x581c351;
// The share factor's constants: Ka, Kb and Kc (also kind 3's). A club value of 30000 or more from level 6
// up is scaled by the factor.
constexpr std::uint64_t SHARE_KA = 0x4bff6f4;
constexpr std::uint64_t SHARE_KB = 0x4d8e5d8;
constexpr std::uint64_t SHARE_KC = 0x4c074f4;

// The rater's view of the candidate in this game (rater_fixture's plain candidate and rater): 120 in mode
// 2 (his current ability, nothing to move it), 150 in mode 1 (accuracy 60 and ids 1000 apart weigh the
// second ability 160 and the stored estimate 140 10 : 10). The position weight is 220: no position rating
// of the candidate reaches 15. The judgement is 120 × 220 = 26400 in mode 2 and, in mode 3, the blend at
// K 0x4c4c130 = 0.5 of the two: 135 × 220 = 29700.

struct GameSpec {
    // The club's IDN record: its stamp and level.
    G1StoredDate stamp = TODAY;
    std::int32_t level = 6000;
    // The level block: +0x1b4 (not high: below 0.5), +0x1c8 and the hint's bytes +0x1e1, +0x1e3, +0x1e4
    // (u = 10: the hint is 3, mode 2 at every level).
    float block_1b4 = 0.25F;
    std::int32_t block_1c8 = 0;
    std::int8_t u = 10, t = 0, f = 0;
    // The first team's competition (+0x50) with its stage byte and +0xb0 set; none: no competition.
    std::optional<std::int8_t> stage;
    // The share factor's Ka; with Kb 0.5 and Kc 0.5 and an empty share table the factor is Ka or 0.5.
    float share_ka = 0.875F;
    std::uint8_t date_mode = 0;
    std::uint8_t judgement_switch = 0;
};

// The level constants: kind 10 (0x4c03f70) 4, kind 9 the level, kind 8 (0x4dde060) 0.75, kind 7 without
// a nation (0x4dde054) 0.5 capped at 33000, kind 6 (0x4d8b628) 0.375 and kind 5 (0x4c00150) 0.25, both
// capped at 30000. The candidate is 22: levels 3 and 4 are never tried.
struct ScoreGame : RaterMemory {
    explicit ScoreGame(Build build, const GameSpec& spec) : RaterMemory(build) {
        for (const auto& [rva, value] : club_level_fixture::level_constants())
            f32(rva, value);
        f32(0x4c03f70, 4.0F);
        f32(0x4dde060, 0.75F);
        f32(0x4dde054, 0.5F);
        f32(0x4d8b628, 0.375F);
        f32(0x4c00150, 0.25F);
        f32(SHARE_KA, spec.share_ka);
        f32(SHARE_KB, 0.5F);
        f32(SHARE_KC, 0.5F);
        global_u8(DATE_MODE, spec.date_mode);
        global_u8(JUDGEMENT_SWITCH, spec.judgement_switch);
        global_u64(JUDGE_OBJECT, 0);
        write_global_u32(writer, MODULE, rvas, CACHE_POOL_GUARD, 1);
        global_u64(SHARE_TABLE, lay_out_g1_share_table(writer, {}, 100));

        idn = lay_out_g1_idn(writer, spec.stamp, spec.level);
        block = lay_out_g1_level_block(writer, {.value_1b4 = spec.block_1b4,
                                                .value_1c8 = spec.block_1c8,
                                                .byte_1e1 = spec.u,
                                                .byte_1e3 = spec.t,
                                                .byte_1e4 = spec.f});
        writer.write_u64(club + 0x100, idn);
        writer.write_u64(club + 0x108, block);
        if (spec.stage) {
            const std::uint64_t competition = lay_out_g1_competition(
                writer, {.id = 70, .stage_1aa = *spec.stage, .object_b0 = object(0x10)});
            writer.write_u64(first_team + 0x50, competition);
        }
    }

    Ported<std::uint8_t> score() const {
        const ScoreContext context{.person = candidate.person, .team = first_team, .rater = rater.rater()};
        return score_cache_lookup(memory, MODULE, TODAY.day, TODAY.year, context, 2, production_rater_ops());
    }

    // How often the rater's view was asked: each time reads slot 0x660 of the rater's table.
    std::size_t views() const {
        std::size_t count = 0;
        for (const auto& read : memory.read_log())
            if (read.address == rater.vtable + 0x660) ++count;
        return count;
    }

    std::uint64_t idn = 0;
    std::uint64_t block = 0;
};

struct Case {
    const char* name;
    GameSpec spec;
    std::string expected;
    std::size_t views = 1;
};

void run(const std::vector<Case>& cases) {
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreGame game(build, c.spec);
            game.memory.clear_read_log();
            EXPECT_EQ(outcome(game.score()), c.expected) << c.name << ", " << build_name(build);
            EXPECT_EQ(game.views(), c.views) << c.name << ", " << build_name(build);
        }
}

TEST(ScoreThroughTheProductionTable, TheHighestLevelWhoseClubValueTheJudgementReaches) {
    // The judgement is 26400 at every level.
    run({
        {"level 10: 6000 × 4", {.level = 6000}, "10"},
        {"level 10 exactly: 6600 × 4", {.level = 6600}, "10"},
        {"level 9: the level itself", {.level = 20000}, "9"},
        {"level 9: 30000 is scaled by the share factor 0.875 to 26250", {.level = 30000}, "9"},
        {"level 8: 32000 × 0.75", {.level = 32000}, "8"},
        {"level 7: 48000 × 0.5", {.level = 48000}, "7"},
        {"level 6: 64000 × 0.375 (level 7's 32000 scaled to 28000)", {.level = 64000}, "6"},
        {"level 6: 90000 × 0.375 capped at 30000, scaled to 26250", {.level = 90000}, "6"},
        {"level 5: 76000 × 0.375 = 28500 is not scaled; 76000 × 0.25 = 19000", {.level = 76000}, "5"},
        {"a share factor of 1 keeps 30000 at level 6, and level 5 is capped at 30000 as well: 1",
         {.level = 200000, .share_ka = 1.0F},
         "1"},
    });
}

TEST(ScoreThroughTheProductionTable, TheRatersHintChoosesTheJudgementsMode) {
    run({
        {"hint 1 (u 15, t 15) keeps mode 3: the blend reaches 7000 × 4 = 28000",
         {.level = 7000, .u = 15, .t = 15},
         "10",
         2},
        {"hint 3 (u 10): mode 2 does not", {.level = 7000}, "9"},
        {"hint 2 (u 15, t 14, f 14): mode 2 down to level 8, mode 3 from level 7 (56000 × 0.5 = 28000)",
         {.level = 56000, .u = 15, .t = 14, .f = 14},
         "7",
         3},
        {"mode 2 alone stops only at level 6", {.level = 56000}, "6"},
    });
}

TEST(ScoreThroughTheProductionTable, RefusalsOfTheSlotsEndTheScore) {
    run({
        {"the IDN stamp is the null date", {.stamp = {1, 1900}}, "0x10e45b0 (level stamp null)"},
        {"day 2 of 1900 is a stamp", {.stamp = {2, 1900}}, "10"},
        {"a level of 0", {.level = 0}, "0x10e45b0 (level <= 0)"},
        {"the date mode 2", {.date_mode = 2}, "0x10e45b0 (G 0x581c351)"},
        {"a level block whose +0x1c8 is positive", {.block_1c8 = 1}, "0xf9ff50 not ported"},
        {"level 8 with a first team in a competition of stage 2",
         {.level = 32000, .stage = 2},
         "0x125e8d0 not ported"},
        {"a stage byte of 0x80 takes the constant", {.level = 32000, .stage = -128}, "8"},
        {"the judgement switch on, with no judge object", {.judgement_switch = 1}, "G 0x581e9f0 null"},
    });
}

TEST(ScoreThroughTheProductionTable, EachLevelAsksTheHintThenTheJudgementThenTheClubValue) {
    for (Build build : BUILDS) {
        ScoreGame game(build, {.level = 20000});
        game.memory.clear_read_log();
        ASSERT_EQ(outcome(game.score()), "9") << build_name(build);
        std::vector<std::uint64_t> order;
        for (const auto& read : game.memory.read_log())
            for (std::uint64_t address : {game.block + 0x1e1, game.rater.vtable + 0x660, game.idn + 0xbe})
                if (read.address == address) order.push_back(address);
        // Level 10: the hint, the view, the stamp; level 9: the hint and the stamp, the view kept.
        const std::vector<std::uint64_t> expected = {game.block + 0x1e1, game.rater.vtable + 0x660,
                                                     game.idn + 0xbe, game.block + 0x1e1, game.idn + 0xbe};
        EXPECT_EQ(order, expected) << build_name(build);
    }
}

} // namespace
} // namespace tessary::interest27::native::score_production_test
