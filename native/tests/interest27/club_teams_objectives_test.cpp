/*
 * Checks the club objectives term from its parts up: the stage rank comparison, the match of an
 * objective with a stage, the bonus, the club level, then the whole walk and its two outer
 * entries. The tests lay out synthetic game memory, call the port and compare the outcome as text,
 * so a value and a refusal are held against the same kind of expected string. The walk tests share
 * one fixture whose default world reaches the bonus, and a case changes a few fields to show what
 * stops it or alters the sum. Stage records come from a callable that answers from a map and logs
 * its calls. The rank table has to be in memory before stage kinds up to 21 are compared.
 */
#include "interest27/native/club_teams_objectives.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "club_level_fixture.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "plausible_read.hpp"
#include "rater_fixture.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_teams_objectives_test {
namespace {

using gate1_fixture::BUILDS;
using rater_fixture::RaterMemory;
using rater_fixture::WorldSpec;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using testkit::synthetic::G1StoredDate;

// An RVA of the reference build. It goes through m.rvas before use, so the one constant serves
// both builds.
constexpr std::uint64_t RANK_TABLE = 0x4df0ea4;
constexpr std::uint64_t LEVEL_CASE_10 = 0x4c03f70; // 0.25

// Stage kind k ranks 100 + k; kinds above 21 rank 0.
void write_rank_table(score_fixture::ScoreMemory& m) {
    // One 32-bit rank per kind, 0 to 21. Starting at 100 keeps the listed kinds apart from rank 0,
    // which belongs to the kinds above 21, so a kind wrongly treated as unlisted changes the
    // comparison.
    for (std::uint32_t kind = 0; kind < 22; ++kind)
        m.writer.write_u32(MODULE + m.rvas(RANK_TABLE) + 4 * kind, 100 + kind);
}

// Keeps three results apart: a refusal gives its text, an answer without a bonus gives "none", and
// a bonus gives its number, so a bonus of 0 would not pass for no bonus. The error is tested first
// because the inner optional exists only on success.
std::string bonus_text(const Ported<std::optional<std::int32_t>>& bonus) {
    if (!bonus) return std::string(bonus.error().text());
    return *bonus ? std::to_string(**bonus) : "none";
}

// The objective object's fields the walk and the bonus read.
struct ObjectiveFields {
    // With the test's table, kind 5 ranks 105, which leaves kind 4 (104) and kind 6 (106) as its
    // nearest neighbours on either side.
    std::uint8_t kind = 5;     // OBJ +0x22
    // Signed: the walk leaves the score alone at -1 but goes on at 0.
    std::int8_t threshold = 3; // OBJ +0x23
    // The two ids decide the match for kind 1. For kind 5 a differing id changes nothing.
    std::uint32_t id_10 = 0;
    std::uint32_t id_14 = 0;
    // Decides the match for kind 10. Zero asks for no particular entry, so a record with some
    // entry still matches.
    std::uint64_t entry_18 = 0;
};

// Takes a new object for each call, so objectives laid out earlier in the same memory keep their
// fields. The result is the object's address, as the port expects it.
std::uint64_t lay_out_objective(score_fixture::ScoreMemory& m, const ObjectiveFields& fields) {
    const std::uint64_t objective = m.object(0x40);
    m.writer.write_u8(objective + 0x22, fields.kind);
    // The cast keeps the bit pattern: a threshold of -1 is stored as 0xff and has to be read back
    // as signed.
    m.writer.write_u8(objective + 0x23, static_cast<std::uint8_t>(fields.threshold));
    m.writer.write_u32(objective + 0x10, fields.id_10);
    m.writer.write_u32(objective + 0x14, fields.id_14);
    m.writer.write_u64(objective + 0x18, fields.entry_18);
    return objective;
}

// The expected codes read from the first kind's side: "0" when it ranks higher, "1" when both rank
// the same, "2" when it ranks lower. So {5, 4} compares 105 with 104 and gives 0, while {22, 255}
// compares 0 with 0 and gives 1.
TEST(StageRankCompare, RanksByTheGamesTableAndKindsAbove21AsZero) {
    struct Case {
        std::uint8_t a, b;
        const char* expected;
    };
    const Case cases[] = {
        {5, 5, "1"}, {5, 4, "0"}, {5, 6, "2"}, {0, 21, "2"}, {5, 22, "0"}, {22, 5, "2"}, {22, 255, "1"},
    };
    // The table's place depends on the build, so the memory and the table are made anew for each
    // one.
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        score_fixture::ScoreMemory m(build);
        write_rank_table(m);
        for (const Case& c : cases)
            EXPECT_EQ(outcome(stage_rank_compare(m.memory, MODULE, c.a, c.b)), c.expected)
                << int{c.a} << " " << int{c.b};
    }
}

TEST(StageRankCompare, KindsAbove21ReadNothing) {
    score_fixture::ScoreMemory m(Build::Reference);
    // Drops whatever the setup logged, so that the check below speaks for the comparison alone. No
    // rank table is written here, and none is needed for two kinds above 21.
    m.memory.clear_read_log();
    EXPECT_EQ(outcome(stage_rank_compare(m.memory, MODULE, 22, 200)), "1");
    EXPECT_TRUE(m.memory.read_log().empty());
}

// Kind 1 needs both ids equal. Kind 10 fails only when the objective names an entry, the record is
// also of kind 10 and has an entry, and the two differ; dropping one of these conditions turns a
// "true" row below into "false".
TEST(ObjectiveMatchesStage, ComparesIdsForKind1AndTheEntryForKind10) {
    struct Case {
        const char* what;
        ObjectiveFields objective;
        StageRecord record;
        const char* expected;
    };
    const Case cases[] = {
        {"kind 1, both ids", {.kind = 1, .id_10 = 7, .id_14 = 8}, {.first_id = 7, .second_id = 8}, "true"},
        {"kind 1, the first id differs",
         {.kind = 1, .id_10 = 7, .id_14 = 8},
         {.first_id = 6, .second_id = 8},
         "false"},
        {"kind 1, the second id differs",
         {.kind = 1, .id_10 = 7, .id_14 = 8},
         {.first_id = 7, .second_id = 9},
         "false"},
        {"kind 10, the same entry", {.kind = 10, .entry_18 = 0x50}, {.entry = 0x50, .kind = 10}, "true"},
        {"kind 10, another entry", {.kind = 10, .entry_18 = 0x50}, {.entry = 0x60, .kind = 10}, "false"},
        {"kind 10, no entry asked", {.kind = 10}, {.entry = 0x60, .kind = 10}, "true"},
        {"kind 10, a record of another kind",
         {.kind = 10, .entry_18 = 0x50},
         {.entry = 0x60, .kind = 11},
         "true"},
        {"kind 10, a record without entry", {.kind = 10, .entry_18 = 0x50}, {.kind = 10}, "true"},
        {"another kind", {.kind = 5, .id_10 = 7}, {.first_id = 6}, "true"},
    };
    // One build is enough, as the match takes no module address. One memory serves all the cases
    // because the objectives do not overlap.
    score_fixture::ScoreMemory m(Build::Reference);
    for (const Case& c : cases)
        EXPECT_EQ(outcome(objective_matches_stage(m.memory, lay_out_objective(m, c.objective), c.record)),
                  c.expected)
            << c.what;
}

// The position must reach the threshold before ranks count. A lower-ranked record then gives twice
// the value and a higher-ranked one minus three times. Equal ranks give nothing if the stage
// matches; otherwise the record's target is set against the threshold: above gives twice, the same
// gives nothing, below gives minus three times. The clamp works on the product, so a negative
// value can meet the upper bound: -3 × -4000 = 12000 becomes 6000.
TEST(ObjectiveStageBonus, TwiceOrMinusThreeTimesC260ClampedTo6000AndMinus10000) {
    struct Case {
        const char* what;
        ObjectiveFields objective;
        StageRecord record;
        // Signed 16 bits in memory, but three times 4000 and its negative are formed before the
        // clamp, and the results reach -10000.
        std::int16_t c260;
        const char* expected;
    };
    // The objective's stage kind 5 ranks 105; a record of kind 4 ranks below it, 6 above.
    const Case cases[] = {
        {"ranked below: twice", {}, {.position = 3, .kind = 4}, 100, "200"},
        {"ranked above: minus three times", {}, {.position = 3, .kind = 6}, 100, "-300"},
        {"twice 4000 clamped", {}, {.position = 3, .kind = 4}, 4000, "6000"},
        {"minus three times 4000 clamped", {}, {.position = 3, .kind = 6}, 4000, "-10000"},
        {"twice -4000 within range", {}, {.position = 3, .kind = 4}, -4000, "-8000"},
        {"minus three times -4000 clamped", {}, {.position = 3, .kind = 6}, -4000, "6000"},
        {"a kind above 21 ranks below", {}, {.position = 3, .kind = 22}, 100, "200"},
        {"a position below the threshold", {}, {.position = 2, .kind = 4}, 100, "none"},
        {"the default record", {.threshold = 0}, {}, 100, "none"},
        {"equal rank, a matching stage", {}, {.position = 3, .kind = 5, .target = 9}, 100, "none"},
        {"equal rank, kind 1 not matching, a target above",
         {.kind = 1, .id_10 = 7},
         {.first_id = 6, .position = 3, .kind = 1, .target = 4},
         100,
         "200"},
        {"equal rank, kind 1 not matching, the threshold's target",
         {.kind = 1, .id_10 = 7},
         {.first_id = 6, .position = 3, .kind = 1, .target = 3},
         100,
         "none"},
        {"equal rank, kind 1 not matching, a target below",
         {.kind = 1, .id_10 = 7},
         {.first_id = 6, .position = 3, .kind = 1, .target = 2},
         100,
         "-300"},
        {"equal rank, kind 1 not matching, no target",
         {.kind = 1, .id_10 = 7},
         {.first_id = 6, .position = 3, .kind = 1, .target = -1},
         100,
         "-300"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        score_fixture::ScoreMemory m(build);
        write_rank_table(m);
        for (const Case& c : cases) {
            // Person and objective are new for each case, so no field of an earlier case can show
            // through.
            const std::uint64_t person = m.object(0x300);
            // Stored through an unsigned cast: -4000 goes in as 0xf060 and must be read as a
            // signed value to give -8000 when doubled.
            m.writer.write_u16(person + 0x260, static_cast<std::uint16_t>(c.c260));
            const std::uint64_t objective = lay_out_objective(m, c.objective);
            EXPECT_EQ(bonus_text(objective_stage_bonus(m.memory, MODULE, person, objective, c.record)),
                      c.expected)
                << c.what;
        }
    }
}

TEST(ClubLevel, RefusesAsTheIdnLevelDoesThenScalesByCase10) {
    using club_level_fixture::ClubSpec;
    using club_level_fixture::LevelGame;
    // The refusal texts are compared word for word, so rewording one in the port breaks its row
    // here.
    struct Case {
        const char* what;
        std::uint8_t date_mode;
        ClubSpec spec;
        const char* expected;
    };
    // The level must be above 0 and its stamp set. Day 1 of 1900 counts as unset while day 2
    // already counts as set, so the two rows pin that boundary. The plain case is 1000 × 0.25 =
    // 250.
    const Case cases[] = {
        {"level 1000 by 0.25", 0, {}, "250"},
        {"date mode 1", 1, {}, "0x10e45b0 (G 0x581c351)"},
        {"date mode 2", 2, {}, "0x10e45b0 (G 0x581c351)"},
        {"no IDN record", 0, {.stamp = std::nullopt}, "CLUB +0x100 null"},
        {"an unset stamp",
         0,
         {.stamp = G1StoredDate{.day = 1, .year = 1900}},
         "0x10e45b0 (stale level stamp)"},
        {"day 2 of 1900 is set", 0, {.stamp = G1StoredDate{.day = 2, .year = 1900}}, "250"},
        {"level 0", 0, {.level = 0}, "0x10e45b0 (level <= 0)"},
        {"a negative level", 0, {.level = -5}, "0x10e45b0 (level <= 0)"},
        {"no first team is read as case 10 reads it", 0, {.teams = club_level_fixture::Teams::None}, "250"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            // The date mode is fixed when the game is built, so each case needs a game of its own.
            LevelGame m(build, c.date_mode);
            const club_level_fixture::LaidClub club = m.club(c.spec);
            EXPECT_EQ(outcome(club_level(m.memory, MODULE, club.club)), c.expected) << c.what;
        }
    }
}

// ---- the walk ----

// The evaluated club, its first team's objective and the stage records the callable answers, laid out over
// the rater world's candidate (current ability 120: an estimate of 26400 through no rater, with
// K 0x4d8e68c = 1).
struct WalkSpec {
    // 5 lets the walk run; 4 makes it hand the score back before it reads anything.
    std::uint8_t fifth_argument = 5;
    // The walk still runs at -100000 and returns -100001 unchanged.
    std::int32_t score = 1000;
    // Twice 4000 is 8000, clamped to 6000, so the default world ends at 1000 + 6000 = 7000. A
    // result of 1000 therefore means the walk stopped without a bonus.
    std::int16_t c260 = 4000;
    std::uint8_t person_20 = 0; // the candidate's vbtable[4] +0x20
    bool teams = true;
    bool current_objective = true;
    // 1, 3 and 4 let the walk go on; with 2 or 5 the score stays.
    std::uint8_t objective_kind_74 = 1;
    bool objective = true;
    ObjectiveFields fields;
    std::int32_t level = 120'000; // by case 10: 30000
    bool team0_30 = true;
    bool team0_50 = true;
    StageRecord record{.position = 3, .kind = 4}; // what the callable answers for the first team
    // The candidate's contract team: the rater world's club, its IDN level (none: the candidate has no team),
    // its first team's competition and whether that competition plays the first team, and the callable's
    // record for that team.
    std::optional<std::int32_t> present_level;
    // This and the present_ fields below take effect only when present_level is set, since the
    // contract team is laid out under that condition.
    bool present_teams = true;
    bool present_30 = true;
    bool present_competition = true;
    bool present_entry = true;
    // Kind 4 ranks below the objective's default kind 5, so by default the contract team's stage
    // does not hold the bonus back.
    StageRecord present_record{.position = 3, .kind = 4};
};

// The world that one walk runs in, together with the stage callable's answers and its call log.
// The constructor lays out the contract team first if asked, then the evaluated club, and points
// the context at that club. The callback refers back to this object, so the object must stay in
// place while a callback is in use.
struct Walk {
    // The rater world is built before the constructor's body runs, which is why world() is static
    // and works from the spec alone.
    explicit Walk(Build build, const WalkSpec& spec) : m(build, world(spec)) {
        using namespace testkit::synthetic;
        write_rank_table(m);
        // The factor of the club level case: 120000 × 0.25 = 30000, above the candidate's estimate
        // of 26400.
        m.f32(LEVEL_CASE_10, 0.25F);
        // Bit 0 alone stops the walk; 0xfe, with the other seven bits set, does not.
        m.writer.write_u8(m.candidate.sub_object + 0x20, spec.person_20);
        if (spec.present_level) {
            m.writer.write_u64(m.club + 0x100, lay_out_g1_idn(m.writer, {100, 2026}, *spec.present_level));
            // The contract team's club's first team T1 (the candidate's own team stays the club's).
            const std::uint64_t present_team = lay_out_g1_team(m.writer, {.id = 92});
            const std::uint64_t teams = m.object(0x10);
            m.writer.write_u64(teams, present_team);
            m.writer.write_u64(m.club + 0x18, teams);
            // The end of the team list. One 8-byte item past the start holds the first team; an
            // end equal to the start is an empty list.
            m.writer.write_u64(m.club + 0x20, spec.present_teams ? teams + 8 : teams);
            if (spec.present_30) m.writer.write_u64(present_team + 0x30, m.club);
            if (spec.present_competition) {
                const std::uint64_t competition = m.object(0x200);
                // A zero here is a competition that exists but does not have the first team
                // playing, which the walk treats as a stop.
                m.writer.write_u64(competition + 0xb0, spec.present_entry ? m.object(0x800) : 0);
                m.writer.write_u64(present_team + 0x50, competition);
                competitions[present_team] = competition;
            }
            // Installed even when the team lacks its club or competition, so a walk that stops in
            // those cases does so for the missing field and not for want of an answer.
            records[present_team] = spec.present_record;
            present_team_object = present_team;
        }
        team0 = lay_out_g1_team(m.writer, {.id = 90});
        if (spec.team0_50) {
            competitions[team0] = m.object(0x200);
            m.writer.write_u64(team0 + 0x50, competitions[team0]);
        }
        // The chain the walk follows: team +0xa0 to this record, its +0xc8 to the current
        // objective, and from there the kind at +0x74 and the objective object at +0x80. The spec
        // can cut it at either of the last two links.
        const std::uint64_t record = m.object(0x100);
        m.writer.write_u64(team0 + 0xa0, record);
        if (spec.current_objective) {
            const std::uint64_t current = m.object(0x100);
            m.writer.write_u64(record + 0xc8, current);
            m.writer.write_u8(current + 0x74, spec.objective_kind_74);
            if (spec.objective) m.writer.write_u64(current + 0x80, lay_out_objective(m, spec.fields));
        }
        std::vector<std::uint64_t> teams;
        if (spec.teams) teams.push_back(team0);
        club = lay_out_g1_club(
            m.writer, {.id = 91, .teams = teams, .idn = lay_out_g1_idn(m.writer, {100, 2026}, spec.level)});
        // Can be written only now, since the club's address is not known until the club is laid
        // out around its team.
        if (spec.team0_30) m.writer.write_u64(team0 + 0x30, club);
        records[team0] = spec.record;
        context = m.context();
        context.club = club;
        context.fifth_argument() = spec.fifth_argument;
    }

    static WorldSpec world(const WalkSpec& spec) {
        WorldSpec world;
        world.fields.value_260 = spec.c260;
        // Without a contract level the candidate has no team, and the comparison with a contract
        // team does not arise.
        world.candidate_in_rater_team = spec.present_level.has_value();
        return world;
    }

    StageCallback callback() {
        return [this](std::uint64_t team, std::uint64_t competition) -> Ported<StageRecord> {
            // Logged before the checks, so a call that ends in a refusal is still counted.
            calls.push_back(team);
            // A team missing from the map reads as competition 0 here and is inserted with it. If
            // it was also handed 0, the lookup below refuses it instead.
            if (competition != competitions[team])
                return refuse("the callable was handed another competition");
            const auto found = records.find(team);
            if (found == records.end()) return refuse("the callable was handed another team");
            return found->second;
        };
    }

    std::string run(std::int32_t score) {
        const StageCallback stage = callback();
        return outcome(club_teams_objectives_walk(m.memory, context, context.fifth_argument(), stage, score));
    }

    RaterMemory m;
    std::uint64_t team0 = 0;
    std::uint64_t club = 0;
    EvalContext context;
    std::map<std::uint64_t, StageRecord> records;
    std::map<std::uint64_t, std::uint64_t> competitions; // of each team, as its +0x50 holds it
    std::uint64_t present_team_object = 0;
    std::vector<std::uint64_t> calls;
};

struct WalkCase {
    const char* what;
    WalkSpec spec;
    const char* expected;
};

// The candidate has no team here, so only the conditions on the evaluated club are at work. A
// condition that is not met gives the score back unchanged, not a refusal. The level rows pin the
// comparison: 105600 × 0.25 = 26400 equals the estimate and passes, 105596 gives 26399 and stops.
TEST(ClubTeamsObjectivesWalk, AddsTheObjectiveBonusOfTheFirstTeamsStage) {
    // The objective's stage kind 5 ranks 105: a record of kind 4 ranks below it (twice C +0x260), 6 above
    // (minus three times).
    const WalkCase cases[] = {
        {"ranked below: 1000 + 6000 (8000 clamped)", {}, "7000"},
        {"ranked above: 1000 - 10000 (-12000 clamped)", {.record = {.position = 3, .kind = 6}}, "-9000"},
        {"a small C +0x260", {.c260 = 100}, "1200"},
        {"stage kind 22 ranks as 0", {.c260 = 100, .record = {.position = 3, .kind = 22}}, "1200"},
        {"a fifth argument of 4", {.fifth_argument = 4}, "1000"},
        {"the score -100001", {.score = -100'001}, "-100001"},
        {"the score -100000 goes on", {.score = -100'000}, "-94000"},
        {"the candidate's flag bit 0", {.person_20 = 1}, "1000"},
        {"its other bits", {.person_20 = 0xfe}, "7000"},
        {"a club without teams", {.teams = false}, "1000"},
        {"no current objective", {.current_objective = false}, "1000"},
        {"an objective of kind 2", {.objective_kind_74 = 2}, "1000"},
        {"an objective of kind 3", {.objective_kind_74 = 3}, "7000"},
        {"an objective of kind 4", {.objective_kind_74 = 4}, "7000"},
        {"an objective of kind 5", {.objective_kind_74 = 5}, "1000"},
        {"no objective object", {.objective = false}, "1000"},
        {"a negative +0x23", {.fields = {.threshold = -1}}, "1000"},
        {"a +0x23 of 0", {.fields = {.threshold = 0}}, "7000"},
        // The estimate 26400 against the club's level by case 10 × 1.
        {"an estimate above the club's level", {.level = 105'596}, "1000"},
        {"an estimate at the club's level", {.level = 105'600}, "7000"},
        {"no team +0x30", {.team0_30 = false}, "1000"},
        {"no team +0x50", {.team0_50 = false}, "1000"},
        {"a position below the threshold", {.record = {.position = 2, .kind = 4}}, "1000"},
        {"equal ranks of a matching stage", {.record = {.position = 3, .kind = 5}}, "1000"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const WalkCase& c : cases) {
            Walk walk(build, c.spec);
            EXPECT_EQ(walk.run(c.spec.score), c.expected) << c.what;
        }
    }
}

// The bonus survives only if the contract team's club level is not above the club's: 120004 / 4 =
// 30001 exceeds 30000 and stops it. The contract team's stage must then rank below the
// objective's, or tie without matching and with a target above the threshold. In the kind 1 rows
// the first team's record has kind 0, rank 100 against 101, so the first team alone would earn the
// bonus. A contract club without teams skips the stage check, while a first team with a missing
// link stops the walk.
TEST(ClubTeamsObjectivesWalk, SetsTheClubAgainstTheCandidatesContractTeam) {
    // The club's level by case 10 is 30000; the contract team's is its level / 4.
    const WalkCase cases[] = {
        {"a contract team of a lower level, ranked below", {.present_level = 100'000}, "7000"},
        {"a contract team at the club's level", {.present_level = 120'000}, "7000"},
        {"a contract team ranking above the club", {.present_level = 120'004}, "1000"},
        {"its stage ranks above the objective's",
         {.present_level = 1000, .present_record = {.kind = 6}},
         "1000"},
        {"equal ranks, a matching stage", {.present_level = 1000, .present_record = {.kind = 5}}, "1000"},
        {"equal ranks, kind 1 not matching, a target above the threshold",
         {.fields = {.kind = 1, .id_10 = 7},
          .record = {.position = 3, .kind = 0},
          .present_level = 1000,
          .present_record = {.first_id = 6, .kind = 1, .target = 4}},
         "7000"},
        {"equal ranks, kind 1 not matching, the threshold's target",
         {.fields = {.kind = 1, .id_10 = 7},
          .record = {.position = 3, .kind = 0},
          .present_level = 1000,
          .present_record = {.first_id = 6, .kind = 1, .target = 3}},
         "1000"},
        {"a contract team's club without teams", {.present_level = 1000, .present_teams = false}, "7000"},
        {"its first team without +0x30", {.present_level = 1000, .present_30 = false}, "1000"},
        {"its first team without competition", {.present_level = 1000, .present_competition = false}, "1000"},
        {"a competition its first team does not play",
         {.present_level = 1000, .present_entry = false},
         "1000"},
        {"the contract team's club level refuses", {.present_level = 0}, "0x10e45b0 (level <= 0)"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const WalkCase& c : cases) {
            Walk walk(build, c.spec);
            EXPECT_EQ(walk.run(c.spec.score), c.expected) << c.what;
        }
    }
}

TEST(ClubTeamsObjectivesWalk, CallsTheStageCallableForTheContractTeamThenTheFirstTeam) {
    Walk walk(Build::Reference, {.present_level = 1000});
    ASSERT_EQ(walk.run(1000), "7000");
    // Fatal on failure, because the two checks below index into the log.
    ASSERT_EQ(walk.calls.size(), 2U);
    EXPECT_EQ(walk.calls[0], walk.present_team_object);
    EXPECT_EQ(walk.calls[1], walk.team0);
}

TEST(ClubTeamsObjectivesWalk, AFifthArgumentOf4ReadsNothing) {
    Walk walk(Build::Reference, {.fifth_argument = 4});
    // Building the world may have read memory; only the walk's own reads matter here.
    walk.m.memory.clear_read_log();
    EXPECT_EQ(walk.run(1000), "1000");
    EXPECT_TRUE(walk.m.memory.read_log().empty());
    EXPECT_TRUE(walk.calls.empty());
}

TEST(ClubTeamsObjectivesWalk, PassesTheCallablesRefusalOn) {
    Walk walk(Build::Reference, {});
    // With no contract team, this answers the call for the first team. Its text must come out of
    // the walk unchanged rather than turn into the plain score.
    const StageCallback refusing = [](std::uint64_t, std::uint64_t) -> Ported<StageRecord> {
        return refuse("stage refused");
    };
    EXPECT_EQ(outcome(club_teams_objectives_walk(walk.m.memory, walk.context, 5, refusing, 1000)),
              "stage refused");
}

TEST(WalkClubTeamsObjectives, RunsTheTermWhenNoAnswerIsInstalled) {
    Walk walk(Build::Reference, {});
    const StageCallback stage = walk.callback();
    EXPECT_EQ(outcome(walk_club_teams_objectives(walk.m.memory, walk.context, 5, stage, 1000)), "7000");
    {
        // While the scope lives, its answer replaces the term: 1000 + 1 gives 1001 where the term
        // itself gives 7000.
        const ScopedClubTeamsObjectives scope(
            [](const reader::MemorySource&, const EvalContext&, std::uint8_t, const StageCallback&,
               std::int32_t score) -> Ported<std::int32_t> { return score + 1; });
        EXPECT_EQ(outcome(walk_club_teams_objectives(walk.m.memory, walk.context, 5, stage, 1000)), "1001");
    }
    // The end of the scope takes the answer out again; one left installed would give 1001 here and
    // leak into later tests.
    EXPECT_EQ(outcome(walk_club_teams_objectives(walk.m.memory, walk.context, 5, stage, 1000)), "7000");
}

TEST(ClubTeamsObjectivesEntry, HandsTheWalkTheContextsFifthArgumentAndTheLeagueStageEntry) {
    Walk walk(Build::Reference, {});
    // Declared before the scope that captures it by reference, so it is destroyed after the
    // installed answer is gone.
    std::vector<std::uint8_t> fifth;
    const ScopedClubTeamsObjectives scope([&fifth](const reader::MemorySource&, const EvalContext&,
                                                   std::uint8_t fifth_argument, const StageCallback&,
                                                   std::int32_t score) -> Ported<std::int32_t> {
        fifth.push_back(fifth_argument);
        return score;
    });
    // Differs from the fixture's default of 5, so a hard-coded 5 in the entry would be caught.
    // Comparing the whole vector below also shows that the walk was handed over exactly once.
    walk.context.fifth_argument() = 6;
    EXPECT_EQ(outcome(club_teams_objectives_entry(walk.m.memory, walk.context, 1000)), "1000");
    EXPECT_EQ(fifth, std::vector<std::uint8_t>{6});
}

TEST(ClubTeamsObjectivesEntry, WithoutAnAnswerRunsTheTermOverTheLeagueStageEntry) {
    // The first team's competition has no stage: the league stage entry's default record, whose position
    // -1 lies below the threshold 3, leaves the score.
    Walk walk(Build::Reference, {});
    const std::uint64_t competition = walk.competitions[walk.team0];
    walk.m.memory.clear_read_log();
    EXPECT_EQ(outcome(club_teams_objectives_entry(walk.m.memory, walk.context, 1000)), "1000");
    // This read shows that the walk got as far as the league stage entry; a score of 1000 alone
    // could also come from an early stop. The fixture's own callable stays unused.
    EXPECT_TRUE(walk.m.was_read(competition + 0xb0));
    EXPECT_TRUE(walk.calls.empty());
}

} // namespace
} // namespace tessary::interest27::native::club_teams_objectives_test
