/*
 * Lays out game objects in synthetic memory, runs the functions that weigh a person's move between
 * two clubs, and compares the text of each outcome. That text is either the result or the label of
 * the read or class that stopped the call, so results and refusals share one comparison. The
 * earlier tests pin down the inputs: team value, clause lookup, competition, day count and the
 * person's team. The later ones drive person_c262, which turns such inputs into one signed figure.
 * Tests that check reads must clear the read log after the layout and before the call, since the
 * layout helpers may read the same memory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "contract_move_fixture.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/club_move.hpp"
#include "interest27/native/contract_checks.hpp"
#include "interest27/native/game_memory.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_move_test {
namespace {

using contract_move_fixture::FALLBACK_YEAR;
using contract_move_fixture::G1MoveContractLayout;
using contract_move_fixture::G1RingItem;
using contract_move_fixture::MoveGame;
using contract_move_fixture::undated;
using score_fixture::Build;
using score_fixture::hex;
using score_fixture::KIND_2_CONTRACT;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::UNKNOWN_RVA;
using testkit::synthetic::G1Clause;
using testkit::synthetic::G1StoredDate;
using ReadRecord = testkit::SegmentMemory::ReadRecord;

// Tests that loop over these expect the same text from both, so a value that differs by build has
// to be reached through the fixture and not written into a case.
constexpr Build BUILDS[] = {Build::Reference, Build::Translated};

// A club whose first team has the value (none: no team vector item), with a competition of `competition_id`
// at +0x58 (none: no competition).
std::uint64_t lay_out_club(MoveGame& m, std::optional<std::int16_t> value,
                           std::optional<std::uint32_t> competition_id = {}) {
    using namespace testkit::synthetic;
    // Stays empty when no value is given, which yields a club with no team at all rather than a
    // team whose value is 0. The two differ: the first counts as 6000, the second as 0.
    std::vector<std::uint64_t> teams;
    std::uint64_t team = 0;
    if (value) {
        const std::uint64_t competition =
            competition_id ? lay_out_g1_competition(m.writer, {.id = *competition_id}) : 0;
        team = lay_out_g1_team(m.writer, {.id = 90, .competition_58 = competition, .value_a8 = *value});
        teams.push_back(team);
    }
    const std::uint64_t club = lay_out_g1_club(m.writer, {.id = 91, .teams = teams});
    // The team is laid out before the club because the club's vector needs its address, so the
    // link back to the club can only be written once both exist.
    if (team != 0) m.writer.write_u64(team + 0x30, club);
    return club;
}

// Where the club's team vector begins.
std::uint64_t teams_begin(MoveGame& m, std::uint64_t club) {
    // This read lands in the read log too, so a test that checks the log has to call it before
    // clearing.
    return *read_u64(m.memory, club + 0x18, "club teams");
}

// ---- The first-team value ----

TEST(ClubTeamValue, IsFourTimesTheFirstTeamsValueCappedAt36000) {
    // A club without a team counts as 6000, the same as a first team of 1500. Only the top is
    // capped: 9500 × 4 = 38,000 becomes 36,000, while -5 × 4 stays -20.
    struct Case {
        std::optional<std::int16_t> value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, "6000"},    {1500, "6000"}, {6000, "24000"}, {9000, "36000"},
        {9500, "36000"}, {-5, "-20"},    {0, "0"},
    };
    for (const Case& c : cases) {
        MoveGame m(Build::Reference);
        EXPECT_EQ(outcome(club_team_value(m.memory, lay_out_club(m, c.value))), c.expected);
    }
    MoveGame m(Build::Reference);
    // A team vector whose first item is null.
    const std::uint64_t null_first[] = {0};
    const std::uint64_t club =
        testkit::synthetic::lay_out_g1_club(m.writer, {.id = 3, .teams = {null_first[0]}});
    // A null first item is treated like an empty vector and gives the default 6000. It is neither
    // followed nor reported as a failed read.
    EXPECT_EQ(outcome(club_team_value(m.memory, club)), "6000");
    // 0x10 is no laid-out club, so the first read of the team vector fails and its label becomes
    // the outcome.
    EXPECT_EQ(outcome(club_team_value(m.memory, 0x10)), "club teams");
}

// ---- The contract's clauses ----

TEST(ContractHasClause, FindsAClauseOfTheType) {
    // The function's answer alone can't show how duplicates are handled, so each case also states
    // how many clause values were read along the way.
    struct Case {
        const char* name;
        std::vector<G1Clause> clauses;
        std::uint8_t type;
        std::string expected;
        std::size_t value_reads; // reads of a kept clause's value
    };
    const std::vector<Case> cases = {
        {"no clauses", {}, 63, "false", 0},
        {"another type", {{5, 62}, {5, 54}}, 63, "false", 0},
        {"one match", {{5, 62}, {5, 63}}, 63, "true", 0},
        // A later match looks at the kept clause again, and at its value for the valued types only.
        {"two matches of an unvalued type", {{5, 63}, {5, 63}}, 63, "true", 0},
        {"three matches of a valued type", {{-1, 40}, {2, 40}, {3, 40}}, 40, "true", 2},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            MoveGame m(build);
            G1MoveContractLayout layout;
            layout.contract.clauses = c.clauses;
            const std::uint64_t contract = m.contract(layout);
            // Laying out the contract must not count towards the reads checked below.
            m.memory.clear_read_log();
            EXPECT_EQ(outcome(contract_has_clause(m.memory, contract, c.type)), c.expected) << c.name;
            std::size_t value_reads = 0;
            // Clause values are recognised by their length of two bytes. With three matches of
            // type 40, the second and the third each read the kept clause's value once, which
            // gives 2; the unvalued type 63 gives 0 even with two matches.
            for (const ReadRecord& read : m.memory.read_log())
                value_reads += read.length == 2 ? 1 : 0;
            EXPECT_EQ(value_reads, c.value_reads) << c.name;
        }
}

// ---- The team, competition and date tests ----

TEST(TeamHasClub, NeedsAClubTeamWithItsClubSet) {
    MoveGame m(Build::Reference);
    using testkit::synthetic::lay_out_g1_team;
    // A null team is an ordinary "no", not a failed read.
    EXPECT_EQ(outcome(team_has_club(m.memory, 0)), "false");
    // No club is laid out at 0x99, so the answer rests on the pointer being non-zero and not on
    // anything the club holds.
    EXPECT_EQ(outcome(team_has_club(m.memory, lay_out_g1_team(m.writer, {.club = 0x99}))), "true");
    EXPECT_EQ(outcome(team_has_club(m.memory, lay_out_g1_team(m.writer, {.club = 0}))), "false");
    // A non-zero byte at +0x2f rules the team out even though its club is set.
    EXPECT_EQ(outcome(team_has_club(m.memory, lay_out_g1_team(m.writer, {.club = 0x99, .byte_2f = 1}))),
              "false");
    // The label shows that +0x2f is the first field read, before the club pointer.
    EXPECT_EQ(outcome(team_has_club(m.memory, 0x10)), "team +0x2f");
}

// The competition at +0x50 is consulted only when +0x58 is null. With 12 at +0x58 and 11 at +0x50
// the answer is therefore false: a wrong id at +0x58 does not fall through to the other slot.
TEST(Team0CompetitionIs11, TakesPlus0x58BeforePlus0x50) {
    using namespace testkit::synthetic;
    struct Case {
        std::optional<std::uint32_t> at_58, at_50;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {11, {}, "true"}, {{}, 11, "true"}, {12, 11, "false"}, {11, 12, "true"}, {{}, {}, "false"},
    };
    for (const Case& c : cases) {
        MoveGame m(Build::Reference);
        // A missing id becomes a null pointer in the team, which is what makes the function move
        // on to the other slot.
        const auto competition = [&](std::optional<std::uint32_t> id) {
            return id ? lay_out_g1_competition(m.writer, {.id = *id}) : 0;
        };
        const std::uint64_t team = lay_out_g1_team(
            m.writer, {.competition_50 = competition(c.at_50), .competition_58 = competition(c.at_58)});
        const std::uint64_t teams[] = {team};
        const std::uint64_t club = lay_out_g1_club(m.writer, {.id = 4, .teams = {teams[0]}});
        EXPECT_EQ(outcome(team0_competition_is_11(m.memory, club)), c.expected);
    }
    MoveGame m(Build::Reference);
    // With no first team there is nothing to ask, and the answer is false rather than a refusal.
    EXPECT_EQ(outcome(team0_competition_is_11(m.memory, lay_out_club(m, {}))), "false");
}

// Today counts as date-less when it is day 1 of 1900, and then a mid-year day of the fallback year
// takes its place. The day sits in the low bits of its field: 0x264 gives 100 and 0x628 gives 40,
// so the difference is 60. The result may be negative: day 10 of 2026 measured from day 20 of 2027
// is 10 - 20 - 365 = -375.
TEST(DaysSincePersonDate, MeasuresFromTodayOrTheFallbackYearsMiddle) {
    struct Case {
        const char* name;
        G1StoredDate today;
        std::uint16_t fallback_year;
        G1StoredDate since;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"the same year", {100, 2026}, 0, {40, 2026}, "60"},
        {"a year before", {100, 2026}, 0, {100, 2025}, "365"},
        {"high day bits count for nothing", {0x264, 2026}, 0, {0x628, 2026}, "60"},
        {"a later date", {10, 2026}, 0, {20, 2027}, "-375"},
        // A date-less game: day 183 of a leap year, 182 otherwise, of the year at G 0x57e4130, at most 2026.
        {"date-less, a leap year", {1, 1900}, 2024, {3, 2024}, "180"},
        {"date-less, another year", {1, 1900}, 2025, {2, 2025}, "180"},
        {"date-less, 2000 is a leap year", {1, 1900}, 2000, {1, 2000}, "182"},
        {"date-less, 2026 is no leap year", {1, 1900}, 2026, {1, 2026}, "181"},
        {"date-less, later years count as 2026", {1, 1900}, 2030, {1, 2026}, "181"},
        {"date-less with high day bits", {0x201, 1900}, 2024, {1, 2024}, "182"},
        {"day 2 of 1900 is a date", {2, 1900}, 2024, {1, 1900}, "1"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            MoveGame m(build);
            testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, c.today);
            // Written for every case, though it only matters when today is date-less. The dated
            // cases leave it at 0, so using it by mistake would throw their results far off.
            testkit::synthetic::write_global_u16(m.writer, MODULE, m.rvas, FALLBACK_YEAR, c.fallback_year);
            testkit::synthetic::write_g1_move_person(m.writer, m.candidate, {.since = c.since});
            EXPECT_EQ(outcome(days_since_person_date(m.memory, MODULE, m.base())), c.expected) << c.name;
        }
}

// For a plain contract the team comes straight from the contract's +0x18. Other contracts, and a
// person without one, go through the person's own virtual slot instead, which the last refusal
// label shows.
TEST(PersonTeam, TakesAPlainContractsTeamWithoutTheVirtualTable) {
    for (Build build : BUILDS) {
        MoveGame m(build);
        G1MoveContractLayout layout;
        layout.contract.field_18 = 0x4440;
        const std::uint64_t contract = m.contract(layout);
        m.writer.write_u64(m.base() + 0x88, contract);
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(person_team(m.memory, MODULE, m.base())), "0x4440");
        // Four reads in all, starting at the person's contract pointer and ending at the
        // contract's team. An extra read, such as one of the person's virtual table, would break
        // the count.
        const std::vector<ReadRecord> log = m.memory.read_log();
        ASSERT_EQ(log.size(), 4U);
        EXPECT_EQ(log.front(), (ReadRecord{m.base() + 0x88, 8}));
        EXPECT_EQ(log.back(), (ReadRecord{contract + 0x18, 8}));

        // Another kind: the person's own team slot, then his job (none here).
        G1MoveContractLayout other;
        other.contract.kind_rva = KIND_2_CONTRACT;
        other.contract.field_18 = 0x4440;
        // Field +0x18 holds 0x4440 again, yet the outcome is 0x0: that field is used only when the
        // contract is of the plain kind.
        m.writer.write_u64(m.base() + 0x88, m.contract(other));
        EXPECT_EQ(outcome(person_team(m.memory, MODULE, m.base())), "0x0");
        m.writer.write_u64(m.base() + 0x88, 0);
        EXPECT_EQ(outcome(person_team(m.memory, MODULE, m.base())), "0x0");
        // The slot's own label on the table read.
        m.writer.write_u64(m.candidate.sub_object, 0x10);
        // The object's table pointer was just replaced by 0x10, so reading slot +0x228 fails. This
        // proves that the path without a contract does go through the table.
        EXPECT_EQ(outcome(person_team(m.memory, MODULE, m.base())), "person vt+0x228");
    }
}

// ---- The modifier ----

enum class Held { None, Plain, Kind2, Unknown };

// One row of the person_c262 table. The defaults give A = 10,000, B = 16,000 and a person value of
// 10,000, so a row that changes nothing expects -36000 and each row names only what it varies.
struct MoveCase {
    const char* name;
    // Kinds 3 and 8 leave the club gap out, which lets the rows on the person's shortfall measure
    // that part alone.
    std::uint8_t kind = 7;
    std::int16_t a = 2500; // the evaluated club's first team (× 4: A)
    std::int16_t b = 4000; // the other club's first team (× 4: B)
    // Also multiplied by 4, and compared with A. Only an excess over A costs anything: 3000 gives
    // 12,000, a shortfall of 2,000, and -16000.
    std::int16_t own = 2500;
    // Without a plain contract, more days raise the factor on the club gap: the gap of 6,000 is
    // multiplied by 6 up to 29 days, by 8 from 30 and by 10 from 90.
    std::int32_t days = 0;
    // When this is empty or 0 and no plain contract overrides it, the value gaps are skipped and
    // the score comes back unchanged.
    std::optional<std::uint16_t> record_a = 1;
    Held held = Held::None;
    // Bit 5 (0x20) takes a plain contract off the ring step, so the record and the days count as
    // they do without a contract.
    std::uint8_t flags_57 = 0;
    // Types 63 and 54 scale A by 1.5 before the club gap is taken, but only on a plain contract.
    // Type 62, or type 63 on a contract of kind 2, leaves -36000.
    std::vector<G1Clause> clauses;
    // An undated item of type 12 carrying 5 stops the adjustment and returns the score alone; the
    // same item carrying 4 has no effect.
    std::optional<G1RingItem> ring_item;
    // Looked at for a plain contract only. Level 5 takes the factor from 6 to 10, giving -60000,
    // while 4, 7 and 10 keep it at 6.
    std::optional<std::uint8_t> level = 10;
    // State 3 on a plain contract multiplies a penalty by 5 when R exceeds the club's doubled
    // level: 22,000 against 17,600 turns -36000 into -180000. A gain stays as it is.
    std::uint8_t state_c3 = 0;
    std::int32_t score = 0;
    std::string expected;
};

// The factor on the club gap grows with the gap and applies to the whole of it, so the result
// jumps at a tier's edge: 1,000 costs 1,000, but 1,004 costs 2,008. The rows show factors 1, 2, 4,
// 5 and 6. The person's shortfall has its own steps: 500 costs 500, but 504 costs 504 × 8 = 4,032.
// Both penalties and the score add up, as in -36000 - 16000 = -52000.
TEST(PersonC262, TurnsTheValueGapsIntoATieredPenalty) {
    // K 0x4c435bc 1.5, K 0x4d8e5d8 1.125, K 0x4d8b628 1.25.
    const std::vector<MoveCase> cases = {
        {.name = "A 10,000 and B 16,000 at kind 7", .expected = "-36000"},
        {.name = "kind 3 counts no club gap", .kind = 3, .expected = "0"},
        {.name = "kind 8 counts no club gap", .kind = 8, .expected = "0"},
        {.name = "a person value of 3,000", .kind = 3, .own = 3000, .expected = "-16000"},
        {.name = "a shortfall of 500", .kind = 3, .own = 2625, .expected = "-500"},
        {.name = "a shortfall of 504", .kind = 3, .own = 2626, .expected = "-4032"},
        {.name = "both gaps", .own = 3000, .expected = "-52000"},
        {.name = "a gap of 1,000", .b = 2750, .expected = "-1000"},
        {.name = "a gap of 1,004", .b = 2751, .expected = "-2008"},
        {.name = "a gap of 2,500", .b = 3125, .expected = "-10000"},
        {.name = "a gap of 3,500", .b = 3375, .expected = "-17500"},
        {.name = "a gap of 4,004", .b = 3501, .expected = "-24024"},
        {.name = "a gain", .b = 1500, .expected = "4000"},
        {.name = "values capped at 36,000", .a = 9500, .b = 9000, .own = 9500, .expected = "0"},
        {.name = "29 days away", .days = 29, .expected = "-36000"},
        {.name = "30 days away", .days = 30, .expected = "-48000"},
        {.name = "89 days away", .days = 89, .expected = "-48000"},
        {.name = "90 days away", .days = 90, .expected = "-60000"},
        {.name = "the score is added", .score = 500, .expected = "-35500"},
        {.name = "no record at +0x110", .record_a = std::nullopt, .score = 77, .expected = "77"},
        {.name = "a record whose +0xa is 0", .record_a = 0, .score = 77, .expected = "77"},
        {.name = "a contract of kind 2", .held = Held::Kind2, .expected = "-36000"},
        // A plain contract goes to the ring step; the record and the days are not looked at.
        {.name = "a plain contract",
         .days = 90,
         .record_a = std::nullopt,
         .held = Held::Plain,
         .expected = "-36000"},
        {.name = "a plain contract of level 5", .held = Held::Plain, .level = 5, .expected = "-60000"},
        {.name = "a plain contract of level 4", .held = Held::Plain, .level = 4, .expected = "-36000"},
        {.name = "a plain contract of level 7", .held = Held::Plain, .level = 7, .expected = "-36000"},
        {.name = "bit 5 of +0x57: the days count",
         .days = 90,
         .held = Held::Plain,
         .flags_57 = 0x20,
         .expected = "-60000"},
        {.name = "bit 5 of +0x57 without a record",
         .record_a = std::nullopt,
         .held = Held::Plain,
         .flags_57 = 0x20,
         .score = 9,
         .expected = "9"},
        {.name = "an undated type-12 item with 5",
         .held = Held::Plain,
         .ring_item = undated(12, 5),
         .score = 9,
         .expected = "9"},
        {.name = "an undated type-12 item with 4",
         .held = Held::Plain,
         .ring_item = undated(12, 4),
         .expected = "-36000"},
        // A 1.5 = 15,000: a gap of 1,000.
        {.name = "a clause of type 63", .held = Held::Plain, .clauses = {{0, 63}}, .expected = "-1000"},
        {.name = "a clause of type 54", .held = Held::Plain, .clauses = {{0, 54}}, .expected = "-1000"},
        {.name = "a clause of type 62", .held = Held::Plain, .clauses = {{0, 62}}, .expected = "-36000"},
        {.name = "a kind-2 contract's clauses",
         .held = Held::Kind2,
         .clauses = {{0, 63}},
         .expected = "-36000"},
        // Through the boost: R 100 × 220 against 40 × 220 × 2.0.
        {.name = "boosted", .held = Held::Plain, .state_c3 = 3, .expected = "-180000"},
        {.name = "not boosted from the ring step's absence",
         .held = Held::Kind2,
         .state_c3 = 3,
         .expected = "-36000"},
        {.name = "a gain is not boosted", .b = 1500, .held = Held::Plain, .state_c3 = 3, .expected = "4000"},
        {.name = "a score of -99,999 is adjusted", .score = -99'999, .expected = "-135999"},
        {.name = "unknown contract class",
         .held = Held::Unknown,
         .expected = "contract vt+0x88: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const MoveCase& c : cases) {
            rater_fixture::WorldSpec spec;
            // Fixes R at 100 × 220 = 22,000, which the boosted row depends on.
            spec.fields.estimate = 100;
            MoveGame m(build, spec);
            m.writer.write_u16(m.first_team + 0xa8, static_cast<std::uint16_t>(c.a));
            // The evaluated club's level of 8,800 doubles to 17,600 and so stays below R. Raising
            // it above 11,000 would end the boost and change the expected -180000.
            m.idn(m.club, {100, 2026}, 40 * 220);
            const std::uint64_t from = lay_out_club(m, c.b);
            // The date is made by subtracting days from today's day alone, without borrowing from
            // the year. A row's days must therefore stay below TODAY.day, or the unsigned day
            // wraps round.
            testkit::synthetic::write_g1_move_person(
                m.writer, m.candidate,
                {.record_a = c.record_a,
                 .value_262 = c.own,
                 .since = {static_cast<std::uint16_t>(rater_fixture::TODAY.day - c.days),
                           rater_fixture::TODAY.year}});
            // With Held::None the contract pointer is left as the fixture made it, so the contract
            // fields of such a row have no effect.
            if (c.held != Held::None) {
                G1MoveContractLayout layout{.flags_57 = c.flags_57};
                // The unknown class ends in a refusal, not in a guess at the kind, and the last
                // row expects that refusal's text.
                layout.contract.kind_rva = c.held == Held::Plain   ? score_fixture::PLAIN_CONTRACT
                                           : c.held == Held::Kind2 ? KIND_2_CONTRACT
                                                                   : UNKNOWN_RVA;
                layout.contract.clauses = c.clauses;
                layout.contract.state = c.state_c3;
                if (c.ring_item) layout.ring = m.ring(1, 0, {m.item(*c.ring_item)});
                m.writer.write_u64(m.base() + 0x88, m.contract(layout));
            }
            // Supplies the row's level in place of the real evaluation. The object needs a name so
            // that it lives until the call below has finished.
            ScopedEvalContractTeamPerson level(
                [&](const reader::MemorySource&, const EvalContext&, std::uint64_t) -> Ported<std::uint8_t> {
                    if (!c.level) return refuse("no level");
                    return *c.level;
                });
            EXPECT_EQ(outcome(person_c262(m.memory, m.move_context(), from, c.kind, c.score)), c.expected)
                << c.name << ", " << gate1_fixture::build_name(build);
        }
}

// The limit is exclusive: -99,999 is still adjusted in the table above, while -100,000 comes back
// as it is. The other club is the unreadable 0x10, so touching it would change the outcome to a
// refusal.
TEST(PersonC262, AScoreBelowMinus99999ComesBackBeforeAnyRead) {
    for (std::int32_t score : {-100'000, -200'002, std::numeric_limits<std::int32_t>::min()}) {
        MoveGame m(Build::Reference);
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(person_c262(m.memory, m.move_context(), 0x10, 7, score)), std::to_string(score));
        EXPECT_TRUE(m.memory.read_log().empty());
    }
}

// The order of reads decides which refusal is reported when several objects are unreadable, so it
// is part of the behaviour and not just a detail.
TEST(PersonC262, ReadsTheEvaluatedClubThenTheOtherThenThePerson) {
    for (Build build : BUILDS) {
        MoveGame m(build);
        const std::uint64_t from = lay_out_club(m, 4000);
        // These addresses are fetched before the log is cleared, because fetching them is itself
        // logged.
        const std::uint64_t from_teams = teams_begin(m, from);
        const std::uint64_t from_team = *read_u64(m.memory, from_teams, "team");
        const std::uint64_t club_teams = teams_begin(m, m.club);
        testkit::synthetic::write_g1_move_person(m.writer, m.candidate,
                                                 {.record_a = 1, .since = rater_fixture::TODAY});
        m.memory.clear_read_log();
        ASSERT_TRUE(person_c262(m.memory, m.move_context(), from, 7, 0).has_value());
        const std::vector<ReadRecord> log = m.memory.read_log();
        const std::vector<ReadRecord> expected = {
            {m.club + 0x18, 8},       {m.club + 0x20, 8},    {club_teams, 8},
            {m.first_team + 0xa8, 2}, {from + 0x18, 8},      {from + 0x20, 8},
            {from_teams, 8},          {from_team + 0xa8, 2}, {m.candidate.person + 8, 8}};
        // Guards the iterator arithmetic below, which would run past the end of a shorter log.
        // Only the beginning and the last entry are compared; the reads between them are left
        // open.
        ASSERT_GE(log.size(), expected.size());
        const std::vector<ReadRecord> first(log.begin(),
                                            log.begin() + static_cast<std::ptrdiff_t>(expected.size()));
        EXPECT_EQ(first, expected);
        // The person's value is the last field read.
        EXPECT_EQ(log.back(), (ReadRecord{m.candidate.person + 0x262, 2}));
    }
}

// Both calls see the same shortfall, 12,000 - 10,000 = 2,000 at factor 8, or -16000.
TEST(PersonC262, TheEvaluatedClubIsNotBoostedAgainstItself) {
    // From the evaluated club itself: no gap, and the person's shortfall is not boosted.
    rater_fixture::WorldSpec spec;
    spec.fields.estimate = 100;
    MoveGame m(Build::Translated, spec);
    m.writer.write_u16(m.first_team + 0xa8, 2500);
    m.idn(m.club, {100, 2026}, 40 * 220);
    testkit::synthetic::write_g1_move_person(
        m.writer, m.candidate, {.record_a = 1, .value_262 = 3000, .since = rater_fixture::TODAY});
    G1MoveContractLayout layout;
    layout.contract.state = 3;
    m.writer.write_u64(m.base() + 0x88, m.contract(layout));
    ScopedEvalContractTeamPerson level([](const reader::MemorySource&, const EvalContext&, std::uint64_t) {
        return Ported<std::uint8_t>{10};
    });
    EXPECT_EQ(outcome(person_c262(m.memory, m.move_context(), m.club, 7, 0)), "-16000");
    const std::uint64_t other = lay_out_club(m, 2500);
    // This other club has the same value of 2500, so there is still no club gap. The result is
    // nevertheless five times as large, which shows that the boost depends on which club it is and
    // not on its value.
    EXPECT_EQ(outcome(person_c262(m.memory, m.move_context(), other, 7, 0)), "-80000");
}

TEST(PersonC262, AFormerClubAsksTheEstimateAndTheFormerClubsLevel) {
    // Without a plain contract, a former club's level is asked for after the candidate's estimate.
    MoveGame m(Build::Reference);
    m.writer.write_u16(m.first_team + 0xa8, 2500);
    const std::uint64_t from = lay_out_club(m, 4000);
    testkit::synthetic::write_g1_move_person(
        m.writer, m.candidate, {.record_a = 1, .value_262 = 2500, .since = rater_fixture::TODAY});
    // The former club is taken from the person's +0xe8. It happens to be the same club as the one
    // passed in as the other club.
    m.writer.write_u64(m.base() + 0xe8, from);
    // The former club has no level record: its level check refuses, and that refusal comes back.
    const Ported<std::int32_t> level = club_level_check(m.memory, MODULE, from, m.candidate.person, 7);
    ASSERT_FALSE(level.has_value());
    EXPECT_EQ(outcome(person_c262(m.memory, m.move_context(), from, 7, 0)),
              std::string(level.error().text()));

    // The candidate's slot +0x08 now has an unknown class, so the estimate refuses. The former
    // club still has no level laid out, and since the estimate's label is the one returned, the
    // estimate is asked first.
    rater_fixture::WorldSpec broken{.candidate_full_slots = {{0x08, UNKNOWN_RVA}}};
    MoveGame other(Build::Reference, broken);
    testkit::synthetic::write_g1_move_person(other.writer, other.candidate,
                                             {.record_a = 1, .since = rater_fixture::TODAY});
    other.writer.write_u64(other.base() + 0xe8, lay_out_club(other, 4000));
    EXPECT_EQ(outcome(person_c262(other.memory, other.move_context(), other.club, 7, 0)), "C vt+0x08 (CA)");
}

// The comparison is strict: 52,800 × 0.5 equals R = 26,400 and leaves -36000, while 52,802 gives
// 26,401 and lowers B to 5,000. The result is then the gain A - B = 10,000 - 5,000. A level of
// 120,000 halves to 60,000 and is held at 33,000, still above R.
TEST(PersonC262, AFormerClubAboveTheEstimateCapsTheOtherClubsValue) {
    // R: the candidate's current ability 120 × 220 = 26,400. L: the former club's IDN level × 0.5 (kind 7 of
    // a club without a nation), at most 33,000. R below L: B = min(16,000, A × 0.5 = 5,000).
    struct Case {
        std::int32_t idn_level;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {60000, "5000"}, {52802, "5000"}, {52800, "-36000"}, {50000, "-36000"}, {120000, "5000"}};
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            MoveGame m(build);
            m.f32(0x4dde054, 0.5F);
            m.writer.write_u16(m.first_team + 0xa8, 2500);
            const std::uint64_t from = lay_out_club(m, 4000);
            m.idn(from, {100, 2026}, c.idn_level);
            testkit::synthetic::write_g1_move_person(
                m.writer, m.candidate, {.record_a = 1, .value_262 = 2500, .since = rater_fixture::TODAY});
            m.writer.write_u64(m.base() + 0xe8, from);
            EXPECT_EQ(outcome(person_c262(m.memory, m.move_context(), from, 7, 0)), c.expected)
                << c.idn_level;
        }
}

// No substitute level is installed here, so the real evaluation runs into the unknown class in
// slot +0x648. Its refusal must come back as it is, not be replaced by a default level.
TEST(PersonC262, ThePlainContractsLevelRefusalPassesThrough) {
    MoveGame m(Build::Reference);
    testkit::synthetic::write_g1_move_person(m.writer, m.candidate,
                                             {.record_a = 1, .since = rater_fixture::TODAY});
    const std::uint64_t contract = m.contract();
    m.writer.write_u64(contract + 8, m.kind_object(0x648, UNKNOWN_RVA));
    m.writer.write_u64(m.base() + 0x88, contract);
    EXPECT_EQ(outcome(person_c262(m.memory, m.move_context(), lay_out_club(m, 4000), 7, 0)),
              "person vt+0x648: untranscribed class");
}

// Each row after the first breaks one condition: age at least 30, at most 1440 days, both clubs in
// competition 11, and bit 4 of +0x19 clear. When all hold, A doubles to 20,000 and the 6,000 loss
// becomes a gain of 4,000.
TEST(PersonCompetitionTeam, AnOlderPersonFromACompetition11ClubScalesTheClubsValue) {
    struct Case {
        const char* name;
        std::uint8_t age;
        std::int32_t days;
        std::uint32_t club_competition = 11;
        std::uint32_t from_competition = 11;
        std::uint8_t byte_19 = 0;
        std::string competition_team;
        std::string modifier; // A 10,000 (× 2.0 when true), B 16,000, a person value of 2,500
    };
    const std::vector<Case> cases = {
        {"30 and 1440 days", 30, 1440, 11, 11, 0, "true", "4000"},
        {"29", 29, 1440, 11, 11, 0, "false", "-36000"},
        {"1441 days", 30, 1441, 11, 11, 0, "false", "-36000"},
        {"a club outside competition 11", 30, 1440, 12, 11, 0, "false", "-36000"},
        {"a former club outside competition 11", 30, 1440, 11, 12, 0, "false", "-36000"},
        {"bit 4 of the person's +0x19", 30, 1440, 11, 11, 0x10, "false", "-36000"},
    };
    for (const Case& c : cases) {
        rater_fixture::WorldSpec spec{.age = c.age};
        MoveGame m(Build::Reference, spec);
        m.writer.write_u8(m.candidate.sub_object + 0x19, c.byte_19);
        const std::uint64_t competition =
            testkit::synthetic::lay_out_g1_competition(m.writer, {.id = c.club_competition});
        m.writer.write_u64(m.first_team + 0x58, competition);
        m.writer.write_u16(m.first_team + 0xa8, 2500);
        const std::uint64_t from = lay_out_club(m, 4000, c.from_competition);
        testkit::synthetic::write_g1_move_person(
            m.writer, m.candidate,
            {.record_a = 1,
             .value_262 = 2500,
             .since = {rater_fixture::TODAY.day, static_cast<std::uint16_t>(rater_fixture::TODAY.year - 4)}});
        // 1460 days back; the date is moved to give the case's days.
        m.writer.write_u16(m.base() + 0xfc,
                           static_cast<std::uint16_t>(rater_fixture::TODAY.day + 1460 - c.days));
        m.writer.write_u64(m.base() + 0xe8, from);
        // A plain contract without a team: the ring step, and no former-club level.
        G1MoveContractLayout layout;
        // The plain contract also keeps the days out of the club gap's factor. Without it, 1440
        // days would raise the factor from 6 to 10 and the false rows would not give -36000.
        m.writer.write_u64(m.base() + 0x88, m.contract(layout));
        ScopedEvalContractTeamPerson level([](const reader::MemorySource&, const EvalContext&,
                                              std::uint64_t) { return Ported<std::uint8_t>{10}; });
        EXPECT_EQ(outcome(person_competition_team(m.memory, m.move_context(), m.club)), c.competition_team)
            << c.name;
        // A null club skips the check on the club's competition but keeps the others. Only the row
        // with competition 12 changes, from false to true.
        EXPECT_EQ(outcome(person_competition_team(m.memory, m.move_context(), 0)),
                  c.club_competition == 11 ? c.competition_team : "true")
            << c.name;
        EXPECT_EQ(outcome(person_c262(m.memory, m.move_context(), from, 7, 0)), c.modifier) << c.name;
    }
}

} // namespace
} // namespace tessary::interest27::native::club_move_test
