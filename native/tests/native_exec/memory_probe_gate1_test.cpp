/*
 * Feeds scripts of port lines to the memory probe and checks the answers, refusals and errors it
 * gives. Two fixtures lay out a small game world as memory lines, and the tests print the
 * addresses of its objects into the port lines. A case usually pairs an object that a routine can
 * answer with one it must refuse, often differing in a single field, so that the refusal's label
 * shows which branch was reached. The lines of a script take effect in order: a module, ctx,
 * memory or translate line acts on the port lines after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "memory_probe_script.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for Gate 1's routines, over game objects that the test kit's Gate 1 layout lays out
// as the script's own memory lines.
namespace memory_probe_gate1_test {

namespace {

namespace synthetic = tessary::testkit::synthetic;
using memory_probe_run::ProbeRun;
using memory_probe_run::run;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::hex;
using script_layout::MODULE_BASE;
using script_layout::NOWHERE;
using script_layout::ScriptLayout;

// One world for every routine: a person of each layout, the objects and lists behind the first one, rule
// lists, clubs, teams, contracts and the globals Gate 1 reads. Today in the game is day 50 of 2026.
struct World {
    // Holds the memory lines that every address below refers to, so the addresses mean something
    // only in a script made from this layout.
    ScriptLayout layout;
    synthetic::G1Person person;   // layout A, with everything the person calls reach
    synthetic::G1Person person_b; // layout B, no player list, no contract
    // These are addresses inside the layout, 0 until the constructor fills them in.
    std::uint64_t slot_1c8_object = 0, player_list = 0, contract = 0, field_18 = 0, team = 0, club = 0;
    std::uint64_t competition_50 = 0, nation = 0, nation_110 = 0, rules_nation = 0, ended = 0;
    // The odd_ objects are counterparts of contract and history whose vtable leads to a target the
    // routines do not know, which makes them refuse.
    std::uint64_t odd_contract = 0, team_1255 = 0, cached_club = 0, history = 0, odd_history = 0, offer = 0;
    std::uint64_t c0_object = 0;

    // The RVAs written here are those of the reference build, and rvas decides where they land.
    // With another build's rvas the same world has its tables and globals elsewhere, which the
    // translate test relies on. Objects are laid out before those that point to them, because a
    // pointer needs an address that already exists.
    explicit World(const synthetic::BuildRvas& rvas) {
        synthetic::GameWriter& w = layout.writer();
        // gate1_clauses takes its date from here and not from the ctx line. The clause case later
        // overwrites this date with two u16 lines.
        synthetic::write_game_today(w, MODULE_BASE, rvas, {50, 2026});
        // The g1_global_u8 lines read this byte back as value 1, so another value here changes the
        // answers expected in two tests.
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c37d, 1);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c350, 0);
        // The date g1_person_age wants unset.
        synthetic::write_global_u16(w, MODULE_BASE, rvas, 0x4bff83c, 1);
        // Day 1 of 1900 is the date that counts as unset. The age test writes 5 over the day and
        // then gets a refusal for a non-null date.
        synthetic::write_global_u16(w, MODULE_BASE, rvas, 0x4bff83e, 1900);
        // No competition is named for the cache, and the refusal expected for cached_club depends
        // on its competition being absent from it.
        synthetic::write_competition_cache(w, MODULE_BASE, rvas, {});

        // Id 6, and objects holding an open-ended dated entry for it (or one that ends).
        std::uint64_t six = synthetic::lay_out_g1_nation(w, {.id = 6});
        // The dated entry has no end, so g1_find_active_entry returns it when one of the three ids
        // is 6.
        slot_1c8_object = synthetic::lay_out_g1_nation(w, {.id = 50, .dated = {{.target = six}}});
        std::uint64_t listed = synthetic::lay_out_g1_nation(w, {.id = 51, .dated = {{.target = six}}});
        // The same entry with an end date, day 10 of 2030. That date is still ahead on day 50 of
        // 2026, yet having one is enough to send g1_find_active_entry to a refusal.
        ended = synthetic::lay_out_g1_nation(w, {.id = 52, .dated = {{.target = six, .end = {10, 2030}}}});
        nation = synthetic::lay_out_g1_nation(w, {.id = 5});
        // Id 110 instead of 5 is the only difference from nation, and it takes g1_player_list from
        // an answer to a refusal.
        nation_110 = synthetic::lay_out_g1_nation(w, {.id = 110});
        std::uint64_t rule = synthetic::lay_out_rule(w, {.dated = six});
        // The rule's dated object is the one with id 6, the id that slot_1c8_object has an entry
        // for, so g1_rules_fallback finds a match. nation has no such rules and refuses.
        rules_nation = synthetic::lay_out_g1_nation(w, {.id = 7, .second_rules = {rule}});

        // Two entries, so the count must be 2 and entry 1 must lie 16 bytes after entry 0. The
        // second has a null value: it can be counted and addressed although no object stands
        // behind it.
        const synthetic::G1ListEntry entries[] = {{.value = listed, .kind = 8, .type = 9},
                                                  {.value = 0, .kind = 2, .type = 5}};
        player_list = synthetic::lay_out_player_list(w, entries);
        // Its nation_d8 is what g1_competition_cache answers for this club, without needing the
        // cache.
        club = synthetic::lay_out_g1_club(w, {.id = 5, .nation_d8 = nation});
        competition_50 = synthetic::lay_out_object(w, 0x40, 0, 77);
        // competition_50 is the only competition given to this team, and g1_team_58_or_50 must
        // come back with it.
        team = synthetic::lay_out_g1_team(w, {.club = club, .competition_50 = competition_50});
        field_18 = synthetic::lay_out_object(w, 0x40, 0, 18);
        // The person calls end in this contract: g1_person_club goes on through its team to the
        // club, and g1_person_slot_3e0 returns field_18.
        contract = synthetic::lay_out_g1_contract(
            w, MODULE_BASE, rvas, {.team = team, .field_18 = field_18, .type = 4, .clauses = {{10, 58}}});
        // Only the class differs in kind here, so g1_contract_kind must refuse by naming the slot
        // 0x88 instead of giving a number.
        odd_contract = synthetic::lay_out_g1_contract(w, MODULE_BASE, rvas, {.kind_rva = 0x319a60});
        // A club with id 1255 takes gate1_clauses to an uncovered block. It shares its nation with
        // the first club, so the nation is not the cause.
        std::uint64_t club_1255 = synthetic::lay_out_g1_club(w, {.id = 1255, .nation_d8 = nation});
        team_1255 = synthetic::lay_out_g1_team(w, {.club = club_1255});
        // This id sends g1_competition_cache to look in the cache, where the first club, with id
        // 5, gets its answer from its own nation.
        cached_club = synthetic::lay_out_g1_club(w, {.id = 23107918});

        // The birth date, day 100 of 2001, gives the ages in the age test. The pointers tie the
        // person to the objects laid out above, so that each person call has something to return.
        person = synthetic::lay_out_g1_person(w, MODULE_BASE, rvas,
                                              {.layout = synthetic::PersonClass::A,
                                               .vtordisp = 0x10,
                                               .slots = {{0x660, 0x1830ce0}},
                                               .id = 1000,
                                               .date_day = 100,
                                               .date_year = 2025,
                                               .birth_day = 100,
                                               .birth_year = 2001,
                                               .slot_1c8_object = slot_1c8_object,
                                               .player_list = player_list,
                                               .contract = contract,
                                               .team = team});
        // Has no player list, which makes g1_player_list_count refuse with the label of a block,
        // not with a failed read.
        person_b = synthetic::lay_out_g1_person(w, MODULE_BASE, rvas, {.layout = synthetic::PersonClass::B});

        // The routine tells a class by the function its vtable slot holds. This target answers
        // kind 11, and the one below, 0x10 bytes further on, is unknown and refuses.
        history = synthetic::lay_out_object(
            w, 0x40, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x20, 0x1d35730}}));
        odd_history = synthetic::lay_out_object(
            w, 0x40, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x20, 0x1d35740}}));
        // g1_offer_kind turns the target in slot 0x70 into kind 4.
        offer = synthetic::lay_out_object(
            w, 0x40, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x70, 0xc37640}}));
        // An object whose +0xb0 record has a non-empty +0xc0 vector.
        c0_object = synthetic::lay_out_object(w, 0x100);
        std::uint64_t record = synthetic::lay_out_object(w, 0xd0);
        w.write_u64(c0_object + 0xb0, record);
        // The begin 0x1000 and the end 0x1008 differ, which is what makes the vector non-empty. No
        // object is laid out here for its one 8-byte element.
        w.write_u64(record + 0xc0, 0x1000);
        w.write_u64(record + 0xc8, 0x1008);
    }

    // The first player-list entry, and the first dated entry of the person's 0x1c8 object.
    std::uint64_t list_begin() const { return layout.u64(player_list); }
    // Reads the begin pointer of the vector at +0xc0 back from the layout, so that expected
    // answers follow the addresses the layout handed out instead of repeating them as constants.
    std::uint64_t dated_begin() const { return layout.u64(slot_1c8_object + 0xc0); }
};

// Each case sets a line that answers beside one that refuses, mostly by sending the same routine
// to NOWHERE. The label tells the kinds of refusal apart: an unreadable vtable, a failed read, a
// class that is not transcribed, or a block that is not covered.
TEST(MemoryProbeGate1, PortLinesAnswerTheObjectCalls) {
    World world(synthetic::reference_rvas());
    // The person routines take the address of the sub-object, not of the whole person.
    // g1_person_full_object is the call that leads from one to the other.
    const std::string s = hex(world.person.sub_object);
    const std::string b = hex(world.person_b.sub_object);
    // In the first case the module line moves the base to 0x140000000, and the byte that was just
    // read as 1 can no longer be reached. The g1_expect_virtual_target pair expects 0xfa79b0 and
    // then 0xfa79c0 in the same slot, so only the second differs from what the vtable holds.
    const Case cases[] = {
        {"g1_global_u8: the byte in decimal at the module in force, or the global's label",
         "port g1_global_u8 0x581c37d\nport g1_global_u8 0x10\nmodule 0x140000000 0x6000000\n"
         "port g1_global_u8 0x581c37d\n",
         "value 1\nrefusal G1 global\nrefusal G1 global\n"},
        {"g1_expect_virtual_target: none, or the label given",
         fmt::format("port g1_expect_virtual_target {0} 0x130 0xfa79b0 G1_age\n"
                     "port g1_expect_virtual_target {0} 0x130 0xfa79c0 G1_age\n",
                     s),
         "value none\nrefusal G1_age\n"},
        {"g1_person_full_object through either slot",
         fmt::format("port g1_person_full_object {0} 0x650\nport g1_person_full_object {0} 0x680\n"
                     "port g1_person_full_object {1} 0x650\n",
                     s, NOWHERE),
         fmt::format("value {0}\nvalue {0}\nrefusal G1 vtable\n", hex(world.person.person))},
        {"g1_person_slot_1c8",
         fmt::format("port g1_person_slot_1c8 {}\nport g1_person_slot_1c8 {}\n", s, NOWHERE),
         fmt::format("value {}\nrefusal G1 vtable\n", hex(world.slot_1c8_object))},
        {"g1_person_team", fmt::format("port g1_person_team {}\nport g1_person_team {}\n", s, NOWHERE),
         fmt::format("value {}\nrefusal G1 vtable\n", hex(world.team))},
        {"g1_player_list_entry: the index'th 16-byte entry",
         fmt::format("port g1_player_list_entry {0} 0\nport g1_player_list_entry {0} 1\n"
                     "port g1_player_list_entry {1} 1\n",
                     s, NOWHERE),
         fmt::format("value {}\nvalue {}\nrefusal G1 vtable\n", hex(world.list_begin()),
                     hex(world.list_begin() + 16))},
        {"g1_player_list_count in decimal; a layout-B person without a list refuses",
         fmt::format("port g1_player_list_count {}\nport g1_player_list_count {}\n", s, b),
         "value 2\nrefusal G1 uncovered block 0x3b56142\n"},
        {"g1_plain_contract and g1_person_contract",
         fmt::format("port g1_plain_contract {0}\nport g1_person_contract {0}\nport g1_plain_contract {1}\n"
                     "port g1_person_contract {1}\n",
                     s, NOWHERE),
         fmt::format("value {0}\nvalue {0}\nrefusal G1 vtable\nrefusal G1 vtable\n", hex(world.contract))},
        {"g1_person_club: the club of the contract's team",
         fmt::format("port g1_person_club {}\nport g1_person_club {}\n", s, NOWHERE),
         fmt::format("value {}\nrefusal G1 vtable\n", hex(world.club))},
        {"g1_person_slot_3e0: the contract's +0x18 object",
         fmt::format("port g1_person_slot_3e0 {}\nport g1_person_slot_3e0 {}\n", s, NOWHERE),
         fmt::format("value {}\nrefusal G1 vtable\n", hex(world.field_18))},
        {"g1_person_slot_3f0: a null pointer",
         fmt::format("port g1_person_slot_3f0 {}\nport g1_person_slot_3f0 {}\n", s, NOWHERE),
         "value 0x0\nrefusal G1 vtable\n"},
        {"g1_person_slot_4d0: a boolean",
         fmt::format("port g1_person_slot_4d0 {}\nport g1_person_slot_4d0 {}\n", s, NOWHERE),
         "value true\nrefusal G1 vtable\n"},
        {"g1_person_slot_660: the object below the person",
         fmt::format("port g1_person_slot_660 {}\nport g1_person_slot_660 {}\n", s, NOWHERE),
         fmt::format("value {}\nrefusal G1 vtable\n", hex(world.person.slot_660_object))},
        {"g1_person_vbase2", fmt::format("port g1_person_vbase2 {}\nport g1_person_vbase2 {}\n", s, NOWHERE),
         fmt::format("value {}\nrefusal G1 vtable\n", hex(world.person.vbase2))},
        {"g1_history_kind in decimal, or the class's label",
         fmt::format("port g1_history_kind {}\nport g1_history_kind {}\n", hex(world.history),
                     hex(world.odd_history)),
         "value 11\nrefusal G1 history vt 0x20: untranscribed class\n"},
        {"g1_offer_kind",
         fmt::format("port g1_offer_kind {}\nport g1_offer_kind {}\n", hex(world.offer), NOWHERE),
         "value 4\nrefusal G1 vtable\n"},
        {"g1_contract_kind",
         fmt::format("port g1_contract_kind {}\nport g1_contract_kind {}\n", hex(world.contract),
                     hex(world.odd_contract)),
         "value 0\nrefusal G1 contract vt 0x88: untranscribed class\n"},
        {"g1_listed_contract_type takes a byte and never refuses",
         "port g1_listed_contract_type 85\nport g1_listed_contract_type 86\nport g1_listed_contract_type "
         "0x4\n",
         "value true\nvalue false\nvalue true\n"},
        {"g1_list_c0_nonempty",
         fmt::format("port g1_list_c0_nonempty {}\nport g1_list_c0_nonempty {}\n", hex(world.c0_object),
                     NOWHERE),
         "value true\nrefusal G1 read\n"},
        {"g1_team_58_or_50",
         fmt::format("port g1_team_58_or_50 {}\nport g1_team_58_or_50 {}\n", hex(world.team), NOWHERE),
         fmt::format("value {}\nrefusal G1 read\n", hex(world.competition_50))},
    };
    // Each case gets the layout anew. The first one ends with another module base, and the later
    // ones could not find their vtables if that carried over.
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// Born on day 100 of 2001, the person is 2026 - 2001 - 1 = 24 on day 99 and 25 on day 100, so the
// birthday itself counts as reached. The game's own date is day 50 throughout and would give 24
// both times, which shows that the ctx line is the source. The last step sets the global date and
// must end in a refusal.
TEST(MemoryProbeGate1, ThePersonsAgeTakesTheDateOfTheLastCtxLine) {
    World world(synthetic::reference_rvas());
    const std::string s = hex(world.person.sub_object);
    // One script is needed for all three steps, since each port line depends on the ctx or u16
    // line just before it.
    expect_answers(world.layout, {"the ctx date, then the global date set",
                                  fmt::format("ctx 0 0 0 99 2026 0 0 0\nport g1_person_age {0}\n"
                                              "ctx 0 0 0 100 2026 0 0 0\nport g1_person_age {0}\n"
                                              "u16 base+0x4bff83c 5\nport g1_person_age {0}\n",
                                              s),
                                  "value 24\nvalue 25\nrefusal G1 0x240d520 with a non-null date\n"});
}

// These routines walk lists, rules, clauses and dates, so the expected answers depend on how the
// ids and dates in World fit together. Several cases change one argument only, to move the same
// routine from true to false or to a refusal.
TEST(MemoryProbeGate1, PortLinesAnswerTheListsAndTheClauseCheck) {
    World world(synthetic::reference_rvas());
    const std::string s = hex(world.person.sub_object);
    // The object with the open-ended entry for id 6, which the rule routines are matched against.
    const std::string pc = hex(world.slot_1c8_object);
    // In the clause case a ctx date in 2030 leaves the answer true. It turns false when the two
    // u16 lines move the game's date from day 50 of 2026 to day 100 of 2025, the date the person
    // itself carries. In the date case 32767 days from day 1 of 2024 reach day 32768; the 89 years
    // to the end of 2112 take 89 * 365 + 22 = 32507 days, as 2100 is no leap year, and 261 remain
    // in 2113. A roll of -32768 leaves the date as it was.
    const Case cases[] = {
        {"g1_player_list: V before S in the line",
         fmt::format("port g1_player_list {0} {1}\nport g1_player_list {0} 0\nport g1_player_list {0} {2}\n",
                     s, hex(world.nation), hex(world.nation_110)),
         "value true\nvalue false\nrefusal G1 uncovered block 0xf9f1d9\n"},
        {"gate1_rules",
         fmt::format("port gate1_rules {0} {1}\nport gate1_rules {0} {0}\nport gate1_rules {2} {1}\n",
                     hex(world.nation), pc, NOWHERE),
         "value true\nvalue false\nrefusal G1 read\n"},
        {"g1_find_active_entry: signed ids, -1 matching none",
         fmt::format("port g1_find_active_entry {0} -1 -1 6\nport g1_find_active_entry {0} 1 2 -1\n"
                     "port g1_find_active_entry {0} -2147483648 2147483647 6\n"
                     "port g1_find_active_entry {1} 1 2 6\n",
                     pc, hex(world.ended)),
         fmt::format("value {0}\nvalue 0x0\nvalue {0}\nrefusal G1 uncovered block 0x11bbebc\n",
                     hex(world.dated_begin()))},
        {"g1_rules_fallback",
         fmt::format("port g1_rules_fallback {0} {1}\nport g1_rules_fallback {2} {1}\n",
                     hex(world.rules_nation), pc, hex(world.nation)),
         "value true\nrefusal G1 uncovered block 0x11c19f7\n"},
        {"g1_person_rules",
         fmt::format("port g1_person_rules {0} {1}\nport g1_person_rules {0} 0\n", s,
                     hex(world.rules_nation)),
         "value true\nrefusal G1 uncovered block 0xfa1f3c\n"},
        {"gate1_clauses against the game's date, not the ctx line's",
         fmt::format("ctx 0 0 0 200 2030 0 0 0\nport gate1_clauses {0} {1}\n"
                     "u16 base+0x57ca3b8 100\nu16 base+0x57ca3ba 2025\nport gate1_clauses {0} {1}\n"
                     "port gate1_clauses {0} {2}\n",
                     s, hex(world.team), hex(world.team_1255)),
         "value true\nvalue false\nrefusal G1 uncovered block 0xfa00a8\n"},
        {"g1_date_roll: year then day; days from -32768 to 32767",
         "port g1_date_roll 2023 365 1\nport g1_date_roll 2024 10 -5\nport g1_date_roll 2024 0 0\n"
         "port g1_date_roll 2024 1 -32768\nport g1_date_roll 2024 1 32767\n",
         "value 2024 1\nvalue 2024 5\nvalue 2024 0\nvalue 2024 1\nvalue 2113 261\n"},
        {"g1_competition_cache",
         fmt::format("port g1_competition_cache {}\nport g1_competition_cache {}\n", hex(world.club),
                     hex(world.cached_club)),
         fmt::format(
             "value {}\nrefusal G1 0x10e1b90: competition not in the G 0x58333e0 cache (0xd383f0 lookup "
             "not ported)\n",
             hex(world.nation))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// The objects of the club and team checks, the offers and the id search, the walk and the entry, each a
// pair: one the routine answers, one it refuses. Today in the game is day 200 of 2026; Gate 1's switch at
// G 0x581c37d is off, so that the entry lets a pairing with a first team through.
struct LaterWorld {
    // Separate from World because the two need different globals: the date is day 200 instead of
    // 50, and the byte at 0x581c37d is 0 instead of 1.
    ScriptLayout layout;
    // Like the addresses in World, these stay 0 until the constructor lays out the object.
    std::uint64_t club_131137 = 0, club_131136 = 0, team_wraps = 0, team_21 = 0, team_odd = 0;
    std::uint64_t competition = 0, competition_without_120 = 0, team_side = 0;
    std::uint64_t nation = 0, nation_object = 0, holder = 0, club = 0, other_club = 0, kind_3_contract = 0;
    std::uint64_t index_holder = 0, uncovered_index_holder = 0, player = 0, odd_player = 0;
    std::uint64_t league_holder = 0, league_entry = 0, empty_kinds = 0, odd_kinds = 0;
    // bidder has an offer, quiet has none, and listed is reached only through the persons' table,
    // never named in a port line.
    synthetic::G1Person bidder, quiet, listed;
    std::uint64_t offer = 0, search_table = 0, search_9 = 0, key_9 = 0, key_0 = 0;
    std::uint64_t history = 0, later_history = 0, dated_object = 0;
    std::uint64_t walked_club = 0, odd_club = 0, entered_club = 0;

    // Takes no RVAs, unlike World: these cases run on the reference build alone.
    LaterWorld() {
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::GameWriter& w = layout.writer();
        synthetic::write_game_today(w, MODULE_BASE, rvas, {200, 2026});
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c37d, 0);

        // The third argument is the vtable, 0 for none, and the fourth the id. The two ids are
        // neighbours: 131137 answers false and 131136 refuses.
        club_131137 = synthetic::lay_out_object(w, 0x20, 0, 131137);
        club_131136 = synthetic::lay_out_object(w, 0x20, 0, 131136);
        // v = 8 - 9 wraps past the jump table; id 562397 is one of the two of limit 21.
        team_wraps = synthetic::lay_out_g1_team(w, {.byte_28 = 8});
        // Here the id alone decides the limit, 21, where the team above gets 100 from its byte.
        team_21 = synthetic::lay_out_g1_team(w, {.id = 562397});
        // A value of 5 in this byte leads g1_team_age_limit to a block that is not covered.
        team_odd = synthetic::lay_out_g1_team(w, {.byte_2c = 5});

        // The competition's +0x120 object has the id of G 0x5820e58.
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x5820e58, 77);
        // The object at +0x120 carries 77, the value just written to the global, and this match
        // makes g1_competition_check answer true.
        competition = synthetic::lay_out_object(w, 0x500);
        w.write_u64(competition + 0x120, synthetic::lay_out_object(w, 0x20, 0, 77));
        // Nothing is written at +0x120 here, so the check has no object to compare and refuses.
        competition_without_120 = synthetic::lay_out_object(w, 0x500);
        // Serves two cases: g1_team_object_check answers true for it, and g1_team_50_entry refuses
        // it because no league hangs at +0xb0. That field lies within its 0x1b0 bytes, so the
        // refusal is for a block and not for a read.
        team_side = synthetic::lay_out_object(w, 0x1b0);

        // Nation + 0x120 -> slot 2's entry -> +0x1e0 -> +0x78.
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x5820e20, 1);
        nation = synthetic::lay_out_object(w, 0x128);
        // The size leaves room for slot 2, whose pointer at 8 * 2 + 0x38 = 0x48 fills the last
        // eight of the 0x50 bytes.
        std::uint64_t slots = synthetic::lay_out_object(w, 0x50);
        std::uint64_t slot_entry = synthetic::lay_out_object(w, 0x1e8);
        std::uint64_t slot_record = synthetic::lay_out_object(w, 0x80);
        nation_object = synthetic::lay_out_object(w, 0x20);
        w.write_u64(nation + 0x120, slots);
        w.write_u64(slots + 8 * 2 + 0x38, slot_entry);
        w.write_u64(slot_entry + 0x1e0, slot_record);
        // The end of the chain, and the address that g1_nation_slot_object must answer. A gap at
        // any step above would stop the walk before it.
        w.write_u64(slot_record + 0x78, nation_object);

        // No contract slots below the holder; a club with neither flag.
        holder = synthetic::lay_out_object(w, 0x100) + 0xa0;
        club = synthetic::lay_out_g1_club(w, {.id = 5});
        // Differs from the club above in its id and in byte_ba. It owns the team of the kind-3
        // contract, which makes that contract one of another club.
        other_club = synthetic::lay_out_g1_club(w, {.id = 6, .byte_ba = 1});
        // Passes g1_contract_club_check for club only while the last argument is 1; with 0 the
        // same pair refuses.
        kind_3_contract = synthetic::lay_out_g1_contract(
            w, MODULE_BASE, rvas,
            {.kind_rva = 0x38b3f50, .team = synthetic::lay_out_g1_team(w, {.club = other_club})});

        // No index list below the first holder; an empty one and a field at -0x98 below the second.
        index_holder = synthetic::lay_out_object(w, 0x100) + 0xb0;
        // The routine looks at fields below the address it is given, so the address handed out
        // lies 0xb0 bytes into the object and the fields are written from its start.
        std::uint64_t below = synthetic::lay_out_object(w, 0x100);
        uncovered_index_holder = below + 0xb0;
        w.write_u64(below, synthetic::lay_out_index_vector(w, {}));
        // Measured from the holder this is 0x18 - 0xb0 = -0x98. The non-zero value there turns the
        // answer false into a refusal.
        w.write_u64(below + 0x18, 1);

        // The target in slot 0x430 is one the check knows. The odd player below has a target 0x10
        // bytes further on and refuses by naming that slot.
        player = synthetic::lay_out_object(
            w, 0x100, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x430, 0x16011f0}}));
        // The check on the player goes through this record, so both the byte and the pointer at
        // +0xe8 have to be in place for the answer true.
        std::uint64_t record = synthetic::lay_out_object(w, 0x40);
        w.write_u8(record + 0x3a, 16);
        w.write_u64(player + 0xe8, record);
        odd_player = synthetic::lay_out_object(
            w, 0x100, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x430, 0x1601200}}));

        // P + 0xb0 -> L; L + 0x370 -> X; X + 0x1e0 -> Y, whose vector's entry 0 (L's +0x31 byte) is picked.
        league_holder = synthetic::lay_out_object(w, 0xb8);
        std::uint64_t league = synthetic::lay_out_object(w, 0x3b0);
        std::uint64_t stages = synthetic::lay_out_object(w, 0x1e8);
        std::uint64_t stage = synthetic::lay_out_object(w, 0x70);
        league_entry = synthetic::lay_out_object(w, 0x130);
        // A vector with a single entry, so that picking entry 0 has just one possible answer,
        // league_entry.
        const std::uint64_t entries[] = {league_entry};
        std::uint64_t entry_record = synthetic::lay_out_pointer_vector(w, entries);
        w.write_u64(league_holder + 0xb0, league);
        w.write_u64(league + 0x370, stages);
        w.write_u64(stages + 0x1e0, stage);
        // The stage holds the vector's bounds inside itself at +0x60. They are therefore copied
        // from the pair that lay_out_pointer_vector made, begin first and end eight bytes later,
        // instead of storing a pointer to that pair.
        synthetic::write_vector_bounds(w, stage + 0x60, layout.u64(entry_record),
                                       layout.u64(entry_record + 8));

        // With no entries there is nothing to judge, and g1_jump_kind_list answers true.
        empty_kinds = synthetic::lay_out_pointer_vector(w, {});
        const std::uint64_t kinds[] = {synthetic::lay_out_object(w, 0x20)}; // kind 0: below the table
        odd_kinds = synthetic::lay_out_pointer_vector(w, kinds);

        // A person with one type-2 offer from the club, one with no offers.
        synthetic::lay_out_g1_offer_singleton(w, MODULE_BASE, rvas, {});
        // The link leads back to club, and type 2 makes this the offer that g1_offer_scan reports
        // as found.
        offer = synthetic::lay_out_g1_offer(
            w, MODULE_BASE, rvas,
            {.kind_rva = 0, .object_10 = synthetic::lay_out_g1_offer_link(w, club), .type = 2});
        const std::uint64_t offers[] = {offer};
        // The offer list has to exist before the person, who stores its address.
        bidder = synthetic::lay_out_g1_person(
            w, MODULE_BASE, rvas,
            {.layout = synthetic::PersonClass::A, .offers = synthetic::lay_out_pointer_vector(w, offers)});
        // Has no offer list, so the scan answers false and none without reaching any offer.
        quiet = synthetic::lay_out_g1_person(w, MODULE_BASE, rvas, {.layout = synthetic::PersonClass::B});

        search_9 = synthetic::lay_out_g1_search_entry(w, 9);
        // A binary search needs its entries in ascending order, here 5 and then 9. Entries added
        // to this table have to keep that order.
        const std::uint64_t searched[] = {synthetic::lay_out_g1_search_entry(w, 5), search_9};
        search_table = synthetic::lay_out_g1_search_table(w, searched);
        // Matches the second entry, so the search has to return search_9 and not merely the first
        // entry it meets.
        key_9 = synthetic::lay_out_g1_key(w, 9, 9);
        // An id of 0 belongs to no entry and makes the search refuse instead of answering null.
        key_0 = synthetic::lay_out_g1_key(w, 0, 0);

        // Person 42 of the persons' table, under contract with the club's team; its history 100 days back
        // and one a day ahead.
        std::uint64_t contract = synthetic::lay_out_g1_contract(
            w, MODULE_BASE, rvas, {.field_18 = synthetic::lay_out_g1_team(w, {.club = club})});
        // The id 42 is the link between the pieces: both history entries carry it as their key,
        // and the persons' table leads from it to this person and on to the contract.
        listed = synthetic::lay_out_g1_person(
            w, MODULE_BASE, rvas, {.layout = synthetic::PersonClass::A, .id = 42, .contract = contract});
        // The table lists sub-objects, the same form of address that the person port lines take.
        const std::uint64_t persons[] = {listed.sub_object};
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x5820778,
                                    synthetic::lay_out_g1_search_table(w, persons));
        // Day 100 against a current day of 200, so the entry lies in the past and the answer is
        // true.
        history = synthetic::lay_out_g1_history_entry(w, MODULE_BASE, rvas,
                                                      {.key_id = 42, .key_value = 42, .date = {100, 2026}});
        // Day 201 is one day after today, and this is the only difference from the entry above. It
        // takes g1_recent_history_item to a refusal.
        later_history = synthetic::lay_out_g1_history_entry(
            w, MODULE_BASE, rvas, {.key_id = 42, .key_value = 42, .date = {201, 2026}});

        // An empty dated table; the object's base 0x40 bytes into it.
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x5820f58, synthetic::lay_out_g1_id_table(w, {}));
        dated_object = synthetic::lay_out_object(w, 0x80);
        std::uint64_t dated_table = synthetic::lay_out_object(w, 0x10);
        // The object's first eight bytes lead to this table, and the number at +4 says how far
        // into the object its base lies. The base is then at dated_object + 0x40, inside the 0x80
        // bytes laid out.
        w.write_u32(dated_table + 4, 0x40);
        w.write_u64(dated_object, dated_table);

        // The walk's club has no nation; the other's class is unknown. The entry's club has a first team.
        walked_club = synthetic::lay_out_g1_club(
            w, {.id = 5, .vtable = synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x130, 0x10da260}})});
        // The same id with a target 0x10 bytes further on in slot 0x130, which gate1_walk refuses
        // as an unknown class.
        odd_club = synthetic::lay_out_g1_club(
            w, {.id = 5, .vtable = synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x130, 0x10da270}})});
        entered_club = synthetic::lay_out_g1_club(w, {.id = 5});
        // Club and team point at each other, so the club is laid out first and its team list is
        // added afterwards.
        std::uint64_t first_team = synthetic::lay_out_g1_team(w, {.club = entered_club});
        std::uint64_t team_list = w.allocate(8);
        w.write_u64(team_list, first_team);
        // The bounds are 8 bytes apart, one pointer, so the list holds exactly the first team.
        synthetic::write_vector_bounds(w, entered_club + 0x18, team_list, team_list + 8);
    }
};

// Covers the routines that judge a single club, team, competition, contract or player. Their
// answers take several forms: a boolean, a number, an address, or none where a check has nothing
// to object to.
TEST(MemoryProbeGate1, PortLinesAnswerTheClubAndTeamChecks) {
    LaterWorld world;
    // Some refusals come from a null argument and not from a bad address: g1_nation_slot_object
    // refuses nation 0 with a block's label, while g1_contract_slots_check accepts club 0 and
    // answers 0. The contract pair repeats one line with the allowance 1 and then 0, so nothing
    // else can explain the change.
    const Case cases[] = {
        {"g1_club_id_filter",
         fmt::format("port g1_club_id_filter {}\nport g1_club_id_filter {}\n", hex(world.club_131137),
                     hex(world.club_131136)),
         "value false\nrefusal G1 uncovered block 0x10e0fe2\n"},
        {"g1_team_age_limit: a signed byte in decimal",
         fmt::format("port g1_team_age_limit {}\nport g1_team_age_limit {}\nport g1_team_age_limit {}\n",
                     hex(world.team_wraps), hex(world.team_21), hex(world.team_odd)),
         "value 100\nvalue 21\nrefusal G1 uncovered block 0x11afa00\n"},
        {"g1_competition_check",
         fmt::format("port g1_competition_check {}\nport g1_competition_check {}\n", hex(world.competition),
                     hex(world.competition_without_120)),
         "value true\nrefusal G1 uncovered block 0x125e8ec\n"},
        {"g1_team_object_check",
         fmt::format("port g1_team_object_check {}\nport g1_team_object_check {}\n", hex(world.team_side),
                     NOWHERE),
         "value true\nrefusal G1 read\n"},
        {"g1_nation_slot_object: the object, the slot a byte",
         fmt::format("port g1_nation_slot_object {} 2\nport g1_nation_slot_object 0 2\n", hex(world.nation)),
         fmt::format("value {}\nrefusal G1 uncovered block 0x1867cea\n", hex(world.nation_object))},
        {"g1_person_slot_3b8: 0 in decimal",
         fmt::format("port g1_person_slot_3b8 {} 0\nport g1_person_slot_3b8 {} 0\n",
                     hex(world.bidder.sub_object), NOWHERE),
         "value 0\nrefusal G1 vtable\n"},
        {"g1_contract_slots_check",
         fmt::format("port g1_contract_slots_check {0} 0\nport g1_contract_slots_check {0} {1}\n",
                     hex(world.holder), hex(world.club)),
         "value 0\nrefusal G1 uncovered block 0x1960e0c\n"},
        {"g1_contract_club_check: none; a kind-3 contract of another club passes only when allowed",
         fmt::format("port g1_contract_club_check {0} {1} 1\nport g1_contract_club_check {0} {1} 0\n",
                     hex(world.club), hex(world.kind_3_contract)),
         "value none\nrefusal G1 uncovered block 0x1960b82\n"},
        {"g1_singleton_index_check",
         fmt::format("port g1_singleton_index_check {}\nport g1_singleton_index_check {}\n",
                     hex(world.index_holder), hex(world.uncovered_index_holder)),
         "value false\nrefusal G1 uncovered block 0x19647ff\n"},
        {"g1_player_slot_430_check",
         fmt::format("port g1_player_slot_430_check {0} {2}\nport g1_player_slot_430_check {1} {2}\n",
                     hex(world.player), hex(world.odd_player), hex(world.club)),
         "value true\nrefusal G1 player vt 0x430: untranscribed class\n"},
        {"g1_team_50_entry",
         fmt::format("port g1_team_50_entry {}\nport g1_team_50_entry {}\n", hex(world.league_holder),
                     hex(world.team_side)),
         fmt::format("value {}\nrefusal G1 uncovered block 0x23eab6f\n", hex(world.league_entry))},
        {"g1_jump_kind_list",
         fmt::format("port g1_jump_kind_list {}\nport g1_jump_kind_list {}\n", hex(world.empty_kinds),
                     hex(world.odd_kinds)),
         "value true\nrefusal G1 uncovered block 0x2457951\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// Covers the routines that look something up: an offer of a person, an entry by key, a history
// item and a date. Where nothing is found the result depends on the routine: g1_offer_scan answers
// false, gate1_binary_search refuses key 0, and g1_person_660_date falls back to day 1 of 1900.
TEST(MemoryProbeGate1, PortLinesAnswerTheOffersHistoryAndSearch) {
    LaterWorld world;
    const std::string bidder = hex(world.bidder.sub_object);
    // The third g1_offer_scan line repeats the first with the flag set to 1. It refuses, though
    // the person and the offer are the same.
    const Case cases[] = {
        {"g1_offer_scan: found, then the offer or none",
         fmt::format("port g1_offer_scan {0} 0\nport g1_offer_scan {1} 0\nport g1_offer_scan {0} 1\n", bidder,
                     hex(world.quiet.sub_object)),
         fmt::format("value true {}\nvalue false none\nrefusal G1 uncovered block 0xfcbf6a\n",
                     hex(world.offer))},
        {"gate1_binary_search",
         fmt::format("port gate1_binary_search {0} {1}\nport gate1_binary_search {0} {2}\n",
                     hex(world.search_table), hex(world.key_9), hex(world.key_0)),
         fmt::format("value {}\nrefusal G1 uncovered block 0xd2c2f6\n", hex(world.search_9))},
        {"g1_recent_history_item",
         fmt::format("port g1_recent_history_item {0} {2}\nport g1_recent_history_item {1} {2}\n",
                     hex(world.history), hex(world.later_history), hex(world.club)),
         "value true\nrefusal G1 uncovered block 0x1d257d1\n"},
        {"g1_person_660_date: day then year",
         fmt::format("port g1_person_660_date {}\nport g1_person_660_date {}\n", hex(world.dated_object),
                     NOWHERE),
         "value 1 1900\nrefusal G1 vbtable\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// The walk depends on the ctx line for its date, whereas the entry carries date and module base in
// its own record. That is why one script sets a ctx line and the other sets a module line meant to
// have no effect.
TEST(MemoryProbeGate1, PortLinesAnswerTheWalkAndTheEntry) {
    LaterWorld world;
    // gate1_entry takes the whole person, unlike gate1_walk, which takes the sub-object.
    const std::string person = hex(world.bidder.person);
    const std::string s = hex(world.bidder.sub_object);
    // Goes into the third field of the record, the module base.
    const std::string base = hex(MODULE_BASE);
    // The record's seven fields are person, club, module base, search-context value, day, year and
    // verdict value. The module line names 0x140000000, where nothing is laid out, and the first
    // two entries still answer. The same base inside the record makes the third refuse. Club 0 is
    // accepted and answers 1.
    const Case cases[] = {
        {"gate1_walk: the club, then the person sub-object",
         fmt::format("ctx 0 0 0 200 2026 0 0 0\nport gate1_walk {} {}\nport gate1_walk {} {}\n",
                     hex(world.walked_club), s, hex(world.odd_club), s),
         "value 0\nrefusal G1 club vt 0x130: untranscribed class\n"},
        {"gate1_entry: its record's module base, not the module line's",
         fmt::format("module 0x140000000 0x6000000\n"
                     "port gate1_entry {0},{1},{2},0,200,2026,0\nport gate1_entry {0},0,{2},0,200,2026,0\n"
                     "port gate1_entry {0},{1},0x140000000,0,200,2026,0\n"
                     "port gate1_entry {3},{1},{2},0,200,2026,0\n",
                     person, hex(world.entered_club), base, NOWHERE),
         "value 0\nvalue 1\nrefusal G1 global\nrefusal person vbtable[4]\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// A world of the translated build: its tables and globals at the build's RVAs.
TEST(MemoryProbeGate1, ATranslateLineCarriesToThePortLinesAfterIt) {
    // The same objects as in the other tests, but with vtable targets and globals at the
    // translated places. Without a translate line the probe therefore refuses even the plain
    // calls.
    World world(synthetic::translated_rvas());
    std::string translate = "translate";
    // Each pair goes into the line as key:value in hex. All of them share one line, so the mapping
    // takes effect as a whole.
    for (const auto& pair : synthetic::gate1_translation_pairs())
        translate += fmt::format(" {:#x}:{:#x}", pair.key, pair.value);
    const std::string s = hex(world.person.sub_object);
    // One script proves that the mapping starts and stops where it should. The same two lines
    // refuse before the translate line and answer after it, g1_person_club needs several mapped
    // places at once, and after translate off the first call refuses again.
    expect_answers(world.layout,
                   {"reference, translated, reference again",
                    fmt::format("port g1_person_vbase2 {0}\nport g1_global_u8 0x581c37d\n{1}\n"
                                "port g1_person_vbase2 {0}\nport g1_global_u8 0x581c37d\n"
                                "port g1_person_club {0}\ntranslate off\nport g1_person_vbase2 {0}\n",
                                s, translate),
                    fmt::format("refusal G1 person vt 0x670: untranscribed class\nrefusal G1 global\n"
                                "value {0}\nvalue 1\nvalue {1}\n"
                                "refusal G1 person vt 0x670: untranscribed class\n",
                                hex(world.person.vbase2), hex(world.club))});
}

// A malformed argument stops the run with an error, where an unreadable address would only give a
// refusal. No world is laid out, since the words are rejected before any memory matters.
TEST(MemoryProbeGate1, MalformedArgumentsEndTheRun) {
    struct Bad {
        // The error text is kept without the prefix and line end that the comparison adds.
        std::string line;
        std::string error;
    };
    // The range cases use the first value past the limit: 256 for a byte, 65536 for a year or day,
    // 32768 and -32769 for a number of days, 2147483648 and -2147483649 for an id. A record is one
    // word split at commas, so 0x1000 0x2000 counts as a single field, and an empty field between
    // two commas is not a number.
    const Bad cases[] = {
        {"port g1_person_team", "g1_person_team needs a person sub-object"},
        {"port g1_person_team -", "\"-\" is not a number"},
        {"port g1_person_team -1", "a person sub-object cannot be negative (-1)"},
        {"port g1_person_team 0x1000 0x2000",
         "unexpected word \"0x2000\" after the arguments of g1_person_team"},
        {"port g1_person_full_object 0x1000", "g1_person_full_object needs a slot offset"},
        {"port g1_expect_virtual_target 0x1000 0x130 0xfa79b0", "g1_expect_virtual_target needs a label"},
        {"port g1_player_list 0x1000", "g1_player_list needs a nation-like object"},
        {"port g1_find_active_entry 0x1000 1 2", "g1_find_active_entry needs a third id"},
        {"port g1_find_active_entry 0x1000 1 - 6", "\"-\" is not a number"},
        {"port g1_find_active_entry 0x1000 1 2147483648 6", "a second id is out of range (2147483648)"},
        {"port g1_find_active_entry 0x1000 -2147483649 2 6", "a first id is out of range (-2147483649)"},
        {"port g1_listed_contract_type 256", "a contract type byte is out of range (256)"},
        {"port g1_date_roll 65536 1 1", "a year is out of range (65536)"},
        {"port g1_date_roll 2024 1 32768", "a number of days is out of range (32768)"},
        {"port g1_date_roll 2024 1 -32769", "a number of days is out of range (-32769)"},
        {"port g1_date_roll 2024 1 -", "\"-\" is not a number"},
        {"port gate1_clauses 0x1000", "gate1_clauses needs a team"},
        {"port g1_person_age", "g1_person_age needs a person sub-object"},
        {"port g1_nation_slot_object 0x1000 256", "a slot byte is out of range (256)"},
        {"port g1_contract_club_check 0x1000 0x2000 2", "a kind-3 allowance is out of range (2)"},
        {"port g1_offer_scan 0x1000", "g1_offer_scan needs a flag for the person's own club"},
        {"port gate1_walk 0x1000", "gate1_walk needs a person sub-object"},
        {"port gate1_entry", "gate1_entry needs a Gate 1 input"},
        {"port gate1_entry 0x1000,0x2000,0x180000000,0,200,2026",
         "a Gate 1 input is 7 fields joined by commas, not 6 (0x1000,0x2000,0x180000000,0,200,2026)"},
        {"port gate1_entry 0x1000,0x2000,0x180000000,0,200,2026,0,0",
         "a Gate 1 input is 7 fields joined by commas, not 8 (0x1000,0x2000,0x180000000,0,200,2026,0,0)"},
        {"port gate1_entry 0x1000 0x2000", "a Gate 1 input is 7 fields joined by commas, not 1 (0x1000)"},
        {"port gate1_entry 0x1000,0x2000,0x180000000,0,65536,2026,0", "a day is out of range (65536)"},
        {"port gate1_entry 0x1000,0x2000,0x180000000,0,200,2026,4294967296",
         "a verdict value is out of range (4294967296)"},
        {"port gate1_entry 0x1000,0x2000,0x180000000,-1,200,2026,0",
         "a search-context value cannot be negative (-1)"},
        {"port gate1_entry 0x1000,,0x180000000,0,200,2026,0", "\"\" is not a number"},
        {"port gate1_entry 0x1000,0x2000,0x180000000,0,200,2026,0 5",
         "unexpected word \"5\" after the arguments of gate1_entry"},
    };
    for (const auto& c : cases) {
        // Puts the bad line into any failure message, as the expectations below look alike for
        // every case.
        SCOPED_TRACE(c.line);
        // The bad line stands between two valid ones. Output of exactly one value true shows that
        // the first answer is kept and that the third line never runs.
        ProbeRun result =
            run("port g1_listed_contract_type 4\n" + c.line + "\nport g1_listed_contract_type 4\n");
        EXPECT_EQ(result.out, "value true\n");
        EXPECT_EQ(result.err, "error 2: " + c.error + "\n");
        EXPECT_EQ(result.status, 2);
    }
}

} // namespace

} // namespace memory_probe_gate1_test
