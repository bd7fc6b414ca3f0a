/*
 * Checks whether the club entry reached from a team may be paired with a counterpart club entry,
 * by laying synthetic game objects into a test memory and comparing the routine's outcome as text:
 * true, false or the label of the read or limit that stopped it. A Tables object lays the whole
 * object graph from a Pairing, at first without rule rows; a test then writes a table or swaps a
 * pointer and calls run(). Writes through writer are seen by later reads through memory, so one
 * graph can serve several runs. Rules are tried on each build, since module addresses are
 * translated per build; the size limits and failure labels use the reference build.
 */
#include "interest27/native/club_team_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_team_table_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
namespace kit = testkit::synthetic;

// The heap ends far below 0x300000000, where the million-row test maps its own table, so the two
// ranges cannot overlap.
constexpr std::uint64_t HEAP = 0x200000000;
constexpr std::uint64_t HEAP_SIZE = 0x400000;
// The context's date and the person's birth date both derive from these two values, so the ages in
// the cases hold whatever the real date is.
constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;

// The manager of the evaluated club's team: none (team_manager_check 2), a class whose cast gives no
// object (0) or one whose cast gives one (1).
enum class Manager { None, NoCast, Cast };

// The pairing the tables decide: the evaluated club's team (of club entry `club_id`, whose owner club has
// id `owner_id`), the counterpart club entry, their nations' continents and regions, and, when `person`,
// a player of `age`. Every table is empty until a test writes one.
struct Pairing {
    // The default ids meet none of the special rules, so an unchanged Pairing answers true and a
    // case names only what it changes. Designated initialisers must follow the declaration order
    // of these fields.
    std::uint32_t club_id = 500;
    // This id, not club_id, is what a row of the sorted table is matched by; the two differ so
    // that a mix-up would show.
    std::uint32_t owner_id = 40;
    std::uint32_t counterpart_id = 600;
    std::uint32_t team_id = 1;
    std::uint32_t cc = 1;   // the club's continent id
    std::uint32_t ec = 1;   // the counterpart's
    std::uint32_t crid = 1; // the club's region id
    std::uint32_t rid = 2;  // the counterpart's
    bool club_continent = true;
    bool counterpart_region = true;
    // Left empty, the team's competition pointer stays 0; a value of 0 still lays a competition
    // object.
    std::optional<std::int8_t> competition_1aa; // the team's competition, with its +0x1aa
    Manager manager = Manager::None;
    // When false, person_sub stays 0 and run() passes that on as no person, so age has no effect.
    bool person = false;
    int age = 25;
};

// The constructor works from the inside out, because each layout call takes the addresses of
// objects laid before it: continents and regions, then nations, club entries, owner club and team.
// Members that are not laid keep their initial 0, which serves as a null pointer.
struct Tables : gate1_fixture::Gate1Memory {
    Tables(Build build, const Pairing& s, std::uint64_t heap_size = HEAP_SIZE)
        : Gate1Memory(build, HEAP, heap_size), setup(s) {
        continent = kit::lay_out_object(writer, 0x20, 0, s.ec);
        const std::uint64_t club_continent =
            s.club_continent ? kit::lay_out_object(writer, 0x20, 0, s.cc) : 0;
        region = s.counterpart_region ? kit::lay_out_object(writer, 0x20, 0, s.rid) : 0;
        club_region = kit::lay_out_object(writer, 0x20, 0, s.crid);
        club_nation =
            kit::lay_out_g1_nation(writer, {.id = 70, .object_f0 = club_continent, .object_f8 = club_region});
        counterpart_nation =
            kit::lay_out_g1_nation(writer, {.id = 80, .object_f0 = continent, .object_f8 = region});
        club = kit::lay_out_eligibility_club(writer, {.id = s.club_id, .nation = club_nation});
        counterpart =
            kit::lay_out_eligibility_club(writer, {.id = s.counterpart_id, .nation = counterpart_nation});
        // The team does not point at the evaluated club directly. It points at this owner club,
        // whose nation's table leads to the club entry, so a test that needs a second team for
        // some club has to build the same chain.
        owner = club_owner(club, s.owner_id);
        if (s.competition_1aa)
            competition = kit::lay_out_g1_competition(writer, {.id = 9, .stage_1aa = *s.competition_1aa});
        // The two kinds of manager differ in the value of slot_6a0 alone, so a different answer
        // between them comes from the cast and not from the rest of the object.
        std::optional<std::uint64_t> laid_manager;
        if (s.manager != Manager::None)
            laid_manager =
                kit::lay_out_g1_manager(writer, MODULE, rvas,
                                        {.slot_6a0 = s.manager == Manager::Cast ? std::uint64_t{0xf706b0}
                                                                                : std::uint64_t{0x5ff820}})
                    .manager;
        team = kit::lay_out_g1_team(
            writer, {.id = s.team_id, .club = owner, .competition_50 = competition, .manager = laid_manager});
        table_owner = kit::lay_out_table_owner(writer, {});
        if (s.person) {
            // The birthday lies ten days before today, so the age is simply the difference of the
            // years: for age 25, born on day 190 of 2001 and already 25 on day 200 of 2026.
            const kit::G1Person laid = kit::lay_out_g1_person(
                writer, MODULE, rvas,
                {.birth_day = TODAY_DAY - 10, .birth_year = static_cast<std::uint16_t>(TODAY_YEAR - s.age)});
            person_sub = laid.vbase2;
        }
        context = EvalContext{.module_base = MODULE, .day = TODAY_DAY, .year = TODAY_YEAR};
    }

    // An owner club whose nation's table holds `entry` at its index 0.
    std::uint64_t club_owner(std::uint64_t entry, std::uint32_t id) {
        const std::vector<std::uint64_t> entries = {entry};
        return kit::lay_out_g1_club(
            writer, {.id = id, .nation_d8 = kit::lay_out_g1_nation(writer, {.entries = entries})});
    }

    // The arguments are taken from the members at the time of the call, so assigning counterpart
    // or table_owner is enough to change the next run. An other_team of 0 means there is none.
    std::string run(std::uint64_t other_team = 0) {
        return outcome(
            club_team_table(memory, context, table_owner, team, counterpart, other_team, person_sub));
    }

    // Table A is keyed by the counterpart club entry, B by its region and C by its continent. They
    // are consulted in that order although their offsets, 0xf0, 0x120 and 0x108, are not
    // ascending. Writing a table again replaces its earlier rows.
    void table_a(std::vector<kit::EligibilityRow> rows) {
        kit::write_eligibility_rows(writer, club + 0xf0, rows);
    }
    void table_b(std::vector<kit::EligibilityRow> rows) {
        kit::write_eligibility_rows(writer, club + 0x120, rows);
    }
    void table_c(std::vector<kit::EligibilityRow> rows) {
        kit::write_eligibility_rows(writer, club + 0x108, rows);
    }
    // Lays a new table owner instead of changing the old one, so bounds written by hand at +0x650
    // must come after this call. The tests pass the rows in ascending club id.
    void sorted(std::vector<kit::SortedClubRow> rows) {
        table_owner = kit::lay_out_table_owner(writer, rows);
    }
    // A sorted table whose one row is the owner club's, with one sub-row for the counterpart's nation.
    void sorted_sub_row(kit::SortedSubRow sub) {
        // Overwrites whatever nation the caller gave with 80, the id the constructor gives the
        // counterpart's nation, so that callers set only the code and the window.
        sub.nation_id = 80;
        sorted({{.club_id = static_cast<std::int32_t>(setup.owner_id), .sub_rows = {sub}}});
    }
    // The person id the code-254 test adds to the club id (what lies at the person sub-object's +0xc).
    std::uint32_t person_id() { return *read_u32(memory, person_sub + 0xc, "person-sub +0xc"); }

    Pairing setup;
    std::uint64_t continent = 0, region = 0, club_region = 0, club_nation = 0, counterpart_nation = 0;
    std::uint64_t club = 0, counterpart = 0, owner = 0, team = 0, competition = 0, table_owner = 0;
    std::uint64_t person_sub = 0;
    EvalContext context;
};

// ---- The excluded pairs ----

TEST(ClubPairExcluded, ExcludesTheFixedPairsTheSwitchsCaseAndTheTwoTeams) {
    struct Case {
        std::uint32_t club;
        std::uint32_t counterpart;
        bool person_flag;
        std::uint32_t team;
        std::string expected;
    };
    // 129 with 135 and 772 with 799 are excluded in both orders, whereas 799 against 762 and 775
    // against 1662 are excluded in that order only. The third row shows that such a pair does not
    // depend on the person flag.
    const std::vector<Case> cases = {
        {129, 135, true, 1, "true"},
        {135, 129, true, 1, "true"},
        {129, 135, false, 1, "true"},
        {772, 799, true, 1, "true"},
        {799, 772, true, 1, "true"},
        {799, 762, true, 1, "true"},
        {762, 799, true, 1, "false"},
        {775, 1662, true, 1, "true"},
        {1662, 775, true, 1, "false"},
        {129, 136, true, 1, "false"},
        // Club 775's switch: counterpart 40 leads to the excluding case, 41 to another; 4 and 147 lie
        // outside it.
        {775, 40, false, 1, "true"},
        {775, 41, false, 1, "false"},
        {775, 4, false, 1, "false"},
        {775, 147, false, 1, "false"},
        // The two teams, only with the person flag.
        {10, 1437, true, 122986, "true"},
        {10, 1438, true, 122986, "false"},
        {10, 1437, false, 122986, "false"},
        {10, 789, true, 1570, "true"},
        {10, 788, true, 1570, "false"},
        {10, 789, false, 1570, "false"},
        {10, 789, true, 1571, "false"},
    };
    for (Build build : BUILDS) {
        Tables m(build, {});
        // The switch covers counterparts 5 to 146, counted from entry 0, so counterpart 40 uses
        // entry 35. Only that entry leads to the excluding case.
        const std::array<std::uint32_t, 1> excluded = {40};
        kit::lay_out_club_775_switch(m.writer, MODULE, m.rvas, excluded);
        for (const Case& c : cases)
            EXPECT_EQ(
                outcome(club_pair_excluded(m.memory, MODULE, c.club, c.counterpart, c.person_flag, c.team)),
                c.expected)
                << c.club << " against " << c.counterpart << ", flag " << c.person_flag << ", team " << c.team
                << ", " << build_name(build);
    }
}

TEST(ClubPairExcluded, ReadsTheSwitchOnlyForItsCounterpartsAndCountsAMissingTranslationAsAnotherCase) {
    for (Build build : BUILDS) {
        Tables m(build, {});
        // No switch laid out: its entry cannot be read.
        EXPECT_EQ(outcome(club_pair_excluded(m.memory, MODULE, 775, 5, true, 1)), "jump table 0x4dc2ea8");
        // 5 and 146 are the two ends of the switch's range. Both try to read their entry and fail,
        // while 147 below has to answer without any read.
        EXPECT_EQ(outcome(club_pair_excluded(m.memory, MODULE, 775, 146, true, 1)), "jump table 0x4dc2ea8");
        // Clearing the log here leaves only the reads of the next call, so an empty log proves
        // that the range is checked before the table is touched.
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(club_pair_excluded(m.memory, MODULE, 775, 147, true, 1)), "false");
        EXPECT_TRUE(m.memory.read_log().empty());
        // Entry 0 leads to a target the translated build cannot take back.
        const std::uint64_t table = m.rvas(CLUB_775_JUMP_TABLE_RVA);
        // An entry is a 32-bit offset from the table to its case, and the casts let a case below
        // the table wrap to a negative offset. The table's address is translated but the case's is
        // not, so only the reference build recognises the target.
        m.writer.write_u32(MODULE + table,
                           static_cast<std::uint32_t>(static_cast<std::int64_t>(CLUB_775_EXCLUDED_CASE_RVA) -
                                                      static_cast<std::int64_t>(table)));
        // A target that cannot be translated back is not a failure: the routine answers false, as
        // for any other case of the switch.
        EXPECT_EQ(outcome(club_pair_excluded(m.memory, MODULE, 775, 5, true, 1)),
                  build == Build::Reference ? "true" : "false")
            << build_name(build);
    }
}

// ---- The steps before the sorted table ----

TEST(ClubTeamTable, ATeamWithoutAClubAnswersFalseWithoutFurtherReads) {
    Tables m(Build::Reference, {});
    const std::uint64_t clubless = kit::lay_out_g1_team(m.writer, {});
    // Cleared after the layout and just before the call, so that the log holds the routine's own
    // reads and nothing else.
    m.memory.clear_read_log();
    EXPECT_EQ(outcome(club_team_table(m.memory, m.context, m.table_owner, clubless, m.counterpart, 0, 0)),
              "false");
    // The one read allowed is the 8-byte club pointer at the team's +0x30. Neither the counterpart
    // nor the table owner may be touched once it is null.
    EXPECT_EQ(m.memory.read_log(), (std::vector<testkit::SegmentMemory::ReadRecord>{{clubless + 0x30, 8}}));
}

TEST(ClubTeamTable, AnswersByTheContinentAndRegionRules) {
    struct Case {
        const char* name;
        Pairing setup;
        std::string expected;
    };
    // An earlier rule can hide a later one, so some cases steer around it: club 1435 is refused by
    // continent 1, the default, and needs ec 2 before its region rule shows. Neighbouring cases
    // differ in one value, such as counterpart 379, which passes with the very continents 6 and 2
    // that refuse the default counterpart.
    const std::vector<Case> cases = {
        {"open tables", {}, "true"},
        {"pair 129 against 135", {.club_id = 129, .counterpart_id = 135}, "false"},
        {"pair 135 against 129", {.club_id = 135, .counterpart_id = 129}, "false"},
        {"no continent of the club", {.club_continent = false}, "false"},
        {"no region of the counterpart", {.counterpart_region = false}, "false"},
        // Continents.
        {"113 against continent 3", {.club_id = 113, .cc = 3, .ec = 3}, "false"},
        {"113 against continent 4", {.club_id = 113, .cc = 3, .ec = 4}, "false"},
        {"113 against continent 2", {.club_id = 113, .cc = 3, .ec = 2}, "true"},
        {"379 against continent 3", {.club_id = 379, .cc = 3, .ec = 3}, "false"},
        {"1435 against continent 1", {.club_id = 1435}, "false"},
        {"continent 6 against 2", {.cc = 6, .ec = 2}, "false"},
        {"continent 6 against 1", {.cc = 6, .ec = 1}, "true"},
        {"continent 6 against 6", {.cc = 6, .ec = 6}, "true"},
        {"continent 6 against counterpart 379", {.counterpart_id = 379, .cc = 6, .ec = 2}, "true"},
        {"continent 3 with a competition above 1", {.cc = 1, .ec = 3, .competition_1aa = 2}, "false"},
        {"continent 3 with a competition of 1", {.cc = 1, .ec = 3, .competition_1aa = 1}, "true"},
        {"continent 3 from continent 3", {.cc = 3, .ec = 3, .competition_1aa = 2}, "true"},
        // Regions.
        {"760 against region 5", {.club_id = 760, .rid = 5}, "false"},
        {"760 against region 14", {.club_id = 760, .rid = 14}, "false"},
        {"760 against region 6", {.club_id = 760, .rid = 6}, "true"},
        {"1435 against region 7", {.club_id = 1435, .ec = 2, .rid = 7}, "false"},
        {"1435 against region 8", {.club_id = 1435, .ec = 2, .rid = 8}, "true"},
        {"785 against region 13", {.club_id = 785, .rid = 13}, "false"},
        {"789 against region 14", {.club_id = 789, .rid = 14}, "true"},
        {"379 against region 13", {.club_id = 379, .rid = 13}, "false"},
        {"379 against 788 of region 13", {.club_id = 379, .counterpart_id = 788, .rid = 13}, "true"},
        {"379 against 796 of region 13", {.club_id = 379, .counterpart_id = 796, .rid = 13}, "true"},
        {"379 against 796 of region 11", {.club_id = 379, .counterpart_id = 796, .rid = 11}, "false"},
        {"379 against region 6", {.club_id = 379, .rid = 6}, "true"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            // A new memory for each case, so nothing written for one pairing can decide another.
            Tables m(build, c.setup);
            EXPECT_EQ(m.run(), c.expected) << c.name << ", " << build_name(build);
        }
}

TEST(ClubTeamTable, Club801AndTheOtherTeamsRegion) {
    struct Case {
        const char* name;
        std::uint32_t club_id;
        std::uint32_t crid;
        std::uint32_t rid;
        std::uint32_t competition_holder; // the id of the competition's +0x60 object, 0 for none
        std::int8_t competition_1aa;
        std::uint32_t other_region; // the other team's club's region id, 0 for no other team
        std::string expected;
    };
    // The other team's rule refuses only when three things meet: the club's region 14, the other
    // club's region 13 and a competition value of 4. The passing cases after it each change one of
    // them, or leave the other team out.
    const std::vector<Case> cases = {
        {"801 in its own competition, region 13", 801, 1, 13, 801, 0, 0, "false"},
        {"801 in its own competition, region 14", 801, 1, 14, 801, 0, 0, "true"},
        {"801 in another competition", 801, 1, 13, 802, 0, 0, "true"},
        {"801 without the competition's object", 801, 1, 13, 0, 0, 0, "true"},
        {"region 14 from a team of region 13, competition 4", 500, 14, 2, 0, 4, 13, "false"},
        {"region 14 from a team of region 13, competition 3", 500, 14, 2, 0, 3, 13, "true"},
        {"region 14 from a team of region 14", 500, 14, 2, 0, 4, 14, "true"},
        {"region 1 from a team of region 13", 500, 1, 2, 0, 4, 13, "true"},
        {"region 14 without another team", 500, 14, 2, 0, 4, 0, "true"},
        // Past the region rules with the competition's object, club 801 skips the other team's test.
        {"801 of region 14 from a team of region 13", 801, 14, 14, 801, 4, 13, "true"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            // competition_1aa is set in every case, even to 0, so m.competition is a laid object
            // when its +0x60 is written below.
            Tables m(
                build,
                {.club_id = c.club_id, .crid = c.crid, .rid = c.rid, .competition_1aa = c.competition_1aa});
            // A holder of 0 leaves the pointer at +0x60 as the layout made it; it does not stand
            // for an object with id 0.
            if (c.competition_holder != 0)
                m.writer.write_u64(m.competition + 0x60,
                                   kit::lay_out_object(m.writer, 0x20, 0, c.competition_holder));
            std::uint64_t other_team = 0;
            // Builds the whole chain for the second team: region, nation 90, club entry 700, an
            // owner club 41 holding that entry, and the team. Owner id 41 keeps it apart from the
            // evaluated club's owner, 40.
            if (c.other_region != 0) {
                const std::uint64_t nation = kit::lay_out_g1_nation(
                    m.writer,
                    {.id = 90, .object_f8 = kit::lay_out_object(m.writer, 0x20, 0, c.other_region)});
                const std::uint64_t other =
                    kit::lay_out_eligibility_club(m.writer, {.id = 700, .nation = nation});
                other_team = kit::lay_out_g1_team(m.writer, {.club = m.club_owner(other, 41)});
            }
            EXPECT_EQ(m.run(other_team), c.expected) << c.name << ", " << build_name(build);
        }
}

TEST(ClubTeamTable, AnOtherTeamOfTheSameClubOrTheClubItselfAnswersTrue) {
    for (Build build : BUILDS) {
        // Club 113 against continent 3 would answer false.
        Tables m(build, {.club_id = 113, .ec = 3});
        // Adds a refusal by table to the refusal by continent, so a true answer shows that the
        // same-club test comes before both.
        m.table_c({{.code = 255, .object = m.continent}});
        // A different team object with the same owner club: what counts is the club entry that
        // both teams lead to, not the team's address.
        const std::uint64_t same_club = kit::lay_out_g1_team(m.writer, {.club = m.owner});
        EXPECT_EQ(m.run(same_club), "true") << build_name(build);
        // The control run: without the other team the same pairing is refused.
        EXPECT_EQ(m.run(), "false") << build_name(build);
        const std::uint64_t counterpart = m.counterpart;
        // Makes the evaluated club its own counterpart by changing only the argument; the objects
        // in memory stay as they are.
        m.counterpart = m.club;
        EXPECT_EQ(m.run(), "true") << build_name(build);
        // An other team without a club leaves the rules to decide.
        m.counterpart = counterpart;
        const std::uint64_t clubless = kit::lay_out_g1_team(m.writer, {});
        EXPECT_EQ(m.run(clubless), "false") << build_name(build);
    }
}

// ---- The sorted table ----

TEST(ClubTeamTable, TheSortedTableWithoutAPerson) {
    struct Case {
        const char* name;
        std::uint8_t code;
        Manager manager;
        std::string expected;
    };
    // The managers are set against the codes: 0 and 255 refuse even with a manager that passes,
    // and 1 passes without one. Only 254 leaves the answer to the manager.
    const std::vector<Case> cases = {
        {"code 0", 0, Manager::Cast, "false"},
        {"code 255", 255, Manager::Cast, "false"},
        {"code 1", 1, Manager::None, "true"},
        {"code 254 with a manager's cast object", 254, Manager::Cast, "true"},
        {"code 254 with a manager without one", 254, Manager::NoCast, "false"},
        {"code 254 without a manager", 254, Manager::None, "false"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            Tables m(build, {.manager = c.manager});
            m.sorted_sub_row({.code = c.code});
            EXPECT_EQ(m.run(), c.expected) << c.name << ", " << build_name(build);
        }
}

TEST(ClubTeamTable, TheSortedTablesAgeWindowWithAPerson) {
    struct Case {
        const char* name;
        int age;
        std::uint8_t code;
        std::int8_t minimum;
        std::int8_t maximum;
        Manager manager;
        std::string expected;
    };
    // Both ends of the window are inclusive, and 14 to 45 together means no limit: age 60 passes
    // it but fails 14 to 44. Outside the window code 1 leaves the answer to the manager, while
    // 0x80 refuses despite one that passes. Code 255 refuses even a person whose age is within the
    // window.
    const std::vector<Case> cases = {
        {"16 within 15 to 20", 16, 1, 15, 20, Manager::None, "true"},
        {"21 outside 15 to 20, a manager's cast object", 21, 1, 15, 20, Manager::Cast, "true"},
        {"21 outside 15 to 20, no manager", 21, 1, 15, 20, Manager::None, "false"},
        {"21 outside 15 to 20, a manager without a cast object", 21, 1, 15, 20, Manager::NoCast, "false"},
        {"15 at the window's start", 15, 1, 15, 20, Manager::None, "true"},
        {"20 at the window's end", 20, 1, 15, 20, Manager::None, "true"},
        {"an open window", 60, 1, 14, 45, Manager::None, "true"},
        {"a window open below only", 60, 1, 14, 44, Manager::None, "false"},
        {"code 0x80 (negative) outside", 21, 0x80, 15, 20, Manager::Cast, "false"},
        {"code 255", 16, 255, 15, 20, Manager::Cast, "false"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            Tables m(build, {.manager = c.manager, .person = true, .age = c.age});
            m.sorted_sub_row({.code = c.code, .minimum = c.minimum, .maximum = c.maximum});
            EXPECT_EQ(m.run(), c.expected) << c.name << ", " << build_name(build);
        }
}

TEST(ClubTeamTable, TheSortedTablesPersonTestIsSparedByTheIdSum) {
    for (Build build : BUILDS)
        for (const bool spared : {true, false}) {
            // The person is 16, outside the window 20 to 30; without a manager the person test fails.
            Pairing setup{.manager = Manager::None, .person = true, .age = 16};
            // The person's id is known only after a layout, and the club id has to be chosen from
            // it, so a first graph is laid just to read the id.
            Tables probe(build, setup);
            // With id 7 the remainder is 2, so the club id becomes 503 and the sum 510, a multiple
            // of 5; the case that is not spared uses 504 and 511. The outer remainder turns 5 into
            // 0 when the id is itself a multiple.
            const std::uint32_t id = probe.person_id();
            // A club id whose sum with the person's id is a multiple of 5, or one past it.
            setup.club_id = (5 - id % 5) % 5 + 500 + (spared ? 0 : 1);
            Tables m(build, setup);
            // The club id was computed for the probe's person. If the second layout gave the
            // person another id, the sum would no longer say which case is being tested.
            ASSERT_EQ(m.person_id(), id);
            m.sorted_sub_row({.code = 254, .minimum = 20, .maximum = 30});
            // Spared: the age is outside, the code read again is 254 and the person test answers false too;
            // within the window the spared test goes on.
            EXPECT_EQ(m.run(), "false") << spared << ", " << build_name(build);
            // The new window holds age 16, so the age no longer refuses and the answer depends
            // only on whether the person test was spared.
            m.sorted_sub_row({.code = 254, .minimum = 15, .maximum = 30});
            EXPECT_EQ(m.run(), spared ? "true" : "false") << spared << ", " << build_name(build);
        }
}

TEST(ClubTeamTable, TheSortedTableMatchesTheOwnerClubAndTheCounterpartsNation) {
    for (Build build : BUILDS) {
        Tables m(build, {});
        const auto owner = static_cast<std::int32_t>(m.setup.owner_id);
        // The refusing sub-row for nation 80 is not the first of its row, so the walk has to get
        // past nation 81 to find it.
        m.sorted(
            {{.club_id = owner - 1, .sub_rows = {{.nation_id = 80, .code = 255}}},
             {.club_id = owner, .sub_rows = {{.nation_id = 81, .code = 255}, {.nation_id = 80, .code = 255}}},
             {.club_id = owner + 1, .sub_rows = {{.nation_id = 80, .code = 255}}}});
        EXPECT_EQ(m.run(), "false") << build_name(build);
        // The neighbouring rows would refuse nation 80, but the owner's own row does not name it.
        // True shows that a neighbour's sub-rows are not used.
        m.sorted({{.club_id = owner - 1, .sub_rows = {{.nation_id = 80, .code = 255}}},
                  {.club_id = owner, .sub_rows = {{.nation_id = 81, .code = 255}}},
                  {.club_id = owner + 1, .sub_rows = {{.nation_id = 80, .code = 255}}}});
        EXPECT_EQ(m.run(), "true") << build_name(build);
        // With no row for owner 40, a search for the first key not below it ends at 41. That row
        // may count only if its key is equal, hence true.
        m.sorted({{.club_id = owner + 1, .sub_rows = {{.nation_id = 80, .code = 255}}}});
        EXPECT_EQ(m.run(), "true") << build_name(build);
        // A team that is not its club's own skips the table.
        m.sorted_sub_row({.code = 255});
        EXPECT_EQ(m.run(), "false") << build_name(build);
        m.writer.write_u8(m.team + 0x2f, 1);
        // Giving +0x170 the same nation as +0xd8 keeps the club entry reachable whichever of the
        // two is followed, so the true below comes from skipping the table.
        m.writer.write_u64(m.owner + 0x170, *read_u64(m.memory, m.owner + 0xd8, "owner nation"));
        EXPECT_EQ(m.run(), "true") << build_name(build);
    }
}

TEST(ClubTeamTable, RefusesASortedTableOfAMillionRowsAndSearchesOneRowLess) {
    constexpr std::uint64_t TABLE = 0x300000000;
    constexpr std::uint64_t ROW = 32;
    Tables m(Build::Reference, {});
    // Keys 0, the last of 999,999 rows the owner club's, whose sub-row refuses the pairing.
    m.memory.map(TABLE, reader::Bytes(ROW * 1'000'000, 0));
    // Index 999,998 is the last of 999,999 rows. All rows before it have key 0, below the owner's
    // 40, so the table stays in order.
    const std::uint64_t last = TABLE + ROW * 999'998;
    kit::write_sorted_club_row(m.writer, last,
                               {.club_id = static_cast<std::int32_t>(m.setup.owner_id),
                                .sub_rows = {{.nation_id = 80, .code = 255}}});
    struct Case {
        std::uint64_t span;
        std::string expected;
    };
    // The span is counted in whole rows: one byte short of a million rows still counts as 999,999
    // and is searched, a full million is refused. With 999,998 rows the owner's row lies just past
    // the end and is not found, so the answer is true.
    for (const Case& c : std::vector<Case>{{ROW * 999'999, "false"},
                                           {ROW * 1'000'000 - 1, "false"},
                                           {ROW * 1'000'000, "sorted table bounds"},
                                           {ROW * 999'998, "true"}}) {
        kit::write_vector_bounds(m.writer, m.table_owner + 0x650, TABLE, TABLE + c.span);
        EXPECT_EQ(m.run(), c.expected) << c.span << " bytes";
    }
}

TEST(ClubTeamTable, ANegativeSpanIsNotRefusedAndLeavesTheSearchAtTheBegin) {
    for (Build build : BUILDS) {
        Tables m(build, {});
        m.sorted_sub_row({.code = 255});
        const std::uint64_t begin = *read_u64(m.memory, m.table_owner + 0x650, "begin");
        // An end 64 bytes before the begin amounts to minus two rows, which the upper limit does
        // not catch. False shows that the row at the begin, the owner's, is still consulted.
        kit::write_vector_bounds(m.writer, m.table_owner + 0x650, begin, begin - 64);
        EXPECT_EQ(m.run(), "false") << build_name(build);
        // A span of less than one row the same.
        kit::write_vector_bounds(m.writer, m.table_owner + 0x650, begin, begin + 31);
        EXPECT_EQ(m.run(), "false") << build_name(build);
    }
}

TEST(ClubTeamTable, WalksAHundredThousandSubRowsAndRefusesMore) {
    // The larger heap makes room for three successive layouts of about 100,000 sub-rows each.
    Tables m(Build::Reference, {}, 0x1000000);
    std::vector<kit::SortedSubRow> sub_rows(100'001, {.nation_id = 81, .code = 255});
    // Index 99,999 is the last sub-row the walk may reach. A match there still answers although
    // the row holds one sub-row more, so the limit applies to the steps walked and not to the size
    // of the list.
    sub_rows[99'999] = {.nation_id = 80, .code = 255};
    m.sorted({{.club_id = static_cast<std::int32_t>(m.setup.owner_id), .sub_rows = sub_rows}});
    EXPECT_EQ(m.run(), "false");
    // Without a match the walk would need step 100,001 and is refused.
    sub_rows[99'999].nation_id = 81;
    m.sorted({{.club_id = static_cast<std::int32_t>(m.setup.owner_id), .sub_rows = sub_rows}});
    EXPECT_EQ(m.run(), "G row bounds");
    // Exactly 100,000 sub-rows without a match can be walked to the end, and the pairing stays
    // open.
    sub_rows.pop_back();
    m.sorted({{.club_id = static_cast<std::int32_t>(m.setup.owner_id), .sub_rows = sub_rows}});
    EXPECT_EQ(m.run(), "true");
}

// ---- The club's tables ----

TEST(ClubTeamTable, TheClubsTablesDecideInOrder) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> a; // codes of rows keyed by the counterpart (empty: no row)
        std::vector<std::uint8_t> b; // by its region
        std::vector<std::uint8_t> c; // by its continent
        std::string expected;
    };
    // The first table whose row gives a rule decides, be it a pass or a refusal. Code 0, like an
    // absent row, hands over to the next table, and when C gives no rule either the answer is
    // true.
    const std::vector<Case> cases = {
        {"empty tables", {}, {}, {}, "true"},      {"A refuses", {255}, {1}, {1}, "false"},
        {"A passes", {1}, {255}, {255}, "true"},   {"A without a rule, B refuses", {0}, {255}, {1}, "false"},
        {"B passes", {}, {1}, {255}, "true"},      {"C refuses", {}, {0}, {255}, "false"},
        {"C without a rule", {}, {}, {0}, "true"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            Tables m(build, {});
            // Each table starts with a refusing row for some other object, which must be passed
            // over. The ids keep the keys in order: 599 before the counterpart's 600, region 1
            // before 2.
            const std::uint64_t other_club = kit::lay_out_eligibility_club(m.writer, {.id = 599});
            const std::uint64_t other_region = kit::lay_out_object(m.writer, 0x20, 0, 1);
            // This object has id 1, the same as the counterpart's continent. The empty case must
            // still answer true, so an equal id is not enough: the row has to hold the very same
            // object.
            const std::uint64_t other_continent = kit::lay_out_object(m.writer, 0x20, 0, 1);
            std::vector<kit::EligibilityRow> a = {{.code = 255, .object = other_club}};
            std::vector<kit::EligibilityRow> b = {{.code = 255, .object = other_region}};
            std::vector<kit::EligibilityRow> rows_c = {{.code = 255, .object = other_continent}};
            for (std::uint8_t code : c.a)
                a.push_back({.code = code, .object = m.counterpart});
            for (std::uint8_t code : c.b)
                b.push_back({.code = code, .object = m.region});
            for (std::uint8_t code : c.c)
                rows_c.push_back({.code = code, .object = m.continent});
            // A row without an object keys -1, before every id.
            a.insert(a.begin(), {.code = 255, .object = 0});
            m.table_a(a);
            m.table_b(b);
            m.table_c(rows_c);
            EXPECT_EQ(m.run(), c.expected) << c.name << ", " << build_name(build);
        }
}

TEST(ClubTeamTable, TheCallsForTwoCounterpartsAnswerEachByItsOwnRows) {
    // The club nation test asks for the player's present club and then for his own nation's entry: table A
    // refusing both answers false twice, refusing one only false for that one.
    for (Build build : BUILDS) {
        Tables m(build, {.person = true, .age = 20});
        const std::uint64_t present = m.counterpart;
        // Shares the counterpart's nation, and so its region and continent. Only table A can tell
        // the two entries apart.
        const std::uint64_t own =
            kit::lay_out_eligibility_club(m.writer, {.id = 601, .nation = m.counterpart_nation});
        // The first answer is stored before the counterpart changes, because run() reads the
        // member when called. Both assignments are made on each call, so the lambda can be used
        // again after it has left own in place.
        auto both = [&] {
            m.counterpart = present;
            std::string answers = m.run();
            m.counterpart = own;
            return answers + ' ' + m.run();
        };
        m.table_a({{.code = 255, .object = present}, {.code = 255, .object = own}});
        EXPECT_EQ(both(), "false false") << build_name(build);
        m.table_a({{.code = 255, .object = present}});
        EXPECT_EQ(both(), "false true") << build_name(build);
    }
}

TEST(ClubTeamTable, AClubTableRowsCodeAnswers) {
    struct Case {
        const char* name;
        bool person;
        int age;
        std::uint8_t code;
        // Maximum stands before minimum here, the reverse of the sorted table's cases: 20, 15
        // means the window 15 to 20.
        std::int8_t maximum;
        std::int8_t minimum;
        Manager manager;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no person, code 1", false, 0, 1, 0, 0, Manager::None, "true"},
        {"no person, code 255", false, 0, 255, 0, 0, Manager::Cast, "false"},
        {"no person, code 254, a manager's cast object", false, 0, 254, 0, 0, Manager::Cast, "true"},
        {"no person, code 254, no manager", false, 0, 254, 0, 0, Manager::None, "false"},
        {"16 within 15 to 20", true, 16, 1, 20, 15, Manager::None, "true"},
        {"21 outside, a manager's cast object", true, 21, 1, 20, 15, Manager::Cast, "true"},
        {"21 outside, no manager", true, 21, 1, 20, 15, Manager::None, "false"},
        {"21 outside, code 0x90", true, 21, 0x90, 20, 15, Manager::Cast, "false"},
        {"an open window", true, 60, 1, 45, 14, Manager::None, "true"},
        {"a window of maximum 44", true, 60, 1, 44, 14, Manager::None, "false"},
        {"a person, code 255", true, 16, 255, 20, 15, Manager::Cast, "false"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            Tables m(build, {.manager = c.manager, .person = c.person, .age = c.age});
            // Tables A and B stay empty, so this one row of C decides alone.
            m.table_c({{.code = c.code, .maximum = c.maximum, .minimum = c.minimum, .object = m.continent}});
            EXPECT_EQ(m.run(), c.expected) << c.name << ", " << build_name(build);
        }
}

TEST(ClubTeamTable, WalksAHundredThousandRowsOfTableCAndRefusesMore) {
    Tables m(Build::Reference, {}, 0x1000000);
    const std::uint64_t other = kit::lay_out_object(m.writer, 0x20, 0, 9);
    std::vector<kit::EligibilityRow> rows(100'000, {.code = 255, .object = other});
    m.table_c(rows);
    EXPECT_EQ(m.run(), "true");
    // The refusing row for the right continent is number 100,001. The expected label rather than
    // false shows that the limit stops the routine before that row can answer.
    rows.push_back({.code = 255, .object = m.continent});
    m.table_c(rows);
    EXPECT_EQ(m.run(), "entry +0x108 bounds");
}

TEST(ClubTeamTable, RefusesAFailedReadWithItsLabel) {
    Tables m(Build::Reference, {});
    // 0x10 serves throughout as an address where nothing is mapped. Being non-zero, it is not
    // taken for an absent object, so the read fails and its label becomes the outcome.
    m.writer.write_u64(m.counterpart + 0x170, 0x10);
    EXPECT_EQ(m.run(), "ENT continent");
    Tables n(Build::Reference, {});
    n.table_owner = 0x10;
    EXPECT_EQ(n.run(), "G +0x650");
    Tables p(Build::Reference, {});
    EXPECT_EQ(outcome(club_team_table(p.memory, p.context, p.table_owner, p.team, 0x10, 0, 0)), "ENT id");
    EXPECT_EQ(outcome(club_team_table(p.memory, p.context, p.table_owner, p.team, p.counterpart, 0, 0x10)),
              "P+0x10 vbtable");
    p.writer.write_u64(p.club_nation + 0xf8, 0x10);
    EXPECT_EQ(p.run(), "entry +0xf8 id");
    // The club's region pointer is still broken from the step before, yet the counterpart's label
    // now appears: the counterpart's region is read first.
    p.writer.write_u64(p.counterpart_nation + 0xf8, 0x10);
    EXPECT_EQ(p.run(), "ENT +0xf8 id");
}

// ---- The sub-routines ----

TEST(TeamCompetition, ReadsTheClubAndTheCompetition) {
    struct Case {
        bool club;
        bool competition;
        std::int8_t weight;
        std::string above_1;
        std::string pair;
    };
    // Above is strict, so 2 passes and 1 does not, and -1 shows that the value is signed, as an
    // unsigned byte would be 255. Without a club the answer is false even with a value of 2.
    const std::vector<Case> cases = {
        {true, true, 2, "true", "both"},       {true, true, 1, "false", "both"},
        {true, true, -1, "false", "both"},     {false, true, 2, "false", "not both"},
        {true, false, 2, "false", "not both"},
    };
    for (const Case& c : cases) {
        Tables m(Build::Reference, {});
        const std::uint64_t competition =
            c.competition ? kit::lay_out_g1_competition(m.writer, {.stage_1aa = c.weight}) : 0;
        const std::uint64_t team =
            kit::lay_out_g1_team(m.writer, {.club = c.club ? m.owner : 0, .competition_50 = competition});
        EXPECT_EQ(outcome(team_competition_above(m.memory, team, 1)), c.above_1) << int{c.weight};
        const Ported<TeamCompetitionPair> pair = team_competition_pair(m.memory, team);
        ASSERT_TRUE(pair);
        EXPECT_EQ(pair->both ? "both" : "not both", c.pair);
        // The competition's address is returned even when the team has no club, and is 0 when
        // there is no competition.
        EXPECT_EQ(pair->competition, competition);
    }
    Tables t(Build::Reference, {});
    EXPECT_EQ(outcome(team_competition_above(t.memory, 0x10, 1)), "team +0x30");
}

TEST(RowKeys, ReadTheKeyedObjectsIdAndTheRowsClubId) {
    Tables m(Build::Reference, {});
    const std::uint64_t row = m.writer.allocate(16);
    // Relies on freshly allocated memory being zero: the row's object pointer at +8 is null, which
    // gives the key -1.
    EXPECT_EQ(outcome(club_row_key(m.memory, row)), "-1");
    // Keys are signed 32-bit values, so the id 0xfffffffe becomes -2.
    m.writer.write_u64(row + 8, kit::lay_out_object(m.writer, 0x20, 0, 0xfffffffe));
    EXPECT_EQ(outcome(club_row_key(m.memory, row)), "-2");
    m.writer.write_u64(row + 8, 0x10);
    EXPECT_EQ(outcome(club_row_key(m.memory, row)), "row ptr id");
    EXPECT_EQ(outcome(club_row_key(m.memory, 0x10)), "row ptr");
    // A sorted row carries its key in its first four bytes, with no object to follow, and it is
    // signed as well.
    m.writer.write_u32(row, 0xffffffff);
    EXPECT_EQ(outcome(sorted_row_key(m.memory, row)), "-1");
    EXPECT_EQ(outcome(sorted_row_key(m.memory, 0x10)), "G table key");
}

TEST(RowAgeWindowAndPersonCheck, AnswerByTheAgeAndTheManager) {
    for (Build build : BUILDS) {
        Tables m(build, {.manager = Manager::Cast, .person = true, .age = 21});
        // The order is code, maximum, minimum, so (1, 20, 15) is the window 15 to 20, which the
        // person of 21 falls outside.
        auto window = [&](std::uint8_t code, std::int8_t maximum, std::int8_t minimum) {
            return outcome(row_age_window(m.memory, m.context, m.team, m.person_sub, code, maximum, minimum));
        };
        EXPECT_EQ(window(1, 21, 21), "true");
        EXPECT_EQ(window(1, 20, 15), "true"); // outside, the manager's cast object
        EXPECT_EQ(window(254, 20, 15), "true");
        EXPECT_EQ(window(0, 20, 15), "false");
        EXPECT_EQ(window(0x81, 20, 15), "false");
        // The open window answers before the code is looked at: code 0 passes here although it
        // refused just above.
        EXPECT_EQ(window(0, 45, 14), "true");
        const std::uint64_t sub_row = m.writer.allocate(8);
        EXPECT_EQ(outcome(row_person_check(m.memory, MODULE, m.team, sub_row)), "true");
        const std::uint64_t managerless = kit::lay_out_g1_team(m.writer, {.club = m.owner});
        // Without a manager the answer is false whichever of these codes the sub-row holds at its
        // +4.
        for (const std::uint8_t code : {0, 1, 254}) {
            m.writer.write_u8(sub_row + 4, code);
            EXPECT_EQ(outcome(row_person_check(m.memory, MODULE, managerless, sub_row)), "false")
                << int{code};
        }
        // The failure shows that the code at +4 is read even for a team without a manager.
        EXPECT_EQ(outcome(row_person_check(m.memory, MODULE, managerless, 0x10)), "G row +4");
    }
}

} // namespace
} // namespace tessary::interest27::native::club_team_table_test
