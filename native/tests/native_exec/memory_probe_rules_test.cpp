#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the nation and stage rules, the window rules' helpers, the rules exemptions
// and the human-manager checks, over game objects that the test kit's layout lays out as the script's own
// memory lines.
namespace memory_probe_rules_test {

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

constexpr std::uint8_t KIND = 3;

// One world for every routine, in the reference build; today in the game is day 100 of 2026, the nations'
// own rules tables are in force (G 0x5820e20 is 1) and the current season id is 1.
struct World {
    ScriptLayout layout;
    synthetic::BuildRvas rvas = synthetic::reference_rvas();

    // The default rules: 0xd000 for kind 0, 0xd0d0 for kind 3, and one rules item of type 0x0b leading to
    // 0x1717 for kind 3. A nation with its own table (0x1200 for kind 3), one without, and one whose first
    // club entry's object has the id 1652 (its flag false).
    std::uint64_t item = 0, own_table = 0, own_nation = 0, bare_nation = 0, club_nation = 0;
    // Objects of the club flag: id 1652 (false at once), and one whose kind-2 entry has bit 3 of +0x566.
    std::uint64_t false_object = 0, flag_object = 0;

    // A club of the bare nation and its team, in a competition whose season stands at its one stage (flags
    // 0x10, rule word 0x300, rule list 0x301; the season starts on day 213 of 2026); the same with a stage
    // of rule kind 11; a competition without a season of kind 2 and one of kind 3, a team of a club without
    // a nation that plays in a competition without a season.
    synthetic::RulesCompetition staged, kind_11;
    std::uint64_t club = 0, team = 0, kind_2 = 0, kind_3 = 0, plain_team = 0;
    // Competitions whose season stands at stage 0xff, past its stages, and of the excluded kind 23.
    std::uint64_t no_stage = 0, past = 0, excluded = 0;
    // A club whose parent-link relation leads to `parent`.
    std::uint64_t linked = 0, parent = 0;

    // Persons by their birth dates: none, 120/2000 (25 today), 120/2010 (15), 50/2005 (21 today and at the
    // season's reference date), 250/2005 (20 at both); a team of a club without a nation.
    std::uint64_t unborn = 0, older = 0, younger = 0, twenty_one = 0, twenty = 0, age_team = 0;
    synthetic::G1Person dated;

    // The rules exemptions: a special club, a club whose +0xe8 is the own nation, a club of the gated id
    // past its last day; a person of the bare nation and one of no nation; a relations pair of two entries;
    // a contract (kind 2, +0xc3 of 4, dated 300/2026, slot 0x90 at 0x1234), one counted from today and one
    // of an unknown kind; its holder for a club whose +0xba is set, and a person whose contract it is.
    std::uint64_t special = 0, e8_club = 0, gated = 0, nation_club = 0;
    synthetic::G1Person of_nation, of_none;
    std::uint64_t relations = 0, contract = 0, yearly = 0, unknown = 0, holder = 0, contract_club = 0;
    synthetic::G1Person contracted;
    // The sorted entry list (keys 3, 7, 7, 9), the slot of its first key 7 and one of an entry of key -5;
    // person sub-objects of keys 7 and 8, and one unflagged.
    std::uint64_t entries = 0, slot = 0, negative_slot = 0, key_7 = 0, key_8 = 0, unflagged = 0;

    // A first team with a human manager and its club (no history), a team whose +0x28 is set and its club,
    // a club without teams; the +0x3b0 objects of the known class and another; a manager history whose list
    // holds the items 7 and 42 (value 3, kind 2) under the limit 0, another under the limit 5; the person
    // sub-object of id 42 and one of id 99, and its base P8; the record table holds no record and the
    // competition mode and state globals are 0.
    synthetic::HumanManagerTeam human;
    std::uint64_t human_club = 0, busy_team = 0, busy_club = 0, empty_club = 0;
    std::uint64_t known_3b0 = 0, other_3b0 = 0;
    synthetic::ManagerHistory history, limited;
    std::uint64_t person_42 = 0, person_99 = 0, p8 = 0;

    World() {
        synthetic::GameWriter& w = layout.writer();
        synthetic::write_game_today(w, MODULE_BASE, rvas, {100, 2026});
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x5820e20, 1);
        synthetic::write_global_u32(w, MODULE_BASE, rvas, 0x5820e58, 1);
        lay_out_nations(w);
        lay_out_stages(w);
        lay_out_ages(w);
        lay_out_exemptions(w);
        lay_out_managers(w);
    }

    void lay_out_nations(synthetic::GameWriter& w) {
        item = synthetic::lay_out_rules_table(w, KIND, 0x1717);
        w.write_u8(item + 0x66, 0x0b);
        std::vector<std::uint64_t> kinds(8, 0);
        kinds[0] = 0xd000;
        kinds[KIND] = 0xd0d0;
        synthetic::lay_out_default_rules(w, MODULE_BASE, rvas, {.kind_rules = kinds, .items = {item}});
        own_table = synthetic::lay_out_rules_table(w, KIND, 0x1200);
        own_nation = synthetic::lay_out_object(w, 0x180);
        w.write_u64(own_nation + 0x120, own_table);
        bare_nation = synthetic::lay_out_object(w, 0x180);

        false_object = synthetic::lay_out_object(w, 0x200, 0, 1652);
        const std::uint64_t entry = synthetic::lay_out_object(w, 0x180);
        w.write_u64(entry + 0x170, false_object);
        club_nation = synthetic::lay_out_object(w, 0x180);
        w.write_u64(club_nation + 0x108, entry);

        flag_object = synthetic::lay_out_object(w, 0x200, 0, 5);
        const std::uint64_t p = synthetic::lay_out_object(w, 0x600);
        w.write_u16(p + 0x566, 0x8);
        w.write_u64(p + 0x170, synthetic::lay_out_object(w, 0x130));
        w.write_u64(flag_object + 0x108 + 8 * 2, p);
    }

    void lay_out_stages(synthetic::GameWriter& w) {
        staged = synthetic::lay_out_rules_competition(
            w, MODULE_BASE, rvas,
            {.stages = {{.flags = 0x10, .word = 0x300, .rule_list = 0x301}},
             .season_date_rva = 0x12c0f80,
             .season_date = {213, 2026},
             .pointer_60 = synthetic::lay_out_object(w, 0x10)});
        kind_11 = synthetic::lay_out_rules_competition(w, MODULE_BASE, rvas, {.stages = {{.word = 0xb00}}});
        club = synthetic::lay_out_g1_club(w, {.id = 5, .nation_d8 = bare_nation});
        team = synthetic::lay_out_g1_team(w, {.id = 8, .club = club});
        kind_2 = synthetic::lay_out_rules_competition(w, MODULE_BASE, rvas, {.season = false, .kind_f8 = 2})
                     .competition;
        kind_3 = synthetic::lay_out_rules_competition(w, MODULE_BASE, rvas, {.season = false, .kind_f8 = 3})
                     .competition;
        const std::uint64_t own =
            synthetic::lay_out_rules_competition(w, MODULE_BASE, rvas, {.season = false}).competition;
        plain_team = synthetic::lay_out_g1_team(
            w, {.id = 9, .club = synthetic::lay_out_g1_club(w, {.id = 6}), .competition_50 = own});
        no_stage = synthetic::lay_out_rules_competition(w, MODULE_BASE, rvas, {.stages = {{}}, .index = 0xff})
                       .competition;
        past = synthetic::lay_out_rules_competition(w, MODULE_BASE, rvas, {.stages = {{}}, .index = 1})
                   .competition;
        excluded =
            synthetic::lay_out_rules_competition(w, MODULE_BASE, rvas, {.stages = {{}}, .season_kind = 23})
                .competition;
        parent = synthetic::lay_out_g1_club(w, {.id = 7});
        linked = synthetic::lay_out_g1_club(w, {.id = 8});
        const std::uint64_t link =
            synthetic::lay_out_club_link(w, {.target = parent, .owner = linked, .type = 4});
        synthetic::write_g1_club_links(w, linked, std::vector{link});
    }

    std::uint64_t born(synthetic::GameWriter& w, std::uint16_t day, std::uint16_t year) {
        return synthetic::lay_out_g1_person(w, MODULE_BASE, rvas,
                                            {.vtordisp = -0x10, .birth_day = day, .birth_year = year})
            .person;
    }

    void lay_out_ages(synthetic::GameWriter& w) {
        unborn = born(w, 1, 1900);
        older = born(w, 120, 2000);
        younger = born(w, 120, 2010);
        twenty_one = born(w, 50, 2005);
        twenty = born(w, 250, 2005);
        dated = synthetic::lay_out_g1_person(w, MODULE_BASE, rvas,
                                             {.vtordisp = -0x10, .birth_day = 120, .birth_year = 2003});
        age_team =
            synthetic::lay_out_g1_team(w, {.id = 10, .club = synthetic::lay_out_g1_club(w, {.id = 9})});
    }

    void lay_out_exemptions(synthetic::GameWriter& w) {
        synthetic::write_global_u16(w, MODULE_BASE, rvas, 0x5820e34, 3568);
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x580ea58, synthetic::lay_out_object(w, 0x730));
        special = synthetic::lay_out_g1_club(w, {.id = 407, .nation_d8 = bare_nation});
        e8_club =
            synthetic::lay_out_g1_club(w, {.id = 11, .nation_d8 = bare_nation, .object_e8 = own_nation});
        gated = synthetic::lay_out_g1_club(w, {.id = 1000037, .nation_d8 = bare_nation});
        nation_club = synthetic::lay_out_g1_club(w, {.id = 12, .nation_d8 = bare_nation});
        of_nation = synthetic::lay_out_g1_person(w, MODULE_BASE, rvas, {.slot_1c8_object = bare_nation});
        of_none = synthetic::lay_out_g1_person(w, MODULE_BASE, rvas, {});

        relations = w.allocate(16);
        synthetic::write_vector_bounds(w, relations, 0x5000, 0x5020);

        contract = synthetic::lay_out_relation_contract(
            w, MODULE_BASE, rvas,
            {.slots = {{0x88, 0xc29f40}, {0x90, 0x1234}, {0xd0, 0x319ab0}, {0xe8, 0x23ca7e0}},
             .date = {300, 2026},
             .byte_c3 = 4});
        yearly = synthetic::lay_out_relation_contract(
            w, MODULE_BASE, rvas, {.slots = {{0x88, 0x38b3f50}, {0xe8, 0x23ca7e0}}, .flags_2b = 0x8});
        unknown = synthetic::lay_out_relation_contract(
            w, MODULE_BASE, rvas, {.slots = {{0x88, 0x999}, {0xd0, 0x999}, {0xe8, 0x999}}});
        contract_club = synthetic::lay_out_g1_club(w, {.id = 13, .byte_ba = 1});
        const std::uint64_t contract_team = synthetic::lay_out_g1_team(w, {.id = 11, .club = contract_club});
        const std::uint64_t held = synthetic::lay_out_relation_contract(
            w, MODULE_BASE, rvas, {.slots = {{0x88, 0xc29f40}}, .team = contract_team});
        holder = w.allocate(0x100) + 0xa0;
        w.write_u64(holder - 0xa0, held);
        contracted = synthetic::lay_out_g1_person(w, MODULE_BASE, rvas, {.contract = held});

        std::vector<std::uint64_t> slots;
        for (std::int32_t key : {3, 7, 7, 9}) {
            const std::uint64_t entry = synthetic::lay_out_object(w, 0x20);
            w.write_u32(entry + 8, static_cast<std::uint32_t>(key));
            slots.push_back(entry);
        }
        entries = synthetic::lay_out_object(w, 0x730);
        const std::uint64_t begin = w.allocate(8 * slots.size());
        for (std::size_t i = 0; i < slots.size(); ++i)
            w.write_u64(begin + 8 * i, slots[i]);
        synthetic::write_vector_bounds(w, entries + 0x718, begin, begin + 8 * slots.size());
        slot = begin + 8;
        const std::uint64_t negative = synthetic::lay_out_object(w, 0x20);
        w.write_u32(negative + 8, static_cast<std::uint32_t>(-5));
        negative_slot = w.allocate(8);
        w.write_u64(negative_slot, negative);
        key_7 = sub_object(w, 0x4, 7);
        key_8 = sub_object(w, 0x4, 8);
        unflagged = sub_object(w, 0, 7);
    }

    static std::uint64_t sub_object(synthetic::GameWriter& w, std::uint8_t flags, std::uint32_t key) {
        const std::uint64_t object = synthetic::lay_out_object(w, 0x20);
        w.write_u8(object + 0x18, flags);
        w.write_u32(object + 8, key);
        return object;
    }

    void lay_out_managers(synthetic::GameWriter& w) {
        human = synthetic::lay_out_human_manager_team(w, MODULE_BASE, rvas, {});
        human_club = synthetic::lay_out_g1_club(w, {.id = 20, .teams = {human.team}});
        w.write_u64(human.team + 0x30, human_club);
        busy_team = synthetic::lay_out_human_manager_team(w, MODULE_BASE, rvas, {.byte_28 = 1}).team;
        busy_club = synthetic::lay_out_g1_club(w, {.id = 21, .teams = {busy_team}});
        empty_club = synthetic::lay_out_g1_club(w, {.id = 22});
        known_3b0 = synthetic::lay_out_object(
            w, 0x40, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x30, 0x7e0850}}));
        other_3b0 = synthetic::lay_out_object(
            w, 0x40, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x30, 0x7e0860}}));
        history = synthetic::lay_out_manager_history(w, {.lists = {{.items = {{.id = 7}, {42, 3, 2}}}}});
        limited = synthetic::lay_out_manager_history(
            w, {.lists = {{.items = {{.id = 7}, {42, 3, 2}}, .limit = 5}}});
        person_42 = synthetic::lay_out_record_person(w, 42);
        w.write_u32(person_42 + 8, 42);
        person_99 = synthetic::lay_out_record_person(w, 99);
        w.write_u32(person_99 + 8, 99);
        p8 = synthetic::lay_out_manager_person(w, person_42);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c353, 0);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c351, 0);
        synthetic::write_club_record_index(w, human_club, std::nullopt);
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x580ff30,
                                    synthetic::lay_out_club_record_table(w, std::vector<std::uint64_t>{}));
    }
};

TEST(MemoryProbeRules, PortLinesAnswerTheNationRulesLookup) {
    World world;
    const std::string own = hex(world.own_nation), bare = hex(world.bare_nation);
    const Case cases[] = {
        {"nation_default_rules: the nation (0: none) and the club kind",
         fmt::format("port nation_default_rules 0 3\nport nation_default_rules {0} 3\n"
                     "port nation_default_rules {0} 4\nport nation_default_rules {1} 3\n",
                     own, bare),
         "value 0xd0d0\nvalue 0x1200\nvalue 0x0\nrefusal 0x1867ba0 @0x1867bfd (0x1f4b020) not executed\n"},
        {"nation_club_rules: the nation and the kind",
         fmt::format("port nation_club_rules {} 3\nport nation_club_rules {} 3\n", hex(world.club_nation),
                     bare),
         "value 0x1717\nrefusal 0x1867c0a: null nation +0x108 (the game faults)\n"},
        {"nation_club_flag: the object and the kind",
         fmt::format("port nation_club_flag {} 0\nport nation_club_flag {} 2\nport nation_club_flag {} 2\n",
                     hex(world.false_object), hex(world.flag_object), NOWHERE),
         "value false\nvalue true\nrefusal 0x1f4b020 obj id\n"},
        {"rules_slot and rules_item_slot: the kind and the table",
         fmt::format("port rules_slot 3 {0}\nport rules_item_slot 3 {1}\nport rules_slot 4 {0}\n"
                     "port rules_slot 3 {2}\nport rules_item_slot 3 {2}\n",
                     hex(world.own_table), hex(world.item), NOWHERE),
         "value 0x1200\nvalue 0x1717\nvalue 0x0\nrefusal nation rules\nrefusal rules item\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRules, PortLinesAnswerTheSeasonAndStageRules) {
    World world;
    const std::string team = hex(world.team), staged = hex(world.staged.competition);
    const Case cases[] = {
        {"team_competition_rules: the team, the competition and the list flag",
         fmt::format("port team_competition_rules {0} {1} 1\nport team_competition_rules {0} {1} 0\n"
                     "port team_competition_rules {0} {2} 1\nport team_competition_rules {3} {4} 1\n"
                     "port team_competition_rules {3} {5} 1\n",
                     team, staged, hex(world.kind_11.competition), hex(world.plain_team), hex(world.kind_2),
                     hex(world.kind_3)),
         "value true 0x10 0x300 0x301\nvalue true 0x10 0x300 0x0\nvalue false none\nvalue true none\n"
         "value false none\n"},
        {"team_competition_rules: a competition nothing lies at",
         fmt::format("port team_competition_rules {} {} 1\n", team, NOWHERE), "refusal competition season\n"},
        {"stage_rules_lookup: the team, the competition and the list flag",
         fmt::format("port stage_rules_lookup {0} {1} 1\nport stage_rules_lookup {0} {1} 0\n"
                     "port stage_rules_lookup {2} {3} 1\n",
                     team, staged, hex(world.plain_team), hex(world.kind_2)),
         "value 0x10 0x300 0x301\nvalue 0x10 0x300 0x0\nvalue none\n"},
        {"season_current_stage: the competition",
         fmt::format("port season_current_stage {}\nport season_current_stage {}\nport season_current_stage "
                     "{}\nport season_current_stage {}\nport season_current_stage {}\n",
                     staged, hex(world.kind_2), hex(world.no_stage), hex(world.past), hex(world.excluded)),
         fmt::format("value {}\n", hex(world.staged.stages[0])) +
             "refusal 0x23eab20 @0x23eab6f (no season) not executed\n"
             "refusal 0x128ddb0 @0x128e0c4 (season +0x31 = 0xff) not executed\n"
             "refusal 0x23eab20 @0x23eabbd not executed\n"
             "refusal 0x128ddb0 @0x128de09 (0x4bdca80) not executed\n"},
        {"season_state_check and season_kind_excluded: the season",
         fmt::format("port season_state_check {0}\nport season_state_check {1}\n"
                     "port season_kind_excluded {0}\nport season_kind_excluded {2}\n",
                     hex(world.staged.season), NOWHERE, hex(world.layout.u64(world.excluded + 0xb0))),
         "value true\nrefusal season +0x120\nvalue false\nvalue true\n"},
        {"club_link_target: the club",
         fmt::format("port club_link_target {}\nport club_link_target {}\nport club_link_target {}\n",
                     hex(world.linked), hex(world.club), NOWHERE),
         fmt::format("value {}\nvalue 0x0\nrefusal club +0x163\n", hex(world.parent))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRules, PortLinesAnswerTheWindowRulesHelpers) {
    World world;
    const std::string team = hex(world.age_team), staged = hex(world.staged.competition);
    const auto age = [&](std::uint64_t person) {
        return fmt::format("port age_rule 10 2030 {} {} {} 23 20 21\n", hex(person), team, staged);
    };
    const Case cases[] = {
        {"previous_day: the day word and the year",
         "port previous_day 1 2025\nport previous_day 1 2026\nport previous_day 0x205 2026\n"
         "port previous_day 0x201 2025\n",
         fmt::format("value 366 2024\nvalue 365 2025\nvalue {} 2026\nvalue {} 2024\n", 0x204, 0x200 | 366)},
        {"game_date_today: nothing", "port game_date_today\n", "value 100 2026\n"},
        {"person_dob_date: the person sub-object",
         fmt::format("port person_dob_date {}\nport person_dob_date {}\n", hex(world.dated.sub_object),
                     NOWHERE),
         "value 120 2003\nrefusal person vt+0x1b0\n"},
        {"season_reference_date: the kind, the nation, the competition, the day and the year",
         fmt::format(
             "port season_reference_date 0 0 {0} 1 1900\nport season_reference_date 0 0 {0} 50 2027\n"
             "port season_reference_date 0 0 {0} 100 2026\nport season_reference_date 0 0 {1} 1 1900\n"
             "port season_reference_date 3 {2} {0} 1 1900\n",
             staged, hex(world.kind_11.competition), hex(world.bare_nation)),
         "value 212 2026\nvalue 212 2027\nvalue 212 2026\nrefusal 0x240d800 @0x240d86c not executed\n"
         "refusal 0x1867ba0 @0x1867bfd (0x1f4b020) not executed\n"},
        {"age_rule: (23, 20, 21) over the day, the year, the person, the team and the competition",
         age(world.unborn) + age(world.older) + age(world.younger) + age(world.twenty_one) +
             age(world.twenty) + age(0x10),
         "value true\nvalue false\nvalue true\nvalue false\nvalue true\nrefusal person vbtable[4]\n"},
        {"clubs_related: two clubs",
         fmt::format("port clubs_related {0} {1}\nport clubs_related {1} {0}\nport clubs_related {0} {0}\n"
                     "port clubs_related {2} {1}\nport clubs_related {3} {1}\n",
                     hex(world.linked), hex(world.parent), hex(world.club), NOWHERE),
         "value true\nvalue true\nvalue false\nvalue false\nrefusal club +0x163\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRules, PortLinesAnswerTheRulesExemptions) {
    World world;
    const std::string contract = hex(world.contract), unknown = hex(world.unknown);
    const Case cases[] = {
        {"club_nation_lookup: the club",
         fmt::format("port club_nation_lookup {}\nport club_nation_lookup {}\nport club_nation_lookup {}\n"
                     "port club_nation_lookup {}\n",
                     hex(world.nation_club), hex(world.e8_club), hex(world.gated), hex(world.special)),
         fmt::format("value {0}\nvalue {1}\nvalue {0}\n", hex(world.bare_nation), hex(world.own_nation)) +
             "refusal 0x10e1b90: special-club nation lookup (G 0x58333e0 / 0xd383f0) not ported\n"},
        {"rules_exempt: the person and the club",
         fmt::format("port rules_exempt {0} {2}\nport rules_exempt {1} {2}\nport rules_exempt {0} {3}\n",
                     hex(world.of_nation.person), hex(world.of_none.person), hex(world.nation_club),
                     hex(world.empty_club)),
         "value true\nvalue false\nvalue false\n"},
        {"relations_range: the pair",
         fmt::format("port relations_range {}\nport relations_range {}\nport relations_range {}\n",
                     hex(world.relations), hex(world.entries), NOWHERE),
         "value 0x5000 2\nvalue none\nrefusal person relations\n"},
        {"the contract's class checks: the contract",
         fmt::format("port contract_kind_vt88 {0}\nport contract_kind_vt88 {1}\nport contract_kind_vt88 {2}\n"
                     "port contract_c3_checked {0}\nport contract_c3_checked {2}\nport contract_date_e8 {0}\n"
                     "port contract_date_e8 {1}\nport contract_date_e8 {2}\nport contract_vt90_rva {0}\n"
                     "port contract_vt90_rva {3}\n",
                     contract, hex(world.yearly), unknown, NOWHERE),
         "value 2\nvalue 3\nrefusal contract vt+0x88: untranscribed class\nvalue 4\n"
         "refusal contract vt+0xd0: untranscribed class\nvalue 300 2026\nvalue 100 2027\n"
         "refusal contract vt+0xe8: untranscribed class\nvalue 0x1234\nrefusal contract vt+0x90\n"},
        {"contract_slot_for_club and person_contract_for_club: the holder or sub-object, and the club",
         fmt::format("port contract_slot_for_club {0} {1}\nport contract_slot_for_club {0} {2}\n"
                     "port person_contract_for_club {3} {1}\nport person_contract_for_club {4} {1}\n",
                     hex(world.holder), hex(world.contract_club), hex(world.club),
                     hex(world.contracted.sub_object), NOWHERE),
         fmt::format("value {0}\nrefusal 0x1960ab0 @0x1960b99 (later contract slots) not ported\nvalue {0}\n",
                     hex(world.layout.u64(world.holder - 0xa0))) +
             "refusal person vt+0x3b8\n"},
        {"date_within_a_year: the entry's day and year, today's day and year",
         "port date_within_a_year 10 2025 100 2025\nport date_within_a_year 10 2025 10 2026\n"
         "port date_within_a_year 10 2025 11 2026\nport date_within_a_year 10 2024 9 2025\n"
         "port date_within_a_year 10 2024 10 2025\nport date_within_a_year 1 1900 100 2026\n",
         "value true\nvalue true\nvalue false\nvalue true\nvalue false\nvalue true\n"},
        {"entry_key and person_entry_index: a slot; the holder, the sub-object and the first team",
         fmt::format("port entry_key {0}\nport entry_key {6}\nport entry_key {1}\n"
                     "port person_entry_index {2} {3} 0\nport person_entry_index {2} {4} 0\n"
                     "port person_entry_index {2} {5} 0\nport person_entry_index {1} {3} 0\n",
                     hex(world.slot), NOWHERE, hex(world.entries), hex(world.key_7), hex(world.key_8),
                     hex(world.unflagged), hex(world.negative_slot)),
         "value 7\nvalue -5\nrefusal entry\nvalue 1\nvalue -1\nvalue -1\nrefusal g +0x718\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRules, PortLinesAnswerTheHumanManagerChecks) {
    World world;
    const std::string human_club = hex(world.human_club), busy_club = hex(world.busy_club),
                      empty_club = hex(world.empty_club), human = hex(world.human.human);
    const std::string list = hex(world.history.lists[0]), item = hex(world.history.items[0][1]);
    const std::string begin = hex(world.layout.u64(world.history.lists[0]));
    const std::string slot = hex(world.layout.u64(world.history.lists[0]) + 8);
    const Case cases[] = {
        {"team_human_manager, club_team0_manager and club_team0_has_manager: the team or the club",
         fmt::format(
             "port team_human_manager {0}\nport team_human_manager {1}\nport club_team0_manager {2}\n"
             "port club_team0_manager {3}\nport club_team0_manager {4}\nport club_team0_has_manager {2}\n"
             "port club_team0_has_manager {3}\nport club_team0_has_manager {4}\n",
             hex(world.human.team), hex(world.busy_team), human_club, busy_club, empty_club),
         fmt::format("value {0}\nrefusal 0x120c4d0 (team +0x28 set) not ported\nvalue {0}\n", human) +
             "refusal 0x120c4d0 (team +0x28 set) not ported\nvalue 0x0\nvalue true\n"
             "refusal 0x120c4d0 (team0 +0x28 set) not ported\nvalue false\n"},
        {"find_list_item: the history and the id",
         fmt::format("port find_list_item {0} 42\nport find_list_item {0} 99\nport find_list_item {1} 42\n",
                     hex(world.history.history), NOWHERE),
         fmt::format("value {} {} {} {}\nvalue none\nrefusal +0xa0 begin\n", list, begin, slot, item)},
        {"manager_3b0_kind: the object",
         fmt::format("port manager_3b0_kind {}\nport manager_3b0_kind {}\n", hex(world.known_3b0),
                     hex(world.other_3b0)),
         "value false\nrefusal manager +0x3b0 vt+0x30: untranscribed class\n"},
        {"club_human_manager_check: the club and the person base",
         fmt::format("port club_human_manager_check {0} {2}\nport club_human_manager_check {1} {2}\n",
                     human_club, empty_club, hex(world.p8)),
         "value true\nrefusal 0x1956a60 @0x1956d8e not executed\n"},
        {"manager_record_check: the history, the club and the person sub-object",
         fmt::format("port manager_record_check {0} {2} {3}\nport manager_record_check {1} {2} {3}\n"
                     "port manager_record_check {0} {2} {4}\n",
                     hex(world.history.history), hex(world.limited.history), human_club, hex(world.person_42),
                     hex(world.person_99)),
         "value false\nvalue true\nrefusal 0x1e0fd30 @0x1e0feaa (+0xd0 lists) not executed\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRules, MalformedArgumentsEndTheRun) {
    const BadLine cases[] = {
        {"port nation_default_rules 0x1000", "nation_default_rules needs a club kind"},
        {"port nation_club_flag 0x1000 256", "a club kind is out of range (256)"},
        {"port rules_slot 3", "rules_slot needs a rules table"},
        {"port team_competition_rules 0x1000 0x2000 2", "a rule list flag is out of range (2)"},
        {"port stage_rules_lookup 0x1000 0x2000", "stage_rules_lookup needs a rule list flag"},
        {"port season_current_stage", "season_current_stage needs a competition"},
        {"port age_rule 10 2030 0x1000 0x2000 0x3000 23 20", "age_rule needs a season age limit"},
        {"port season_reference_date 2 0 0x1000 0x10000 2026", "a day word is out of range (0x10000)"},
        {"port previous_day 1", "previous_day needs a year"},
        {"port game_date_today 1", "unexpected word \"1\" after the arguments of game_date_today"},
        {"port clubs_related 0x1000", "clubs_related needs a second club"},
        {"port rules_exempt 0x1000", "rules_exempt needs a club"},
        {"port date_within_a_year 10 2025 100", "date_within_a_year needs today's year"},
        {"port person_entry_index 0x1000 0x2000", "person_entry_index needs a first team"},
        {"port find_list_item 0x1000 0x100000000", "an item id is out of range (0x100000000)"},
        {"port club_human_manager_check 0x1000", "club_human_manager_check needs a person base"},
        {"port manager_record_check 0x1000 0x2000", "manager_record_check needs a person sub-object"},
    };
    for (const BadLine& c : cases)
        expect_bad_line(c, "port previous_day 1 2025", "value 366 2024\n");
}

} // namespace

} // namespace memory_probe_rules_test
