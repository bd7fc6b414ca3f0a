/*
 * Builds one small game world in synthetic memory, sends the probe text lines that name its
 * addresses, and compares the replies word for word. A World lays out clubs, teams, registration
 * entries and persons through its ScriptLayout, and the first two tests format those addresses
 * into port lines and hand them to expect_answers with the same layout. Replies are either values
 * or refusals, and the refusals are expected results too, pinned down to their text. The last test
 * needs no world, since its lines are rejected for their words alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory_probe_run.hpp"
#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's port lines for the transfer window and its club rules, over game objects that the test kit's
// layout lays out as the script's own memory lines.
namespace memory_probe_window_test {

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

// Shared by the persons and both entries, so an entry matches whichever person is asked about.
// What differs between queries is which holder or entry they reach.
constexpr std::uint32_t PERSON_ID = 4711;
// Two routes end here: transfer_window when given the holder that lists the entry, and
// registration_entry_window when pointed at that entry directly with FIRST_PASS 0.
const char* const ENTRY_END =
    "refusal 0x27b3e60 @0x27b445a: 0x1664190 not transcribed (then the protected 0x10f9ea0 @0x27b4473)";

// One world in the reference build: today is day 200 of 2026. A club with the window from day 150 to day
// 250 of 2026 and a holder without entries, its first team in a competition whose stage runs the younger
// age rule (rule byte 3) and has flag bit 2; a second holder listing an entry of the person that only the
// second pass takes. Persons aged 19 and 25, one whose contract lets him through, and one linked to a
// child club's team.
struct World {
    ScriptLayout layout;
    // Addresses inside the laid-out memory, 0 until the constructor fills them. The holder lists
    // entry but not first_pass_entry, which is reached only by passing its address to a port line.
    std::uint64_t club = 0, team = 0, competition = 0, holder = 0, entry = 0, first_pass_entry = 0;
    // Each person has several addresses and the port lines differ in which they take: the transfer
    // and club rule lines use person, the P4 lines use sub_object, and registration_entry_window
    // gets vbase2 - 8.
    synthetic::G1Person young, old, open, linked;
    std::uint64_t child = 0, child_team = 0;

    // The contract and links must already be laid out, because their addresses are stored in the
    // new person. Leaving links at 0 gives a person without any, for which person_links answers
    // "none".
    synthetic::G1Person person(synthetic::G1StoredDate birth, std::uint64_t contract,
                               std::uint64_t links = 0) {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::G1Person laid =
            synthetic::lay_out_g1_person(w, MODULE_BASE, synthetic::reference_rvas(),
                                         {.vtordisp = -0x10,
                                          .slots = {{0x238, 0xfa31e0}},
                                          .birth_day = birth.day,
                                          .birth_year = birth.year,
                                          .player_list = links,
                                          .contract = contract});
        synthetic::write_window_person_fields(w, laid, PERSON_ID, {.day = 100, .year = 2020});
        return laid;
    }

    // Objects are laid out from the bottom up, since each takes the addresses of those it refers
    // to: competition before team, team before club, entry before holder, contract and links
    // before person.
    World() {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        synthetic::write_game_today(w, MODULE_BASE, rvas, {200, 2026});
        // The today case later sets this byte to 1, together with a date of day 1 of 1900, to get
        // the reply for a date that cannot be read.
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c351, 0);
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x5820e20, 0);
        synthetic::write_global_u32(w, MODULE_BASE, rvas, 0x5820e58, 1);
        synthetic::lay_out_default_rules(
            w, MODULE_BASE, rvas,
            {.kind_rules = {synthetic::lay_out_object(w, 8), synthetic::lay_out_object(w, 8)}});
        std::vector<std::uint64_t> targets(71, 0x1c21cd0);
        targets[0] = 0x1c21240;
        synthetic::lay_out_g1_jump_table(w, MODULE_BASE, rvas, 0x4ec2660, targets);

        const std::uint64_t nation = synthetic::lay_out_object(w, 0x100);
        // The low byte of rule_list is the length and the rules follow it: 0x0301 is one rule, 3.
        // A 64-bit word therefore holds at most seven rules, which is why the club rules test gets
        // a refusal for 0x08.
        competition =
            synthetic::lay_out_window_stage(w, MODULE_BASE, rvas, {.flags = 1ULL << 2, .rule_list = 0x0301})
                .competition;
        team = synthetic::lay_out_g1_team(w, {.competition_50 = competition});
        club = synthetic::lay_out_g1_club(w, {.teams = {team}, .nation_d8 = nation});
        // Team and club point at each other, so this half of the pair can be written only once the
        // club has an address.
        w.write_u64(team + 0x30, club);
        synthetic::write_g1_club_links(w, club, {});
        synthetic::write_club_registration(
            w, club, synthetic::lay_out_registration_window(w, {.start = {150, 2026}, .end = {250, 2026}}),
            synthetic::lay_out_registration_holder(w, {}));
        entry = synthetic::lay_out_registration_entry(w, {.pointer_20 = 0x10, .person_id = PERSON_ID});
        // Bit 27 of the flags at +0x18 is what sets this entry apart: registration_entry_flag
        // answers false for the plain entry and refuses for this one.
        first_pass_entry =
            synthetic::lay_out_registration_entry(w, {.flags_18 = 1ULL << 27, .person_id = PERSON_ID});
        const std::uint64_t entries[] = {entry};
        holder = synthetic::lay_out_registration_holder(w, entries);

        // A child club whose first team a link of the person names.
        child_team = synthetic::lay_out_g1_team(w, {});
        child = synthetic::lay_out_g1_club(w, {.teams = {child_team}, .nation_d8 = nation});
        w.write_u64(child_team + 0x30, child);
        // The tie is stored in the child's list only; the parent club's own list was written empty
        // above.
        const std::uint64_t tie =
            synthetic::lay_out_club_link(w, {.target = club, .owner = child, .type = 4});
        synthetic::write_g1_club_links(w, child, std::span<const std::uint64_t>(&tie, 1));
        const synthetic::WindowLinkLayout links[] = {{.team = child_team, .kind = 3}};

        const std::uint64_t plain = synthetic::lay_out_window_contract(w, MODULE_BASE, rvas, {});
        // By day 200 of 2026 the birthday on day 100 has passed, so 2007 gives 19 and 2001 gives
        // 25.
        young = person({100, 2007}, plain);
        old = person({100, 2001}, plain);
        // Born on the same day as young, so a different answer for the two can come only from the
        // contract.
        open = person({100, 2007}, synthetic::lay_out_window_contract(w, MODULE_BASE, rvas,
                                                                      {.flags_57 = 1, .byte_58 = 7}));
        // Aged 25 like old, so the age rule does not stop him and a false answer has to come from
        // his link to the child club.
        linked = person({100, 2001}, plain, synthetic::lay_out_window_links(w, links));
    }
};

TEST(MemoryProbeWindow, PortLinesAnswerTheTransferWindow) {
    // The cases run in order over this one world, and memory lines inside a script change what the
    // port lines after them see. The today case relies on this: its first query still reads day
    // 200 of 2026.
    World world;
    const std::string club = hex(world.club), young = hex(world.young.person), old = hex(world.old.person);
    // A club of 0 is answered with false, while NOWHERE, which cannot be read, is refused with the
    // offset that failed. In the check case only the ctx year changes between the two queries,
    // from 2026 to 2036, and the answer flips although memory says 1900. In the today case the
    // year 1900 ends in a refusal for young but not for open, whose contract still yields true.
    const Case cases[] = {
        {"transfer_window DAY YEAR CLUB PERSON HOLDER: the age rule, the contract, the given holder, no club",
         fmt::format("port transfer_window 200 2026 {0} {1} 0\nport transfer_window 200 2026 {0} {2} 0\n"
                     "port transfer_window 200 2026 {0} {3} 0\nport transfer_window 200 2026 {0} {2} {4}\n"
                     "port transfer_window 200 2026 0 {2} 0\nport transfer_window 200 2026 {5} {2} 0\n",
                     club, young, old, hex(world.open.person), hex(world.holder), NOWHERE),
         fmt::format("value false\nvalue true\nvalue true\n{}\nvalue false\nrefusal club +0x108\n",
                     ENTRY_END)},
        {"transfer_window_check: the ctx line's date stands in for the null today",
         fmt::format("u16 base+0x57ca3b8 1\nu16 base+0x57ca3ba 1900\n"
                     "ctx 0 0 0 200 2026 0 0 0\nport transfer_window_check {0} {1} 0\n"
                     "ctx 0 0 0 200 2036 0 0 0\nport transfer_window_check {0} {1} 0\n",
                     club, young),
         "value false\nvalue true\n"},
        {"transfer_window_today: today, or day 1 of 1900 when it cannot be read",
         fmt::format("port transfer_window_today {0} {1}\nu16 base+0x57ca3b8 1\nu16 base+0x57ca3ba 1900\n"
                     "u8 base+0x581c351 1\nu64 base+0x58262c0 0\nport transfer_window_today {0} {1}\n"
                     "port transfer_window_today {0} {2}\n",
                     club, young, hex(world.open.person)),
         "value false\nrefusal 0x240d520: year-1900 target not ported\nvalue true\n"},
        {"registration_entry_window CLUB V TEAM COMPETITION FIRST_PASS ENTRY and registration_entry_flag "
         "ENTRY",
         fmt::format("port registration_entry_window {0} {1} {2} {3} 0 {4}\n"
                     "port registration_entry_window {0} {1} {2} {3} 1 {5}\n"
                     "port registration_entry_flag {5}\nport registration_entry_flag {4}\n"
                     "port registration_entry_flag {6}\n",
                     club, hex(world.old.vbase2 - 8), hex(world.team), hex(world.competition),
                     hex(world.entry), hex(world.first_pass_entry), NOWHERE),
         fmt::format("{}\nrefusal 0x265a9c0 @0x265aa11 not executed\n"
                     "refusal 0x265a9c0 @0x265aa11 not executed\nvalue false\nrefusal entry +0x18\n",
                     ENTRY_END)},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeWindow, PortLinesAnswerTheClubRules) {
    World world;
    const std::string team = hex(world.team), comp = hex(world.competition);
    // FLAGS 4 is bit 2 and turns the linked person down even with an empty rule list;
    // 0x400000000000 is bit 46 and ends in the related club refusal. The first and third lines
    // differ only in KIND, 3 against 11, and that alone turns false into true. For
    // person_contract_holder the expected offset is TABLE less BELOW: 0x280 - 0x200 = 0x80 from
    // vbase2. The person_links reply is the first link's address, read through two pointers, then
    // the count.
    const Case cases[] = {
        {"window_club_rules DAY YEAR PERSON TEAM RULE_LIST KIND FLAGS COMPETITION",
         fmt::format("port window_club_rules 200 2026 {0} {1} 0x0301 3 0 {2}\n"
                     "port window_club_rules 200 2026 {3} {1} 0x0301 3 0 {2}\n"
                     "port window_club_rules 200 2026 {0} {1} 0x0301 11 0 {2}\n"
                     "port window_club_rules 200 2026 {4} {1} 0 3 4 {2}\n"
                     "port window_club_rules 200 2026 {4} {1} 0 3 0x400000000000 {2}\n"
                     "port window_club_rules 200 2026 {3} {1} 0x08 3 0 {2}\n",
                     hex(world.young.person), team, comp, hex(world.old.person), hex(world.linked.person)),
         "value false\nvalue true\nvalue true\nvalue false\n"
         "refusal 0x1c202c0 @0x1c20636 (age rule on a related club) not executed\n"
         "refusal 0x1c202c0: rule list longer than 7 (reads past the list object)\n"},
        {"person_links P4, person_current_club P4 and person_contract_holder P4 TABLE BELOW",
         fmt::format("port person_links {}\nport person_links {}\nport person_current_club {}\n"
                     "port person_contract_holder {} 0x280 0x200\nport person_links {}\n",
                     hex(world.linked.sub_object), hex(world.old.sub_object), hex(world.old.sub_object),
                     hex(world.old.sub_object), NOWHERE),
         fmt::format("value {} 1\nvalue none\nvalue 0x0\nvalue {}\nrefusal person vt+0x2c8\n",
                     hex(world.layout.u64(world.layout.u64(world.linked.vbase2 + 0x50))),
                     hex(world.old.vbase2 + 0x80))},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeWindow, PortLinesRefuseMalformedArguments) {
    // Out-of-range values sit just past the limit: 0x10000 is one more than a 16-bit day can hold,
    // 0x100 one more than an 8-bit kind, and 2 one more than a flag. The other lines are one word
    // short or, once, one word long, and the message names the first argument missing or the extra
    // word.
    const BadLine cases[] = {
        {"port transfer_window 0x10000 2026 0 0 0", "a day word is out of range (0x10000)"},
        {"port transfer_window 200 2026 0 0", "transfer_window needs a registration holder"},
        {"port transfer_window_check 0 0", "transfer_window_check needs a registration holder"},
        {"port transfer_window_today 0", "transfer_window_today needs a person"},
        {"port transfer_window_today 0 0 0",
         "unexpected word \"0\" after the arguments of transfer_window_today"},
        {"port registration_entry_window 0 0 0 0 2 0", "a first-pass flag is out of range (2)"},
        {"port registration_entry_flag", "registration_entry_flag needs an entry"},
        {"port window_club_rules 200 2026 0 0 0 0x100 0 0", "a rule kind is out of range (0x100)"},
        {"port window_club_rules 200 2026 0 0 0 3 0", "window_club_rules needs a competition"},
        {"port person_links", "person_links needs a person sub-object"},
        {"port person_current_club", "person_current_club needs a person sub-object"},
        {"port person_contract_holder 0 0", "person_contract_holder needs a holder distance"},
    };
    // The well-formed line passed with each bad one uses club 0, which answers false without any
    // object laid out.
    for (const auto& c : cases)
        expect_bad_line(c, "port transfer_window 200 2026 0 0 0", "value false\n");
}

} // namespace
} // namespace memory_probe_window_test
