/*
 * Checks how the holder of a staff role is looked up across linked clubs, on memory that the tests
 * lay out themselves. The small steps come first: finding a club's parent link, the manager flag,
 * the team gate, the team search and one step along a link. After them come the walk that repeats
 * such steps and the full choice of whose role list is searched. A RoleGame supplies the shared
 * tables, and each case adds its clubs, teams and managers before calling the port. Results and
 * refusals are both turned into text, so a case also pins down the reason for which a lookup
 * stops.
 */
#include "interest27/staff_select/role_holder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::staff_select::role_holder_test {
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

// Expected when a walk ends with nobody found although a holder is demanded. The refusal texts
// here are compared word for word, so rewording one in the port means changing it here too.
constexpr const char* MISSING =
    "0x1172d20 staff-creation tail (0x1173dc0 / 0x3377a00 / 0x3378640) not transcribed";
// Expected from the 65th club on, whether or not a holder is demanded.
constexpr const char* TOO_LONG = "0x1172d20: club-link walk longer than 64";
// Expected when the club's class sends the lookup to its first team's gate and a piece of that
// gate is absent or the gate answers false.
constexpr const char* CLASS_PATH = "club vt+0x150 not transcribed (club vt+0x148 true)";
constexpr const char* SEARCH_PARENT = "0x11729b0 parent-club team search (0x4940ed0) not transcribed";
constexpr const char* SEARCH_TEAM_CLUB = "0x10eb2a0 (in 0x11729b0) not transcribed";

// Manager classes: slot 0x1a8 true or false, slot 0x698 an object or none, slot 0x6a0 an object or none.
constexpr std::uint64_t ANSWERS_TRUE = 0xf6e340;
// The default for managers here: with this answer the first-team flag is false, so a club is not
// held back from its parent.
constexpr std::uint64_t ANSWERS_FALSE = 0xfd0190;
// Gives a manager whose slot 0x698 answers without an object, which makes the flag false even when
// slot 0x1a8 answers true.
constexpr std::uint64_t NO_OBJECT_698 = 0x5ff810;
constexpr std::uint64_t NO_OBJECT_6A0 = 0x5ff820;

// The game's season competition id, which a gate object's competition may carry.
constexpr std::int32_t SEASON = 4711;

// The found flag decides, not the target: a link that is found but leads to 0 prints as an address
// and not as "none".
std::string link_outcome(const Ported<ParentLink>& link) {
    if (!link) return std::string(link.error().text());
    return link->found ? hex(link->target) : "none";
}

// A stop carries a club as well. "stop at" with the parent's address means the parent was reached
// and failed its check, while "stop at 0x0" means that no parent was taken at all.
std::string step_outcome(const Ported<LinkStep>& step) {
    if (!step) return std::string(step.error().text());
    return (step->next ? "on to " : "stop at ") + hex(step->club);
}

// Staff-selection memory: the season id, the switch tables (jobs 138, 150 and 162 take a parent's list)
// and a first team whose manager neither marks his club nor fails the parent's check.
struct RoleGame : ScoreMemory {
    // The job cases are a member with its own initializer, so they are already filled when the
    // body lays out the tables from them. Whatever a test wants to change in these tables it must
    // write after construction.
    explicit RoleGame(Build build) : ScoreMemory(build) {
        write_global_u32(writer, MODULE, rvas, 0x5820e58, SEASON);
        const std::uint8_t parent_jobs[] = {138, 150, 162};
        lay_out_role_holder_tables(writer, MODULE, rvas, parent_jobs);
        // The gate's competition equals the season written above, so a team that leads to this
        // gate passes it by default.
        gate = lay_out_team_gate(writer, {.competition_id = SEASON});
        lay_out_classed_date_object(writer, MODULE, rvas);
        lay_out_staff_job_tables(writer, MODULE, rvas, jobs);
    }

    // A role list naming a new staff member for `job` (any team type) who holds a contract with
    // `contract_club`; the person table holds him once `person_table` has run.
    std::uint64_t holder_list(std::uint64_t contract_club, std::uint8_t job) {
        // The contract is made with a team of the given club, which need not be the club that
        // carries the list. That lets a list far along a chain name somebody employed at its head.
        const std::uint64_t team = lay_out_g1_team(writer, {.club = contract_club});
        const std::uint64_t contract =
            lay_out_staff_job_contract(writer, MODULE, rvas, {.primary_team = team, .primary_job = 2});
        const StaffMember member = lay_out_staff_member(writer, MODULE, rvas, {.contract = contract});
        // The item's id is the number of holders so far, so it has to be taken before the push
        // below. The first holder gets id 0 and the second id 1, matching their places in the
        // vector.
        const RoleItemLayout item{.id = static_cast<std::uint32_t>(holders.size()), .job = job};
        holders.push_back(member.sub_object);
        return lay_out_role_list(writer, std::span(&item, 1));
    }
    // Takes the whole vector at once, so it must run after the last holder_list call; a holder
    // added later would be absent from the table.
    void person_table() { lay_out_staff_person_table(writer, MODULE, rvas, holders, {}); }
    // "holder N" for the Nth holder laid out, or the outcome.
    std::string who(const Ported<std::uint64_t>& found) const {
        // Turns an address into the index of its holder, so that cases can be written without
        // knowing addresses. An address that belongs to no holder, or a refusal, falls through to
        // the plain outcome.
        if (found)
            for (std::size_t i = 0; i < holders.size(); ++i)
                if (holders[i] == *found) return "holder " + std::to_string(i);
        return outcome(found);
    }

    // With the defaults the manager leaves his own club's flag false and passes the check made on
    // a parent's manager. Giving UNKNOWN_RVA for a slot makes the port refuse if it asks that
    // slot, which shows whether it was asked.
    std::uint64_t manager(std::uint64_t slot_1a8 = ANSWERS_FALSE, std::uint64_t slot_698 = 0xf706a0,
                          std::uint64_t slot_6a0 = 0xf706b0) {
        return lay_out_g1_manager(writer, MODULE, rvas,
                                  {.slot_1a8 = slot_1a8, .slot_698 = slot_698, .slot_6a0 = slot_6a0})
            .manager;
    }
    // A first team of type 0 whose +0x50 leads to the gate object.
    std::uint64_t team(std::uint64_t manager, std::uint64_t club = 1, std::uint8_t type = 0) {
        return lay_out_g1_team(
            writer, {.byte_28 = type, .club = club, .competition_50 = gate.holder, .manager = manager});
    }
    std::uint64_t club(StaffClubLayout layout) { return lay_out_staff_club(writer, MODULE, rvas, layout); }
    // A role list with no items (the tail finds nobody in it).
    std::uint64_t empty_roles() { return lay_out_pointer_vector(writer, {}); }

    TeamGate gate;
    // In the order of layout, which is also the order of the item ids and of the numbers that
    // who() prints.
    std::vector<std::uint64_t> holders;
    // Job 100 may take the list of a parent club when the club has no parent path of its own.
    std::map<std::uint8_t, StaffJobCase> jobs{{100, {.parent_link = 1}}};
};

// A chain of `clubs` clubs, each linked (kind 4) to the next, all with the same first team; none has a
// role list unless `last_roles` gives the last one its list.
std::vector<std::uint64_t> club_chain(RoleGame& g, std::size_t clubs, std::uint64_t team,
                                      std::uint64_t last_roles = 0) {
    // Built from the end, because a club's link needs the address of the next club. For three
    // clubs, index 2 is laid out first without a link, then 1 linking to 2, then 0 linking to 1.
    // The result is in walking order, and callers take its front, so at least one club is needed.
    std::vector<std::uint64_t> chain(clubs);
    std::uint64_t next = 0;
    for (std::size_t i = clubs; i-- > 0;) {
        StaffClubLayout layout{.teams = {team}};
        // The next address is 0 only for the last club, which therefore gets no link and ends the
        // chain.
        if (next != 0) layout.links.push_back({.target = next, .type = 4});
        if (i + 1 == clubs) layout.role_list = last_roles;
        chain[i] = g.club(layout);
        next = chain[i];
    }
    return chain;
}

TEST(RoleHolderParentLink, TheFirstOwnLinkOfAParentKind) {
    struct Case {
        const char* name;
        std::vector<ClubLinkLayout> links; // an owner of 1 stands for another club
        int found;                         // the index of the link found, -1 for none
    };
    // The kinds just outside the accepted ones (3, 9 and 21) are tried beside accepted ones. In
    // the last case index 0 has a wrong kind and index 1 another owner, so index 2 wins, and the
    // equally good link after it is not reached.
    const std::vector<Case> cases = {
        {"no links", {}, -1},
        {"kind 4", {{.type = 4}}, 0},
        {"kind 8", {{.type = 8}}, 0},
        {"kind 20", {{.type = 20}}, 0},
        {"kinds 3, 9 and 21 lead nowhere", {{.type = 3}, {.type = 9}, {.type = 21}}, -1},
        {"a link of another club is ignored even of kind 5", {{.owner = 1, .type = 5}}, -1},
        {"the first own link of a parent kind",
         {{.type = 9}, {.owner = 1, .type = 4}, {.type = 7}, {.type = 6}},
         2},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            RoleGame g(build);
            const std::uint64_t other = g.club({});
            std::vector<ClubLinkLayout> links = c.links;
            std::vector<std::uint64_t> targets;
            for (ClubLinkLayout& link : links) {
                // The table is written before any club exists, so the placeholder owner is
                // replaced by a real address here.
                if (link.owner == 1) link.owner = other;
                // Every link gets a target of its own, so the address returned tells which link
                // was chosen.
                link.target = g.object(0x10);
                targets.push_back(link.target);
            }
            const std::uint64_t club = g.club({.links = links});
            const std::string expected =
                c.found < 0 ? "none" : hex(targets[static_cast<std::size_t>(c.found)]);
            EXPECT_EQ(link_outcome(club_parent_link(g.memory, club)), expected)
                << c.name << " " << build_name(build);
        }

    RoleGame g(Build::Reference);
    // A target of 0 must still count as found, so callers cannot use a zero target as the sign for
    // no link.
    const std::uint64_t club = g.club({.links = {{.target = 0, .type = 4}}});
    const Ported<ParentLink> zero = club_parent_link(g.memory, club);
    ASSERT_TRUE(zero.has_value());
    EXPECT_EQ(*zero, (ParentLink{.found = true, .target = 0}));
    EXPECT_EQ(link_outcome(club_parent_link(g.memory, 0x10)), "club links");
}

TEST(FirstTeamManagerFlag, SlotIa8TrueAndAnObjectAtSlot698) {
    struct Case {
        const char* name;
        bool team = true;
        bool manager = true;
        std::uint64_t slot_1a8 = ANSWERS_TRUE;
        std::uint64_t slot_698 = 0xf706a0;
        std::string expected;
    };
    // Both conditions are needed for true. In the case where slot 0x1a8 answers false, slot 0x698
    // holds an unknown class that would refuse if asked, so a plain "false" proves that the second
    // slot is skipped.
    const std::vector<Case> cases = {
        {.name = "true with an object", .expected = "true"},
        {.name = "true without an object", .slot_698 = NO_OBJECT_698, .expected = "false"},
        {.name = "false: slot 0x698 is not asked",
         .slot_1a8 = ANSWERS_FALSE,
         .slot_698 = UNKNOWN_RVA,
         .expected = "false"},
        {.name = "another class at 0x1a8",
         .slot_1a8 = UNKNOWN_RVA,
         .expected = "person vt+0x1a8: untranscribed class"},
        {.name = "another class at 0x698",
         .slot_698 = UNKNOWN_RVA,
         .expected = "person vt+0x698: untranscribed class"},
        {.name = "no manager", .manager = false, .expected = "false"},
        {.name = "no team", .team = false, .expected = "false"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            RoleGame g(build);
            std::vector<std::uint64_t> teams;
            // A missing manager is a team with a null manager pointer, while a missing team is a
            // club with an empty team list. Both must give false and not a refusal.
            if (c.team) teams.push_back(g.team(c.manager ? g.manager(c.slot_1a8, c.slot_698) : 0));
            const std::uint64_t club = g.club({.teams = teams});
            EXPECT_EQ(outcome(first_team_manager_flag(g.memory, MODULE, club)), c.expected)
                << c.name << " " << build_name(build);
        }
}

TEST(TeamLinkGate, TheSeasonCompetitionOrTheObjectsState) {
    struct Case {
        const char* name;
        TeamGateLayout gate;
        std::int32_t season = SEASON;
        std::string expected;
    };
    // The first two cases set flag 0x40, which alone gives false, so their "true" can come only
    // from the competition match, and that match is decided before the flags. For kind 1 the
    // values 105 and 110 give false while their neighbours 104 and 111 refuse, which marks both
    // ends of the range; 8 is a separate value that also gives false.
    const std::vector<Case> cases = {
        {"the season's competition", {.competition_id = SEASON, .flags_34 = 0x40}, SEASON, "true"},
        {"no competition matches a season of -1", {.flags_34 = 0x40}, -1, "true"},
        {"flag 0x40", {.competition_id = 1, .flags_34 = 0x40}, SEASON, "false"},
        {"flag 0x20000", {.flags_34 = 0x20000}, SEASON, "false"},
        {"+0x4a8 of 3", {.byte_4a8 = 3}, SEASON, "false"},
        {"an object at +0x4f8", {.object_4f8 = 0x10}, SEASON, "false"},
        {"no record, an ordinary marker", {}, SEASON, "true"},
        {"no record, marker 0xfffd", {.marker_39e = 0xfffd}, SEASON, "false"},
        {"a record of kind 3", {.record_kind = 3}, SEASON, "false"},
        {"a record of kind 2 with marker 0xfffd", {.record_kind = 2, .marker_39e = 0xfffd}, SEASON, "false"},
        {"a record of kind 2", {.record_kind = 2}, SEASON, "true"},
        {"kind 1 with +0x3a6 of 105", {.record_kind = 1, .byte_3a6 = 105}, SEASON, "false"},
        {"kind 1 with +0x3a6 of 110", {.record_kind = 1, .byte_3a6 = 110}, SEASON, "false"},
        {"kind 1 with +0x3a6 of 8", {.record_kind = 1, .byte_3a6 = 8}, SEASON, "false"},
        {"kind 1 with +0x3a6 of 104",
         {.record_kind = 1, .byte_3a6 = 104},
         SEASON,
         "0x3cc490 (in 0x125e8d0) not transcribed"},
        {"kind 1 with +0x3a6 of 111",
         {.record_kind = 1, .byte_3a6 = 111},
         SEASON,
         "0x3cc490 (in 0x125e8d0) not transcribed"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            RoleGame g(build);
            // Replaces the season from the constructor. The cast keeps the bits, so -1 is stored
            // as 0xffffffff.
            write_global_u32(g.writer, MODULE, g.rvas, 0x5820e58, static_cast<std::uint32_t>(c.season));
            const TeamGate gate = lay_out_team_gate(g.writer, c.gate);
            EXPECT_EQ(outcome(team_link_gate(g.memory, MODULE, gate.x)), c.expected)
                << c.name << " " << build_name(build);
        }

    // This memory has no season laid out. The refusal names the global and not the object at 0x10,
    // so the season is the first thing needed.
    ScoreMemory bare(Build::Reference);
    EXPECT_EQ(outcome(team_link_gate(bare.memory, MODULE, 0x10)), "G 0x5820e58");
}

TEST(ParentClubTeamSearch, TheTeamsTypeAtItsOwnClubOnly) {
    struct Case {
        const char* name;
        // 9 differs from the special type 44 and from the 255 that means nothing was found, so an
        // answer of "9" can only be the team's own type.
        std::uint8_t type = 9;
        bool own = false;          // the team is the club's
        bool club_parent = false;  // the club has a parent link
        std::uint8_t club_ba = 0;  // the club's +0xba
        std::uint8_t club_163 = 0; // the club's +0x163
        bool team_parent = false;  // the team's club has a parent link
        bool foreign_link = false; // ... owned by another club
        std::uint8_t team_2f = 0;
        std::string expected;
    };
    // The type-44 case gives both clubs a parent, either of which would otherwise lead to a
    // refusal, so its "0" shows that the type is decided first. A parent of the club is
    // disregarded when +0xba or bit 4 of +0x163 is set, and a parent of the team's club when the
    // team's +0x2f is set.
    const std::vector<Case> cases = {
        {.name = "the club's own team", .own = true, .club_parent = true, .expected = "9"},
        {.name = "a type-44 team is type 0 without further reads",
         .type = 44,
         .club_parent = true,
         .team_parent = true,
         .expected = "0"},
        {.name = "a team elsewhere", .expected = "255"},
        {.name = "a club with a parent", .club_parent = true, .expected = SEARCH_PARENT},
        {.name = "a club with a parent and +0xba set", .club_parent = true, .club_ba = 1, .expected = "255"},
        {.name = "a club with a parent and bit 4 of +0x163",
         .club_parent = true,
         .club_163 = 0x10,
         .expected = "255"},
        {.name = "a team whose club has a parent", .team_parent = true, .expected = SEARCH_TEAM_CLUB},
        {.name = "... a link owned by another club",
         .team_parent = true,
         .foreign_link = true,
         .expected = "255"},
        {.name = "... and +0x2f set", .team_parent = true, .team_2f = 1, .expected = "255"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            RoleGame g(build);
            // One club serves as parent of both sides and, in the foreign case, also as the owner
            // of the link, which then no longer counts for the team's club.
            const std::uint64_t parent = g.club({});
            StaffClubLayout team_club_layout;
            if (c.team_parent)
                team_club_layout.links.push_back(
                    {.target = parent, .owner = c.foreign_link ? parent : 0, .type = 5});
            const std::uint64_t team_club = g.club(team_club_layout);
            StaffClubLayout club_layout{.byte_ba = c.club_ba, .byte_163 = c.club_163};
            if (c.club_parent) club_layout.links.push_back({.target = parent, .type = 4});
            const std::uint64_t club = g.club(club_layout);
            const std::uint64_t team = lay_out_g1_team(
                g.writer, {.byte_28 = c.type, .club = c.own ? club : team_club, .byte_2f = c.team_2f});
            EXPECT_EQ(outcome(parent_club_team_search(g.memory, club, team)), c.expected)
                << c.name << " " << build_name(build);
        }

    RoleGame g(Build::Reference);
    // Without a team the answer is 255 before the club at 0x10 is read; with a team at 0x10 the
    // refusal names the team's type, so that too is read ahead of the club.
    EXPECT_EQ(outcome(parent_club_team_search(g.memory, 0x10, 0)), "255");
    EXPECT_EQ(outcome(parent_club_team_search(g.memory, 0x10, 0x10)), "team +0x28");
}

TEST(ClubLinkNext, OnToTheParentWhenItsFirstTeamManagerPasses) {
    struct Case {
        const char* name;
        std::uint8_t byte_ba = 0;
        std::uint8_t byte_163 = 0;
        std::uint64_t own_1a8 = ANSWERS_FALSE; // true makes the club's own manager flag true
        bool link = true;
        std::uint64_t parent_6a0 = 0xf706b0;
        std::string expected; // "on" or "stop" at the parent, "stop0" at 0, or a refusal
    };
    // Each case after the first changes one condition. The value 2 at +0xba, beside the 1 used in
    // later tests, shows that more than the lowest bit counts. A parent that fails its check gives
    // a stop at the parent, not at 0.
    const std::vector<Case> cases = {
        {.name = "a parent whose manager passes", .expected = "on"},
        {.name = "a parent whose manager fails", .parent_6a0 = NO_OBJECT_6A0, .expected = "stop"},
        {.name = "+0xba set", .byte_ba = 2, .expected = "stop0"},
        {.name = "the club's own manager flag", .own_1a8 = ANSWERS_TRUE, .expected = "stop0"},
        {.name = "bit 4 of +0x163", .byte_163 = 0x10, .expected = "stop0"},
        {.name = "no parent link", .link = false, .expected = "stop0"},
        {.name = "a parent manager of another class",
         .parent_6a0 = UNKNOWN_RVA,
         .expected = "person vt+0x6a0: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            RoleGame g(build);
            const std::uint64_t parent =
                g.club({.teams = {g.team(g.manager(ANSWERS_FALSE, 0xf706a0, c.parent_6a0))}});
            StaffClubLayout layout{
                .teams = {g.team(g.manager(c.own_1a8))}, .byte_ba = c.byte_ba, .byte_163 = c.byte_163};
            if (c.link) layout.links.push_back({.target = parent, .type = 4});
            const std::uint64_t club = g.club(layout);
            // The parent's address is known only once the club is laid out, so the short words of
            // the table are turned into the full text here.
            std::string expected = c.expected;
            if (expected == "on") expected = "on to " + hex(parent);
            if (expected == "stop") expected = "stop at " + hex(parent);
            if (expected == "stop0") expected = "stop at 0x0";
            EXPECT_EQ(step_outcome(club_link_next(g.memory, MODULE, club)), expected)
                << c.name << " " << build_name(build);
        }
}

TEST(RoleHolderLinkWalk, SixtyFourClubsAtMost) {
    struct Case {
        std::size_t clubs;
        bool must_find;
        std::string expected;
    };
    // No club in the chain has a role list, so the walk runs to its end. At 64 clubs it finishes
    // and the demand for a holder decides between a refusal and 0; at 65 the limit is hit first,
    // and the demand makes no difference.
    const std::vector<Case> cases = {
        {1, true, MISSING},   {64, true, MISSING},   {64, false, "0x0"},
        {65, true, TOO_LONG}, {65, false, TOO_LONG},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            RoleGame g(build);
            const std::vector<std::uint64_t> chain = club_chain(g, c.clubs, g.team(g.manager()));
            EXPECT_EQ(outcome(role_holder_link_walk(g.memory, MODULE, chain.front(), 150, 0, c.must_find,
                                                    true, NO_TEAM_TYPE)),
                      c.expected)
                << c.clubs << " clubs " << build_name(build);
        }
}

TEST(RoleHolderLinkWalk, ReadsTheRoleListOfEachClub) {
    RoleGame g(Build::Reference);
    const std::uint64_t club = g.club({});
    // Clearing the pointer at +0xb0 makes the read behind it fail. The refusal then names +0x48 of
    // that object, whereas an unreadable club, as below, is refused at +0xb0 itself.
    g.writer.write_u64(club + 0xb0, 0);
    EXPECT_EQ(outcome(role_holder_link_walk(g.memory, MODULE, club, 150, 0, true, true, NO_TEAM_TYPE)),
              "club+0xb0 +0x48");
    EXPECT_EQ(outcome(club_role_list(g.memory, 0x10)), "club +0xb0");
}

// ---- The role holder's choice of the club whose list is searched ----

// A club asking for a holder, with its own role list (holder 1) or none, and its parent (linked by kind 4
// unless the case says otherwise) at the head of a chain whose last club has a role list naming holder 0.
struct HolderCase {
    const char* name;
    // Job 150 is one of the jobs the constructor's table sends to the parent's list, so by default
    // a case takes the parent path.
    std::uint8_t job = 150;
    std::uint8_t byte_ba = 0;
    std::uint8_t byte_163 = 0;
    // The default is a class the port knows. UNKNOWN_RVA makes the class test refuse, which
    // reveals whether a lookup got as far as that test.
    std::uint64_t slot_148 = 0x110bcb0;
    std::uint64_t own_1a8 = ANSWERS_FALSE;
    // 0 means that the club gets no link at all, which differs from a link of a kind that leads
    // nowhere, such as 9.
    std::uint8_t link_kind = 4;
    bool foreign_link = false;
    std::uint64_t parent_6a0 = 0xf706b0;
    // Counts the clubs from the parent onward and leaves out the asking club.
    std::size_t parent_chain = 1;
    bool parent_roles = true;
    bool own_roles = false;
    std::string expected;
};

std::string holder_outcome(Build build, const HolderCase& c) {
    RoleGame g(build);
    // Every club of the parent chain shares this team, so one manager decides the check at each
    // step of it.
    const std::uint64_t shared_team = g.team(g.manager(ANSWERS_FALSE, 0xf706a0, c.parent_6a0));
    // The chain's clubs are laid out from the last; the holder's contract is with the chain's head.
    std::vector<std::uint64_t> chain = club_chain(g, c.parent_chain, shared_team);
    // The list goes to the end of the chain, but the holder's contract is with its head. It is
    // written after the chain because the contract needs the head's address. This is the first
    // holder laid out, hence number 0.
    if (c.parent_roles) write_club_role_list(g.writer, chain.back(), g.holder_list(chain.front(), c.job));
    StaffClubLayout layout{.teams = {g.team(g.manager(c.own_1a8))},
                           .byte_ba = c.byte_ba,
                           .byte_163 = c.byte_163,
                           .slot_148 = c.slot_148};
    if (c.link_kind != 0)
        layout.links.push_back(
            {.target = chain.front(), .owner = c.foreign_link ? chain.front() : 0, .type = c.link_kind});
    const std::uint64_t club = g.club(layout);
    if (c.own_roles) {
        if (!c.parent_roles) g.holder_list(chain.front(), c.job); // keeps the own holder at index 1
        // The club's own list names somebody under contract with the club itself, so "holder 0"
        // and "holder 1" tell which list was used.
        write_club_role_list(g.writer, club, g.holder_list(club, c.job));
    }
    // Has to follow both lists, since the table is made from the holders gathered so far.
    g.person_table();
    return g.who(staff_select_role_holder(g.memory, MODULE, club, c.job, 0, true, true));
}

TEST(StaffSelectRoleHolder, TheParentPathAndTheClassPath) {
    // The parent path reaches the parent's role list even for a club of an unknown class; every other way
    // first passes the class test of the club itself.
    const char* unknown_class = "club vt+0x148: untranscribed class";
    // In the first group each "holder 0" proves that the class test was not reached, and each
    // unknown-class refusal that one failed condition closed the parent path. In the second group,
    // job 151 starts at the club and moves on only if nobody is found there, while job 100 starts
    // at the parent. With +0xba set the walk cannot leave the club, so the holder in the parent's
    // list is not found.
    const std::vector<HolderCase> cases = {
        {.name = "job 150 takes the parent's list", .slot_148 = UNKNOWN_RVA, .expected = "holder 0"},
        {.name = "... before the club's own",
         .slot_148 = UNKNOWN_RVA,
         .own_roles = true,
         .expected = "holder 0"},
        {.name = "jobs 138 and 139 skip the switch",
         .job = 139,
         .slot_148 = UNKNOWN_RVA,
         .expected = "holder 0"},
        {.name = "the parent's list three clubs on",
         .slot_148 = UNKNOWN_RVA,
         .parent_chain = 3,
         .expected = "holder 0"},
        {.name = "a parent chain of 64 clubs without a list",
         .slot_148 = UNKNOWN_RVA,
         .parent_chain = 64,
         .parent_roles = false,
         .expected = MISSING},
        {.name = "a parent chain of 65 clubs without a list",
         .slot_148 = UNKNOWN_RVA,
         .parent_chain = 65,
         .parent_roles = false,
         .expected = TOO_LONG},
        {.name = "job 151 has no parent path",
         .job = 151,
         .slot_148 = UNKNOWN_RVA,
         .expected = unknown_class},
        {.name = "job 191 has no parent path",
         .job = 191,
         .slot_148 = UNKNOWN_RVA,
         .expected = unknown_class},
        {.name = "job 100 has no parent path",
         .job = 100,
         .slot_148 = UNKNOWN_RVA,
         .expected = unknown_class},
        {.name = "+0xba set", .byte_ba = 1, .slot_148 = UNKNOWN_RVA, .expected = unknown_class},
        {.name = "the club's own manager flag",
         .slot_148 = UNKNOWN_RVA,
         .own_1a8 = ANSWERS_TRUE,
         .expected = unknown_class},
        {.name = "bit 4 of +0x163", .byte_163 = 0x10, .slot_148 = UNKNOWN_RVA, .expected = unknown_class},
        {.name = "a link of kind 9", .slot_148 = UNKNOWN_RVA, .link_kind = 9, .expected = unknown_class},
        {.name = "a link of kind 4 owned by another club",
         .slot_148 = UNKNOWN_RVA,
         .foreign_link = true,
         .expected = unknown_class},
        {.name = "a parent whose manager fails the check",
         .slot_148 = UNKNOWN_RVA,
         .parent_6a0 = NO_OBJECT_6A0,
         .expected = unknown_class},
        // Past the class test, without the parent path.
        {.name = "job 151 takes the club's own list", .job = 151, .own_roles = true, .expected = "holder 1"},
        {.name = "job 151 walks on to the parent's list", .job = 151, .expected = "holder 0"},
        {.name = "job 100, whose case allows a parent, takes the parent's list first",
         .job = 100,
         .own_roles = true,
         .expected = "holder 0"},
        {.name = "... not with bit 4 of +0x163",
         .job = 100,
         .byte_163 = 0x10,
         .own_roles = true,
         .expected = "holder 1"},
        {.name = "... nor without a parent link",
         .job = 100,
         .link_kind = 0,
         .own_roles = true,
         .expected = "holder 1"},
        {.name = "job 100 at the end of a chain of 65",
         .job = 100,
         .parent_chain = 65,
         .parent_roles = false,
         .expected = TOO_LONG},
        {.name = "+0xba set walks from the club itself", .byte_ba = 1, .expected = MISSING},
    };
    for (Build build : BUILDS)
        for (const HolderCase& c : cases)
            EXPECT_EQ(holder_outcome(build, c), c.expected) << c.name << " " << build_name(build);
}

TEST(StaffSelectRoleHolder, TheClassPathNeedsTheFirstTeamsGateObject) {
    struct Case {
        const char* name;
        bool team = true;
        bool team_club = true;
        bool holder = true;
        bool x = true;
        // Passes by default, so each case that breaks something else fails for that reason alone.
        TeamGateLayout gate{.competition_id = SEASON};
        std::string expected = CLASS_PATH;
    };
    // Only the gate that passes lets the lookup go on to the walk, which then finds nobody and
    // gives the missing-holder refusal. A refusal inside the gate comes out unchanged and is not
    // treated as a gate that fails.
    const std::vector<Case> cases = {
        {.name = "a gate that passes", .expected = MISSING},
        {.name = "no first team", .team = false},
        {.name = "a first team without a club", .team_club = false},
        {.name = "no +0x50 object", .holder = false},
        {.name = "no X", .x = false},
        {.name = "a gate that fails", .gate = {.flags_34 = 0x40}},
        {.name = "a gate that refuses",
         .gate = {.record_kind = 1, .byte_3a6 = 1},
         .expected = "0x3cc490 (in 0x125e8d0) not transcribed"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            RoleGame g(build);
            const TeamGate gate = lay_out_team_gate(g.writer, c.gate);
            // Cuts the way from the +0x50 object to X while leaving the object itself in place, so
            // this case stays separate from the one without that object.
            if (!c.x) g.writer.write_u64(gate.holder + 0xb0, 0);
            std::vector<std::uint64_t> teams;
            // Laid out directly, because the helper team() always leads to the shared gate and
            // cannot leave out the club or the gate object.
            if (c.team)
                teams.push_back(lay_out_g1_team(g.writer, {.club = c.team_club ? 1U : 0U,
                                                           .competition_50 = c.holder ? gate.holder : 0,
                                                           .manager = g.manager()}));
            // Setting +0xba closes the parent path, which job 150 could otherwise take before the
            // class test.
            const std::uint64_t club = g.club({.teams = teams, .byte_ba = 1});
            EXPECT_EQ(outcome(staff_select_role_holder(g.memory, MODULE, club, 150, 0, true, true)),
                      c.expected)
                << c.name << " " << build_name(build);
        }
}

TEST(StaffSelectRoleHolder, ASwitchCaseTheGameDoesNotHave) {
    for (Build build : BUILDS) {
        RoleGame g(build);
        // A table whose single target is an address the port does not recognise. It must be laid
        // out after the game is built, because the constructor writes the regular switch tables.
        // The port has to refuse such a target instead of picking some case for it.
        const std::uint64_t unknown[] = {UNKNOWN_RVA};
        lay_out_g1_jump_table(g.writer, MODULE, g.rvas, 0x4fffdd0, unknown);
        const std::uint64_t club = g.club({.teams = {g.team(g.manager())}});
        EXPECT_EQ(outcome(staff_select_role_holder(g.memory, MODULE, club, 110, 0, true, true)),
                  "0x3381e80 jump table: unknown target")
            << build_name(build);
    }
    RoleGame g(Build::Reference);
    // For an unreadable club the refusal names +0xba, so that byte is read before the links, the
    // teams and the class.
    EXPECT_EQ(outcome(staff_select_role_holder(g.memory, MODULE, 0x10, 150, 0, true, true)), "club +0xba");
}

} // namespace
} // namespace tessary::interest27::staff_select::role_holder_test
