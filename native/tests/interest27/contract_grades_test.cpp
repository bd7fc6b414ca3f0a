/*
 * Checks the grade a contract gives its person, the under-22 check, the choice of a team's best
 * cup, the test of whether a competition is in season, and the search for the other club's
 * competition that draws on these. Helpers lay persons, contracts, teams and competitions into a
 * ScoreMemory, linked by address from the innermost object outwards. The later helpers reuse the
 * earlier ones: lay_out_other builds its person with lay_out_person and its club with write_teams.
 * Cases start from a spec whose defaults pass and change the fields they are about, and they run
 * under both builds. Expected refusals are compared by their text, and some tests also check the
 * read log.
 */
#include "interest27/native/contract_grades.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::contract_grades_test {
namespace {

using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
namespace synthetic = testkit::synthetic;

// The person's slot +0x648 holds a different function in each of the two known person classes,
// while +0x348 has one known function. Another address in either slot must lead to a refusal.
constexpr std::uint64_t CLASS_A_648 = 0x166cac0;
constexpr std::uint64_t CLASS_B_648 = 0x3b581a0;
constexpr std::uint64_t RATING_348 = 0x1669020;
constexpr GameDate TODAY{100, 2026};
// Persons are laid out with birthday 100, the same day as TODAY, so the year difference is the
// full age.
constexpr std::uint16_t YOUNG = 2010; // 16 on TODAY
constexpr std::uint16_t OLD = 1990;   // 36 on TODAY

// The defaults make an older person who passes the later checks: +0x150 is above 17, and +0x262 is
// above the 6000 that a grade 6 needs.
struct PersonSpec {
    synthetic::PersonClass layout = synthetic::PersonClass::A;
    std::uint16_t birth_year = OLD;
    std::int8_t byte_150 = 20;
    std::uint64_t slot_648 = 0; // 0: the layout's own class
    std::uint64_t slot_348 = RATING_348;
    std::int16_t rating_262 = 7000;
};

// A person whose contract sub-object (the address a contract's +8 holds) steps back to the full person.
struct GradedPerson {
    synthetic::G1Person laid;
    std::uint64_t contract_person = 0;
};

// Lays out a person of either class. Slot +0x648 goes into one table and +0x348 into the full
// object's table, so a case can break one class check without the other.
GradedPerson lay_out_person(ScoreMemory& m, const PersonSpec& spec) {
    // The second class also carries a displacement of 0x10, so code that ignores it would step
    // back to the wrong address for the person.
    const bool b = spec.layout == synthetic::PersonClass::B;
    const std::uint64_t own = b ? CLASS_B_648 : CLASS_A_648;
    GradedPerson p;
    p.laid = synthetic::lay_out_g1_person(m.writer, MODULE, m.rvas,
                                          {.layout = spec.layout,
                                           .vtordisp = b ? 0x10 : 0,
                                           .slots = {{0x648, spec.slot_648 != 0 ? spec.slot_648 : own}},
                                           .birth_day = 100,
                                           .birth_year = spec.birth_year,
                                           .full_object_slots = {{0x348, spec.slot_348}}});
    // These two fields are signed; the casts keep the bit pattern, so a negative value written
    // here reads back negative.
    m.writer.write_u8(p.laid.person + 0x150, static_cast<std::uint8_t>(spec.byte_150));
    m.writer.write_u16(p.laid.person + 0x262, static_cast<std::uint16_t>(spec.rating_262));
    p.contract_person = p.laid.sub_object;
    return p;
}

// Builds the context a grading call takes. The club stays 0 for tests that don't look at it, and
// the date is the fixed TODAY that the ages are worked out against.
EvalContext context_of(const GradedPerson& p, std::uint64_t club = 0) {
    return {
        .person = p.laid.person, .club = club, .module_base = MODULE, .day = TODAY.day, .year = TODAY.year};
}

// The contract's person field is left out of the cases because that address is known only once the
// person is laid out.
struct GradeCase {
    const char* what;
    PersonSpec person;
    synthetic::GradeContractLayout contract;
    std::string expected;
};

// The first rule that fits decides. +0x5b from 85 gives 9, or 10 for type 1; from 60 it gives 8;
// types 16 to 19 with +0x5c not negative give 7; +0x5b from 30 with +0x150 below 18 gives 7. After
// that, a person under 22 gets 4 from +0x5b 10 up and 3 at 5 or 9, and an older one gets 6, 5 or 1
// as +0x5b falls.
TEST(ContractPersonGrade, GradesByTheContractBytesThenRatingThenAge) {
    // Cases come in pairs around each limit, such as 84 and 85, or -10 and -11. The one with +0x5b
    // 29 sets +0x150 to 0, which would give 7 if it were used, so the 6 proves that the rule
    // starts at 30.
    const GradeCase cases[] = {
        {"+0x5b 85 of type 1", {}, {.type_54 = 1, .byte_5b = 85}, "10"},
        {"+0x5b 85 of type 2", {}, {.type_54 = 2, .byte_5b = 85}, "9"},
        {"+0x5b 127", {}, {.byte_5b = 127}, "9"},
        {"+0x5b 84", {}, {.type_54 = 1, .byte_5b = 84}, "8"},
        {"+0x5b 60", {}, {.byte_5b = 60}, "8"},
        {"type 16 with +0x5c 0", {}, {.type_54 = 16, .byte_5b = 59, .byte_5c = 0}, "7"},
        {"type 19 with +0x5c 5", {.birth_year = YOUNG}, {.type_54 = 19, .byte_5b = 5, .byte_5c = 5}, "7"},
        {"type 19 with +0x5c -1", {}, {.type_54 = 19, .byte_5b = 59, .byte_5c = -1}, "6"},
        {"type 15 with +0x5c 0", {}, {.type_54 = 15, .byte_5b = 59, .byte_5c = 0}, "6"},
        {"type 20 with +0x5c 0", {}, {.type_54 = 20, .byte_5b = 59, .byte_5c = 0}, "6"},
        {"+0x5b 30, +0x150 17", {.byte_150 = 17}, {.byte_5b = 30}, "7"},
        {"+0x5b 30, +0x150 18, older", {.byte_150 = 18}, {.byte_5b = 30}, "6"},
        {"+0x5b 30, +0x150 18, under 22", {.birth_year = YOUNG, .byte_150 = 18}, {.byte_5b = 30}, "4"},
        {"+0x5b 29 does not read +0x150", {.byte_150 = 0}, {.byte_5b = 29}, "6"},
        {"under 22 with +0x5b 12", {.birth_year = YOUNG}, {.byte_5b = 12}, "4"},
        {"under 22 with +0x5b 10", {.birth_year = YOUNG}, {.byte_5b = 10}, "4"},
        {"under 22 with +0x5b 9", {.birth_year = YOUNG}, {.byte_5b = 9}, "3"},
        {"under 22 with +0x5b 5", {.birth_year = YOUNG}, {.byte_5b = 5}, "3"},
        {"older with +0x5b 9", {}, {.byte_5b = 9}, "5"},
        {"older with +0x5b -10", {}, {.byte_5b = -10}, "5"},
        {"older with +0x5b -11", {}, {.byte_5b = -11}, "1"},
        {"older with +0x5b -128", {}, {.byte_5b = -128}, "1"},
        {"the second person class",
         {.layout = synthetic::PersonClass::B, .birth_year = YOUNG},
         {.byte_5b = 5},
         "3"},
        {"an unknown person class",
         {.slot_648 = UNKNOWN_RVA},
         {.byte_5b = 5},
         "contract person vt+0x648: untranscribed class"},
        {"an unknown rating class",
         {.slot_348 = UNKNOWN_RVA},
         {.byte_5b = 30},
         "person vt+0x348: untranscribed class"},
        {"an unknown +0x54 class",
         {},
         {.slot_f8_rva = UNKNOWN_RVA, .byte_5b = 85},
         "contract vt+0xf8: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const GradeCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + gate1_fixture::build_name(build));
            ScoreMemory m(build);
            const GradedPerson p = lay_out_person(m, c.person);
            // The case is constant and shared by both builds, so a copy takes the person's
            // address, which belongs to this memory.
            synthetic::GradeContractLayout layout = c.contract;
            layout.person = p.contract_person;
            const std::uint64_t contract =
                synthetic::lay_out_grade_contract(m.writer, MODULE, m.rvas, layout);
            EXPECT_EQ(outcome(contract_person_grade(m.memory, context_of(p), contract)), c.expected);
        }
}

TEST(ContractPersonGrade, AContractWithoutPersonGradesZeroWithoutFurtherReads) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // +0x5b is 90, which would grade 9 if it were used. The single read and the grade 0 show
        // that the missing person ends the call first.
        const std::uint64_t contract =
            synthetic::lay_out_grade_contract(m.writer, MODULE, m.rvas, {.byte_5b = 90});
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(contract_person_grade(m.memory, {.module_base = MODULE}, contract)), "0");
        EXPECT_EQ(m.memory.read_log().size(), 1U);
    }
}

TEST(ContractGrade, RaisesThePersonsGradeToTheTablesGradeOfItsType) {
    // One byte for each type from 1 to 22, at index type - 1. The entries left at 0 can't raise a
    // grade.
    std::array<std::uint8_t, 22> table{};
    table[0] = 2;  // type 1
    table[4] = 8;  // type 5
    table[21] = 9; // type 22
    struct Case {
        const char* what;
        std::uint8_t type;
        std::string expected;
    };
    // The person's own grade is 5 (older, +0x5b 0).
    const Case cases[] = {
        {"type 0 is not in the table", 0, "5"},   {"type 1, a lower table grade", 1, "5"},
        {"type 5, a higher table grade", 5, "8"}, {"type 22 reads the last byte", 22, "9"},
        {"type 23 is not in the table", 23, "5"}, {"type 255", 255, "5"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + gate1_fixture::build_name(build));
            ScoreMemory m(build);
            synthetic::write_grade_table(m.writer, MODULE, m.rvas, table);
            const GradedPerson p = lay_out_person(m, {});
            const std::uint64_t contract = synthetic::lay_out_grade_contract(
                m.writer, MODULE, m.rvas, {.person = p.contract_person, .type_54 = c.type});
            EXPECT_EQ(outcome(contract_grade(m.memory, context_of(p), contract)), c.expected);
        }
}

TEST(ContractGrade, AnUnreadableTableRefusesWithItsLabel) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const GradedPerson p = lay_out_person(m, {});
        // Type 3 lies inside the table, so its byte is needed, and an unreadable page has to end
        // in a refusal instead of falling back to the person's own grade.
        const std::uint64_t contract = synthetic::lay_out_grade_contract(
            m.writer, MODULE, m.rvas, {.person = p.contract_person, .type_54 = 3});
        // The page is found through the build's own address, while the label below keeps the same
        // number under both builds.
        m.memory.make_unreadable((MODULE + m.rvas(0x5046294)) & ~std::uint64_t{0xfff});
        EXPECT_EQ(outcome(contract_grade(m.memory, context_of(p), contract)), "table 0x5046294");
    }
}

// The club's team vector: `team0` alone.
void write_teams(ScoreMemory& m, std::uint64_t club, std::uint64_t team0) {
    const std::uint64_t begin = m.object(8);
    m.writer.write_u64(begin, team0);
    synthetic::write_vector_bounds(m.writer, club + 0x18, begin, begin + 8);
}

// A club whose first team plays in competition 40, its entry's +0x566 byte `entry_byte`.
std::uint64_t lay_out_competition_40_club(ScoreMemory& m, std::uint8_t entry_byte) {
    const std::uint64_t list = m.object(0x200);
    const std::uint64_t entry = m.object(0x600);
    m.writer.write_u8(entry + 0x566, entry_byte);
    // The entry sits in slot 3 of the pointers that start at list +0x108, matching the index of 3
    // given to the competition below. Changing one without the other would leave the entry
    // unfound.
    m.writer.write_u64(list + 0x108 + 8 * 3, entry);
    const std::uint64_t comp =
        synthetic::lay_out_grade_competition(m.writer, {.id = 40, .list_60 = list, .index = 3});
    // The club comes before its team because the team points back to it; write_teams then closes
    // the loop from the club's side.
    const std::uint64_t club = m.object(0x100);
    const std::uint64_t team0 =
        synthetic::lay_out_grade_team(m.writer, {.club = club, .competition_50 = comp});
    write_teams(m, club, team0);
    return club;
}

TEST(Under22Check, RefusesTheCompetition40PathOnlyWhereTheGameTakesIt) {
    struct Case {
        const char* what;
        std::uint8_t style, mode, entry_byte;
        std::string expected;
    };
    // The refusal needs three things at once: style 1, a mode other than 1 or 2, and an entry byte
    // below 0x80. The passing cases each break one of them, and the person, aged 16, then answers
    // true.
    const Case cases[] = {
        {"entry byte's top bit clear", 1, 0, 0x7f,
         "0x1943bd0 type-0x28 competition path (vt+0x680, 0x11c36b0) not ported"},
        {"entry byte's top bit set", 1, 0, 0x80, "true"},
        {"date style not 1", 0, 0, 0, "true"},
        {"date mode 1", 1, 1, 0, "true"},
        {"date mode 2", 1, 2, 0, "true"},
        {"date mode 3", 1, 3, 0, "0x1943bd0 type-0x28 competition path (vt+0x680, 0x11c36b0) not ported"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + gate1_fixture::build_name(build));
            ScoreMemory m(build);
            // The two globals hold the date style and the date mode the cases vary, and must be
            // set before the call.
            m.global_u8(0x581c353, c.style);
            m.global_u8(0x581c351, c.mode);
            const GradedPerson p = lay_out_person(m, {.birth_year = YOUNG});
            const std::uint64_t club = lay_out_competition_40_club(m, c.entry_byte);
            EXPECT_EQ(outcome(under_22_check(m.memory, context_of(p), p.laid.person, club)), c.expected);
        }
}

// The team's +0xa0 object with its vector of 24-byte competition items.
std::uint64_t lay_out_competitions_team(ScoreMemory& m, const std::vector<std::uint64_t>& competitions,
                                        std::uint64_t span_extra = 0) {
    // Room for one more item keeps the object from being empty when the list is, and keeps a
    // stretched end inside it.
    const std::uint64_t items = m.object(24 * competitions.size() + 24);
    for (std::size_t i = 0; i < competitions.size(); ++i)
        m.writer.write_u64(items + 24 * i, competitions[i]);
    const std::uint64_t holder = m.object(0x100);
    synthetic::write_vector_bounds(m.writer, holder + 0x50, items,
                                   items + 24 * competitions.size() + span_extra);
    return synthetic::lay_out_grade_team(m.writer, {.holder_a0 = holder});
}

TEST(TeamBestCompetition, KeepsTheFirstCupOfTheBestReputation) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // Lays out one competition. A nonzero list marks it as having a +0x60 list, which rules it
        // out.
        const auto cup = [&](std::uint32_t id, std::uint8_t type, std::int16_t reputation,
                             std::uint64_t list = 0) {
            return synthetic::lay_out_grade_competition(
                m.writer, {.id = id, .list_60 = list, .type = type, .reputation = reputation});
        };
        const std::uint64_t first = cup(1, 2, 50);
        // Same reputation as the first, so the order in the list decides; 60 then beats both.
        const std::uint64_t tied = cup(2, 4, 50);
        const std::uint64_t better = cup(3, 22, 60);
        // A negative reputation still has to win when nothing better is there, so the search can't
        // start from a best of 0.
        const std::uint64_t negative = cup(4, 12, -5);
        struct Case {
            const char* what;
            std::vector<std::uint64_t> items;
            std::string expected;
        };
        // Rejected entries mostly carry reputation 99, far above the others, so letting one
        // through would change the answer. Ids 72005983 and 72005984 differ by one and show that a
        // single id is refused, not the range that follows it.
        const Case cases[] = {
            {"no competitions", {}, "0x0"},
            {"a tie keeps the first", {first, tied}, hex(first)},
            {"a strictly better one replaces it", {first, tied, better}, hex(better)},
            {"null items are skipped", {0, negative, 0}, hex(negative)},
            {"type 3 is no cup", {cup(5, 3, 99)}, "0x0"},
            {"types 21 and 12 are", {cup(6, 21, -7), negative}, hex(negative)},
            {"a competition with a +0x60 list is skipped", {cup(7, 2, 99, 0x1000), first}, hex(first)},
            {"id 209944 is skipped", {cup(209944, 2, 99), first}, hex(first)},
            {"id 72005983 is skipped", {cup(72005983, 2, 99), first}, hex(first)},
            {"id 72005984 is kept", {cup(72005984, 2, 99), first}, "(kept)"},
            {"id 72019009 is skipped", {cup(72019009, 2, 99)}, "0x0"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::uint64_t team = lay_out_competitions_team(m, c.items);
            // That case builds its competition inside the table, so its address is taken from the
            // item itself.
            const std::string expected = std::string(c.expected) == "(kept)" ? hex(c.items[0]) : c.expected;
            EXPECT_EQ(outcome(team_best_competition(m.memory, team)), expected);
        }
        // One item plus 8 bytes makes a span of 32, which 24 does not divide.
        EXPECT_EQ(outcome(team_best_competition(m.memory, lay_out_competitions_team(m, {first}, 8))),
                  "team competitions bounds");
        // Here the end lies 24 bytes before the start. The span is still a multiple of 24, so only
        // a check of the order can refuse it. The helper returns just the team, so the bounds are
        // found again by following its pointers.
        const std::uint64_t reversed = lay_out_competitions_team(m, {first});
        const std::uint64_t holder = read_u64(m.memory, reversed + 0xa0, "test").value();
        const std::uint64_t begin = read_u64(m.memory, holder + 0x50, "test").value();
        synthetic::write_vector_bounds(m.writer, holder + 0x50, begin, begin - 24);
        EXPECT_EQ(outcome(team_best_competition(m.memory, reversed)), "team competitions bounds");
    }
}

// ---- The season test ----

// A game date as one word: the day word low, the year high.
constexpr std::uint32_t synthetic_date(std::uint16_t day, std::uint16_t year) {
    return std::uint32_t{year} << 16 | day;
}

// By default this is the current season, running from day 10 to day 310 of 2026, with today on day
// 100, which is in season. A case changes what it needs to move today out of the range or to trip
// one of the live tests.
struct SeasonSpec {
    bool season = true;
    bool current = true; // the season's owner id is G 0x5820e58
    std::uint32_t flags_34 = 0;
    std::uint8_t byte_4a8 = 0;
    bool record_4f8 = false; // a season record at +0x4f8 (dates +0x78 and +0x7c)
    bool stage_370 = false;
    std::uint8_t stage_22c = 0;
    std::uint16_t marker_39e = 0;
    std::uint8_t kind_3a6 = 0;
    std::uint8_t after_3a7 = 0;
    std::uint32_t start = synthetic_date(10, 2026);
    std::uint32_t end = synthetic_date(310, 2026);
    std::uint32_t record_start = synthetic_date(10, 2026);
    std::uint32_t record_end = synthetic_date(310, 2026);
    GameDate today{100, 2026};
};

// Writes today and the current owner's id along with the competition, even when there is no
// season, so the competition's own data decides the answer.
std::uint64_t lay_out_season_competition(ScoreMemory& m, const SeasonSpec& spec) {
    synthetic::write_game_today(m.writer, MODULE, m.rvas, {spec.today.day, spec.today.year});
    testkit::synthetic::write_global_u32(m.writer, MODULE, m.rvas, 0x5820e58, 77);
    if (!spec.season) return synthetic::lay_out_grade_competition(m.writer, {});
    const std::uint64_t x = m.object(0x800);
    const std::uint64_t owner = m.object(0x20);
    // 77 equals the global written above; 78 makes this another season, which then has to pass the
    // live tests.
    m.writer.write_u32(owner + 0xc, spec.current ? 77 : 78);
    m.writer.write_u64(x + 0x120, owner);
    m.writer.write_u32(x + 0x34, spec.flags_34);
    m.writer.write_u8(x + 0x4a8, spec.byte_4a8);
    if (spec.record_4f8)
        m.writer.write_u64(x + 0x4f8,
                           synthetic::lay_out_season_record(m.writer, spec.record_start, spec.record_end));
    // Without a stage the pointer at +0x370 isn't written, and the state and the kind rule tied to
    // it don't come into play.
    if (spec.stage_370) {
        const std::uint64_t stage = m.object(0x240);
        m.writer.write_u8(stage + 0x22c, spec.stage_22c);
        m.writer.write_u64(x + 0x370, stage);
    }
    m.writer.write_u16(x + 0x39e, spec.marker_39e);
    m.writer.write_u8(x + 0x3a6, spec.kind_3a6);
    m.writer.write_u8(x + 0x3a7, spec.after_3a7);
    m.writer.write_u32(x + 0x4d4, spec.start);
    m.writer.write_u32(x + 0x4d8, spec.end);
    return synthetic::lay_out_grade_competition(m.writer, {.season = x});
}

// The season spans 300 days, so its two-thirds point is day 10 + 200 = 210: day 200 is in and day
// 250 is out. At the other end day 8 is in, while day 7, exactly three days before the start, is
// out.
TEST(CompetitionInSeason, IsTodayFromThreeDaysBeforeTheStartToTheTwoThirdsPoint) {
    struct Case {
        const char* what;
        SeasonSpec spec;
        std::string expected;
    };
    // The live tests apply to a season that isn't the current one. 0x1bf sets the low nine bits
    // except 0x40 and still passes. The kind counts in state 1 only: 8, 23, 105 and 122 fail
    // there, 104 and 123 pass, and kind 8 passes in state 2. With start and end unset, the
    // record's days 200 to 350 give a limit of day 300, so day 250 is in.
    const Case cases[] = {
        {"no season object", {.season = false}, "false"},
        {"in the first third", {}, "true"},
        {"in the second third", {.today = {200, 2026}}, "true"},
        {"two days before the start", {.today = {8, 2026}}, "true"},
        {"three days before the start", {.today = {7, 2026}}, "false"},
        {"past the two-thirds point", {.today = {250, 2026}}, "false"},
        {"past it with the +0x3a7 flag", {.after_3a7 = 1, .today = {250, 2026}}, "false"},
        {"the current season skips the live tests", {.flags_34 = 0x40, .byte_4a8 = 3}, "true"},
        {"another season: bit 0x40", {.current = false, .flags_34 = 0x40}, "false"},
        {"another season: bit 0x20000", {.current = false, .flags_34 = 0x20000}, "false"},
        {"another season: other bits", {.current = false, .flags_34 = 0x1bf}, "true"},
        {"another season: +0x4a8 3", {.current = false, .byte_4a8 = 3}, "false"},
        {"another season: a +0x4f8 record", {.current = false, .record_4f8 = true}, "false"},
        {"another season: marker 0xfffd", {.current = false, .marker_39e = 0xfffd}, "false"},
        {"another season: a stage in state 3",
         {.current = false, .stage_370 = true, .stage_22c = 3},
         "false"},
        {"another season: a stage in state 2",
         {.current = false, .stage_370 = true, .stage_22c = 2, .kind_3a6 = 8},
         "true"},
        {"another season: state 2 with marker 0xfffd",
         {.current = false, .stage_370 = true, .stage_22c = 2, .marker_39e = 0xfffd},
         "false"},
        {"state 1, kind 8", {.current = false, .stage_370 = true, .stage_22c = 1, .kind_3a6 = 8}, "false"},
        {"state 1, kind 23", {.current = false, .stage_370 = true, .stage_22c = 1, .kind_3a6 = 23}, "false"},
        {"state 1, kind 104", {.current = false, .stage_370 = true, .stage_22c = 1, .kind_3a6 = 104}, "true"},
        {"state 1, kind 105",
         {.current = false, .stage_370 = true, .stage_22c = 1, .kind_3a6 = 105},
         "false"},
        {"state 1, kind 122",
         {.current = false, .stage_370 = true, .stage_22c = 1, .kind_3a6 = 122},
         "false"},
        {"state 1, kind 123", {.current = false, .stage_370 = true, .stage_22c = 1, .kind_3a6 = 123}, "true"},
        {"unset dates come from the season record",
         {.record_4f8 = true,
          .start = synthetic_date(1, 1900),
          .end = synthetic_date(1 | 0x200, 1900),
          .record_start = synthetic_date(200, 2026),
          .record_end = synthetic_date(350, 2026),
          .today = {250, 2026}},
         "true"},
        {"a day 1 of another year is a date",
         {.start = synthetic_date(1, 2026), .today = {100, 2026}},
         "true"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + gate1_fixture::build_name(build));
            ScoreMemory m(build);
            const std::uint64_t competition = lay_out_season_competition(m, c.spec);
            EXPECT_EQ(outcome(competition_in_season(m.memory, MODULE, competition)), c.expected);
        }
}

// ---- The other club's competition ----

struct OtherSpec {
    PersonSpec person{};
    synthetic::GradeContractLayout contract{.byte_5b = 85}; // grade 9
    bool contract_laid = true;
    std::uint32_t other_nation_id = 1;
    bool same_nation = false;
    bool other_team = true;
    bool e0 = false;  // the +0xa0 object's +0xe0 competition
    bool c98 = false; // team0 +0x98
    bool cup = false; // a cup among team0's competitions
    std::vector<synthetic::G1RingItem> ring{};
    std::uint8_t ring_start = 0;
};

// Keeps the laid-out addresses, because the expected answer is an address known only after the
// layout has run.
struct OtherLaid {
    EvalContext context;
    std::uint64_t other_club = 0, e0 = 0, c98 = 0, cup = 0, ring = 0;
};

// Lays out the two clubs, their nations, the person with a contract, and the other club's first
// team with up to three linked competitions. The ring must be laid before the contract and the
// person before both are joined, since each step stores addresses from the one before.
OtherLaid lay_out_other(ScoreMemory& m, const OtherSpec& spec) {
    OtherLaid laid;
    const GradedPerson p = lay_out_person(m, spec.person);
    // An empty grade table can't raise a grade, so the grade comes from the contract's bytes and
    // the person.
    synthetic::write_grade_table(m.writer, MODULE, m.rvas, std::array<std::uint8_t, 22>{});
    const std::uint64_t club = m.object(0x100);
    laid.other_club = m.object(0x100);
    const std::uint64_t nation = m.object(0x20);
    // Sharing a nation means both clubs hold the same address. Otherwise the other nation is a
    // separate object, even when the ids might agree.
    const std::uint64_t other_nation = spec.same_nation ? nation : m.object(0x20);
    m.writer.write_u32(other_nation + 0xc, spec.other_nation_id);
    m.writer.write_u64(club + 0xd8, nation);
    m.writer.write_u64(laid.other_club + 0xd8, other_nation);
    laid.context = context_of(p, club);

    // Without ring items the contract's ring address stays 0.
    if (!spec.ring.empty()) {
        std::vector<std::uint64_t> items;
        for (const synthetic::G1RingItem& item : spec.ring)
            items.push_back(synthetic::lay_out_g1_ring_item(m.writer, item));
        laid.ring = synthetic::lay_out_g1_history_ring(m.writer, static_cast<std::uint8_t>(items.size()),
                                                       spec.ring_start, items);
    }
    if (spec.contract_laid) {
        synthetic::GradeContractLayout contract = spec.contract;
        // The spec can't know these two addresses, so they are filled into a copy of its contract.
        contract.person = p.contract_person;
        contract.ring = laid.ring;
        m.writer.write_u64(p.laid.vbase2 + 0x80,
                           synthetic::lay_out_grade_contract(m.writer, MODULE, m.rvas, contract));
    }

    // The three competitions exist in each layout with ids of their own but are linked only on
    // request, so a wrong choice shows up as a different address.
    laid.e0 = synthetic::lay_out_grade_competition(m.writer, {.id = 500});
    laid.c98 = synthetic::lay_out_grade_competition(m.writer, {.id = 501});
    laid.cup = synthetic::lay_out_grade_competition(m.writer, {.id = 502, .type = 2});
    const std::uint64_t holder = m.object(0x100);
    if (spec.e0) m.writer.write_u64(holder + 0xe0, laid.e0);
    const std::uint64_t items = m.object(24);
    m.writer.write_u64(items, laid.cup);
    // With no cup the start equals the end: a valid empty list rather than a null one.
    synthetic::write_vector_bounds(m.writer, holder + 0x50, items, spec.cup ? items + 24 : items);
    const std::uint64_t team0 = synthetic::lay_out_grade_team(
        m.writer, {.competition_98 = spec.c98 ? laid.c98 : 0, .holder_a0 = holder});
    if (spec.other_team) {
        write_teams(m, laid.other_club, team0);
    } else {
        // An empty team vector. The first team has been laid out but the club no longer leads to
        // it, so its competitions can't be the answer.
        synthetic::write_vector_bounds(m.writer, laid.other_club + 0x18, items, items);
    }
    return laid;
}

// The item the ring walk matches: undated (day 1 of 1900) and of type 12.
constexpr synthetic::G1RingItem UNDATED_12{.date = {1, 1900}, .type = 12};
constexpr synthetic::G1RingItem DATED_12{.date = {1, 2026}, .type = 12};
// The day carries bit 0x200, yet it is still day 1 by its low nine bits, so the item counts as
// undated and its type alone keeps it from matching.
constexpr synthetic::G1RingItem UNDATED_11{.date = {1 | 0x200, 1900}, .type = 11};

TEST(OtherClubCompetition, AnswersTheCompetitionTheMoveIsWeighedAgainst) {
    struct Case {
        const char* what;
        OtherSpec spec;
        std::uint8_t fifth;
        bool comp_known;
        const char* expected; // "e0", "c98", "cup", "0" or a refusal
    };
    // Cases expecting "0" switch on e0, so a check that failed to stop the call would return an
    // address; the exception is the one where nothing is linked. With e0 empty and no known
    // competition, team0 +0x98 is returned as it is, null included. The undated type-12 item stops
    // the call with a fifth argument of 8 but not 7. Grade 6 needs +0x262 of at least 6000, while
    // grade 8 passes with 0.
    const Case cases[] = {
        {"the +0xa0 object's competition, without the season test", {.e0 = true, .c98 = true}, 0, true, "e0"},
        {"then team0 +0x98", {.c98 = true}, 0, false, "c98"},
        {"nothing known gives team0 +0x98 even when null", {}, 0, false, "0"},
        {"no first team and nothing known", {.other_team = false, .e0 = true}, 0, false, "0"},
        {"no contract", {.contract_laid = false, .e0 = true}, 0, false, "0"},
        {"a contract of another kind",
         {.contract = {.kind_rva = 0x1d4e270, .byte_5b = 85}, .e0 = true},
         0,
         false,
         "0"},
        {"contract +0x28 bit 0", {.contract = {.flags_28 = 1, .byte_5b = 85}, .e0 = true}, 0, false, "0"},
        {"an undated type-12 item with fifth argument 8", {.e0 = true, .ring = {UNDATED_12}}, 8, false, "0"},
        {"an undated type-12 item with fifth argument 7", {.e0 = true, .ring = {UNDATED_12}}, 7, false, "e0"},
        {"a dated type-12 item", {.e0 = true, .ring = {DATED_12}}, 8, false, "e0"},
        {"an undated type-11 item", {.e0 = true, .ring = {UNDATED_11}}, 8, false, "e0"},
        {"the other club's nation 787", {.other_nation_id = 787, .e0 = true}, 0, false, "0"},
        {"nation 787 shared with the club",
         {.other_nation_id = 787, .same_nation = true, .e0 = true},
         0,
         false,
         "e0"},
        {"grade 7 with +0x57 bit 3 over 24",
         {.contract = {.type_54 = 16, .flags_57 = 8, .byte_5b = 59, .byte_5c = 0}, .e0 = true},
         0,
         false,
         "0"},
        {"grade 7 with +0x57 bit 3 under 25",
         {.person = {.birth_year = YOUNG},
          .contract = {.type_54 = 16, .flags_57 = 8, .byte_5b = 59, .byte_5c = 0},
          .e0 = true},
         0,
         false,
         "e0"},
        {"grade 7 without the flags",
         {.contract = {.type_54 = 16, .byte_5b = 59, .byte_5c = 0}, .e0 = true},
         0,
         false,
         "e0"},
        {"grade 6 with +0x262 5999",
         {.person = {.rating_262 = 5999}, .contract = {.byte_5b = 20}, .e0 = true},
         0,
         false,
         "0"},
        {"grade 6 with +0x262 6000",
         {.person = {.rating_262 = 6000}, .contract = {.byte_5b = 20}, .e0 = true},
         0,
         false,
         "e0"},
        {"grade 8 with +0x262 0",
         {.person = {.rating_262 = 0}, .contract = {.byte_5b = 60}, .e0 = true},
         0,
         false,
         "e0"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + gate1_fixture::build_name(build));
            ScoreMemory m(build);
            const OtherLaid laid = lay_out_other(m, c.spec);
            // The words in the table stand for addresses of this layout. Text that matches none of
            // them would be compared as it is.
            const std::string expected = std::string(c.expected) == "e0"    ? hex(laid.e0)
                                         : std::string(c.expected) == "c98" ? hex(laid.c98)
                                         : std::string(c.expected) == "cup" ? hex(laid.cup)
                                         : std::string(c.expected) == "0"   ? "0x0"
                                                                            : c.expected;
            EXPECT_EQ(outcome(other_club_competition(m.memory, laid.context, laid.other_club, c.fifth, 0,
                                                     c.comp_known)),
                      expected);
        }
}

TEST(OtherClubCompetition, WithAKnownCompetitionInSeasonTakesTheBestCup) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const OtherLaid laid = lay_out_other(m, {.cup = true});
        // The default season contains day 100, so the known competition is in season and the
        // team's cup is chosen.
        const std::uint64_t live = lay_out_season_competition(m, {});
        EXPECT_EQ(outcome(other_club_competition(m.memory, laid.context, laid.other_club, 0, live, true)),
                  hex(laid.cup));
        // A known competition of address 0 has no season, so the cup is not offered.
        EXPECT_EQ(outcome(other_club_competition(m.memory, laid.context, laid.other_club, 0, 0, true)),
                  "0x0");
        ScoreMemory n(build);
        const OtherLaid late = lay_out_other(n, {.cup = true});
        // Day 250 is past the two-thirds point at day 210. A second memory is used because today
        // is a global, and writing it here would change the case above.
        const std::uint64_t past = lay_out_season_competition(n, {.today = {250, 2026}});
        EXPECT_EQ(outcome(other_club_competition(n.memory, late.context, late.other_club, 0, past, true)),
                  "0x0");
        // The first team's +0xa0 +0xe0 competition answers before the season is looked at: a competition
        // nothing lies at is never read.
        ScoreMemory e(build);
        const OtherLaid held = lay_out_other(e, {.e0 = true, .cup = true});
        EXPECT_EQ(outcome(other_club_competition(e.memory, held.context, held.other_club, 0, 0x10, true)),
                  hex(held.e0));
        ScoreMemory o(build);
        // An in-season competition doesn't help when the club has no first team to take a cup
        // from.
        const OtherLaid alone = lay_out_other(o, {.other_team = false, .cup = true});
        const std::uint64_t in = lay_out_season_competition(o, {});
        EXPECT_EQ(outcome(other_club_competition(o.memory, alone.context, alone.other_club, 0, in, true)),
                  "0x0");
    }
}

TEST(OtherClubCompetition, WalksTheRingFromItsLastItemBack) {
    // Count 3 from slot 9: slots 1, 0 and 9, wrapping after slot 9.
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        std::vector<std::uint64_t> items;
        // The ten slots are filled with dated items. None of them matches, so the walk can't end
        // early, and a read of a wrong slot would show in the log.
        for (int i = 0; i < 10; ++i)
            items.push_back(synthetic::lay_out_g1_ring_item(m.writer, DATED_12));
        const OtherLaid laid = lay_out_other(m, {.e0 = true});
        // The last item is at (9 + 3 - 1) mod 10 = 1, and the walk steps back from there through 0
        // to 9.
        const std::uint64_t ring = synthetic::lay_out_g1_history_ring(m.writer, 3, 9, items);
        // The contract is the person's; point its ring at this one.
        const std::uint64_t base = virtual_base(m.memory, laid.context.person, 8, 8, "test").value();
        const std::uint64_t k = read_u64(m.memory, base + 0x88, "test").value();
        m.writer.write_u64(k + 0x30, ring);
        m.memory.clear_read_log();
        ASSERT_EQ(outcome(other_club_competition(m.memory, laid.context, laid.other_club, 8, 0, false)),
                  hex(laid.e0));
        // Slots are 8 bytes each and start at ring +8, so an address in that range gives back its
        // slot number; other reads are passed over.
        std::vector<std::uint64_t> slots;
        for (const auto& read : m.memory.read_log())
            if (read.address >= ring + 8 && read.address < ring + 0x58)
                slots.push_back((read.address - ring - 8) / 8);
        EXPECT_EQ(slots, (std::vector<std::uint64_t>{1, 0, 9}));
    }
}

TEST(OtherClubCompetition, StopsTheRingWalkAtTheFirstMatchWithFifthArgument7) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // Three matching items from slot 0 put the last one in slot 2. A walk that went on after a
        // match would also read 1 and 0, which the log would show.
        const OtherLaid laid = lay_out_other(m, {.e0 = true, .ring = {UNDATED_12, UNDATED_12, UNDATED_12}});
        m.memory.clear_read_log();
        // With 7 the match is found but doesn't turn the answer to null, so the e0 competition
        // still comes back.
        ASSERT_EQ(outcome(other_club_competition(m.memory, laid.context, laid.other_club, 7, 0, false)),
                  hex(laid.e0));
        std::vector<std::uint64_t> slots;
        for (const auto& read : m.memory.read_log())
            if (read.address >= laid.ring + 8 && read.address < laid.ring + 0x58)
                slots.push_back((read.address - laid.ring - 8) / 8);
        EXPECT_EQ(slots, (std::vector<std::uint64_t>{2}));
    }
}

TEST(OtherClubCompetition, AFailedNationReadRefusesWithItsLabel) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        OtherLaid laid = lay_out_other(m, {.e0 = true});
        // The club address 0x10 puts its nation pointer at 0x10 + 0xd8 = 0xe8, which can't be
        // read. The label tells which of the two clubs failed.
        EXPECT_EQ(outcome(other_club_competition(m.memory, laid.context, 0x10, 0, 0, false)), "OTHER nation");
        // The other club is the good one again here, so the context's club is the single cause of
        // the refusal.
        laid.context.club = 0x10;
        EXPECT_EQ(outcome(other_club_competition(m.memory, laid.context, laid.other_club, 0, 0, false)),
                  "CLUB nation");
    }
}

} // namespace
} // namespace tessary::interest27::native::contract_grades_test
