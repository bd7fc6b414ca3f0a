/*
 * Each test builds a small game image in fake memory, calls one of the record, staff or team
 * readers on it and compares the text that outcome() makes of the answer: an address, a number, or
 * the label of a refusal. The record tests share RecordGame, whose record() lays a record out and
 * whose list() must then publish it before a lookup can find it. record_jump_table and
 * record_jump_entry turn such a record into a score through a jump table that lay_out_type_switch
 * has to write first. The staff and team tests work on ScoreMemory directly and vary the class
 * behind a virtual slot.
 */
#include "interest27/native/person_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::person_records_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
using testkit::synthetic::DatedRecordLayout;
using testkit::synthetic::G1StoredDate;

// Where lay_out_type_switch puts the jump table; it is handed over together with the rvas of the
// build under test.
constexpr std::uint64_t RECORD_TABLE = 0x50466f0;

// A club, the team of it the record person plays for, and his record person.
struct RecordGame : ScoreMemory {
    // The order matters: the team takes the address of the club and the person takes that of the
    // team. Day 200 of 2026 is the today that the end dates below are measured against, so a
    // record ending on day 200 still runs and one ending on day 199 is over.
    explicit RecordGame(Build build, G1StoredDate today = {200, 2026}) : ScoreMemory(build) {
        testkit::synthetic::write_game_today(writer, MODULE, rvas, today);
        club = testkit::synthetic::lay_out_g1_club(writer, {.id = 5});
        other = testkit::synthetic::lay_out_g1_club(writer, {.id = 6});
        team = testkit::synthetic::lay_out_g1_team(writer, {.club = club});
        person = testkit::synthetic::lay_out_dated_record_person(writer, MODULE, rvas, {.team = team});
    }
    // A person of 0 stands for the record person of this game, so a test that wants somebody else
    // must give a nonzero address.
    std::uint64_t record(DatedRecordLayout layout) {
        if (layout.person == 0) layout.person = person.person;
        return testkit::synthetic::lay_out_dated_record(writer, layout);
    }
    // Takes the addresses that record() returned. The list may hold a null entry, which the lookup
    // passes over.
    void list(const std::vector<std::uint64_t>& records) {
        testkit::synthetic::write_dated_record_list(writer, MODULE, rvas, records);
    }
    std::uint64_t club = 0, other = 0, team = 0;
    testkit::synthetic::DatedRecordPerson person;
};

// A record counts when its begin date less 21 days lies at least two days before today. On day
// 200, 219 - 21 = 198 is early enough and 220 - 21 = 199 is not. Below day 1 the count goes on in
// the year before, by that year's length: 10 - 21 + 365 = 354 after 2025, but 10 - 21 + 366 = 355
// after 2024.
TEST(PersonRecordLookup, TheRecordBeganThreeWeeksBeforeItsDate) {
    struct Case {
        const char* name;
        // Dates are given as day of the year, then year.
        G1StoredDate today;
        G1StoredDate begins;
        bool found;
    };
    const Case cases[] = {
        {"dated 19 days after today", {200, 2026}, {219, 2026}, true},
        {"dated 20 days after today", {200, 2026}, {220, 2026}, false},
        {"day 10 goes back to day 354 of a common year", {356, 2025}, {10, 2026}, true},
        {"day 354 of a common year is not before day 355", {355, 2025}, {10, 2026}, false},
        {"day 10 goes back to day 355 after a leap year", {357, 2024}, {10, 2025}, true},
        {"day 355 of a leap year is not before day 356", {356, 2024}, {10, 2025}, false},
        {"day 21 stays in its year", {1, 2026}, {21, 2026}, false},
        {"an earlier year", {5, 2027}, {300, 2026}, true},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            // Today is written by the constructor, so each case needs a game of its own.
            RecordGame g(build, c.today);
            // The end lies years after the latest today of the table, which leaves the begin date
            // to decide.
            const std::uint64_t record =
                g.record({.club = g.other, .second_club = g.club, .begins = c.begins, .ends = {360, 2030}});
            g.list({record});
            // Finding no record is an answer, the null address, and not a refusal.
            const std::string expected = c.found ? score_fixture::hex(record) : "0x0";
            EXPECT_EQ(outcome(person_record_lookup(g.memory, MODULE, g.person.person, g.other, g.club)),
                      expected)
                << c.name << " " << gate1_fixture::build_name(build);
        }
    }
}

// With a person given, a record of somebody else is dropped by comparing addresses: 0x1234 is no
// laid-out object, yet the answer is a plain null. With person 0 that comparison falls away and
// the lookup has to read through the record's own person, which fails for 0x1234.
TEST(PersonRecordLookup, FiltersClubsPersonTeamAndEnd) {
    struct Case {
        const char* name;
        DatedRecordLayout record;
        bool by_person;
        bool found;
    };
    // 21 days before day 1 of 2026 is day 345 of 2025, so the begin date lets every record here
    // through.
    const G1StoredDate begun{1, 2026};
    const Case cases[] = {
        {"the person's record for the pair", {.begins = begun, .ends = {200, 2026}}, true, true},
        {"ends before today", {.begins = begun, .ends = {199, 2026}}, true, false},
        {"ends in a later year", {.begins = begun, .ends = {5, 2027}}, true, true},
        {"another person", {.person = 0x1234, .begins = begun, .ends = {200, 2026}}, true, false},
        {"any person", {.person = 0x1234, .begins = begun, .ends = {200, 2026}}, false, false},
    };
    for (const Case& c : cases) {
        RecordGame g(Build::Reference);
        DatedRecordLayout layout = c.record;
        layout.club = g.other;
        layout.second_club = g.club;
        const std::uint64_t record = g.record(layout);
        // The null entry in front shows that the search goes on past it to the real record.
        g.list({0, record});
        const std::uint64_t person = c.by_person ? g.person.person : 0;
        const std::string expected = c.found ? score_fixture::hex(record) : "0x0";
        const auto answer = person_record_lookup(g.memory, MODULE, person, g.other, g.club);
        // A record of another person is read through his own slot 0x670 when any person counts.
        if (!c.by_person) {
            EXPECT_FALSE(answer.has_value()) << c.name;
            continue;
        }
        EXPECT_EQ(outcome(answer), expected) << c.name;
    }
    // The second club must be his team's club.
    RecordGame g(Build::Reference);
    // Zeros for the person and both clubs switch those filters off, so what can still reject this
    // record is its second club, which is not the club of the person's team.
    const std::uint64_t record =
        g.record({.club = g.other, .second_club = g.other, .begins = begun, .ends = {300, 2026}});
    g.list({record});
    EXPECT_EQ(outcome(person_record_lookup(g.memory, MODULE, 0, 0, 0)), "0x0");
    // Offset 8 holds the record's second club. Setting it to the team's club is the one change
    // between the miss above and the hit below.
    g.writer.write_u64(record + 8, g.club);
    EXPECT_EQ(outcome(person_record_lookup(g.memory, MODULE, 0, 0, 0)), score_fixture::hex(record));
    // Offset 0x10 holds the record's person. Once it points to a person whose class is not known,
    // the lookup refuses instead of guessing his team.
    g.person = testkit::synthetic::lay_out_dated_record_person(g.writer, MODULE, g.rvas,
                                                               {.part_class = UNKNOWN_RVA, .team = g.team});
    g.writer.write_u64(record + 0x10, g.person.person);
    EXPECT_EQ(outcome(person_record_lookup(g.memory, MODULE, 0, 0, 0)),
              "person vt+0x670: untranscribed class");
}

// The record switch's case targets by type 1 to 17.
void lay_out_type_switch(ScoreMemory& m, std::uint64_t target_of_type_2) {
    // The index is the type less 1. Whatever keeps 0x3758500 has no case of its own and scores 0,
    // as type 6 shows.
    std::vector<std::uint64_t> targets(17, 0x3758500);
    targets[0] = 0x3758439;
    // UNKNOWN_RVA here makes type 2 refuse, while 0x3758500 makes it one more type without a case.
    targets[1] = target_of_type_2;
    targets[2] = 0x375848b;
    targets[3] = 0x37584bb;
    targets[4] = 0x37584c0;
    testkit::synthetic::lay_out_g1_jump_table(m.writer, MODULE, m.rvas, RECORD_TABLE, targets);
}

// A person whose byte-4 base plus 8 is `base8`.
std::uint64_t person_at(ScoreMemory& m, std::uint64_t base8) {
    const std::uint64_t person = m.object(0x40);
    // The table entry is a signed offset: person + 8 + entry must give base8. For a person at
    // 0x1000 and a base8 of 0x5000 the entry is 0x3ff8, since 0x1008 + 0x3ff8 = 0x5000.
    m.vbtable(person + 8, 4, static_cast<std::int64_t>(base8 - 8 - person));
    return person;
}

// A type pays 100000 in its own modes, and types 1 and 4 lose that when the fifth argument drops
// from 9 to 8. Type 0xff takes 100000 away instead. Types 0 and 18 lie just outside the 17 table
// entries and score 0 without a refusal.
TEST(RecordJumpTable, TypesCasesAndModes) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t mode;
        std::uint8_t fifth;
        const char* expected;
    };
    const Case cases[] = {
        {"type 1 in mode 3", 1, 3, 9, "100000"},
        {"type 1 in mode 17", 1, 17, 9, "100000"},
        {"type 1 in mode 2", 1, 2, 9, "0"},
        {"type 1 at depth 8", 1, 3, 8, "0"},
        {"type 3 in mode 6", 3, 6, 9, "100000"},
        {"type 4 in mode 5", 4, 5, 9, "100000"},
        {"type 4 in mode 5 at depth 8", 4, 5, 8, "0"},
        {"type 5 in mode 7", 5, 7, 10, "100000"},
        {"type 6: no case", 6, 1, 9, "0"},
        {"type 2: an unknown target", 2, 1, 9, "0x37583c0 jump table: unknown target"},
        {"type 0xff rules him out", 0xff, 1, 9, "-100000"},
        {"type 0", 0, 1, 9, "0"},
        {"type 18", 18, 1, 9, "0"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            RecordGame g(build);
            lay_out_type_switch(g, UNKNOWN_RVA);
            // His current club is his team's; the record ties him to the other club.
            const std::uint64_t current = g.club;
            g.list({g.record({.club = g.other,
                              .second_club = current,
                              .begins = {1, 2026},
                              .ends = {300, 2026},
                              .type = c.type})});
            // The function is given this outer person, while the record names g.person.person. The
            // two meet through the base set up by person_at.
            const std::uint64_t person = person_at(g, g.person.person);
            EXPECT_EQ(outcome(record_jump_table(g.memory, MODULE, person, current, g.other, c.mode, c.fifth)),
                      c.expected)
                << c.name << " " << gate1_fixture::build_name(build);
        }
    }
}

// With no record for the exact pair the answer is 0, unless the person is already at the club
// asked about. Then a record toward that club from any first club is looked for, and one of type 3
// costs 100000 where one of type 0xff costs nothing.
TEST(RecordJumpTable, WithoutARecordForThePair) {
    struct Case {
        const char* name;
        bool current_is_club;
        int other_type; // -1: no record for (any, club)
        const char* expected;
    };
    const Case cases[] = {
        {"another current club", false, 0xff, "0"},
        {"the club itself, no record", true, -1, "0"},
        {"the club itself, a record of type 0xff", true, 0xff, "0"},
        {"the club itself, a record of another type", true, 3, "-100000"},
    };
    for (const Case& c : cases) {
        RecordGame g(Build::Reference);
        lay_out_type_switch(g, 0x3758500);
        std::vector<std::uint64_t> records;
        // A record toward the club from a third club: found only with any first club.
        if (c.other_type >= 0)
            records.push_back(g.record({.club = g.other,
                                        .second_club = g.club,
                                        .begins = {1, 2026},
                                        .ends = {300, 2026},
                                        .type = static_cast<std::uint8_t>(c.other_type)}));
        g.list(records);
        const std::uint64_t person = person_at(g, g.person.person);
        const std::uint64_t current =
            c.current_is_club ? g.club : testkit::synthetic::lay_out_g1_club(g.writer, {});
        EXPECT_EQ(outcome(record_jump_table(g.memory, MODULE, person, current, g.club, 1, 9)), c.expected)
            << c.name;
    }
}

TEST(RecordJumpEntry, AsksWithoutACurrentClub) {
    RecordGame g(Build::Reference);
    lay_out_type_switch(g, 0x3758500);
    // A record for (club, none): the player's team belongs to no club.
    g.writer.write_u8(g.team + 0x2f, 1);
    g.list({g.record({.club = g.club, .begins = {1, 2026}, .ends = {300, 2026}, .type = 1})});
    const std::uint64_t person = person_at(g, g.person.person);
    EvalContext context{.person = person, .club = g.club, .module_base = MODULE, .mode = 1};
    // fifth_argument() gives access to a value kept in the context, so the same context serves
    // again below with 8, where type 1 stops paying.
    context.fifth_argument() = 9;
    EXPECT_EQ(outcome(record_jump_entry(g.memory, context)), "100000");
    context.fifth_argument() = 8;
    EXPECT_EQ(outcome(record_jump_entry(g.memory, context)), "0");
}

// The class of slot 0x3f0 tells whether there is a staff contract to look at, and the contract's
// own slot 0x50 tells its kind. Kind 2 leads to the team; kind 1 and a null contract give the null
// address. A class that is not known, at either step, is a refusal.
TEST(StaffContractTeam, ByTheClassOfSlot3f0) {
    struct Case {
        const char* name;
        std::uint64_t slot_class;
        bool contract;
        std::uint64_t contract_class;
        std::uint8_t kind;
        const char* expected;
    };
    const Case cases[] = {
        {"no staff contract", score_fixture::NO_JOB, false, 0, 0, "0x0"},
        {"a staff contract of kind 2", score_fixture::STAFF, true, score_fixture::JOB_KIND, 2, "team"},
        {"a staff contract of kind 1", score_fixture::STAFF, true, score_fixture::JOB_KIND, 1, "0x0"},
        {"a null staff contract", score_fixture::STAFF, false, 0, 0, "0x0"},
        {"an unknown contract class", score_fixture::STAFF, true, UNKNOWN_RVA, 2,
         "staff contract vt+0x50: untranscribed class"},
        {"an unknown slot class", UNKNOWN_RVA, false, 0, 0, "person vt+0x3f0: untranscribed class"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            ScoreMemory m(build);
            const score_fixture::StaffObject staff =
                score_fixture::lay_out_staff(m, {.job_class = c.slot_class,
                                                 .job = c.contract,
                                                 .job_slot = c.contract_class,
                                                 .job_kind = c.kind});
            std::string answer = outcome(staff_contract_team(m.memory, MODULE, staff.object));
            // The address of the team is known once the layout is done, so the table says "team"
            // and a matching answer is renamed. The test against 0 keeps a null answer from
            // passing as a team.
            if (answer == score_fixture::hex(staff.job_team) && staff.job_team != 0) answer = "team";
            EXPECT_EQ(answer, c.expected) << c.name;
        }
    }
}

// Two known classes of the slot both lead to the person's own team, and any class outside the
// known ones must refuse. The second layout differs from the first in its team class alone.
TEST(PersonTeamField, ByTheClassOfSlot228) {
    for (Build build : gate1_fixture::BUILDS) {
        ScoreMemory m(build);
        const score_fixture::StaffObject a = score_fixture::lay_out_staff(m, {});
        EXPECT_EQ(outcome(person_team_field(m.memory, MODULE, a.object)), score_fixture::hex(a.own_team));
        const score_fixture::StaffObject b =
            score_fixture::lay_out_staff(m, {.team_class = score_fixture::CLASS_B_TEAM});
        EXPECT_EQ(outcome(person_team_field(m.memory, MODULE, b.object)), score_fixture::hex(b.own_team));
        const score_fixture::StaffObject other = score_fixture::lay_out_staff(m, {.team_class = UNKNOWN_RVA});
        EXPECT_EQ(outcome(person_team_field(m.memory, MODULE, other.object)),
                  "person vt+0x228: untranscribed class");
    }
}

} // namespace
} // namespace tessary::interest27::native::person_records_test
