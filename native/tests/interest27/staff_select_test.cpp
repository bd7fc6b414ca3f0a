/*
 * Runs the staff selection routines on hand-built game memory and compares what they answer. A
 * test lays out clubs, teams, contracts and people, calls a routine, and turns the result into
 * text, so that a found address and a refusal are checked in the same way. StaffGame adds the
 * tables the selection reads to the plain score memory, and SelectionWorld builds on it a club
 * with two job holders and an optional score pick, which it reports by name. Cases are repeated
 * for the builds in BUILDS, with fresh memory for each case, so nothing laid out for one case
 * reaches the next.
 */
#include "interest27/staff_select/staff_select.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interest27/native/rater_ops.hpp"
#include "interest27/native/score_entry.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::staff_select::staff_select_test {
namespace {

using namespace testkit::synthetic;
using native::gate1_fixture::Build;
using native::gate1_fixture::build_name;
using native::gate1_fixture::BUILDS;
using native::score_fixture::hex;
using native::score_fixture::MODULE;
using native::score_fixture::outcome;
using native::score_fixture::ScoreMemory;
using native::score_fixture::UNKNOWN_RVA;

// The refusal texts are matched whole and serve as markers of the path taken, so rewording one in
// the port fails these tests even when the selection itself is unchanged.
constexpr const char* MISSING_HOLDER =
    "0x1172d20 staff-creation tail (0x1173dc0 / 0x3377a00 / 0x3378640) not transcribed";
constexpr const char* SEARCHED_AT_ITS_CLUB = "0x10eb2a0 (in 0x11729b0) not transcribed";
// Goes into the season global and also into the gate's competition id, so the two agree in each
// StaffGame.
constexpr std::int32_t SEASON = 4711;

// A pair of nulls reads "0x0 0x0", which keeps an empty answer distinct from a refusal, whose text
// is returned as it stands.
std::string pair_outcome(const Ported<TeamRater>& found) {
    if (!found) return std::string(found.error().text());
    return hex(found->holder) + " " + hex(found->rater);
}

// Staff-selection memory: the season id, the switch tables (no job takes a parent's list) and the object
// that lets a club's own staff be searched.
struct StaffGame : ScoreMemory {
    // The base must be built first, since the writer and the build's offsets come from it. The
    // gate is laid out here because team() stores its holder address in each team.
    explicit StaffGame(Build build) : ScoreMemory(build) {
        write_global_u32(writer, MODULE, rvas, 0x5820e58, SEASON);
        lay_out_role_holder_tables(writer, MODULE, rvas, {});
        gate = lay_out_team_gate(writer, {.competition_id = SEASON});
    }
    // Each call lays out a new team. The default club of 1 is non-null but is no laid-out club, so
    // it suits only tests that do not follow the team's club; the others pass a real address.
    std::uint64_t team(std::uint8_t type, std::uint64_t club = 1) {
        return lay_out_g1_team(writer, {.byte_28 = type, .club = club, .competition_50 = gate.holder});
    }
    TeamGate gate;
};

// The pick does not return the team it chose, so each position is marked in turn and the refusal
// tells whether that team was used. For types 0, 9, 33 with choice 3, marking index 0 or 1 must
// give MISSING_HOLDER and marking index 2 must give SEARCHED_AT_ITS_CLUB.
TEST(StaffSelectRaterPick, ChoicesThreeAndFourTakeTheLastYouthTeam) {
    // The chosen team is the one whose club, linked to a parent, makes the role holder's team search
    // refuse; any other team leads to a club without a role list.
    struct Case {
        const char* name;
        std::uint8_t choice;
        std::vector<std::uint8_t> types;
        std::size_t chosen; // index into types
    };
    // In {13, 33, 1} the scan from the end passes over type 1 and stops at 33, index 1. In {0, 1}
    // and {34, 8} the later team does not match, and index 0 is the result. Choices 8 and 2 give
    // index 0 even with a 9 or 33 further on.
    const std::vector<Case> cases = {
        {"choice 3 over types 0, 9, 33", 3, {0, 9, 33}, 2},
        {"choice 4 over types 0, 9, 33", 4, {0, 9, 33}, 2},
        {"choice 3 takes the last match from the end", 3, {13, 33, 1}, 1},
        {"choice 3 over types 0 and 1 takes the first", 3, {0, 1}, 0},
        {"choice 3 over types 34 and 8 takes the first", 3, {34, 8}, 0},
        {"choice 8 takes the first", 8, {0, 9, 33}, 0},
        {"choice 2 takes the first", 2, {9, 10}, 0},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases)
            for (std::size_t marked = 0; marked < c.types.size(); ++marked) {
                StaffGame g(build);
                const std::uint64_t parent = lay_out_staff_club(g.writer, MODULE, g.rvas, {});
                // The link to a parent is the only difference between this club and the plain one,
                // so a change in the refusal can come only from which of the two was reached.
                const std::uint64_t linked =
                    lay_out_staff_club(g.writer, MODULE, g.rvas, {.links = {{.target = parent, .type = 4}}});
                const std::uint64_t plain = lay_out_staff_club(g.writer, MODULE, g.rvas, {});
                std::vector<std::uint64_t> teams;
                // Exactly one team names the linked club: the one at the marked index.
                for (std::size_t i = 0; i < c.types.size(); ++i)
                    teams.push_back(g.team(c.types[i], i == marked ? linked : plain));
                // The club lists the teams, but their own club fields name the linked or the plain
                // club. That split is what lets the refusal give away the chosen team.
                const std::uint64_t club =
                    lay_out_staff_club(g.writer, MODULE, g.rvas, {.teams = teams, .byte_ba = 1});
                EXPECT_EQ(outcome(staff_select_rater_pick(g.memory, MODULE, club, c.choice, true, true)),
                          marked == c.chosen ? SEARCHED_AT_ITS_CLUB : MISSING_HOLDER)
                    << c.name << ", team " << marked << " marked, " << build_name(build);
            }
}

// Three clubs that stop the pick at different points: an unknown class, an empty team list, and
// team bounds that do not hold whole pointers.
TEST(StaffSelectRaterPick, TheClubsClassAndTeams) {
    for (Build build : BUILDS) {
        StaffGame g(build);
        const std::uint64_t unknown = lay_out_staff_club(g.writer, MODULE, g.rvas, {.slot_f0 = UNKNOWN_RVA});
        EXPECT_EQ(outcome(staff_select_rater_pick(g.memory, MODULE, unknown, 8, true, true)),
                  "club vt+0xf0: untranscribed class")
            << build_name(build);
        // No teams: the role holder is asked without a team, and the club's class path finds no first team.
        const std::uint64_t empty = lay_out_staff_club(g.writer, MODULE, g.rvas, {.byte_ba = 1});
        EXPECT_EQ(outcome(staff_select_rater_pick(g.memory, MODULE, empty, 3, true, true)),
                  "club vt+0x150 not transcribed (club vt+0x148 true)")
            << build_name(build);
        // An odd span of teams.
        const std::uint64_t odd = lay_out_staff_club(g.writer, MODULE, g.rvas, {});
        // The slot holds a complete, valid team pointer, but the end bound is put 4 bytes after
        // the start. Since 4 is not a multiple of the 8-byte pointer size, the refusal comes from
        // the bounds and not from the team.
        const std::uint64_t teams = g.writer.allocate(8);
        g.writer.write_u64(teams, g.team(0));
        write_vector_bounds(g.writer, odd + 0x18, teams, teams + 4);
        EXPECT_EQ(outcome(staff_select_rater_pick(g.memory, MODULE, odd, 8, true, true)), "club teams")
            << build_name(build);
    }
}

TEST(ClubSeniorTeam, TheFirstTeamOfTypeZero) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> types;
        int found; // index, -1 for none
    };
    // In {9, 0, 0} the leading 9 is skipped and the earlier of the two zeros wins, index 1. Type
    // 44 does not count as type 0.
    const std::vector<Case> cases = {
        {"no teams", {}, -1},
        {"the first of two of type 0", {9, 0, 0}, 1},
        {"none of type 0", {9, 44}, -1},
        {"the first team", {0, 9}, 0},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            StaffGame g(build);
            std::vector<std::uint64_t> teams;
            for (std::uint8_t type : c.types)
                teams.push_back(g.team(type));
            const std::uint64_t club = lay_out_staff_club(g.writer, MODULE, g.rvas, {.teams = teams});
            // Finding no team is a successful null answer, "0x0", and not a refusal. The cast to
            // an index is reached only when found is not negative.
            const std::string expected = c.found < 0 ? "0x0" : hex(teams[static_cast<std::size_t>(c.found)]);
            EXPECT_EQ(outcome(club_senior_team(g.memory, MODULE, club)), expected)
                << c.name << " " << build_name(build);
        }

    for (Build build : BUILDS) {
        StaffGame g(build);
        // Lays the tables again after the constructor did, this time with an unknown target. The
        // club has a team of type 0 that would otherwise be found, so the refusal is due to the
        // table alone.
        lay_out_role_holder_tables(g.writer, MODULE, g.rvas, {}, UNKNOWN_RVA);
        const std::uint64_t club = lay_out_staff_club(g.writer, MODULE, g.rvas, {.teams = {g.team(0)}});
        EXPECT_EQ(outcome(club_senior_team(g.memory, MODULE, club)), "0x11752f0 jump table: unknown target")
            << build_name(build);
    }
}

TEST(StaffSelectTeamRater, NoTeamNoClubAndTheTeamsByte2f) {
    for (Build build : BUILDS) {
        StaffGame g(build);
        // A null team is answered with a pair of nulls before any memory is read from it.
        EXPECT_EQ(pair_outcome(staff_select_team_rater(g.memory, MODULE, 0)), "0x0 0x0");
        // A team without a club: (0, 0) once its +0x2f is read.
        const std::uint64_t no_club = lay_out_g1_team(g.writer, {.club = 0, .byte_2f = 0});
        EXPECT_EQ(pair_outcome(staff_select_team_rater(g.memory, MODULE, no_club)), "0x0 0x0");
        // ... whose +0x2f cannot be read: +0x30 starts a page after an unreadable one.
        const std::uint64_t page = (g.object(0x3000) + 0xfff) & ~std::uint64_t{0xfff};
        // Rounding up loses at most 0xfff of the 0x3000 bytes, so the page and the one after it
        // both lie in the object. With this address, +0x2f is page + 0xfff, the last unreadable
        // byte, and +0x30 is page + 0x1000, the first readable one.
        const std::uint64_t cut = page + 0x1000 - 0x30;
        g.memory.make_unreadable(page);
        EXPECT_EQ(pair_outcome(staff_select_team_rater(g.memory, MODULE, cut)), "team +0x2f")
            << build_name(build);
        // Neither field can be read at this address, and the refusal names +0x30, which shows that
        // the club is read before +0x2f.
        EXPECT_EQ(pair_outcome(staff_select_team_rater(g.memory, MODULE, 0x10)), "team +0x30");
    }
}

TEST(StaffSelectTeamRater, TheHoldersRefusalPassesOn) {
    // The club has no role list and the holder must be found.
    for (Build build : BUILDS) {
        StaffGame g(build);
        // The club comes first because the team stores its address, so the team list has to be
        // written into the club afterwards, at +0x18.
        const std::uint64_t club = lay_out_staff_club(g.writer, MODULE, g.rvas, {.byte_ba = 1});
        const std::uint64_t teams = g.writer.allocate(8);
        g.writer.write_u64(teams, g.team(0, club));
        write_vector_bounds(g.writer, club + 0x18, teams, teams + 8);
        // The team asked about is a new one and not the entry in the club's list; the two are tied
        // only by naming the same club.
        EXPECT_EQ(pair_outcome(staff_select_team_rater(g.memory, MODULE, g.team(0, club))), MISSING_HOLDER)
            << build_name(build);
    }
}

// A club whose own role list names the holders of the search job (162) and of the rater job (150), both
// under contract with it, whose first team's manager passes the first-team check, and a staff list for
// the score pick of its senior team (the first team, when of type 0).
struct SelectionWorld {
    // The defaults describe a club whose rater is found directly. A case changes only the fields
    // that should turn the selection onto another path.
    struct Spec {
        std::map<std::uint64_t, std::uint64_t> rater_slots; // the job-150 holder's
        std::uint8_t first_team_type = 0;
        std::uint8_t first_team_2f = 0;
        bool picked_staff = true; // a staff member the score pick takes
    };

    // The order matters: teams need the club's address, contracts need a team, and the role list
    // and person table need the finished members.
    SelectionWorld(Build build, const Spec& spec) : g(build) {
        lay_out_classed_date_object(g.writer, MODULE, g.rvas);
        lay_out_staff_job_tables(g.writer, MODULE, g.rvas);
        lay_out_game_settings(g.writer, MODULE, g.rvas, 0);
        lay_out_staff_score_mode(g.writer, MODULE, g.rvas, false);
        club = lay_out_staff_club(g.writer, MODULE, g.rvas, {});
        const std::uint64_t manager = lay_out_g1_manager(g.writer, MODULE, g.rvas, {}).manager;
        first = lay_out_g1_team(g.writer, {.byte_28 = spec.first_team_type,
                                           .club = club,
                                           .byte_2f = spec.first_team_2f,
                                           .competition_50 = g.gate.holder,
                                           .manager = manager});
        // Stays of type 0 whatever the spec says, so a club whose first team is of type 9 still
        // has a senior team.
        second = g.team(0, club);
        const std::uint64_t teams = g.writer.allocate(16);
        g.writer.write_u64(teams, first);
        g.writer.write_u64(teams + 8, second);
        write_vector_bounds(g.writer, club + 0x18, teams, teams + 16);
        // The score of 120 is the value the search context test expects back, while the rater's 0
        // keeps the two holders apart.
        searcher = member(2, {}, 120);
        rater = member(2, spec.rater_slots, 0);
        // The ids are positions in the people array below: id 0, job 162, leads to the searcher
        // and id 1, job 150, to the rater. Reordering either array alone would swap the holders.
        const RoleItemLayout items[] = {{.id = 0, .job = 162}, {.id = 1, .job = 150}};
        write_club_role_list(g.writer, club, lay_out_role_list(g.writer, items));
        const std::uint64_t people[] = {searcher.sub_object, rater.sub_object};
        lay_out_staff_person_table(g.writer, MODULE, g.rvas, people, {});
        if (spec.picked_staff) {
            // Unlike the two job holders, this member is contracted to the first team and stands
            // in the club's staff list, where the score pick looks. Without it the list stays
            // empty and the pick finds nobody.
            picked = member(20, {}, 7, first);
            const std::uint64_t staff[] = {picked.staff};
            write_club_staff(g.writer, club, staff);
        }
    }

    // A staff member under contract with the club: job `job` for `team` (a team of the club when 0).
    StaffMember member(std::uint8_t job, const std::map<std::uint64_t, std::uint64_t>& slots,
                       std::int16_t score, std::uint64_t team = 0) {
        // The stand-by team is of type 5 and is not entered in the club's team list, so it cannot
        // become the first or the senior team.
        if (team == 0) team = g.team(5, club);
        const std::uint64_t contract =
            lay_out_staff_job_contract(g.writer, MODULE, g.rvas, {.primary_team = team, .primary_job = job});
        return lay_out_staff_member(g.writer, MODULE, g.rvas,
                                    {.slots = slots, .contract = contract, .score = score});
    }

    // Keeps the staff address and the sub-object address of a person apart, because the rater pick
    // answers with the former and the team rater with the latter. Null is settled before the names
    // are tried, and an unknown address is printed in hex so that a failure shows it.
    std::string who(std::uint64_t address) const {
        if (address == 0) return "0";
        for (const auto& [name, known] :
             {std::pair{"searcher", searcher}, std::pair{"rater", rater}, std::pair{"picked", picked}}) {
            if (address == known.staff) return name;
            if (address == known.sub_object) return std::string(name) + " sub-object";
        }
        return hex(address);
    }
    std::string who(const Ported<std::uint64_t>& found) const { return found ? who(*found) : outcome(found); }
    std::string who(const Ported<TeamRater>& found) const {
        return found ? who(found->holder) + ", " + who(found->rater) : std::string(found.error().text());
    }

    StaffGame g;
    std::uint64_t club = 0, first = 0, second = 0; // two teams of type 0
    StaffMember searcher, rater, picked;
};

// Module offset of a routine the port takes as answering true. Put in the rater's slot 0x1a8, it
// sends the pick on to the score pick, but only when the check is asked for.
constexpr std::uint64_t SLOT_1A8_TRUE = 0xf6e340;

// Follows the pick step by step: the holder of job 150 is the answer unless the check is on and
// slot 0x1a8 is true; then the score pick decides. If that finds nobody, must_find chooses between
// a refusal and null.
TEST(StaffSelectRaterPick, TheHolderOfJob150OrTheScorePickForTheSeniorTeam) {
    struct Case {
        const char* name;
        SelectionWorld::Spec spec;
        bool check = true;
        bool must_find = true;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {.name = "the holder's slot 0x658 object", .expected = "rater"},
        {.name = "without the check",
         .spec = {.rater_slots = {{0x1a8, SLOT_1A8_TRUE}}},
         .check = false,
         .expected = "rater"},
        {.name = "slot 0x1a8 true: the score pick",
         .spec = {.rater_slots = {{0x1a8, SLOT_1A8_TRUE}}},
         .expected = "picked"},
        {.name = "... which picks nobody",
         .spec = {.rater_slots = {{0x1a8, SLOT_1A8_TRUE}}, .picked_staff = false},
         .expected = "0x116f2b0 (0x10e5b10 fallback) not transcribed"},
        {.name = "... which picks nobody, not needing one",
         .spec = {.rater_slots = {{0x1a8, SLOT_1A8_TRUE}}, .picked_staff = false},
         .must_find = false,
         .expected = "0"},
        {.name = "slot 0x658 of another class",
         .spec = {.rater_slots = {{0x658, UNKNOWN_RVA}}},
         .expected = "person vt+0x658: untranscribed class"},
        {.name = "slot 0x1a8 of another class",
         .spec = {.rater_slots = {{0x1a8, UNKNOWN_RVA}}},
         .expected = "person vt+0x1a8: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SelectionWorld w(build, c.spec);
            // Choice 8 takes the club's first team, so the cases differ only in the holder's
            // slots, the staff list and the two flags.
            EXPECT_EQ(w.who(staff_select_rater_pick(w.g.memory, MODULE, w.club, 8, c.check, c.must_find)),
                      c.expected)
                << c.name << " " << build_name(build);
        }

    // The club rater of the rater operations never answers 0.
    for (Build build : BUILDS) {
        // The same world gives null above when must_find is false. The refusal here shows that the
        // club rater asks with both the check and must_find on.
        SelectionWorld w(build, {.rater_slots = {{0x1a8, SLOT_1A8_TRUE}}, .picked_staff = false});
        EXPECT_EQ(w.who(rater_ops_club_rater(w.g.memory, MODULE, w.club)),
                  "0x116f2b0 (0x10e5b10 fallback) not transcribed");
        EXPECT_EQ(w.who(native::production_rater_ops().club_rater(w.g.memory, MODULE, w.club)),
                  "0x116f2b0 (0x10e5b10 fallback) not transcribed");
        // The default world covers the other outcome, where the job holder is accepted without the
        // score pick.
        SelectionWorld found(build, {});
        EXPECT_EQ(found.who(rater_ops_club_rater(found.g.memory, MODULE, found.club)), "rater");
    }
}

// Both halves of the pair are checked: the holder of job 162 and the rater. Setting the team's
// +0x2f to 1 empties only the rater half, while a first team of type 9 refuses the whole pair.
TEST(StaffSelectTeamRater, TheSearchHolderAndTheRatersSubObject) {
    struct Case {
        const char* name;
        SelectionWorld::Spec spec;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"the club's first team", {}, "searcher sub-object, rater sub-object"},
        {"a first team without a staff context of its own", {.first_team_2f = 1}, "searcher sub-object, 0"},
        {"the first-team check sets the rater pick's check",
         {.rater_slots = {{0x1a8, SLOT_1A8_TRUE}}},
         "searcher sub-object, picked sub-object"},
        {"a first team of another type fails the first-team check",
         {.first_team_type = 9},
         "0x120c4d0 (first team +0x28 != 0) not transcribed"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SelectionWorld w(build, c.spec);
            EXPECT_EQ(w.who(staff_select_team_rater(w.g.memory, MODULE, w.first)), c.expected)
                << c.name << " " << build_name(build);
        }
}

TEST(SearchContext, TheSearchHoldersValueAndTheRatersContext) {
    for (Build build : BUILDS) {
        SelectionWorld w(build, {});
        const Ported<native::SearchContext> found =
            native::search_context(w.g.memory, MODULE, 100, 2026, w.club);
        // Stops the test on a refusal, since the lines below dereference the result.
        ASSERT_TRUE(found) << found.error().text();
        // The searcher's score from SelectionWorld, which shows that the value is taken from the
        // job-162 holder and not from the rater, whose score is 0.
        EXPECT_EQ(found->c, 120);
        EXPECT_EQ(w.who(found->rater), "rater");
    }
}

TEST(RaterOpsFirstTeamManager, RefusesAFirstTeamOfAnotherType) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint64_t slot_6a0;
        std::string expected;
    };
    // The third case has the same manager slot as the first, so the refusal depends on the team's
    // type alone and not on what the manager would answer.
    const std::vector<Case> cases = {
        {"a manager with an object", 0, 0xf706b0, "true"},
        {"a manager without one", 0, 0x5ff820, "false"},
        {"a first team of type 9", 9, 0xf706b0, "0x120c4d0 (first team +0x28 != 0) not transcribed"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            StaffGame g(build);
            const std::uint64_t manager =
                lay_out_g1_manager(g.writer, MODULE, g.rvas, {.slot_6a0 = c.slot_6a0}).manager;
            const std::uint64_t team = lay_out_g1_team(g.writer, {.byte_28 = c.type, .manager = manager});
            const std::uint64_t club = lay_out_staff_club(g.writer, MODULE, g.rvas, {.teams = {team}});
            EXPECT_EQ(outcome(rater_ops_first_team_manager(g.memory, MODULE, club)), c.expected)
                << c.name << " " << build_name(build);
            // The production table's entry must give the same answer as the direct call, refusals
            // included.
            EXPECT_EQ(outcome(native::production_rater_ops().first_team_manager(g.memory, MODULE, club)),
                      c.expected)
                << c.name << " " << build_name(build);
        }
}

TEST(StaffSelect, ContextFieldByTheClassOfSlot660) {
    struct Case {
        std::uint64_t slot_rva;
        std::int32_t vtordisp;
        std::int64_t expected_offset; // from the object; 0 for a refusal
    };
    // The expected offset is a fixed amount for the routine in the slot, less the vtordisp. For
    // 0xf70650 that is -0x440 - 8 = -0x448 and -0x440 + 16 = -0x430; for 0x1830ce0 it is -0x100 -
    // 0x20 = -0x120.
    const Case cases[] = {
        {0xf70650, 0, -0x440},  {0xf70650, 8, -0x448},     {0xf70650, -16, -0x430},
        {0x1830ce0, 0, -0x100}, {0x1830ce0, 0x20, -0x120}, {0x1234560, 0, 0},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            ScoreMemory game(build);
            const std::uint64_t table = lay_out_vtable(game.writer, MODULE, game.rvas, {{0x660, c.slot_rva}});
            const std::uint64_t block = lay_out_object(game.writer, 0x100);
            // Starting 0x10 bytes into the block leaves room for the vtordisp, which is stored in
            // the 4 bytes before the object.
            const std::uint64_t object = block + 0x10;
            game.writer.write_u64(object, table);
            // The cast keeps the bit pattern, so -16 is stored as 0xfffffff0 and must be read back
            // as a signed value.
            game.writer.write_u32(object - 4, static_cast<std::uint32_t>(c.vtordisp));
            // A negative offset converted to unsigned wraps in the addition and so subtracts.
            // Because 0 marks a refusal, a case cannot expect the object's own address.
            const std::string expected = c.expected_offset == 0
                                             ? "ctx field vt+0x660: untranscribed class"
                                             : hex(object + static_cast<std::uint64_t>(c.expected_offset));
            EXPECT_EQ(outcome(staff_select_ctx_field(game.memory, MODULE, object)), expected)
                << std::hex << c.slot_rva << std::dec << " vtordisp " << c.vtordisp;
        }
    }
    ScoreMemory game(Build::Reference);
    // Null passes through as null, while a non-null address that cannot be read is refused with
    // the name of the slot.
    EXPECT_EQ(outcome(staff_select_ctx_field(game.memory, MODULE, 0)), "0x0");
    EXPECT_EQ(outcome(staff_select_ctx_field(game.memory, MODULE, 0x10)), "ctx field vt+0x660");
}

} // namespace
} // namespace tessary::interest27::staff_select::staff_select_test
