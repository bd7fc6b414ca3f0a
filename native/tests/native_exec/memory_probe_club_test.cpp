/*
 * Runs scripts of port lines for the rater, club level, team and link routines and compares every
 * printed answer or refusal with fixed text. A World lays out the candidate, staff, raters, clubs,
 * teams and links once per test and keeps their addresses, which the tests format into the lines.
 * The cases pair objects that give a value with ones that lack a part, and with an unreadable
 * address, so that the order of the reads shows in the refusals. Memory lines inside a case change
 * the world for the port lines after them. The last test covers malformed lines, which end the run
 * instead of being answered.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the rater judgement, the rater table's own operations and the club level
// routines, over game objects that the test kit's layout lays out as the script's own memory lines.
namespace memory_probe_club_test {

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

// These constants are offsets from the module base, not addresses: the layout calls take
// MODULE_BASE beside them, and script lines write them as base+.
constexpr std::uint64_t CLUB_JOB = 0x319a50;
constexpr std::uint64_t POSITION_CLASS = 0x160ade0;
constexpr std::uint64_t ABILITY_CLASS = 0x160acd0;
// The entries are signed 32-bit distances from the table's own start to a case. For the unlisted
// case below that is 0x170e900 - 0x4e3b0a8 = -57853864, which is why both sides are made signed
// before the subtraction.
constexpr std::uint64_t INDEX_TABLE = 0x4e3b0a8;
// A case of no position table.
constexpr std::uint64_t UNLISTED_CASE = 0x170e900;

// One world for every routine, in the reference build; today in the game is day 200 of 2026.
struct World {
    // The constructor and hint_rater both write through this layout, and the addresses kept below
    // are valid only in scripts that are run with it.
    ScriptLayout layout;
    // A candidate of 25 with the stored ability 50, rated 12 at index 0 of his position block (the best
    // index of position code 1), and his attributes 39 and 40 at 5 and 20.
    synthetic::G1Person candidate;
    // A staff member whose list holds attribute 97 at 12, and one without a list.
    std::uint64_t listed_staff = 0, unlisted_staff = 0;
    // Raters with a club job at a club whose level block's record bytes are 15, 15 and 15, 14, 14; one
    // without a job.
    std::uint64_t rater_1 = 0, rater_2 = 0, jobless_rater = 0;
    // A club of level 20000 stamped day 100 of 2026, its first team of value -5 in a competition of stage 2;
    // a club without teams stamped day 1 of 1900; one whose level block's +0x1c8 is 1; one with a nation
    // whose entry at the club's index has the id 112.
    std::uint64_t club = 0, team = 0, stale_club = 0, guarded_club = 0, nation_club = 0;
    // A non-club team.
    std::uint64_t non_club_team = 0;
    // An object whose links hold one registered link to the club, of value 1, and one without links.
    std::uint64_t linked = 0, unlinked = 0;

    // Lays out a rater from the inside out, since each object stores the address of the one made
    // before it: level block, club, team, job, rater. A mode hint follows that chain in the
    // opposite direction down to the three bytes. With 15, 15, 15 the expected hint is 1, and with
    // 15, 14, 14 it is 2.
    std::uint64_t hint_rater(std::int8_t u, std::int8_t t, std::int8_t f) {
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::GameWriter& w = layout.writer();
        const std::uint64_t block =
            synthetic::lay_out_g1_level_block(w, {.byte_1e1 = u, .byte_1e3 = t, .byte_1e4 = f});
        const std::uint64_t rater_club = synthetic::lay_out_g1_club(w, {.id = 30, .level_block = block});
        const std::uint64_t rater_team = synthetic::lay_out_g1_team(w, {.club = rater_club});
        // The job's kind has to be the club job and its +0x18 the team, or the path from rater to
        // club is broken.
        const std::uint64_t job = synthetic::lay_out_g1_contract(
            w, MODULE_BASE, rvas, {.kind_rva = CLUB_JOB, .field_18 = rater_team});
        return synthetic::lay_out_g1_rater(w, {.job = job});
    }

    // Objects are made before those that point to them. Where two objects point to each other, the
    // second pointer is written afterwards.
    World() {
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::GameWriter& w = layout.writer();
        // The ctx lines with a date give the same day, 200 of 2026, so that routines reading the
        // game's date and routines taking the ctx line's date agree. Keep the two in step.
        synthetic::write_game_today(w, MODULE_BASE, rvas, {200, 2026});
        // The position lookups go through these tables. One case overwrites a single entry to show
        // the refusal for an unknown target.
        synthetic::lay_out_position_jump_tables(w, MODULE_BASE, rvas);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c387, 0);
        // The adjust case expects 1050 and 950 from 1000, a step of 50 in either direction, which
        // is 1000 * 0.05.
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c02c3c, 0.05F);
        // The level constants: the high bound, kinds 2 and 5, kind 3 and kind 8; the date mode.
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c01c4c, 0.5F);
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c00150, 1.5F);
        // Level 20000 at kind 3 gives 20000 * 2.25 = 45000, and level 1000 gives 2250. These
        // factors are exact in binary, so the products have no rounding error.
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c074f4, 2.25F);
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4dde060, 3.0F);
        // The level answers depend on 0 here. Cases that write 1 or 2 to this byte expect a
        // refusal naming it.
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c351, 0);

        // Born on day 50 of 2001, he has had his birthday by day 200 of 2026, so his age is the
        // full 2026 - 2001 = 25.
        candidate = synthetic::lay_out_g1_person(
            w, MODULE_BASE, rvas,
            {.birth_day = 50,
             .birth_year = 2001,
             .full_object_slots = {{0x8, ABILITY_CLASS}, {0x340, POSITION_CLASS}},
             .candidate = synthetic::G1CandidateFields{.attributes = {{39, 5}, {40, 20}}, .ability = 50}});
        // The block has indexes 0 to 14. Index 15 is answered with 0, not refused.
        std::vector<std::int8_t> ratings(15, 0);
        ratings[0] = 12;
        synthetic::write_position_ratings(w, candidate.person, ratings);

        listed_staff = synthetic::lay_out_object(w, 0x100);
        // Attribute 97 is second in the list, so the lookup has to pass an entry with another id
        // before it finds the value 12.
        const synthetic::StaffAttribute attributes[] = {{2, 20}, {97, 12}};
        synthetic::lay_out_staff_attributes(w, listed_staff, attributes);
        unlisted_staff = synthetic::lay_out_object(w, 0x100);

        // The two raters differ in their last two bytes alone, so the different hints come from
        // those.
        rater_1 = hint_rater(15, 15, 15);
        rater_2 = hint_rater(15, 14, 14);
        jobless_rater = synthetic::lay_out_g1_rater(w, {});

        const std::uint64_t competition = synthetic::lay_out_g1_competition(
            w, {.id = 7, .stage_1aa = 2, .object_b0 = synthetic::lay_out_object(w, 0x10)});
        // The team comes before the club, because the club's team list needs its address.
        team = synthetic::lay_out_g1_team(w, {.id = 11, .competition_50 = competition, .value_a8 = -5});
        club = synthetic::lay_out_g1_club(
            w, {.id = 5,
                .teams = {team},
                .idn = synthetic::lay_out_g1_idn(w, {.day = 100, .year = 2026}, 20000),
                .level_block = synthetic::lay_out_g1_level_block(w, {.value_1b4 = 0.25F})});
        // The pointer back to the club could not be given when the team was laid out, as the club
        // did not exist yet.
        w.write_u64(team + 0x30, club);
        // The stamp decides whether a stored level may be used. Day 100 of 2026 is accepted on day
        // 200, while this one from 1900 is refused, so the level 5 never shows in an answer.
        stale_club = synthetic::lay_out_g1_club(
            w, {.id = 6, .idn = synthetic::lay_out_g1_idn(w, {.day = 1, .year = 1900}, 5)});
        // The value at +0x1c8 matters only when a person is given: with the candidate the level
        // routines refuse at 0xf9ff50, and with person 0 they answer 1000 * 2.25 = 2250.
        guarded_club = synthetic::lay_out_g1_club(
            w, {.id = 7,
                .idn = synthetic::lay_out_g1_idn(w, {.day = 100, .year = 2026}, 1000),
                .level_block = synthetic::lay_out_g1_level_block(w, {.value_1c8 = 1})});
        // With a nation present, club_nation_entry goes on to the person's class and refuses
        // there. A club without one hands the value back unchanged.
        const std::uint64_t nation = synthetic::lay_out_g1_nation(
            w, {.id = 40, .entries = {synthetic::lay_out_g1_nation_entry(w, 112)}});
        nation_club = synthetic::lay_out_g1_club(w, {.id = 8, .nation_d8 = nation});

        non_club_team = synthetic::lay_out_g1_team(w, {.id = 12, .byte_2f = 1});

        linked = synthetic::lay_out_object(w, 0x100);
        const synthetic::G1LinkLayout links[] = {{.target = club, .value = 1}};
        // The object's +0xa0 leads to its links. The unlinked object made next gets nothing
        // written there, and it answers false, not a refusal.
        w.write_u64(linked + 0xa0, synthetic::lay_out_g1_links(w, links));
        unlinked = synthetic::lay_out_object(w, 0x100);
    }
};

TEST(MemoryProbeClub, PortLinesAnswerTheJudgementAndThePositionWeight) {
    World world;
    const std::string c = hex(world.candidate.person);
    // The best-index table's entry for code 1 led to a case of neither table.
    const std::string unlisted_entry =
        fmt::format("i32 base+{:#x} {}\n", INDEX_TABLE,
                    static_cast<std::int64_t>(UNLISTED_CASE) - static_cast<std::int64_t>(INDEX_TABLE));
    // The rating case writes 0xf6 over the byte of index 0 after its first three lines, so the
    // last line alone sees it: read as signed, 0xf6 is 246 - 256 = -10. The staff defaults depend
    // on the id: an absent 97 answers 10, while 4 and 24 answer 15. In the adjust case -1000 with
    // attribute value 16 becomes -950, so the step of 50 is upward for a negative value too.
    const Case cases[] = {
        {"rater_modes: the person, the rater, the position code, the mode; the ctx line's date",
         fmt::format("ctx 0 0 0 200 2026 0 0 0\nport rater_modes {0} 0 1 2\nport rater_modes {0} 0 0 2\n"
                     "port rater_modes {0} 0 1 1\nport rater_modes {0} 0 1 3\nport rater_modes {0} {1} 1 2\n",
                     c, NOWHERE),
         "value 7700\nvalue 11000\nrefusal 0x1c0d8c0 no-rater MODE 1/3/4 (C vt+0x20) not bound\n"
         "refusal 0x1c0d8c0 no-rater MODE 1/3/4 (C vt+0x20) not bound\nrefusal rater vbtable[4]\n"},
        {"best_position_index: 255 for no considered code",
         fmt::format("port best_position_index {0} 1\nport best_position_index {0} 0\n"
                     "port best_position_index {0} 2\nport best_position_index {1} 1\n{2}"
                     "port best_position_index {0} 1\n",
                     c, NOWHERE, unlisted_entry),
         "value 0\nvalue 255\nvalue 255\nrefusal position byte\n"
         "refusal 0x170e780 jump table: unknown target\n"},
        {"position_rating_by_index: signed, 0 above index 14",
         fmt::format(
             "port position_rating_by_index {0} 0\nport position_rating_by_index {0} 15\n"
             "port position_rating_by_index {1} 0\nu8 {2:#x} 0xf6\nport position_rating_by_index {0} 0\n",
             c, NOWHERE, world.candidate.person + 0x148 + 8),
         "value 12\nvalue 0\nrefusal position byte\nvalue -10\n"},
        {"staff_attribute_by_id: the list's entry or the default",
         fmt::format("port staff_attribute_by_id {0} 97\nport staff_attribute_by_id {0} 4\n"
                     "port staff_attribute_by_id {1} 97\nport staff_attribute_by_id {1} 24\n"
                     "port staff_attribute_by_id {2} 97\n",
                     hex(world.listed_staff), hex(world.unlisted_staff), NOWHERE),
         "value 12\nvalue 15\nvalue 10\nvalue 15\nrefusal staff +0xa8\n"},
        {"position_attribute_adjust: the person, the code, the attribute value, V",
         fmt::format(
             "port position_attribute_adjust {0} 8 16 1000\nport position_attribute_adjust {0} 8 12 1000\n"
             "port position_attribute_adjust {0} 0 16 -1000\nport position_attribute_adjust {1} 8 16 1000\n",
             c, NOWHERE),
         "value 1050\nvalue 950\nvalue -950\nrefusal C vt+0x58\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeClub, PortLinesAnswerTheRaterTable) {
    World world;
    const std::string c = hex(world.candidate.person), club = hex(world.club);
    // At kind 1 the stamped level 20000 comes back without a factor. The closure case moves on one
    // refusal at a time: a non-club team first stops at the static guard, and once the u32 line
    // sets that guard to 1 it gets as far as the unported routine. Team 0 is a valid argument and
    // scores 0.
    const Case cases[] = {
        {"rater_mode_hint: from the rater's club, refused without a job",
         fmt::format("port rater_mode_hint {}\nport rater_mode_hint {}\nport rater_mode_hint {}\n"
                     "port rater_mode_hint {}\n",
                     hex(world.rater_1), hex(world.rater_2), hex(world.jobless_rater), NOWHERE),
         "value 1\nvalue 2\nrefusal 0x1829db0: staff vt+0x228/vt+0x3f0 path not transcribed\n"
         "refusal rater vbtable\n"},
        {"club_level_stamp: the club, the person, the SCORE level as the kind",
         fmt::format("port club_level_stamp {0} {1} 3\nport club_level_stamp {0} {1} 1\n"
                     "port club_level_stamp {2} {1} 3\nport club_level_stamp {3} {1} 3\n"
                     "port club_level_stamp {3} 0 3\nu8 base+0x581c351 2\nport club_level_stamp {0} {1} 3\n",
                     club, c, hex(world.stale_club), hex(world.guarded_club)),
         "value 45000\nvalue 20000\nrefusal 0x10e45b0 (level stamp null)\nrefusal 0xf9ff50 not ported\n"
         "value 2250\nrefusal 0x10e45b0 (G 0x581c351)\n"},
        {"the stubs refuse whatever they are given",
         fmt::format("port non_club_level_stub {0} 3 {1}\nport continental_stub {1} {2}\n"
                     "port unported_165cad0_stub\n",
                     hex(world.team), c, club),
         "refusal 0x1cd3800 not ported\nrefusal 0x1c1e080 not ported\nrefusal 0x165cad0 not ported\n"},
        {"team_score_closure: the ctx line's person and date, 0 without a team, a non-club team to slot 5",
         fmt::format("ctx {0} 0 0 200 2026 0 0 0\nport team_score_closure 0\nport team_score_closure {1}\n"
                     "port team_score_closure {2}\nu32 base+0x5825550 1\nport team_score_closure {2}\n"
                     "ctx {3} 0 0 200 2026 0 0 0\nport team_score_closure {2}\n",
                     c, hex(world.team), hex(world.non_club_team), NOWHERE),
         "value 0\nrefusal staff selection not ported\nrefusal static guard 0x5825550\n"
         "refusal 0x1cd3800 not ported\nrefusal C +0x118 cache\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeClub, PortLinesAnswerTheClubLevel) {
    World world;
    const std::string c = hex(world.candidate.person), club = hex(world.club);
    // The level in club_level_case is an argument, so the club with the stale stamp still answers
    // 100 * 3 = 300 at kind 8, while the club whose team is in a competition is refused. Kind 2 at
    // 30000 answers 30000, not the product 45000. Kind 0 passes -7 through, yet it refuses on an
    // unreadable club, so the teams are read even when no factor applies.
    const Case cases[] = {
        {"club_idn_level: its own text for the null stamp",
         fmt::format("port club_idn_level {0}\nport club_idn_level {1}\nport club_idn_level {2}\n"
                     "u8 base+0x581c351 1\nport club_idn_level {0}\n",
                     club, hex(world.stale_club), NOWHERE),
         "value 20000\nrefusal 0x10e45b0 (stale level stamp)\nrefusal CLUB +0x100\n"
         "refusal 0x10e45b0 (G 0x581c351)\n"},
        {"club_level_case: the club, the kind, the level; caps, pass-through and the competition test",
         fmt::format("port club_level_case {0} 3 20000\nport club_level_case {0} 2 30000\n"
                     "port club_level_case {0} 0 -7\nport club_level_case {0} 8 100\n"
                     "port club_level_case {1} 8 100\nport club_level_case {2} 0 7\n",
                     club, hex(world.stale_club), NOWHERE),
         "value 45000\nvalue 30000\nvalue -7\nrefusal 0x125e8d0 not ported\nvalue 300\nrefusal club teams\n"},
        {"club_level_check: the club, the person or 0, the kind",
         fmt::format("port club_level_check {0} {1} 3\nport club_level_check {2} {1} 3\n"
                     "port club_level_check {2} 0 3\n",
                     club, c, hex(world.guarded_club)),
         "value 45000\nrefusal 0xf9ff50 not ported\nvalue 2250\n"},
        {"club_nation_entry: the ctx line's person, the club, the value",
         fmt::format("ctx {0} 0 0 200 2026 0 0 0\nport club_nation_entry {1} 1000\n"
                     "port club_nation_entry {2} -1000\nctx {3} 0 0 200 2026 0 0 0\n"
                     "port club_nation_entry {2} 1000\n",
                     c, club, hex(world.nation_club), NOWHERE),
         "value 1000\nrefusal person vt+0x4d8: untranscribed class\nrefusal person vbtable[4]\n"},
        {"club_team_value_raw: signed, none without a first team",
         fmt::format(
             "port club_team_value_raw {}\nport club_team_value_raw {}\nport club_team_value_raw {}\n", club,
             hex(world.stale_club), NOWHERE),
         "value -5\nvalue none\nrefusal club teams\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeClub, PortLinesAnswerTheFirstTeamTheLinksAndTheTeamsNation) {
    World world;
    const std::string club = hex(world.club), linked = hex(world.linked);
    // A link has to match in both value and target, unless the wanted target is 0: value 2 fails
    // on the right club, and value 1 fails on the team's address. For a club without teams the
    // answer is none, which is distinct from the refusal for an unreadable club.
    const Case cases[] = {
        {"club_first_team",
         fmt::format("port club_first_team {}\nport club_first_team {}\nport club_first_team {}\n", club,
                     hex(world.stale_club), NOWHERE),
         fmt::format("value {}\nvalue none\nrefusal club teams\n", hex(world.team))},
        {"link_list: the object, the wanted value, the wanted target (0 for any)",
         fmt::format("port link_list {0} 1 {1}\nport link_list {0} 2 {1}\nport link_list {0} 1 0\n"
                     "port link_list {0} 1 {2}\nport link_list {3} 1 0\nport link_list {4} 1 0\n",
                     linked, club, hex(world.team), hex(world.unlinked), NOWHERE),
         "value true\nvalue false\nvalue true\nvalue false\nvalue false\nrefusal link list\n"},
        {"team_club_nation: a person of no known nation class",
         fmt::format("port team_club_nation {}\n", hex(world.candidate.sub_object)),
         "refusal person vt+0x4d8: untranscribed class\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeClub, MalformedArgumentsEndTheRun) {
    // The range cases sit just outside their limits: 256 for a byte, 0x100000000 for an unsigned
    // 32-bit code, and 2147483648 and -2147483649 for signed 32-bit values. Surplus words are
    // refused as well as absent ones, so a mistyped line cannot pass as a shorter one.
    const BadLine cases[] = {
        {"port rater_modes 0x1000 0 1", "rater_modes needs a mode"},
        {"port rater_modes 0x1000 0 1 256", "a mode is out of range (256)"},
        {"port rater_modes 0x1000 0 0x100000000 2", "a position code is out of range (0x100000000)"},
        {"port best_position_index 0x1000", "best_position_index needs a position mask"},
        {"port position_rating_by_index 0x1000 -1", "a position index cannot be negative (-1)"},
        {"port staff_attribute_by_id 0x1000", "staff_attribute_by_id needs an attribute id"},
        {"port position_attribute_adjust 0x1000 8 16", "position_attribute_adjust needs a value"},
        {"port position_attribute_adjust 0x1000 8 16 2147483648", "a value is out of range (2147483648)"},
        {"port rater_mode_hint", "rater_mode_hint needs a rater"},
        {"port club_level_stamp 0x1000 0x2000", "club_level_stamp needs a SCORE level"},
        {"port non_club_level_stub 0x1000 3", "non_club_level_stub needs a person"},
        {"port continental_stub 0x1000", "continental_stub needs a club"},
        {"port unported_165cad0_stub 0x1000",
         "unexpected word \"0x1000\" after the arguments of unported_165cad0_stub"},
        {"port team_score_closure", "team_score_closure needs a team"},
        {"port club_idn_level", "club_idn_level needs a club"},
        {"port club_level_case 0x1000 2", "club_level_case needs a level"},
        {"port club_level_case 0x1000 2 -2147483649", "a level is out of range (-2147483649)"},
        {"port club_level_check 0x1000 0 256", "a level kind is out of range (256)"},
        {"port club_nation_entry 0x1000", "club_nation_entry needs a value"},
        {"port club_team_value_raw 0x1000 1",
         "unexpected word \"1\" after the arguments of club_team_value_raw"},
        {"port club_first_team", "club_first_team needs a club"},
        {"port link_list 0x1000 1", "link_list needs a wanted target"},
        {"port link_list 0x1000 256 0", "a wanted value is out of range (256)"},
        {"port team_club_nation", "team_club_nation needs a person sub-object"},
    };
    // The stub takes no arguments and refuses without reading memory, so this well-formed line
    // needs no world.
    for (const auto& c : cases)
        expect_bad_line(c, "port unported_165cad0_stub", "refusal 0x165cad0 not ported\n");
}

} // namespace

} // namespace memory_probe_club_test
