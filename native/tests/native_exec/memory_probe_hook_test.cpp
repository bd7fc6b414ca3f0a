/*
 * Runs small probe scripts over a hand-made game world and states the output text expected of
 * them. World's constructor lays out people, contracts, clubs, competitions and rings in one
 * ScriptLayout and keeps their addresses; the tests format those addresses into scripts and pass
 * the layout along, so both must come from one World. A ctx line sets the candidate, club, date,
 * mode and level for the port lines after it, until another ctx line replaces it. The last two
 * tests cover a world laid out at translated addresses and the messages for malformed lines.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the manager level path, the club links and competition-object dates, the club
// evaluator's hooks and adapters, the candidate-offer path, the evaluators' walks and the contract-history
// ring hooks, over game objects that the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_hook_test {

namespace {

namespace synthetic = tessary::testkit::synthetic;
using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::hex;
using script_layout::MODULE_BASE;
using script_layout::NOWHERE;
using script_layout::ScriptLayout;

// Puts the year in the upper 16 bits and the day in the lower, so comparing two packed dates as
// integers compares them in time order. Day 1 of 2026 gives 2026 x 65536 + 1 = 132775937. In
// little-endian memory the day comes first and the year two bytes later, the same order as the
// separate day and year writes in World. The year is widened to unsigned before the shift, so no
// year can overflow a signed int.
constexpr std::uint32_t pack(std::uint16_t day, std::uint16_t year) {
    return static_cast<std::uint32_t>(year) << 16 | day;
}

// One world for every routine, in the reference build; today in the game is day 200 of 2026 (the ctx
// lines say so too), with the modes G 0x581c353 = 1 and G 0x581c351 = 0.
struct World {
    // The addresses in the fields below mean something only inside this layout. A test must hand
    // over the layout of the same World whose addresses it formatted into the script.
    ScriptLayout layout;
    // A candidate of 31 without a contract, of value 6,250 at +0x262, with the attribute byte +0x150 at 15
    // and the classes of his slots 0x348, 0x2a0 and 0x2b8 those the hooks expect; one of the same age
    // under the plain contract `contract`, whose event vector holds a loyalty event of day 100 of 2025
    // and one of day 10 of 2026.
    synthetic::G1Person free_candidate, signed_candidate;
    // Kept apart from the candidate so that the events_since case can name each event by its
    // address in the expected output.
    std::uint64_t old_event = 0, new_event = 0;
    // A plain contract (state byte 1, flag byte +0x57 5, bit 1 of +0x2a set, its end day 100 of 2027)
    // and one whose end date follows today (bit 3 of +0x2b).
    std::uint64_t contract = 0, rolling_contract = 0;
    // Candidates of 31 whose date at P +0xfc lies 50 days back, each under a plain contract of kind 2
    // (weight P +0x52 2) with a team of a club without teams: `spared_candidate`'s contract has +0x57 1 and
    // +0x56 3 (the penalty applies on the long horizon), `asking_candidate`'s neither (its ring's best
    // item asks the oracle).
    synthetic::G1Person spared_candidate, asking_candidate;
    // A club whose first team plays a competition of id 7 that has started (+0x1aa 1), its team's value
    // 1,200 and no manager.
    std::uint64_t started_club = 0, started_team = 0, started_competition = 0;
    // A club whose first team plays competition 40 at an entry of standing 0; a competition 40 at an entry
    // of standing -1; a club whose first team plays competition 129985 at an entry of standing 0.
    std::uint64_t club_40 = 0, team_40 = 0, competition_40 = 0, entry_40 = 0, negative_competition = 0;
    std::uint64_t club_129985 = 0;
    // Clubs without teams: one of the exempt id 630, one of id 1.
    std::uint64_t exempt_club = 0, plain_club = 0;
    // A club whose parent link (type 4) leads to `parent`, which has no links.
    std::uint64_t child = 0, parent = 0, parent_link = 0;
    // A competition object dated day 200 of 2026 by its season record (its sub-stage day 150 of 2026), and
    // one whose own date is the unset date.
    std::uint64_t dated_object = 0, undated_object = 0;
    // An undated ring item of type 6 (s = 0) in a ring of one; a ring whose only item has s = -3; contracts
    // holding these rings and one without a ring.
    std::uint64_t type6_item = 0, type6_ring = 0, low_ring = 0;
    std::uint64_t type6_contract = 0, low_contract = 0, ringless_contract = 0;

    // The build's RVAs are a parameter so that the same world can be laid out for another build.
    // The vtables, globals, the switch table and the people take them; clubs, teams, competitions,
    // links, events and rings are plain objects and do not. An object that carries a class or a
    // module constant therefore has to be given rvas, or the translated test would look for it in
    // the wrong place.
    explicit World(const synthetic::BuildRvas& rvas = synthetic::reference_rvas()) {
        synthetic::GameWriter& w = layout.writer();
        // Must agree with the day 200 that ctx() writes. The contract_end_date lines are sent
        // without a ctx line, and the rolling contract still answers day 200 of 2027, one year
        // past this date, so changing it here changes that answer too.
        synthetic::write_game_today(w, MODULE_BASE, rvas, {200, 2026});
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c353, 1);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c351, 0);
        // Both constants are exact in binary, so they print as 1.5 and 1.25 with no rounding
        // digits. The read_k_tthr and read_k_dbl cases ask for them by these same RVAs, one as a
        // 32-bit and one as a 64-bit float.
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c03f70, 1.5F);
        synthetic::write_global_f64(w, MODULE_BASE, rvas, 0x4d90608, 1.25);
        // The candidate-offer path's fixed date: day 1 of 2026.
        synthetic::write_global_u32(w, MODULE_BASE, rvas, 0x4bff83c, pack(1, 2026));
        // The entries belong to consecutive ids from 591 on: 591 gets the first target and answers
        // true, 592 the second and answers false, 593 the third, which is not a known target and
        // is refused. Id 590 lies below the table's first entry and answers false without a
        // target.
        const std::uint64_t switch_targets[] = {0x109f333, 0x109f334, 0x1000};
        synthetic::lay_out_club_switch_table(w, MODULE_BASE, rvas, switch_targets);

        // Maps slot offsets to function RVAs, which is how a contract's class is recognised. Slots
        // 0xd0, 0x120 and 0xe8 are the ones that contract_c3, contract_57 and contract_end_date
        // name when they refuse a contract as an untranscribed class, so dropping one of them
        // breaks the matching line.
        const std::uint64_t contract_table = synthetic::lay_out_vtable(
            w, MODULE_BASE, rvas, {{0x88, 0x319a50}, {0xd0, 0x319ab0}, {0xe8, 0x23ca7e0}, {0x120, 0x319b20}});
        // Builds a contract from the two things that vary between the plain ones, the flag byte
        // +0x2b and the ring at +0x30, where 0 means no ring. No team is written at +0x18, unlike
        // in the penalty contracts further down; the cases that expect a score or none back for a
        // contract without a team rely on that.
        auto lay_out_contract = [&](std::uint8_t byte_2b, std::uint64_t ring) {
            const std::uint64_t laid = synthetic::lay_out_object(w, 0xd0, contract_table);
            // The value 2 is bit 1 alone, the bit contract_flag_hook reports: true for the signed
            // candidate, false for the one without a contract.
            w.write_u8(laid + 0x2a, 2);
            w.write_u8(laid + 0x2b, byte_2b);
            w.write_u16(laid + 0x48, 100);
            w.write_u16(laid + 0x4a, 2027);
            w.write_u8(laid + 0x57, 5);
            w.write_u8(laid + 0xc3, 1);
            w.write_u64(laid + 0x30, ring);
            return laid;
        };
        contract = lay_out_contract(0, 0);
        // The value 0x08 is bit 3. This contract stores the same end date as the plain one, day
        // 100 of 2027, yet answers day 200 of 2027, so with the bit set the stored date gives way
        // to one worked out from today.
        rolling_contract = lay_out_contract(0x08, 0);

        // Builds a candidate born on day 50 of 1995, who is 31 on day 200 of 2026 and 17 on day
        // 200 of 2012, the year the youth_guard case puts in its ctx line. The birthday falls
        // before day 200, so the plain difference of the years is the age. A main_contract of 0
        // leaves him without a contract.
        auto lay_out_candidate = [&](std::uint64_t main_contract) {
            synthetic::G1Person person = synthetic::lay_out_g1_person(
                w, MODULE_BASE, rvas,
                {.birth_day = 50,
                 .birth_year = 1995,
                 .contract = main_contract,
                 .full_object_slots = {{0x348, 0x1669020}, {0x2a0, 0x15fe840}, {0x2b8, 0x15fe7d0}},
                 .candidate = synthetic::G1CandidateFields{.attributes = {{0, 15}}}});
            w.write_u16(person.person + 0x262, 6250);
            return person;
        };
        free_candidate = lay_out_candidate(0);
        signed_candidate = lay_out_candidate(contract);

        // The same four slots as the plain table plus 0x100. It is a separate table so that the
        // plain contracts keep a class without that slot.
        const std::uint64_t penalty_contract_table = synthetic::lay_out_vtable(
            w, MODULE_BASE, rvas,
            {{0x88, 0x319a50}, {0xd0, 0x319ab0}, {0xe8, 0x23ca7e0}, {0x100, 0x319ae0}, {0x120, 0x319b20}});
        // The penalty contracts lead through a team to a club that has no teams. The team is what
        // sets them apart from the plain contracts: with it the evaluator goes on to the penalty
        // or the oracle, without it the score comes straight back.
        const std::uint64_t teamless_club = synthetic::lay_out_g1_club(w, {.id = 12});
        const std::uint64_t contract_team = synthetic::lay_out_g1_team(w, {.id = 23, .club = teamless_club});
        // Both parameters are bytes in the order +0x56, +0x57, so swapping them at a call still
        // compiles and quietly builds a different candidate. The call with 3 and 1 makes the one
        // who is charged the penalty, the call with 0 and 0 the one whose evaluation ends at the
        // unknown point.
        auto lay_out_penalty_candidate = [&](std::uint8_t byte_56, std::uint8_t byte_57) {
            const std::uint64_t laid = synthetic::lay_out_object(w, 0xd0, penalty_contract_table);
            w.write_u64(laid + 0x18, contract_team);
            w.write_u16(laid + 0x44, 150);
            w.write_u16(laid + 0x46, 2026);
            w.write_u16(laid + 0x48, 100);
            w.write_u16(laid + 0x4a, 2029);
            w.write_u8(laid + 0x56, byte_56);
            w.write_u8(laid + 0x57, byte_57);
            w.write_u8(laid + 0xc3, 2);
            synthetic::G1Person person = lay_out_candidate(laid);
            // The offsets +0x52 and +0xfc are counted from P, which starts eight bytes below
            // vbase2. Written from vbase2 itself they would land eight bytes too far on.
            const std::uint64_t base = person.vbase2 - 8;
            w.write_u8(base + 0x52, 2);
            // Day 150 is 50 days before today's day 200. This is the 50 in the penalty's (250 + 1
            // - 50) = 201 days, and the 2 written just above is its factor 2, so moving either
            // date changes the three expected penalty scores.
            w.write_u16(base + 0xfc, 150);
            w.write_u16(base + 0xfe, 2026);
            return person;
        };
        spared_candidate = lay_out_penalty_candidate(3, 1);
        asking_candidate = lay_out_penalty_candidate(0, 0);
        // The two dates lie on either side of the offer path's fixed date, day 1 of 2026. The
        // later event makes that path refuse the signed candidate, while the earlier one shows up
        // only when events_since is asked from day 100 of 2025.
        old_event = synthetic::lay_out_g1_event(w, {.date = {100, 2025}, .code = 0x35});
        new_event = synthetic::lay_out_g1_event(w, {.date = {10, 2026}, .code = 0x35});
        const std::uint64_t events[] = {old_event, new_event};
        synthetic::write_g1_event_vector(w, signed_candidate, events);

        // The competition hangs on the team's +0x58 here, while the teams of competitions 40 and
        // 129985 carry theirs at +0x50. The case for team_nation_entry uses the difference: it
        // finds the entry for team_40 and none for this team.
        started_competition = synthetic::lay_out_g1_competition(w, {.id = 7, .stage_1aa = 1});
        started_team = synthetic::lay_out_g1_team(
            w, {.id = 21, .competition_58 = started_competition, .value_a8 = 1200});
        started_club = synthetic::lay_out_g1_club(w, {.id = 9, .teams = {started_team}});

        competition_40 = synthetic::lay_out_g1_competition(w, {.id = 40});
        // The entry's address is kept because team_nation_entry answers with it. Its standing of 0
        // makes comp_entry_negative false; the -1 on the second competition 40 below makes it
        // true, so zero does not count as negative.
        entry_40 = synthetic::lay_out_g1_competition_entry(w, competition_40, 0, 0);
        team_40 = synthetic::lay_out_g1_team(w, {.id = 22, .competition_50 = competition_40});
        club_40 = synthetic::lay_out_g1_club(w, {.id = 10, .teams = {team_40}});
        // Team and club refer to each other: the club needs the team's address when it is laid
        // out, so the link back at +0x30 can be written only afterwards. It is the read that
        // team_nation_entry names when it refuses a team.
        w.write_u64(team_40 + 0x30, club_40);
        negative_competition = synthetic::lay_out_g1_competition(w, {.id = 40});
        synthetic::lay_out_g1_competition_entry(w, negative_competition, 1, -1);
        // Competition 129985 separates the two flag routines. club_comp_flag is true for this club
        // and for that of competition 40, while club_comp_flag_fallback is true for this one and
        // false for the other.
        const std::uint64_t competition_129985 = synthetic::lay_out_g1_competition(w, {.id = 129985});
        synthetic::lay_out_g1_competition_entry(w, competition_129985, 0, 0);
        const std::uint64_t team_129985 =
            synthetic::lay_out_g1_team(w, {.id = 23, .competition_50 = competition_129985});
        club_129985 = synthetic::lay_out_g1_club(w, {.id = 11, .teams = {team_129985}});
        w.write_u64(team_129985 + 0x30, club_129985);

        // The two clubs differ in their id alone. Id 630 makes club_finance_competition true and
        // team_value_guard answer none; id 1 gives false and a refusal, so neither answer can come
        // from the missing teams.
        exempt_club = synthetic::lay_out_g1_club(w, {.id = 630});
        plain_club = synthetic::lay_out_g1_club(w, {.id = 1});

        // Both clubs must exist before the link, which takes the address of each. The link goes
        // into the child's vector alone, so club_parent_link finds it from the child and answers
        // none from the parent.
        parent = synthetic::lay_out_linked_club(w);
        child = synthetic::lay_out_linked_club(w);
        parent_link = synthetic::lay_out_club_link(w, {.target = parent, .owner = child, .type = 4});
        const std::uint64_t links[] = {parent_link};
        synthetic::write_g1_club_links(w, child, links);

        // The two dates are kept apart so that the answers cannot be mixed up:
        // object_children_walk gives day 200 and object_first_child day 150. The undated object
        // gets no season record, and the walk answers none for it.
        dated_object = synthetic::lay_out_competition_object(
            w, {.season = synthetic::lay_out_season_record(w, pack(200, 2026), pack(150, 2026))});
        undated_object = synthetic::lay_out_competition_object(w, {});

        // The item's address is kept because ring_find must answer with it. The two rings differ
        // in type, 6 against 9, and in s, 0 against -3. With s = -3 ring_find_oracle and
        // contract_ring_guard answer without asking the unknown point; with s = 0 they go on to
        // ask it and are refused.
        type6_item = synthetic::lay_out_g1_ring_item(w, {.type = 6});
        const std::uint64_t type6_items[] = {type6_item};
        type6_ring = synthetic::lay_out_g1_history_ring(w, 1, 0, type6_items);
        const std::uint64_t low_items[] = {synthetic::lay_out_g1_ring_item(w, {.byte_18 = -3, .type = 9})};
        low_ring = synthetic::lay_out_g1_history_ring(w, 1, 0, low_items);
        type6_contract = lay_out_contract(0, type6_ring);
        low_contract = lay_out_contract(0, low_ring);
        ringless_contract = lay_out_contract(0, 0);
    }

    // The ctx line of a candidate evaluated for a club, today, with the mode and club level given.
    static std::string ctx(std::uint64_t person, std::uint64_t club, unsigned mode = 4, unsigned level = 0,
                           std::uint16_t year = 2026) {
        // The day is fixed at 200 and only the year can be given, which is enough to change a
        // candidate's age without touching the world. The mode and the club level come last, in
        // that order; both are plain unsigned numbers, so a swap at a call would not be noticed by
        // the compiler.
        return fmt::format("ctx {:#x} {:#x} 0 200 {} 0 {} {}\n", person, club, year, mode, level);
    }
};

TEST(MemoryProbeHook, PortLinesAnswerTheManagerLevelPath) {
    World world;
    const std::string free = hex(world.free_candidate.person);
    // This candidate has no contract and this club's team has no manager, so the path meets
    // neither of them on its way to an answer.
    const std::string ctx = World::ctx(world.free_candidate.person, world.started_club);
    // A score of 10000 comes back as -40000, which is 50000 less, whatever the flags are. The pair
    // (1, 0) turns into (0, 0) on the way, but only if the path runs: with -100000 both the score
    // and the pair come back as they went in. The next case fixes the edge, since -99999 already
    // reads the person and is refused at address 0x10. The refusals for NOWHERE name the first
    // read of each routine, so they also pin the order of the reads.
    const Case cases[] = {
        {"manager_level_path: the pair in as one record, the value and the pair out",
         ctx + "port manager_level_path 1,1 -100000\nport manager_level_path 1,1 10000\n"
               "port manager_level_path 1,0 10000\nport manager_level_path 0,0 10000\n"
               "port manager_level_path 1,0 -100000\n",
         // (1, 0) is asked again: the finance test refuses here, so the pair comes back invalid.
         "value -100000 1 1\nvalue -40000 1 1\nvalue -40000 0 0\nvalue -40000 0 0\nvalue -100000 1 0\n"},
        {"manager_level_path: a refusal",
         World::ctx(0x10, world.started_club) + "port manager_level_path 1,1 -99999\n",
         "refusal person vbtable\n"},
        {"club_comp_flag and its fallback: competition 40, then 129985",
         fmt::format("port club_comp_flag {0}\nport club_comp_flag {1}\nport club_comp_flag {2}\n"
                     "port club_comp_flag_fallback {0}\nport club_comp_flag_fallback {1}\n"
                     "port club_comp_flag_fallback {2}\nport club_comp_flag_fallback {3}\n",
                     hex(world.club_40), hex(world.club_129985), NOWHERE, hex(world.plain_club)),
         "value true\nvalue true\nrefusal club teams\nvalue false\nvalue true\nrefusal club teams\n"
         "value false\n"},
        {"comp_entry_negative: the entry's sign",
         fmt::format(
             "port comp_entry_negative {}\nport comp_entry_negative {}\nport comp_entry_negative {}\n",
             hex(world.competition_40), hex(world.negative_competition), NOWHERE),
         "value false\nvalue true\nrefusal comp +0x60\n"},
        {"read_k_tthr and read_k_dbl: the module's constants",
         "port read_k_tthr 0x4c03f70\nport read_k_tthr 0x10\nport read_k_dbl 0x4d90608\n"
         "port read_k_dbl 0x10\n",
         "value 1.5\nrefusal K tthr\nvalue 1.25\nrefusal K dbl\n"},
        {"person_c150_flag",
         fmt::format("port person_c150_flag {}\nport person_c150_flag {}\n", free, NOWHERE),
         "value true\nrefusal C vt+0x348\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeHook, PortLinesAnswerTheClubLinksTheSwitchAndTheDates) {
    World world;
    const std::string child = hex(world.child), parent = hex(world.parent);
    const std::string dated = hex(world.dated_object), undated = hex(world.undated_object);
    // For club_links_entry the parent counts, but neither the club itself nor a club of 0 does. In
    // stage_dates_before the day itself is included: the object dated day 200 is true for day 200
    // and false for day 199. The object without a date is false, not refused. Depth 33 is refused
    // for the very object and day that answer true at depth 0, so the depth argument is checked as
    // well as passed on.
    const Case cases[] = {
        {"club_parent_link",
         fmt::format("port club_parent_link {}\nport club_parent_link {}\nport club_parent_link {}\n", child,
                     parent, NOWHERE),
         fmt::format("value {}\nvalue none\nrefusal club links\n", hex(world.parent_link))},
        {"club_links_entry: the parent, the club itself, no club",
         fmt::format("port club_links_entry {0} {1}\nport club_links_entry {0} {0}\n"
                     "port club_links_entry {0} 0\nport club_links_entry {2} {1}\n",
                     child, parent, NOWHERE),
         "value true\nvalue false\nvalue false\nrefusal club +0x163\n"},
        {"jump_table_target: the two known targets, an unknown one, an id out of the range",
         "port jump_table_target 591\nport jump_table_target 592\nport jump_table_target 593\n"
         "port jump_table_target 590\nport jump_table_target 795\n",
         "value true\nvalue false\nrefusal 0x109f310 jump table target\nvalue false\nvalue false\n"},
        {"object_children_walk and object_first_child: day, then year",
         fmt::format("port object_children_walk {0}\nport object_children_walk {1}\n"
                     "port object_children_walk {2}\nport object_first_child {0}\n"
                     "port object_first_child {2}\n",
                     dated, undated, NOWHERE),
         "value 200 2026\nvalue none\nrefusal obj +0x4f8\nvalue 150 2026\nrefusal obj +0x39e\n"},
        {"stage_dates_before: the object, the day, the year, the depth",
         fmt::format("port stage_dates_before {0} 200 2026 0\nport stage_dates_before {0} 199 2026 0\n"
                     "port stage_dates_before {1} 200 2026 0\nport stage_dates_before {0} 200 2026 33\n",
                     dated, undated),
         "value true\nvalue false\nvalue false\nrefusal 0x1342e30 recursion too deep\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeHook, PortLinesAnswerTheAdaptersAndTheWalks) {
    World world;
    const std::string ctx = World::ctx(world.free_candidate.person, world.plain_club, 4, 4);
    // Differs from ctx in the last field alone, level 5 instead of 4, so that
    // hook_teams_objectives is run at both levels.
    const std::string ctx_level_5 = World::ctx(world.free_candidate.person, world.plain_club, 4, 5);
    // The penalty is taken off the score: 500 - 6 x 2 x 201 x 1000 = 500 - 2412000 = -2411500.
    // With a first argument of 7 the factor is 11 - 7 = 4 and 1608000 comes off; a first argument
    // of 0 costs the same 2412000 as 5 does. Mode 3 is refused for this candidate but gives 500
    // for the signed one, so a contract without a team ends the term before the mode matters.
    // Scores of -100000 and below come back before any read, while -99999 goes on.
    const Case cases[] = {
        {"the league stage callable: its environment and its three ways, all the stage entry",
         ctx + "port league_stage_environment\nport league_stage_dispatch 0 0 0\n"
               "port league_stage_dispatch 1 0 0\nport league_stage_dispatch 2 0 0\n"
               "port league_stage_dispatch 0 1 2\n",
         "value 0x180000000 200 2026\nvalue 4294967295 4294967295 0x0 -1 255 -1\n"
         "value 4294967295 4294967295 0x0 -1 255 -1\nvalue 4294967295 4294967295 0x0 -1 255 -1\n"
         "refusal COMP +0xb0\n"},
        {"hook_club_links ignores the context; hook_jump_table takes its module base",
         fmt::format("ctx 0 0 0 0 0 0 0 0\nport hook_club_links {0} {1}\nport hook_club_links {2} {1}\n"
                     "port hook_jump_table 591\nport hook_jump_table 593\n",
                     hex(world.child), hex(world.parent), NOWHERE),
         "value true\nrefusal club +0x163\nvalue true\nrefusal 0x109f310 jump table target\n"},
        {"hook_teams_objectives: the ctx line's club level (the club has no teams: the score back)",
         ctx + "port hook_teams_objectives 7\n" + ctx_level_5 + "port hook_teams_objectives 7\n",
         "value 7\nvalue 7\n"},
        {"hook_person_links_nation and hook_person_team_competition reach their walks",
         ctx + fmt::format("port hook_person_links_nation {} 7\nport hook_person_team_competition -100000\n"
                           "port hook_person_team_competition 7\n",
                           hex(world.started_club)),
         "value 7\nvalue -100000\n"
         "refusal 0x37620b0 @0x3762122: person team through vt+0x228/0x3f0 (no FULL contract) not ported\n"},
        {"hook_person_c262: the current club, the kind, the score",
         ctx + fmt::format("port hook_person_c262 {0} 1 -100000\n", hex(world.started_club)) +
             World::ctx(world.free_candidate.person, 0x10) +
             fmt::format("port hook_person_c262 {0} 1 0\n", hex(world.started_club)),
         "value -100000\nrefusal club teams\n"},
        {"the walks refuse, but where the game returns the score before reading; the links and objectives "
         "walks and the stage entry answer",
         ctx + fmt::format(
                   "port club_nation_finance\nport walk_club_teams_objectives 4 7\n"
                   "port walk_club_teams_objectives 5 7\nport walk_club_teams_objectives 5 -100001\n"
                   "port walk_person_links_nation {} 9 7\nport eval_person_team_competition 5 9 -100000\n"
                   "port eval_person_team_competition 5 9 -99999\nport league_stage_entry 200 2026 0 0\n",
                   hex(world.started_club)),
         "refusal G 0x580ec28\nvalue 7\nvalue 7\n"
         "value -100001\nvalue 7\nvalue -100000\n"
         "refusal 0x37620b0 @0x3762122: person team through vt+0x228/0x3f0 (no FULL contract) not ported\n"
         "value 4294967295 4294967295 0x0 -1 255 -1\n"},
        {"eval_person_team_competition runs the ported term: a contract without a team gives the score back",
         World::ctx(world.signed_candidate.person, world.plain_club, 9) +
             "port eval_person_team_competition 5 9 500\nport eval_person_team_competition 5 3 500\n",
         "value 500\nvalue 500\n"},
        {"eval_person_team_competition: (11 - 5) x 2 x (250 + 1 - 50) x 1000 off the score, mode 3 and 8 "
         "refused, the oracle's point refused outside an enumeration",
         World::ctx(world.spared_candidate.person, world.plain_club, 9) +
             "port eval_person_team_competition 5 9 500\nport eval_person_team_competition 0 9 -99999\n"
             "port eval_person_team_competition 7 9 0\nport eval_person_team_competition 5 3 500\n"
             "port eval_person_team_competition 5 8 500\n" +
             World::ctx(world.asking_candidate.person, world.plain_club, 9) +
             "port eval_person_team_competition 5 9 500\n",
         "value -2411500\nvalue -2511999\nvalue -1608000\n"
         "refusal 0x37620b0 MODE 3/8 path (G 0x581f370 vt+0x220, 0x27b3e60, 0x1986480) not ported\n"
         "refusal 0x37620b0 MODE 3/8 path (G 0x581f370 vt+0x220, 0x27b3e60, 0x1986480) not ported\n"
         "refusal unknown point outside an enumeration\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeHook, PortLinesAnswerTheCandidateOfferPath) {
    World world;
    // Both lines use mode 3 and the same club, so the candidate's contract and its events are what
    // separates their answers.
    const std::string free_ctx = World::ctx(world.free_candidate.person, world.plain_club, 3);
    const std::string signed_ctx = World::ctx(world.signed_candidate.person, world.plain_club, 3);
    // The free candidate's 5 passes through; the signed one is refused over the event of day 10 of
    // 2026. With -100001 the same candidate gets the score back, so the low score is tested before
    // the events are. For events_since the start day counts: from day 100 of 2025 the event of
    // that very day is listed, and the output keeps the vector's order, older first. A candidate
    // with no events answers empty, which differs from the refusal for an unreadable vector.
    const Case cases[] = {
        {"candidate_offer_path and its hook: the score through, an event since the fixed date refused",
         free_ctx + "port candidate_offer_path 5\nport offer_path_hook 5\n" + signed_ctx +
             "port candidate_offer_path 5\nport candidate_offer_path -100001\nport offer_path_hook 5\n" +
             World::ctx(0x10, world.plain_club, 3) + "port candidate_offer_path 5\n",
         "value 5\nvalue 5\nrefusal event 0x35 (loyalty term, reason 0x34) not ported\nvalue -100001\n"
         "refusal event 0x35 (loyalty term, reason 0x34) not ported\nrefusal person vbtable\n"},
        {"events_since: the owner, the filter mode, the skip flag, the day and year",
         fmt::format("port events_since {0} 2 0 1 2026\nport events_since {0} 2 0 100 2025\n"
                     "port events_since {1} 2 0 1 2026\nport events_since {2} 2 0 1 2026\n",
                     hex(world.signed_candidate.vbase2), hex(world.free_candidate.vbase2), NOWHERE),
         fmt::format("value {0}\nvalue {1} {0}\nvalue empty\nrefusal event vector\n", hex(world.new_event),
                     hex(world.old_event))},
        {"negotiation_guard: the contract manager, the person sub-object, the club",
         fmt::format("port negotiation_guard 0 0 {0}\nport negotiation_guard 0 {1} {0}\n"
                     "port negotiation_guard 0 {1} {2}\n",
                     hex(world.plain_club), hex(world.free_candidate.sub_object), NOWHERE),
         "value none\nvalue none\nrefusal club teams\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeHook, PortLinesAnswerTheClubEvaluatorHooks) {
    World world;
    const std::string free_ctx = World::ctx(world.free_candidate.person, world.started_club);
    const std::string signed_ctx = World::ctx(world.signed_candidate.person, world.started_club);
    // Address 0x10 has no person behind it. A hook run under this line shows whether it reads the
    // candidate at all, and which read comes first.
    const std::string nowhere_ctx = World::ctx(0x10, world.started_club);
    const std::string plain = hex(world.plain_club), contract = hex(world.contract);
    // For youth_guard the age comes from the ctx line: the world's own date stays in 2026, but
    // with 2012 in the line the candidate is 2012 - 1995 = 17 and is refused, unless the score is
    // already as low as -100001. person_list_guard compares the function found in the given slot
    // with the expected RVA: 0x15fe840 is what the layout put at 0x2a0, while 0x15fe7d0 belongs to
    // slot 0x2b8, so the second line is refused under the label from its own arguments.
    const Case cases[] = {
        {"special_team_ids: the game's list in ascending order", "port special_team_ids\n",
         "value 164040 31051842 72006961 72006962 72006963 72006964 72006965 72006966 72006967 72006968 "
         "72006970 72006971 72006972 72006973 72006974 72023745 72023748 72023794 72037352 72037354 72042356 "
         "72042360 72047536 72049317 72053495 90086693 2000034550 2000034551 2000153734\n"},
        {"special_team_hook: a current club without teams",
         free_ctx + fmt::format("port special_team_hook {}\nport special_team_hook {}\n", plain, NOWHERE),
         "value 0\nrefusal CUR teams\n"},
        {"nation_reputation_veto reaches the team's club nation, which is not carried out",
         free_ctx + fmt::format("port nation_reputation_veto {}\n", plain) + nowhere_ctx +
             fmt::format("port nation_reputation_veto {}\n", plain),
         "refusal person vt+0x4d8: untranscribed class\nrefusal person vbtable[4]\n"},
        {"club_list_guard: no current club, one without teams, one not laid out",
         free_ctx + fmt::format("port club_list_guard 0\nport club_list_guard {}\nport club_list_guard {}\n",
                                plain, NOWHERE),
         "value false\nvalue false\nrefusal CUR teams\n"},
        {"youth_guard: the current club, the score; a candidate of 17 refused",
         free_ctx + fmt::format("port youth_guard {0} 7\n", plain) +
             World::ctx(world.free_candidate.person, world.started_club, 4, 0, 2012) +
             fmt::format("port youth_guard {0} 7\nport youth_guard {0} -100001\n", plain),
         "value 7\nrefusal 0x3763b80 @0x3763c48 (age ≤ 17 path) not ported\nvalue -100001\n"},
        {"contract_flag_hook: bit 1 of the contract's +0x2a, false without one",
         signed_ctx + fmt::format("port contract_flag_hook {0}\nport contract_flag_hook 0\n", plain) +
             free_ctx + fmt::format("port contract_flag_hook {0}\n", plain) + nowhere_ctx +
             fmt::format("port contract_flag_hook {0}\n", plain),
         "value true\nvalue false\nvalue false\nrefusal person vbtable\n"},
        {"person_list_guard: the candidate, the slot, the expected RVA, the label",
         fmt::format("port person_list_guard {0} 0x2a0 0x15fe840 C_vt+0x2a0\n"
                     "port person_list_guard {0} 0x2a0 0x15fe7d0 C_vt+0x2a0\n",
                     hex(world.free_candidate.person)),
         "value false\nrefusal C_vt+0x2a0\n"},
        {"team_nation_entry: the entry of competition 40, none for another",
         fmt::format("port team_nation_entry {}\nport team_nation_entry {}\nport team_nation_entry {}\n",
                     hex(world.team_40), hex(world.started_team), NOWHERE),
         fmt::format("value {}\nvalue none\nrefusal team +0x30\n", hex(world.entry_40))},
        {"team_manager: 0 without a manager",
         fmt::format("port team_manager {}\nport team_manager {}\n", hex(world.started_team), NOWHERE),
         "value 0x0\nrefusal team +0x28\n"},
        {"contract_c3, contract_57 and contract_end_date",
         fmt::format(
             "port contract_c3 {0}\nport contract_c3 {1}\nport contract_57 {0}\nport contract_57 {1}\n"
             "port contract_end_date {0}\nport contract_end_date {2}\nport contract_end_date {1}\n",
             contract, NOWHERE, hex(world.rolling_contract)),
         "value 1\nrefusal contract vt+0xd0: untranscribed class\nvalue 5\n"
         "refusal contract vt+0x120: untranscribed class\nvalue 100 2027\nvalue 200 2027\n"
         "refusal contract vt+0xe8: untranscribed class\n"},
        {"club_finance_competition: an exempt id, a club without teams",
         fmt::format("port club_finance_competition {}\nport club_finance_competition {}\n"
                     "port club_finance_competition {}\n",
                     hex(world.exempt_club), plain, NOWHERE),
         "value true\nvalue false\nrefusal club id\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeHook, PortLinesAnswerTheRingHooks) {
    World world;
    const std::string type6_ring = hex(world.type6_ring), low_ring = hex(world.low_ring);
    const std::string exempt = hex(world.exempt_club), plain = hex(world.plain_club);
    // The low ring's item has no field in World, so its address is read back from the ring at +8.
    // team0_value with flag 0 answers 1500 without reading the address; with flag 1 it reads the
    // team, and a failure carries the label given. The dates step back over the new year by the
    // length of the earlier year: day 10 less 31 is -21, which is 366 - 21 = 345 in leap year 2024
    // and 365 - 21 = 344 in 2023. Day 40 of 2026 stays in its year as day 9.
    const Case cases[] = {
        {"ring_find: the ring, the predicate",
         fmt::format("port ring_find {0} type_6\nport ring_find {0} type_9\nport ring_find {1} type_9\n"
                     "port ring_find {2} second_code\n",
                     type6_ring, low_ring, NOWHERE),
         fmt::format("value {}\nvalue none\nvalue {}\nrefusal ring count\n", hex(world.type6_item),
                     hex(world.layout.u64(world.low_ring + 8)))},
        {"ring_find_oracle: the unknown point asked outside an enumeration",
         fmt::format("port ring_find_oracle {}\nport ring_find_oracle {}\n", low_ring, type6_ring),
         "value none\nrefusal unknown point outside an enumeration\n"},
        {"team_value_guard: the club, the current club",
         fmt::format("port team_value_guard {0} {1}\nport team_value_guard {1} {1}\n"
                     "port team_value_guard {2} {1}\n",
                     exempt, plain, NOWHERE),
         "value none\nrefusal 0x3758b60 @0x3758f27: 0x27b3e60 not ported\nrefusal CLUB teams\n"},
        {"team0_value: 1500 without a team",
         fmt::format("port team0_value 0 0 no_team\nport team0_value 1 {}\nport team0_value 1 {} a_label\n",
                     hex(world.started_team) + " team_value", NOWHERE),
         "value 1500\nvalue 1200\nrefusal a_label\n"},
        {"club_competition: the first team's competition",
         fmt::format("port club_competition {}\nport club_competition {}\nport club_competition {}\n",
                     hex(world.started_club), plain, NOWHERE),
         fmt::format("value {}\nvalue none\nrefusal club teams\n", hex(world.started_competition))},
        {"contract_ring_guard: the contract, the current club",
         World::ctx(world.signed_candidate.person, world.started_club) +
             fmt::format("port contract_ring_guard {0} {3}\nport contract_ring_guard {1} {3}\n"
                         "port contract_ring_guard {2} {3}\nport contract_ring_guard {4} {3}\n",
                         hex(world.ringless_contract), hex(world.low_contract), hex(world.type6_contract),
                         plain, NOWHERE),
         "value 0\nvalue 0\nrefusal unknown point outside an enumeration\nrefusal K +0x30 ring\n"},
        {"contract_expiry_guard: none for a contract without a team, refused without a contract",
         World::ctx(world.signed_candidate.person, world.started_club) + "port contract_expiry_guard\n" +
             World::ctx(world.free_candidate.person, world.started_club) + "port contract_expiry_guard\n",
         "value none\nrefusal 0x3783d60 @0x3783daa: person vt+0x228 / vt+0x3f0 path not ported\n"},
        {"date_31_days_before: day, then year, across a year's end",
         "port date_31_days_before 10 2025\nport date_31_days_before 10 2024\nport date_31_days_before 40 "
         "2026\n",
         "value 345 2024\nvalue 344 2023\nvalue 9 2026\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// A world of the translated build: its tables, globals and classes are found once its translation is
// installed.
TEST(MemoryProbeHook, ATranslateLineCarriesToTheHookLines) {
    // The objects are the same as in the other tests, but their classes, globals and switch table
    // sit at the translated RVAs. The port lines go on naming the reference RVAs, such as
    // 0x4c03f70.
    World world(synthetic::translated_rvas());
    std::string translate = "translate";
    // All pairs go on one line as reference:translated in hex, each with a space in front. The
    // newline that ends the command is added where the script is put together, so none may be
    // added here.
    for (const auto& pair : synthetic::gate1_translation_pairs())
        translate += fmt::format(" {:#x}:{:#x}", pair.key, pair.value);
    // Five lines that depend on the build in different ways: two on the switch table, one on a
    // constant, one on a person's class and one on a contract's class. Their order fixes the order
    // of the fifteen expected results.
    const std::string lines =
        fmt::format("port jump_table_target 591\nport jump_table_target 592\nport read_k_tthr 0x4c03f70\n"
                    "port person_c150_flag {}\nport contract_end_date {}\n",
                    hex(world.free_candidate.person), hex(world.rolling_contract));
    // The same five lines run three times. Without a translation all five are refused, with it all
    // five answer, and after translate off the first five refusals return word for word. The last
    // round shows that nothing found under the translation is kept once it is off.
    expect_answers(world.layout,
                   {"reference, translated, reference again",
                    lines + translate + "\n" + lines + "translate off\n" + lines,
                    "refusal jump table 0x4dd9d70\nrefusal jump table 0x4dd9d70\nrefusal K tthr\n"
                    "refusal C vt+0x348\nrefusal contract vt+0xe8: untranscribed class\n"
                    "value true\nvalue false\nvalue 1.5\nvalue true\nvalue 200 2027\n"
                    "refusal jump table 0x4dd9d70\nrefusal jump table 0x4dd9d70\nrefusal K tthr\n"
                    "refusal C vt+0x348\nrefusal contract vt+0xe8: untranscribed class\n"});
}

TEST(MemoryProbeHook, MalformedArgumentsEndTheRun) {
    // Each entry pairs a line with the message it must give. Out-of-range values sit just past a
    // limit where they can: 256 for a byte, 65536 for 16 bits, 2147483648 for a signed 32-bit
    // score and 2 for a flag. Routines that take no argument are given one, to show that extra
    // words are refused and not skipped. A new port line should get an entry here with its last
    // argument left off.
    const BadLine cases[] = {
        {"port manager_level_path 1 0", "a flag pair is 2 fields joined by commas, not 1 (1)"},
        {"port manager_level_path 1,0,0 0", "a flag pair is 2 fields joined by commas, not 3 (1,0,0)"},
        {"port manager_level_path 1,x 0", "\"x\" is not a number"},
        {"port manager_level_path 1,2147483648 0", "a flag value is out of range (2147483648)"},
        {"port manager_level_path 1,1", "manager_level_path needs a running value"},
        {"port club_comp_flag", "club_comp_flag needs a club"},
        {"port club_comp_flag_fallback", "club_comp_flag_fallback needs a club"},
        {"port comp_entry_negative", "comp_entry_negative needs a competition"},
        {"port read_k_tthr", "read_k_tthr needs an RVA"},
        {"port read_k_dbl 1 2", "unexpected word \"2\" after the arguments of read_k_dbl"},
        {"port person_c150_flag", "person_c150_flag needs a candidate"},
        {"port club_parent_link", "club_parent_link needs a club"},
        {"port club_links_entry 0x1000", "club_links_entry needs a second club"},
        {"port jump_table_target 65536", "an id is out of range (65536)"},
        {"port object_children_walk", "object_children_walk needs an object"},
        {"port object_first_child", "object_first_child needs an object"},
        {"port stage_dates_before 0x1000 1 2026", "stage_dates_before needs a depth"},
        {"port league_stage_dispatch 3 0 0", "a way of calling is 0, 1 or 2 (3)"},
        {"port league_stage_dispatch 0 0", "league_stage_dispatch needs a competition"},
        {"port league_stage_environment 0",
         "unexpected word \"0\" after the arguments of league_stage_environment"},
        {"port hook_club_links 0x1000", "hook_club_links needs a second club"},
        {"port hook_teams_objectives", "hook_teams_objectives needs a score"},
        {"port hook_person_links_nation 0x1000", "hook_person_links_nation needs a score"},
        {"port hook_person_c262 0x1000 256 0", "a move kind is out of range (256)"},
        {"port hook_person_team_competition", "hook_person_team_competition needs a score"},
        {"port hook_jump_table -1", "an id cannot be negative (-1)"},
        {"port candidate_offer_path", "candidate_offer_path needs a score"},
        {"port offer_path_hook 2147483648", "a score is out of range (2147483648)"},
        {"port events_since 0x1000 2 2 1 2026", "a skip flag is out of range (2)"},
        {"port negotiation_guard 0 0", "negotiation_guard needs a club"},
        {"port special_team_ids 1", "unexpected word \"1\" after the arguments of special_team_ids"},
        {"port special_team_hook", "special_team_hook needs a current club"},
        {"port nation_reputation_veto", "nation_reputation_veto needs a current club"},
        {"port club_list_guard", "club_list_guard needs a current club"},
        {"port youth_guard 0x1000", "youth_guard needs a score"},
        {"port contract_flag_hook", "contract_flag_hook needs a current club"},
        {"port person_list_guard 0x1000 0x2a0 0x15fe840", "person_list_guard needs a label"},
        {"port team_nation_entry", "team_nation_entry needs a team"},
        {"port team_manager", "team_manager needs a team"},
        {"port contract_c3", "contract_c3 needs a contract"},
        {"port contract_57", "contract_57 needs a contract"},
        {"port contract_end_date", "contract_end_date needs a contract"},
        {"port club_finance_competition", "club_finance_competition needs a club"},
        {"port club_nation_finance 0", "unexpected word \"0\" after the arguments of club_nation_finance"},
        {"port walk_club_teams_objectives 256 0", "a club level is out of range (256)"},
        {"port walk_person_links_nation 0x1000 1", "walk_person_links_nation needs a score"},
        {"port eval_person_team_competition 5 9", "eval_person_team_competition needs a score"},
        {"port league_stage_entry 200 2026 0", "league_stage_entry needs a competition"},
        {"port ring_find 0x1000", "ring_find needs a ring predicate"},
        {"port ring_find 0x1000 type_7",
         "a ring predicate is type_6, type_9, type_10, type_24, type_30, type_12_s2, type_41_s2, code_675 or "
         "second_code (type_7)"},
        {"port ring_find_oracle", "ring_find_oracle needs a ring"},
        {"port team_value_guard 0x1000", "team_value_guard needs a current club"},
        {"port team0_value 2 0 label", "a presence flag is out of range (2)"},
        {"port club_competition", "club_competition needs a club"},
        {"port contract_ring_guard 0x1000", "contract_ring_guard needs a current club"},
        {"port contract_expiry_guard 0",
         "unexpected word \"0\" after the arguments of contract_expiry_guard"},
        {"port date_31_days_before 10", "date_31_days_before needs a year"},
    };
    // The well-formed line works on its two numbers alone, so it has an answer without a layout or
    // a ctx line: day 10 of 2025 less 31 days is day 345 of 2024.
    for (const auto& c : cases)
        expect_bad_line(c, "port date_31_days_before 10 2025", "value 345 2024\n");
}

} // namespace

} // namespace memory_probe_hook_test
