#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the relation, link and club-move modifiers, the contract checks, rule G3 and
// the services beside them, over game objects that the test kit's layout lays out as the script's own
// memory lines.
namespace memory_probe_modifier_test {

namespace {

namespace synthetic = tessary::testkit::synthetic;
using memory_probe_run::ProbeRun;
using memory_probe_run::run;
using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::hex;
using script_layout::MODULE_BASE;
using script_layout::NOWHERE;
using script_layout::ScriptLayout;

// A class no port knows.
constexpr std::uint64_t UNKNOWN_RVA = 0x1234560;

// One world for every routine, in the reference build; today in the game is day 100 of 2026.
struct World {
    ScriptLayout layout;
    // The person's PREV club, a club the evaluated club relates to, and two evaluated clubs whose relations
    // toward the target are 101 and 100, toward PREV 85 each (the first relation's begin kept).
    std::uint64_t previous = 0, target = 0, club = 0, mild_club = 0, mild_begin = 0;
    // A person with PREV, his weight 2 at person base +0x52, born day 50 of 2000, his slot-0x1c8 field
    // 0x5150, a link of value 1 to the second entry of a nation, the contract below (its team the valued
    // team) and his date day 90 of 2026; one of a class whose slot 0x1c8 no port knows.
    synthetic::G1Person person, unknown_person;
    std::uint64_t nation = 0, entryless_nation = 0;
    // A person without PREV whose contract is of kind 1, his record's +0xa 1, his value 2500 and his date
    // day 90 of 2026; a club whose first team is of value 4000.
    synthetic::G1Person mover;
    std::uint64_t from_club = 0;
    // Clubs whose first teams are of value 2500 in competition 11 and 9001 in competition 7, one without
    // teams; the first team.
    std::uint64_t valued_club = 0, rich_club = 0, teamless_club = 0, valued_team = 0;
    // Contracts: bytes +0x57 0x29 and +0xc3 7 with an undated type-12 item of byte 5 in its ring; one whose
    // ring's only type-12 item is dated; one of kind 1 by its slot 0x88 and one of no known kind.
    std::uint64_t contract = 0, dated_contract = 0, kind1_contract = 0, unknown_contract = 0;

    World() {
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::GameWriter& w = layout.writer();
        synthetic::write_game_today(w, MODULE_BASE, rvas, {100, 2026});
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c074f4, 2.25F);

        previous = synthetic::lay_out_g1_club(w, {.id = 5});
        target = synthetic::lay_out_g1_club(w, {.id = 6});
        club = synthetic::lay_out_g1_club(w, {.id = 7});
        const synthetic::G1ClubRelation vetoing[] = {{.target = target, .value = 101},
                                                     {.target = previous, .value = 85}};
        synthetic::write_g1_club_relations(w, club, vetoing);
        mild_club = synthetic::lay_out_g1_club(w, {.id = 8});
        const synthetic::G1ClubRelation mild[] = {{.target = target, .value = 100},
                                                  {.target = previous, .value = 85}};
        mild_begin = synthetic::write_g1_club_relations(w, mild_club, mild);

        const std::uint64_t second_entry = synthetic::lay_out_object(w, 0x40);
        nation = synthetic::lay_out_g1_nation(
            w, {.id = 3, .entries = {synthetic::lay_out_object(w, 0x40), second_entry}});
        entryless_nation = synthetic::lay_out_g1_nation(w, {.id = 4});
        const synthetic::G1LinkLayout links[] = {{.target = second_entry, .value = 1}};
        person = synthetic::lay_out_g1_person(w, MODULE_BASE, rvas,
                                              {.birth_day = 50,
                                               .birth_year = 2000,
                                               .slot_1c8_object = 0x5150,
                                               .prev_club = previous,
                                               .links = synthetic::lay_out_g1_links(w, links)});
        synthetic::write_g1_person_relation_bytes(w, person, 2, 0);
        synthetic::write_g1_move_person(w, person, {.since = {90, 2026}});
        unknown_person =
            synthetic::lay_out_g1_person(w, MODULE_BASE, rvas, {.slots = {{0x1c8, UNKNOWN_RVA}}});

        const std::uint64_t competition_11 = synthetic::lay_out_g1_competition(w, {.id = 11});
        const std::uint64_t competition_7 = synthetic::lay_out_g1_competition(w, {.id = 7});
        valued_team =
            synthetic::lay_out_g1_team(w, {.id = 20, .competition_50 = competition_11, .value_a8 = 2500});
        valued_club = synthetic::lay_out_g1_club(w, {.id = 9, .teams = {valued_team}});
        w.write_u64(valued_team + 0x30, valued_club);
        const std::uint64_t rich_team =
            synthetic::lay_out_g1_team(w, {.id = 21, .competition_50 = competition_7, .value_a8 = 9001});
        rich_club = synthetic::lay_out_g1_club(w, {.id = 10, .teams = {rich_team}});
        teamless_club = synthetic::lay_out_g1_club(w, {.id = 11});

        const std::uint64_t undated_item =
            synthetic::lay_out_g1_ring_item(w, {.date = {1, 1900}, .byte_18 = 5, .type = 12});
        const std::uint64_t dated_item =
            synthetic::lay_out_g1_ring_item(w, {.date = {90, 2026}, .byte_18 = 5, .type = 12});
        const std::uint64_t undated_ring[] = {undated_item};
        const std::uint64_t dated_ring[] = {dated_item};
        synthetic::G1MoveContractLayout marked{
            .flags_57 = 0x29, .ring = synthetic::lay_out_g1_history_ring(w, 1, 0, undated_ring)};
        marked.contract.state = 7;
        marked.contract.field_18 = valued_team;
        contract = synthetic::lay_out_g1_move_contract(w, MODULE_BASE, rvas, marked);
        w.write_u64(person.vbase2 - 8 + 0x88, contract);
        dated_contract = synthetic::lay_out_g1_move_contract(
            w, MODULE_BASE, rvas, {.ring = synthetic::lay_out_g1_history_ring(w, 1, 0, dated_ring)});
        kind1_contract = synthetic::lay_out_g1_contract(w, MODULE_BASE, rvas, {.kind_rva = 0x1d4e270});
        unknown_contract = synthetic::lay_out_g1_contract(w, MODULE_BASE, rvas, {.kind_rva = UNKNOWN_RVA});

        mover = synthetic::lay_out_g1_person(w, MODULE_BASE, rvas, {.birth_day = 50, .birth_year = 2000});
        synthetic::write_g1_move_person(w, mover, {.record_a = 1, .value_262 = 2500, .since = {90, 2026}});
        w.write_u64(mover.vbase2 - 8 + 0x88, kind1_contract);
        const std::uint64_t from_team = synthetic::lay_out_g1_team(w, {.id = 22, .value_a8 = 4000});
        from_club = synthetic::lay_out_g1_club(w, {.id = 12, .teams = {from_team}});
    }

    // The ctx line evaluating `person` for `evaluated` on day 100 of 2026.
    std::string ctx(std::uint64_t evaluated, const synthetic::G1Person& who) const {
        return fmt::format("ctx {:#x} {:#x} 0 100 2026 0 0 0\n", who.person, evaluated);
    }
};

TEST(MemoryProbeModifier, PortLinesAnswerTheRelationAndLinkModifiers) {
    World world;
    const std::string p = hex(world.person.person), club = hex(world.club), mild = hex(world.mild_club),
                      target = hex(world.target), previous = hex(world.previous);
    const Case cases[] = {
        {"relations_entry: the club, the target, the person, the score; 101 vetoes, 100 does not",
         fmt::format("port relations_entry {0} {2} {3} 1000\nport relations_entry {1} {2} {3} 1000\n"
                     "port relations_entry {1} {2} {3} -100000\nport relations_entry {4} {2} {3} 1000\n",
                     club, mild, target, p, NOWHERE),
         "value -100000\nvalue -7500\nvalue -100000\nrefusal club relations begin\n"},
        {"club_relations_step: the ctx line's person and club",
         world.ctx(world.mild_club, world.person) + "port club_relations_step 1000\n" +
             world.ctx(world.club, world.person) + "port club_relations_step 1000\n",
         "value -7500\nvalue -7500\n"},
        {"club_relation_find: the first considered relation's address or none",
         fmt::format("port club_relation_find {0} {1}\nport club_relation_find {0} {2}\n"
                     "port club_relation_find {3} {1}\n",
                     mild, target, hex(world.valued_club), NOWHERE),
         fmt::format("value {}\nvalue none\nrefusal club relations begin\n", hex(world.mild_begin))},
        {"the rejoin paths refuse PREV as the evaluated club",
         world.ctx(world.previous, world.person) + "port rejoin_path_relations 1000\nport rejoin_path_nation "
                                                   "1000\nport rejoin_path_club_move 1000\n",
         "refusal rejoin path\nrefusal rejoin path\nrefusal rejoin path\n"},
        {"person_relations: PREV and the score",
         world.ctx(world.club, world.person) +
             fmt::format("port person_relations 0 1000\nport person_relations {} -100000\n", previous),
         "refusal PREV null: the branch does not call 0x37629a0\nvalue -100000\n"},
        {"a score below -99,999 passes the modifiers that test it first",
         world.ctx(0x10, world.person) +
             "port person_relations_links -100000\nport club_person_relations -100000\n"
             "port person_relations_links 1000\nport club_person_relations 1000\n",
         "value -100000\nvalue -100000\nrefusal CLUB nation\nrefusal club teams\n"},
        {"nation_entry: the object, the link value, the nation; false for a null nation",
         fmt::format("port nation_entry {0} 1 {1}\nport nation_entry {0} 2 {1}\nport nation_entry {0} 1 {2}\n"
                     "port nation_entry {3} 1 0\nport nation_entry {3} 1 {3}\n",
                     hex(world.person.vbase2), hex(world.nation), hex(world.entryless_nation), NOWHERE),
         "value true\nvalue false\nvalue false\nvalue false\nrefusal nation entry\n"},
        {"contract_clauses_step: the ctx line's club level and mode",
         world.ctx(world.club, world.person) + "port contract_clauses_step 1000\n" +
             fmt::format("ctx {:#x} {:#x} 0 100 2026 0 0 1\n", world.person.person, world.club) +
             "port contract_clauses_step 1000\n",
         "value 1000\nvalue -100001\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeModifier, PortLinesAnswerTheClubMoveModifier) {
    World world;
    const std::string p = hex(world.person.person), base = hex(world.person.vbase2 - 8);
    const Case cases[] = {
        {"club_team_value: four times the first team's value, at most 36000, 6000 without one",
         fmt::format("port club_team_value {}\nport club_team_value {}\nport club_team_value {}\n"
                     "port club_team_value {}\n",
                     hex(world.valued_club), hex(world.rich_club), hex(world.teamless_club), NOWHERE),
         "value 10000\nvalue 36000\nvalue 6000\nrefusal club teams\n"},
        {"read_k_f32: the constant at the RVA", "port read_k_f32 0x4c074f4\nport read_k_f32 0x4c074f8\n",
         "value 2.25\nvalue 0\n"},
        {"team_has_club, team0_competition_is_11",
         fmt::format("port team_has_club {}\nport team_has_club 0\nport team0_competition_is_11 {}\n"
                     "port team0_competition_is_11 {}\n",
                     hex(world.valued_team), hex(world.valued_club), hex(world.rich_club)),
         "value true\nvalue false\nvalue true\nvalue false\n"},
        {"the person's contract, team and date on his person base; the date-less game's mid-year",
         fmt::format("port person_contract {0}\nport person_team {0}\nport days_since_person_date {0}\n"
                     "u16 base+0x57ca3b8 1\nu16 base+0x57ca3ba 1900\nu16 base+0x57e4130 2026\n"
                     "port days_since_person_date {0}\nport person_contract {1}\n",
                     base, NOWHERE),
         fmt::format("value true {}\nvalue {}\nvalue 10\nvalue 92\nrefusal person contract\n",
                     hex(world.contract), hex(world.valued_team))},
        {"contract_has_clause: the contract and the clause type",
         fmt::format("port contract_has_clause {0} 3\nport contract_has_clause {1} 3\n", hex(world.contract),
                     NOWHERE),
         "value false\nrefusal contract clauses\n"},
        {"person_c262: the club moved from, the kind, the score; the ctx line's person and club",
         world.ctx(world.club, world.person) +
             fmt::format("port person_c262 {0} 7 -100000\nport person_c262 {0} 7 1000\n"
                         "port person_competition_team {1}\n",
                         hex(world.previous), hex(world.valued_club)),
         // The person's contract's ring holds an undated type-12 item of byte 5: the score stands. He is
         // under 30.
         "value -100000\nvalue 1000\nvalue false\n"},
        {"person_c262: A 10,000 against B 16,000 for kind 7, not for kind 3; a person value of 3,000",
         world.ctx(world.valued_club, world.mover) +
             fmt::format("port person_c262 {0} 7 1000\nport person_c262 {0} 3 1000\nu16 {1:#x} 3000\n"
                         "port person_c262 {2} 7 1000\n",
                         hex(world.from_club), world.mover.person + 0x262, hex(world.valued_club)),
         "value -35000\nvalue 1000\nvalue -15000\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeModifier, PortLinesAnswerTheContractChecks) {
    World world;
    const std::string contract = hex(world.contract), dated = hex(world.dated_contract);
    const Case cases[] = {
        {"the contract bytes behind their classes' functions",
         fmt::format("port contract_byte_57 {0}\nport contract_byte_c3 {0}\nport contract_byte_57 {1}\n",
                     contract, hex(world.kind1_contract)),
         "value 41\nvalue 7\nrefusal contract vt+0x120\n"},
        {"the ring: only undated items count",
         fmt::format("port contract_ring_type12 {0}\nport contract_ring_type12 {1}\n"
                     "port contract_ring_match {0}\nport contract_ring_type12 {2}\n",
                     contract, dated, NOWHERE),
         "value 1\nvalue 2\nvalue true\nrefusal contract +0x30\n"},
        {"a contract without a person grades 0: contract_level keeps it for kind 0",
         world.ctx(world.club, world.person) +
             fmt::format("port eval_contract_team_person {0}\nport contract_level {0}\n", contract),
         "value 0\nvalue 0\n"},
        {"rater_boost: the contract, the kind, the value; kind 6 reads nothing",
         world.ctx(world.club, world.person) +
             fmt::format("port rater_boost {} 6 -1000\nport rater_boost {} 4 -1000\n", NOWHERE, NOWHERE),
         "value -1000\nrefusal contract vt+0x120\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeModifier, PortLinesAnswerTheNationModifiers) {
    World world;
    synthetic::GameWriter& w = world.layout.writer();
    // A nation of level 3 on continent 1, and clubs whose first teams play at reputations 100, 120 and 140.
    const std::uint64_t continent = synthetic::lay_out_object(w, 0x20, 0, 1);
    const std::uint64_t nation =
        synthetic::lay_out_g1_level_nation(w, {.id = 10, .continent = continent, .level = 3});
    std::vector<std::string> clubs;
    for (std::int16_t reputation : {100, 120, 140}) {
        const std::uint64_t competition = synthetic::lay_out_g1_reputed_competition(w, 7, reputation);
        const std::uint64_t team = synthetic::lay_out_g1_team(
            w, {.id = 3, .club = synthetic::lay_out_object(w, 0x20, 0, 5), .competition_50 = competition});
        clubs.push_back(hex(synthetic::lay_out_g1_club(w, {.id = 1, .teams = {team}})));
    }
    const Case cases[] = {
        {"club_nation_level: the club and the nation; lowered by the first team's competition",
         fmt::format("port club_nation_level {0} {3}\nport club_nation_level {1} {3}\n"
                     "port club_nation_level {2} {3}\nport club_nation_level {4} {4}\n",
                     clubs[0], clubs[1], clubs[2], hex(nation), NOWHERE),
         "value 3\nvalue 2\nvalue 1\nrefusal nation +0x1ec\n"},
        {"person_links_nation: PREV and the score; the ctx line's person and club",
         world.ctx(world.club, world.person) +
             fmt::format("port person_links_nation {0} -100000\nport person_links_nation {0} 1000\n",
                         hex(world.previous)),
         // PREV and the club lie in no nation: the score stands.
         "value -100000\nvalue 1000\n"},
        {"person_nation_via_league: the kind, nations A and B, the league entry, the score; kind 5 reads "
         "nothing",
         world.ctx(0x10, world.person) + fmt::format("port person_nation_via_league 5 {0} {0} {0} 1000\n"
                                                     "port person_nation_via_league 3 {0} {0} {0} 1000\n",
                                                     NOWHERE),
         "value 1000\nrefusal CLUB nation\n"},
        {"nationality_factor, nationality_check and the person's calls",
         world.ctx(world.club, world.person) +
             fmt::format("port nationality_factor {0} {1} 0 0\nport nationality_check {0} 0\n"
                         "port person_team_slot {2}\nport person_sub_680 {2}\nport manager_flag_6a0 {3}\n",
                         hex(world.person.vbase2), hex(world.club), hex(world.person.sub_object), NOWHERE),
         // No factor for a club without a nation; the nation rules' global is not laid out; the person has no
         // team; his slot 0x680 answers the full object.
         fmt::format("value 0\nrefusal G 0x581c392\nvalue 0x0\nvalue {}\nrefusal manager vbtable[4]\n",
                     hex(world.person.person))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeModifier, PortLinesAnswerTheServicesBesideTheModifiers) {
    World world;
    const Case cases[] = {
        {"known_class_call: the field of a known class, a refusal for another",
         fmt::format("port known_class_call {}\nport known_class_call {}\nport known_class_call {}\n",
                     hex(world.person.sub_object), hex(world.unknown_person.sub_object), NOWHERE),
         "value 0x5150\nrefusal person vt+0x1c8: untranscribed class\nrefusal vtordisp\n"},
        {"contract_vt88: the kind by the class of slot 0x88",
         fmt::format("port contract_vt88 {}\nport contract_vt88 {}\nport contract_vt88 {}\n"
                     "port contract_vt88 {}\n",
                     hex(world.contract), hex(world.kind1_contract), hex(world.unknown_contract), NOWHERE),
         "value 0\nvalue 1\nrefusal contract vt+0x88: untranscribed class\nrefusal contract vt+0x88\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeModifier, PortLinesReadTheRelationCopiesOfRuleG3) {
    World world;
    const std::string begin = hex(world.mild_begin), t = hex(world.target), p = hex(world.previous);
    const Case cases[] = {
        {"read_club_relation: one step from the index, none at the count, the failed read's label",
         fmt::format("port read_club_relation {0} 0 2\nport read_club_relation {0} 1 2\n"
                     "port read_club_relation {0} 2 2\nport read_club_relation {1} 0 1\n",
                     begin, NOWHERE),
         fmt::format("value {}:1:5:100:0\nvalue {}:1:5:85:0\nvalue none\nrefusal club relation target\n", t,
                     p)},
        {"read_player_club_relation: the person's form of the same entries",
         fmt::format("port read_player_club_relation {0} 0 2\nport read_player_club_relation {1} 0 1\n",
                     begin, NOWHERE),
         fmt::format("value {}:5:100:0:0\nrefusal player club relation club\n", t)},
        {"collect_relations: the begin, the count and the reader; the first failed read ends it",
         fmt::format("port collect_relations {0} 2 0\nport collect_relations {0} 2 1\n"
                     "port collect_relations {0} 0 0\nport collect_relations {1} 1 0\n",
                     begin, NOWHERE),
         fmt::format("value {0}:1:5:100:0/{1}:1:5:85:0\nvalue {0}:5:100:0:0/{1}:5:85:0:0\nvalue empty\n"
                     "refusal club relation target\n",
                     t, p)},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// Rule G3 over inputs given as words: the club 0x1000 relates to Z (0x2000) with 95, Z back with 92, both
// in nation 0x4000, the person 0x3000 holds no club relations and his contract does not apply.
std::string rule_line(std::string list_a = "0x1000:1:5:95:0", std::string list_b = "0x2000:1:5:92:0",
                      std::string contract = "2,0:0,0,0:0,0,0,2,2,unread", std::string person = "0x3000",
                      std::string club_state = "1") {
    return fmt::format("port scan_rule_list {} 0x4000 0x4000 {} 0x2000 {} {} absent {} 0x1000\n", person,
                       club_state, list_a, list_b, contract);
}

TEST(MemoryProbeModifier, ScanRuleListDecidesOverTheInputsGiven) {
    // A contract ending on DATE, its second date day 200 of 2025; today day 100 of 2026.
    auto dated = [](const std::string& date) {
        return fmt::format("1,{},1,200:2025,1,0,0,1,100:2026", date);
    };
    const std::string a = "0x1000:1:5:95:0", b = "0x2000:1:5:92:0";
    struct RuleCase {
        std::string name;
        std::string line;
        std::string answer;
    };
    const RuleCase cases[] = {
        {"95 and 92 hold", rule_line(), "value true"},
        {"95 and 80 do not", rule_line(a, "0x2000:1:5:80:0"), "value false"},
        {"100 holds before list B and the person are looked at",
         rule_line("0x1000:1:5:100:0", "unread", "3,0:0,0,0:0,0,0,2,2,unread", "unread"), "value true"},
        {"a negative value", rule_line("0x1000:1:5:-100:0"), "value false"},
        {"list A empty", rule_line("empty"), "value false"},
        {"list A unread", rule_line("unread"), "value unread"},
        {"Z unread", rule_line(a, b, "2,0:0,0,0:0,0,0,2,2,unread", "0x3000", "2"), "value unread"},
        {"the contract unread", rule_line(a, b, "3,0:0,0,0:0,0,0,2,2,unread"), "value unread"},
        {"a contract ending 399 days after today", rule_line(a, b, dated("134:2027")), "value false"},
        {"a contract ending 400 days after today", rule_line(a, b, dated("135:2027")), "value true"},
        {"the day-2 date", rule_line(a, b, dated("2:1900")), "value false"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeRun result = run(c.line);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.answer + "\n");
    }
}

TEST(MemoryProbeModifier, MalformedArgumentsEndTheRun) {
    const std::string contract = "2,0:0,0,0:0,0,0,2,2,unread";
    const BadLine cases[] = {
        {"port club_relations_step", "club_relations_step needs a score"},
        {"port rejoin_path_nation 2147483648", "a score is out of range (2147483648)"},
        {"port relations_entry 0x1000 0x2000 0x3000", "relations_entry needs a score"},
        {"port club_relation_find 0x1000", "club_relation_find needs a target"},
        {"port nation_entry 0x1000 256 0", "a link value is out of range (256)"},
        {"port person_relations 0x1000", "person_relations needs a score"},
        {"port person_c262 0x1000 7", "person_c262 needs a score"},
        {"port club_team_value 0x1000 1", "unexpected word \"1\" after the arguments of club_team_value"},
        {"port read_k_f32", "read_k_f32 needs an RVA"},
        {"port person_contract", "person_contract needs a person base"},
        {"port contract_has_clause 0x1000", "contract_has_clause needs a clause type"},
        {"port person_competition_team", "person_competition_team needs a club"},
        {"port contract_level", "contract_level needs a contract"},
        {"port rater_boost 0x1000 6", "rater_boost needs a value"},
        {"port club_nation_level 0x1000", "club_nation_level needs a nation"},
        {"port person_links_nation 0x1000", "person_links_nation needs a score"},
        {"port person_nation_via_league 256 0 0 0 0", "a rule kind is out of range (256)"},
        {"port nationality_factor 0x1000 0x2000 0 2", "a manager flag is out of range (2)"},
        {"port nationality_check 0x1000", "nationality_check needs a skip flag"},
        {"port manager_flag_6a0", "manager_flag_6a0 needs a manager"},
        {"port known_class_call", "known_class_call needs a person sub-object"},
        {"port contract_vt88 -1", "a contract cannot be negative (-1)"},
        {"port read_club_relation 0x1000 0", "read_club_relation needs a count"},
        {"port collect_relations 0x1000 1 2", "a person list flag is out of range (2)"},
        {"port scan_rule_list 0x3000 0x4000 0x4000 1 0x2000 empty empty absent",
         "scan_rule_list needs a contract block"},
        {"port scan_rule_list x 0x4000 0x4000 1 0x2000 empty empty absent " + contract + " 0x1000",
         "\"x\" is not a number"},
        {"port scan_rule_list 0x3000 0x4000 0x4000 1 0x2000 0x1000:1:5 empty absent " + contract + " 0x1000",
         "a current club list holds copies TARGET:B0:B1:B2:B3 joined by / (0x1000:1:5)"},
        {"port scan_rule_list 0x3000 0x4000 0x4000 1 0x2000 empty 0x1000:1:5:256:0 absent " + contract +
             " 0x1000",
         "a club list holds a byte out of range (256)"},
        {"port scan_rule_list 0x3000 0x4000 0x4000 1 0x2000 empty empty absent 2,0:0,0,0:0,0,0,2,2 0x1000",
         "a contract block is 9 fields joined by commas, not 8 (2,0:0,0,0:0,0,0,2,2)"},
        {"port scan_rule_list 0x3000 0x4000 0x4000 1 0x2000 empty empty absent 2,0,0,0:0,0,0,2,2,unread "
         "0x1000",
         "a contract date is DAY:YEAR (0)"},
        {"port scan_rule_list 0x3000 0x4000 0x4000 1 0x2000 empty empty absent 2,0:0,0,unread,0,0,2,2,unread "
         "0x1000",
         "a second date is DAY:YEAR (unread)"},
    };
    for (const auto& c : cases)
        expect_bad_line(c, "port contract_clauses_step 1", "value 1\n");
}

} // namespace

} // namespace memory_probe_modifier_test
