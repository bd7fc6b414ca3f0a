/*
 * Checks what the probe answers for estimates of a candidate, the rater and staff lookups behind
 * them, and the form correction. World writes people, a club, a job and statistics into one
 * layout, and the tests put their addresses into script lines. A ctx line sets the candidate and
 * the date for the port lines after it, and a memory line between port lines changes what the
 * later ones read, so one case can show a routine before and after a change. Routines answer with
 * a refusal when they meet a function address they do not know or memory they cannot read. The
 * last test runs the probe without these objects, to show that a malformed line stops the script.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the rater routines, over game objects that the test kit's layout lays out as
// the script's own memory lines.
namespace memory_probe_rater_test {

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

// An address that matches none of the functions the routines know. In a vtable slot it makes a
// routine refuse and name that slot, as in "refusal C vt+0x20".
constexpr std::uint64_t UNKNOWN_RVA = 0x1234560;

// Goes into slot_50_rva of the staff member's job, the contract from which the employer, team and
// specialism lines get their answers.
constexpr std::uint64_t JOB_CLASS = 0x3199e0;

// One world for every routine; today in the game is day 200 of 2026, the date object's stamp 100 days back.
struct World {
    ScriptLayout layout;
    // A candidate of 25 whose own table holds the functions his readers were written against: CA 120, the
    // value -100 at +0x260, the second ability 150, stored estimate 90, attribute 0 at 16 and attribute 5 at
    // 100, on the 1..100 scale. He is his own AP object, its first id unset, its first condition byte 0xff.
    synthetic::G1Person candidate;
    // One of another class at every slot.
    synthetic::G1Person odd_candidate;
    // A rater without a job; a staff member whose job (kind 22) is with the club's first team.
    synthetic::G1Person rater, staff;
    std::uint64_t club = 0, team = 0, job = 0;
    // The game's singleton of the form correction, the statistics objects and the rating blocks, a manager
    // of style index 3 and one of index 10.
    std::uint64_t form_singleton = 0, stats = 0, wrapping_record = 0, rating_block = 0, counted_block = 0;
    std::uint64_t manager = 0, styleless_manager = 0;

    // Objects are handed each other's addresses, so the order is fixed in places: the club before
    // the team, the team before the job, the job before the staff member.
    World() {
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::GameWriter& w = layout.writer();
        // read_today returns the stored 16-bit day word as it is. Its case overwrites the word
        // with 0x2c8, whose low nine bits are still 200, and expects 712, so nothing is masked
        // off.
        synthetic::write_game_today(w, MODULE_BASE, rvas, {200, 2026});
        std::uint64_t date_object = synthetic::lay_out_object(w, 0x170);
        w.write_u16(date_object + 0x164, 100);
        w.write_u16(date_object + 0x166, 2026);
        // The stamp is reached through this global: when the script points it at 0x10 instead,
        // days_since_date_stamp refuses with "date day" because the day can no longer be read.
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x58262c0, date_object);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c387, 0);
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4d8e68c, 0.5F);
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4c4c130, 0.5F);
        synthetic::write_global_f32(w, MODULE_BASE, rvas, 0x4d906d8, 0.25F);

        // The three ability numbers differ so that an answer tells which one was used: 26400 is
        // 220 * 120, while 19800 is 220 * 90. Born on day 100 of 2001, he has had his birthday by
        // day 200 of 2026, hence 25. On the 1..20 scale his attribute 100 reads as 20 and his 16
        // as 3.
        candidate = synthetic::lay_out_g1_person(
            w, MODULE_BASE, rvas,
            {.layout = synthetic::PersonClass::A,
             .birth_day = 100,
             .birth_year = 2001,
             .candidate = synthetic::G1CandidateFields{.attributes = {{0, 16}, {5, 100}},
                                                       .value_260 = -100,
                                                       .ability = 120,
                                                       .second_ability = 150,
                                                       .estimate = 90,
                                                       .scale = 0x80,
                                                       .conditions = {0xff, 0, 0},
                                                       .ap_first_id = 0xffffffff}});
        std::map<std::uint64_t, std::uint64_t> odd_readers;
        // Takes the same slots that the candidate's own table fills but replaces each address, so
        // a reader fails at the slot it asks for, not for want of a table.
        for (const auto& [slot, rva] : synthetic::candidate_slot_rvas())
            odd_readers[slot] = UNKNOWN_RVA;
        odd_candidate = synthetic::lay_out_g1_person(
            w, MODULE_BASE, rvas, {.layout = synthetic::PersonClass::B, .full_object_slots = odd_readers});

        // No contract is given, which is why lines that need his job refuse or answer 0x0. The
        // coaching bytes sit near both ends of the scale, 100 at 0x32 and 3 at 0x33, and 0x34 is
        // left out on purpose for the staff_attribute case.
        rater = synthetic::lay_out_g1_person(
            w, MODULE_BASE, rvas,
            {.vtordisp = 0x10,
             .staff = synthetic::G1StaffFields{.accuracy = 50, .coaching = {{0x32, 100}, {0x33, 3}}}});
        club = synthetic::lay_out_g1_club(w, {.id = 9});
        team = synthetic::lay_out_g1_team(w, {.club = club});
        const std::uint64_t teams[] = {team};
        std::uint64_t team_record = synthetic::lay_out_pointer_vector(w, teams);
        // The team needed the club's address, so the club was laid out with no teams and gets them
        // here. It holds the vector's bounds in itself at +0x18, so the begin and end are copied
        // out of the separately laid out vector rather than a pointer to it being stored.
        synthetic::write_vector_bounds(w, club + 0x18, layout.u64(team_record), layout.u64(team_record + 8));
        // staff_specialism answers 9 for this job of type 22, and vt3c0_contract returns the job's
        // own address.
        job = synthetic::lay_out_g1_contract(w, MODULE_BASE, rvas,
                                             {.slot_50_rva = JOB_CLASS, .team = team, .type = 22});
        staff = synthetic::lay_out_g1_person(
            w, MODULE_BASE, rvas,
            {.slots = {{0x228, 0x5ff070}}, .contract = job, .staff = synthetic::G1StaffFields{}});

        // Its address is not written to the global at 0x581f370 here. The rater_judgement case
        // does that itself, after it has shown the refusals that come before.
        form_singleton = synthetic::lay_out_object(
            w, 0x40, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x1e8, 0x376f5c0}}));
        std::uint64_t variants = synthetic::lay_out_object(w, 0x60);
        w.write_u64(variants + 0x48, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x40, 0xa161e0}}));
        // stats_pair_sum depends on this global even when the statistics can be read: once the
        // script sets it to 0, the line that had answered 31 is refused.
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x581bf78, variants);
        // 0xffff + 2 is 0x10001, of which 16 bits keep 1. The second record adds up to 30, so the
        // pair gives 1 + 30 = 31; adding in a wider type would give 65567.
        wrapping_record = synthetic::lay_out_g1_stat_record(w, 0xffff, 2);
        stats = synthetic::lay_out_g1_stats_object(w, wrapping_record,
                                                   synthetic::lay_out_g1_stat_record(w, 10, 20));
        // Each pair is a rating total and its number of matches. 35070 / 501 is 70, and 501 is the
        // smallest count that is more than 500. The other periods, here and in the next block,
        // have exactly 500 matches and so do not count, which leaves the next block without a
        // mean.
        rating_block = synthetic::lay_out_g1_rating_block(w, {35070, 501}, {1000, 500});
        counted_block = synthetic::lay_out_g1_rating_block(w, {1000, 500}, {500, 500});
        // The style table is indexed by byte, so the manager of style index 3 gets the 7 written
        // here, three bytes in. Index 10 yields 255 instead of a byte from the table.
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x506c5bc + 3, 7);
        manager = synthetic::lay_out_g1_manager(w, MODULE_BASE, rvas, {.style_index = 3}).manager;
        styleless_manager = synthetic::lay_out_g1_manager(w, MODULE_BASE, rvas, {.style_index = 10}).manager;
    }
};

TEST(MemoryProbeRater, PortLinesAnswerTheRaterEstimate) {
    World world;
    const std::string c = hex(world.candidate.person), o = hex(world.odd_candidate.person);
    const std::string rater = hex(world.rater.rater());
    // Asks one routine about the candidate and then about the odd one, so a case built with it
    // expects a value followed by the refusal that names the slot.
    auto both = [&](std::string_view routine) {
        return fmt::format("port {0} {1}\nport {0} {2}\n", routine, c, o);
    };
    // rater_estimate takes a type, a rater, a flag to skip the form and a flag to skip the club
    // check. Its answers are in units of 220 to a point: type 1 gives 90 * 220 = 19800, type 2
    // gives 120 * 220 = 26400, type 3 gives 105 * 220 = 23100, with 105 halfway between those two,
    // and type 4 gives 112 * 220 = 24640. Through the rater, type 1 becomes 114 * 220 = 25080.
    // Type 2 refuses him for lack of a job until the byte at 0x581c351 is set, then matches the
    // answer without a rater.
    const Case cases[] = {
        {"rater_estimate without a rater: the ctx line's candidate and date, each type",
         fmt::format("ctx {} 0 0 200 2026 0 0 0\nport rater_estimate 1 0 0 0\nport rater_estimate 2 0 0 0\n"
                     "port rater_estimate 3 0 0 0\nport rater_estimate 4 0 0 0\nport rater_estimate 7 0 0 0\n"
                     "ctx {} 0 0 200 2026 0 0 0\nport rater_estimate 1 0 0 0\n",
                     c, o),
         "value 19800\nvalue 26400\nvalue 23100\nvalue 24640\nvalue 220\nrefusal C vt+0x20\n"},
        {"rater_estimate through a rater, in his two modes",
         fmt::format(
             "ctx {0} 0 0 200 2026 0 0 0\nport rater_estimate 1 {1} 0 0\nport rater_estimate 2 {1} 0 0\n"
             "u8 base+0x581c351 1\nport rater_estimate 2 {1} 0 0\nport rater_estimate 2 {2} 0 0\n",
             c, rater, NOWHERE),
         "value 25080\nrefusal staff vt+0x228/0x3f0 (no job object)\nvalue 26400\nrefusal rater "
         "vbtable[4]\n"},
        {"stored_estimate", both("stored_estimate"), "value 90\nrefusal C vt+0x20\n"},
        {"estimate_from_ca", fmt::format("port estimate_from_ca {}\nport estimate_from_ca {}\n", c, NOWHERE),
         "value 68\nrefusal C +0x266\n"},
        {"candidate_ca", both("candidate_ca"), "value 120\nrefusal C vt+0x08 (CA)\n"},
        {"candidate_ca_byte", both("candidate_ca_byte"), "value 120\nrefusal C vt+0x40\n"},
        {"candidate_value_260: signed", both("candidate_value_260"), "value -100\nrefusal C vt+0x30\n"},
        {"contract_attribute_byte: on the 1..20 scale",
         fmt::format("port contract_attribute_byte {0} 5\nport contract_attribute_byte {0} 0\n"
                     "port contract_attribute_byte {1} 5\n",
                     c, o),
         "value 20\nvalue 3\nrefusal C vt+0x58\n"},
        {"contract_150", both("contract_150"), "value 16\nrefusal C vt+0x348\n"},
        {"person_vt680", fmt::format("port person_vt680 {}\nport person_vt680 {}\n", c, NOWHERE),
         fmt::format("value {}\nrefusal person vbtable[4]\n", c)},
        {"read_today: day, then year", "port read_today\nu16 base+0x57ca3b8 0x2c8\nport read_today\n",
         "value 200 2026\nvalue 712 2026\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRater, PortLinesAnswerTheRatersView) {
    World world;
    const std::string c = hex(world.candidate.person);
    // Two addresses belonging to the same rater: rater_staff_object turns r into s, and
    // rater_mode1_estimate wants both, in that order. rater_estimate takes a third one, from
    // rater().
    const std::string r = hex(world.rater.sub_object), s = hex(world.rater.slot_660_object);
    // He has a job, so the lines that answer 0x0 for r lead from him to the contract, its team and
    // its club.
    const std::string staff_r = hex(world.staff.sub_object);
    // The 114 here is in points, the same estimate that rater_estimate reports as 25080 units.
    // estimate_points goes from units to points: 33110 is 150 * 220 + 110 and stays at 150, while
    // 33111 leaves 111 and becomes 151. The result is held within 1 to 200, as the negative number
    // and the largest 32-bit one show. In staff_fit_shading a fit of -2 is refused with a rater's
    // club of 0 but gives -2 with the staff member's club. ap_condition_byte keeps 0xff & 0x3f,
    // which is 63.
    const Case cases[] = {
        {"rater_staff_path: R, the mode, the flag; 0 without a candidate",
         fmt::format(
             "ctx 0 0 0 200 2026 0 0 0\nport rater_staff_path {0} 1 0\nctx {1} 0 0 200 2026 0 0 0\n"
             "port rater_staff_path {0} 1 0\nport rater_staff_path {0} 2 1\nport rater_staff_path {0} 3 0\n"
             "port rater_staff_path {2} 1 0\n",
             r, c, NOWHERE),
         "value 0\nvalue 114\nrefusal staff vt+0x228/0x3f0 (no job object)\n"
         "refusal 0xfcc6a0 MODE other than 1/2 not ported\nrefusal rater vt+0x660\n"},
        {"rater_mode1_estimate: R, then the staff object",
         fmt::format("ctx {0} 0 0 200 2026 0 0 0\nport rater_mode1_estimate {1} {2}\n"
                     "port rater_mode1_estimate {1} {3}\n",
                     c, r, s, NOWHERE),
         "value 114\nrefusal S +0x2d\n"},
        {"staff_fit_shading: R, the rater's club, the fit, the estimate",
         fmt::format("ctx {0} 0 0 200 2026 0 0 0\nport staff_fit_shading {1} 0 3 100\n"
                     "port staff_fit_shading {1} 0 0 100\nport staff_fit_shading {1} 0 -2 100\n"
                     "port staff_fit_shading {2} {3} -2 100\n",
                     c, r, staff_r, hex(world.club)),
         "value 1\nvalue 0\nrefusal person vt+0x628 (player of the rater's club) not ported\nvalue -2\n"},
        {"estimate_points: back on the 1..200 scale, one up from a remainder of 111",
         "port estimate_points 33110\nport estimate_points 33111\nport estimate_points -33111\n"
         "port estimate_points 2147483647\n",
         "value 150\nvalue 151\nvalue 1\nvalue 200\n"},
        {"rater_staff_object",
         fmt::format("port rater_staff_object {}\nport rater_staff_object {}\n", r, NOWHERE),
         fmt::format("value {}\nrefusal vtordisp\n", s)},
        {"days_since_date_stamp",
         "port days_since_date_stamp\nu64 base+0x58262c0 0x10\nport days_since_date_stamp\n",
         "value 100\nrefusal date day\n"},
        {"object_employer_club: the club of the job's team, 0 without a job",
         fmt::format(
             "port object_employer_club {}\nport object_employer_club {}\nport object_employer_club {}\n",
             staff_r, r, hex(world.odd_candidate.sub_object)),
         fmt::format("value {}\nvalue 0x0\nrefusal vt+0x238\n", hex(world.club))},
        {"vt3c0_contract: the object, the outer offset, the base offset",
         fmt::format("port vt3c0_contract {0} 0x100 0x80\nport vt3c0_contract {1} 0x100 0x80\n"
                     "port vt3c0_contract {2} 0x100 0x80\n",
                     staff_r, r, NOWHERE),
         fmt::format("value {}\nvalue 0x0\nrefusal vtordisp\n", hex(world.job))},
        {"rater_club_team0",
         fmt::format("port rater_club_team0 {}\nport rater_club_team0 {}\nport rater_club_team0 {}\n",
                     staff_r, r, NOWHERE),
         fmt::format("value {}\nvalue 0x0\nrefusal rater vt+0x3c0\n", hex(world.team))},
        {"candidate_contract_team",
         fmt::format("port candidate_contract_team {}\nport candidate_contract_team {}\n", c, NOWHERE),
         "value 0x0\nrefusal person vbtable[4]\n"},
        {"candidate_list_guard: false without a club or a listed item",
         fmt::format("port candidate_list_guard {0} 0\nport candidate_list_guard {0} {1}\n"
                     "port candidate_list_guard {2} {1}\n",
                     c, hex(world.club), hex(world.odd_candidate.person)),
         "value false\nvalue false\nrefusal C vt+0x2a0\n"},
        {"ap_condition_byte: its low six bits",
         fmt::format("port ap_condition_byte {0} 0x20f\nport ap_condition_byte {1} 0x20f\n", c, NOWHERE),
         "value 63\nrefusal AP condition byte\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRater, PortLinesAnswerTheFormAdjustment) {
    World world;
    const std::string c = hex(world.candidate.person);
    // A global that cannot be read and one that holds null are refused in different words, so
    // rater_judgement is asked with the global unwritten, then 0, then set to the singleton. A
    // block of 0 makes league_rating_mean refuse over a null global instead. read_k_f64 takes a
    // full address: 0x184c00000 is 0x180000000 + 0x4c00000, the place the script line gives as an
    // offset from base. Seventeen significant digits identify a double exactly, so 0.1 prints as
    // 0.10000000000000001.
    const Case cases[] = {
        {"rater_judgement: the rater, then the estimate; unset ids leave it as it is",
         fmt::format(
             "ctx {0} 0 0 200 2026 0 0 0\nport rater_judgement 0 26400\nu64 base+0x581f370 0\n"
             "port rater_judgement 0 26400\nu64 base+0x581f370 {1}\n"
             "port rater_judgement 0 26400\nport rater_judgement 0 -5\nport rater_judgement {2} 26400\n",
             c, hex(world.form_singleton), NOWHERE),
         "refusal G 0x581f370\nrefusal G 0x581f370 null\nvalue 26400\nvalue -5\nrefusal rater vbtable[4]\n"},
        {"league_rating_mean: the mean of the period counted in more than 500 matches, or none",
         fmt::format("port league_rating_mean {}\nport league_rating_mean {}\nport league_rating_mean 0\n",
                     hex(world.rating_block), hex(world.counted_block)),
         "value 70\nvalue none\nrefusal G 0x5812ff0 null\n"},
        {"read_k_f64: a double in full",
         "f64 base+0x4c00000 0.1\nport read_k_f64 0x184c00000\nport read_k_f64 0x10\n",
         "value 0.10000000000000001\nrefusal f64 constant\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeRater, PortLinesAnswerTheStaffJobLevel) {
    World world;
    const std::string s = hex(world.rater.slot_660_object), staff = hex(world.staff.slot_660_object);
    // staff_attribute brings 100 down to 20, while 3 and the byte never given both end at 1, the
    // lowest value of the scale. staff_job_level answers 0 for the rater without a job, but
    // staff_specialism refuses him, so a missing job is not handled alike by the two.
    const Case cases[] = {
        {"staff_job_level: the staff object, then the candidate",
         fmt::format("port staff_job_level {0} {1}\nport staff_job_level {2} {1}\n", s,
                     hex(world.candidate.person), NOWHERE),
         "value 0\nrefusal staff vbtable[4]\n"},
        {"staff_specialism: by the job, or refused without one",
         fmt::format("port staff_specialism {}\nport staff_specialism {}\n", staff, s),
         "value 9\nrefusal 0x1961800 without a job object (block 0x1961824)\n"},
        {"staff_attribute: a staff byte at an offset on the 1..20 scale",
         fmt::format(
             "port staff_attribute {0} 0x32\nport staff_attribute {0} 0x33\nport staff_attribute {0} 0x34\n"
             "port staff_attribute {1} 0x32\n",
             s, NOWHERE),
         "value 20\nvalue 1\nvalue 1\nrefusal staff attribute\n"},
        {"manager_style_code: the style table's byte, 255 for none",
         fmt::format("port manager_style_code {}\nport manager_style_code {}\nport manager_style_code {}\n",
                     hex(world.manager), hex(world.styleless_manager), NOWHERE),
         "value 7\nvalue 255\nrefusal manager vbtable[4]\n"},
        {"stats_pair_sum and stat_sum: signed, each record added in 16 bits",
         fmt::format(
             "port stat_sum {0}\nport stats_pair_sum {1}\nport stat_sum {2}\nport stats_pair_sum {2}\n"
             "u64 base+0x581bf78 0\nport stats_pair_sum {1}\n",
             hex(world.wrapping_record), hex(world.stats), NOWHERE),
         "value 1\nvalue 31\nrefusal stat +0xe0\nrefusal stats +8\n"
         "refusal 0x4b60 variant-type initialisation (G 0x581bf78 null)\n"},
        {"attribute_reader: the candidate, then the attribute's number",
         fmt::format("port attribute_reader {}\nport attribute_reader {}\n",
                     hex(world.candidate.person) + " 5", hex(world.odd_candidate.person) + " 5"),
         "value 20\nrefusal C vt+0x58\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// Unlike a refusal, which is an ordinary answer with the script going on, a malformed line is an
// error that ends the run with a nonzero status.
TEST(MemoryProbeRater, MalformedArgumentsEndTheRun) {
    struct Bad {
        std::string line;
        std::string error;
    };
    // The numbers sit just past their limits: 256 for a byte, 2 for a flag, 2147483648 and
    // -2147483649 for a signed 32-bit estimate. A missing argument is reported by what it stands
    // for, so these texts also fix the order in which a routine takes its arguments.
    const Bad cases[] = {
        {"port rater_estimate 1 0 0", "rater_estimate needs a flag to skip the club check"},
        {"port rater_estimate 256 0 0 0", "an estimate type is out of range (256)"},
        {"port rater_estimate 1 0 2 0", "a flag to skip the form is out of range (2)"},
        {"port stored_estimate", "stored_estimate needs a candidate"},
        {"port contract_attribute_byte 0x1000 256", "an attribute index is out of range (256)"},
        {"port read_today 0x1000", "unexpected word \"0x1000\" after the arguments of read_today"},
        {"port rater_staff_path 0x1000 1", "rater_staff_path needs a flag to skip the club check"},
        {"port rater_staff_path 0x1000 -1 0", "a mode cannot be negative (-1)"},
        {"port rater_mode1_estimate 0x1000", "rater_mode1_estimate needs a staff object"},
        {"port staff_fit_shading 0x1000 0 -2", "staff_fit_shading needs an estimate"},
        {"port estimate_points -2147483649", "an estimate in units is out of range (-2147483649)"},
        {"port vt3c0_contract 0x1000 0x100", "vt3c0_contract needs a base offset"},
        {"port candidate_list_guard 0x1000", "candidate_list_guard needs a club"},
        {"port ap_condition_byte 0x1000", "ap_condition_byte needs an offset"},
        {"port rater_judgement 0x1000", "rater_judgement needs an estimate"},
        {"port rater_judgement 0x1000 2147483648", "an estimate is out of range (2147483648)"},
        {"port league_rating_mean", "league_rating_mean needs a statistics block"},
        {"port staff_job_level 0x1000", "staff_job_level needs a candidate"},
        {"port staff_attribute 0x1000", "staff_attribute needs an offset"},
        {"port attribute_reader 0x1000 256", "an attribute number is out of range (256)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The bad line stands between two copies of a valid one. That line needs no objects, since
        // it is refused in any case, and it shows how far the script got.
        ProbeRun result = run("port read_k_f64 0x10\n" + c.line + "\nport read_k_f64 0x10\n");
        // One refusal and not two: the answer given before the bad line is kept, and the line
        // after it is not run.
        EXPECT_EQ(result.out, "refusal f64 constant\n");
        EXPECT_EQ(result.err, "error 2: " + c.error + "\n");
        EXPECT_EQ(result.status, 2);
    }
}

} // namespace

} // namespace memory_probe_rater_test
