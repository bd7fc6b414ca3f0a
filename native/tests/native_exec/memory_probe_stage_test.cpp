/*
 * Checks the stage, sub-stage, settings and team table queries by running port lines over
 * synthetic game objects and comparing the printed text. World builds one linked set of objects,
 * from rules through settings to a league sub-stage and its wrapped forms, and keeps their
 * addresses for the tests to format into scripts. Each routine is asked both for values and for
 * inputs it has to refuse, such as an unknown class or an unreadable address. Malformed lines are
 * tested apart from this, since they end the run with an error where a refusal is only another
 * answer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the stage queries, over sub-stages, settings, stages and team tables that the
// test kit's layout lays out as the script's own memory lines.
namespace memory_probe_stage_test {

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

// A class RVA that settings_rule_kind does not recognise, so a rule of this class must give the
// "untranscribed class" refusal and not a guessed kind.
constexpr std::uint64_t UNKNOWN_CLASS = 0x1234560;

// One world for every routine, in the reference build; the live competition id is 1.
struct World {
    // Both members are initialised before the constructor body, which writes through the layout
    // and resolves RVAs with rvas from its first statements on.
    ScriptLayout layout;
    synthetic::BuildRvas rvas = synthetic::reference_rvas();

    // A kind-2 rule (+8 0x5000, byte 9) and a kind-1 rule (+0x18 0xff) in the settings of a league sub-stage
    // whose competition's stage is `competition_stage`; the sub-stage wrapped twice and five times; a
    // league sub-stage whose slot 0x2c0 holds the target of slot 0x2b8, and a rule of an unknown class.
    std::uint64_t kind_2 = 0, kind_1 = 0, unknown_rule = 0, settings = 0, league = 0, competition_stage = 0;
    std::uint64_t twice = 0, five_times = 0, crossed = 0;
    // The pointer list record of the two rules.
    std::uint64_t rules_record = 0;
    // Stages of kinds 3 (the switch answers true for it), 4 and 23, one live and one of flag 0x40.
    std::uint64_t kind_3 = 0, kind_4 = 0, kind_23 = 0, live = 0, flagged = 0;
    // A competition, a team whose table holds its record 0x500 for any stage and one whose table spans
    // 32 bytes.
    std::uint64_t competition = 0, team = 0, bad_team = 0;

    // Built from the leaves upwards: each object stores the addresses of those it refers to, so
    // rules come before settings, settings and competition before the league sub-stage, and that
    // before its wrappers.
    World() {
        synthetic::GameWriter& w = layout.writer();
        // stage_live depends on this value: of two stages that both carry flag 0x40, the one with
        // competition id 1 answers true and the one with id 2 false.
        synthetic::write_global_u32(w, MODULE_BASE, rvas, 0x5820e58, 1);
        // These two fields come back through the league sub-stage: sub_stage_rule_460 answers the
        // pointer 0x5000 and sub_stage_rule_4a8 the byte 9.
        kind_2 = synthetic::lay_out_settings_rule(
            w, MODULE_BASE, rvas,
            {.class_rva = synthetic::settings_rule_class(2), .pointer_8 = 0x5000, .byte_19 = 9});
        // The byte 0xff is read as signed, so sub_stage_rule_4a0 answers -1 and not 255.
        kind_1 = synthetic::lay_out_settings_rule(
            w, MODULE_BASE, rvas, {.class_rva = synthetic::settings_rule_class(1), .byte_18 = 0xff});
        // Kept out of the rules list below, so that it is reached by its own address only and the
        // getters over the settings never meet it.
        unknown_rule = synthetic::lay_out_settings_rule(w, MODULE_BASE, rvas, {.class_rva = UNKNOWN_CLASS});
        // The order is part of the expected text: read_pointer_list prints the count 2, then
        // kind_2, then kind_1.
        const std::vector<std::uint64_t> rules = {kind_2, kind_1};
        settings = synthetic::lay_out_league_settings(w, rules);
        rules_record = settings + 0x2b0;
        const std::uint64_t league_competition = synthetic::lay_out_object(w, 0x100);
        competition_stage = synthetic::lay_out_object(w, 0x200);
        // league_stage_competition_stage answers this pointer, found by going from the league
        // sub-stage to its competition and reading +0xb0.
        w.write_u64(league_competition + 0xb0, competition_stage);
        league = synthetic::lay_out_league_sub_stage(
            w, MODULE_BASE, rvas, {.settings = settings, .competition = league_competition});
        // Two wrappers are still followed to the inner settings, while five end in a refusal. The
        // pair shows that the unwrapping is bounded without fixing the exact depth.
        twice = synthetic::lay_out_wrapped_sub_stage(w, MODULE_BASE, rvas, league, 2);
        five_times = synthetic::lay_out_wrapped_sub_stage(w, MODULE_BASE, rvas, league, 5);
        // The target itself is a known one, but it sits in the wrong slot. sub_stage_slot_flag has
        // to refuse it, which shows that a target is checked against the slot it was read from.
        crossed = synthetic::lay_out_league_sub_stage(w, MODULE_BASE, rvas, {.slots = {{0x2c0, 0x6f8aa0}}});

        // Kind 3 is the one kind listed as true, so kind_3 answers true and kind_4 false from the
        // same table.
        const std::vector<std::uint8_t> true_kinds = {3};
        synthetic::lay_out_stage_kind_table(w, MODULE_BASE, rvas, true_kinds);
        kind_3 = stage(w, {.kind = 3});
        kind_4 = stage(w, {.kind = 4});
        // Serves two routines: kind 23 makes stage_kind_excluded answer true, and this stage also
        // answers false to stage_live.
        kind_23 = stage(w, {.rounds_state = 1, .kind = 23});
        live = stage(w, {.competition_id = 1, .flags_34 = 0x40});
        flagged = stage(w, {.competition_id = 2, .flags_34 = 0x40});

        competition = synthetic::lay_out_object(w, 0x100);
        team = synthetic::lay_out_object(w, 0x100);
        // The entry's last field is the stage byte 0xff. Asking with 255 finds the record 0x500,
        // whereas asking with 2, or with competition 0, answers 0x0.
        const std::vector<synthetic::TeamCompetitionEntry> entries = {{competition, 0x500, 0xff}};
        synthetic::lay_out_team_competition_table(w, team, entries);
        bad_team = synthetic::lay_out_object(w, 0x100);
        // The same entry under a span of 32 bytes makes the lookup refuse with "team table bounds"
        // and not search the table.
        synthetic::lay_out_team_competition_table(w, bad_team, entries, 32);
    }

    std::uint64_t stage(synthetic::GameWriter& w, const synthetic::LiveStageLayout& fields) {
        // The size 0x500 leaves room for the fields the routines read, among them the one at
        // +0x3a6 that stage_kind_excluded names in its refusal.
        const std::uint64_t laid = synthetic::lay_out_object(w, 0x500);
        synthetic::write_live_stage(w, laid, fields);
        return laid;
    }
};

TEST(MemoryProbeStage, PortLinesAnswerTheSubStageAndSettingsQueries) {
    World world;
    const std::string league = hex(world.league);
    // The wrapped sub-stage separates the routines: sub_stage_settings looks through two wrappers
    // and gives the inner settings, sub_stage_kind_2f0 answers 4 for the wrapper against 1 for the
    // league, and sub_stage_rule_460 and league_stage_competition_stage refuse it as an
    // untranscribed class.
    const Case cases[] = {
        {"read_pointer_list: the address and the label",
         fmt::format("port read_pointer_list {} rules\nport read_pointer_list {} rules\n",
                     hex(world.rules_record), NOWHERE),
         fmt::format("value 2 {} {}\nrefusal rules\n", hex(world.kind_2), hex(world.kind_1))},
        {"settings_rule_kind: the rule",
         fmt::format("port settings_rule_kind {}\nport settings_rule_kind {}\nport settings_rule_kind {}\n",
                     hex(world.kind_2), hex(world.kind_1), hex(world.unknown_rule)),
         "value 2\nvalue 1\nrefusal settings rule vt+8: untranscribed class\n"},
        {"the settings rule getters: the sub-stage",
         fmt::format("port sub_stage_rule_460 {0}\nport sub_stage_rule_4a8 {0}\nport sub_stage_rule_4a0 {0}\n"
                     "port sub_stage_rule_460 {1}\n",
                     league, hex(world.twice)),
         "value 0x5000\nvalue 9\nvalue -1\nrefusal sub-stage vt+0x460: untranscribed class\n"},
        {"sub_stage_settings: the sub-stage",
         fmt::format("port sub_stage_settings {}\nport sub_stage_settings {}\nport sub_stage_settings {}\n",
                     league, hex(world.twice), hex(world.five_times)),
         fmt::format("value {0}\nvalue {0}\nrefusal sub-stage vt+0x1b8: untranscribed class\n",
                     hex(world.settings))},
        {"sub_stage_kind_2f0: the sub-stage",
         fmt::format("port sub_stage_kind_2f0 {}\nport sub_stage_kind_2f0 {}\nport sub_stage_kind_2f0 {}\n",
                     league, hex(world.twice), NOWHERE),
         "value 1\nvalue 4\nrefusal sub-stage vt+0x2f0\n"},
        {"sub_stage_slot_flag: the sub-stage and the slot",
         fmt::format("port sub_stage_slot_flag {0} 0x2b8\nport sub_stage_slot_flag {0} 0x2c0\n"
                     "port sub_stage_slot_flag {0} 0x2d0\nport sub_stage_slot_flag {1} 0x2c0\n",
                     league, hex(world.crossed)),
         "value false\nvalue true\nvalue false\nrefusal sub-stage vt+0x2c0/0x2b8/0x2d0: untranscribed "
         "class\n"},
        {"league_stage_competition_stage: the league stage",
         fmt::format("port league_stage_competition_stage {}\nport league_stage_competition_stage {}\n",
                     league, hex(world.twice)),
         fmt::format("value {}\nrefusal LEAGUE_STAGE vt+0x258: untranscribed class\n",
                     hex(world.competition_stage))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeStage, PortLinesAnswerTheStageTestsAndTheTeamRecord) {
    World world;
    // Bad pointers are reported in different ways: stage_kind_jump names a null object for address
    // 0, while stage_kind_excluded names the field it could not read. In team_competition_record
    // an unmatched query is a plain 0x0, and only broken table bounds are refused.
    const Case cases[] = {
        {"stage_kind_jump: the stage",
         fmt::format("port stage_kind_jump {}\nport stage_kind_jump {}\nport stage_kind_jump 0\n",
                     hex(world.kind_3), hex(world.kind_4)),
         "value true\nvalue false\nrefusal 0x2ae040: null object\n"},
        {"stage_kind_excluded: the stage",
         fmt::format(
             "port stage_kind_excluded {}\nport stage_kind_excluded {}\nport stage_kind_excluded {}\n",
             hex(world.kind_23), hex(world.kind_4), NOWHERE),
         "value true\nvalue false\nrefusal stage +0x3a6\n"},
        {"stage_live: the stage",
         fmt::format("port stage_live {}\nport stage_live {}\nport stage_live {}\nport stage_live {}\n",
                     hex(world.live), hex(world.flagged), hex(world.kind_23), hex(world.kind_4)),
         "value true\nvalue false\nvalue false\nvalue true\n"},
        {"team_competition_record: the team, the competition and the stage byte",
         fmt::format("port team_competition_record {0} {1} 255\nport team_competition_record {0} {1} 2\n"
                     "port team_competition_record {0} 0 255\nport team_competition_record {2} {1} 255\n",
                     hex(world.team), hex(world.competition), hex(world.bad_team)),
         "value 0x500\nvalue 0x0\nvalue 0x0\nrefusal team table bounds\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeStage, MalformedArgumentsEndTheRun) {
    // The arguments are checked before any memory is read, so 0x1000 can stand for an address that
    // nothing was laid out at. The stage byte 256 is one above the largest accepted width of 8
    // bits.
    const BadLine cases[] = {
        {"port read_pointer_list 0x1000", "read_pointer_list needs a label"},
        {"port settings_rule_kind", "settings_rule_kind needs a settings rule"},
        {"port sub_stage_settings", "sub_stage_settings needs a sub-stage"},
        {"port sub_stage_slot_flag 0x1000", "sub_stage_slot_flag needs a slot"},
        {"port league_stage_competition_stage", "league_stage_competition_stage needs a league stage"},
        {"port stage_live 0x1000 0x2000", "unexpected word \"0x2000\" after the arguments of stage_live"},
        {"port team_competition_record 0x1000 0x2000", "team_competition_record needs a stage byte"},
        {"port team_competition_record 0x1000 0x2000 256", "a stage byte is out of range (256)"},
    };
    // The valid line is itself refused, as stage 0 cannot be read at +0x3a6. It is still an
    // answer, in contrast to the bad line's error.
    for (const BadLine& c : cases)
        expect_bad_line(c, "port stage_kind_excluded 0", "refusal stage +0x3a6\n");
}

} // namespace

} // namespace memory_probe_stage_test
