/*
 * Checks the probe's answers about dates, ages, contract fields, contract expiry and season phases
 * by running scripts against laid-out memory. World writes today and the other globals, then
 * builds persons, a date, contracts and the two S blocks; the tests format their addresses into
 * port lines and pass these to expect_answers. Scripts also change memory between port lines, so
 * the order of lines within a script matters. Many expected numbers are distances from day 100 of
 * 2027, and moving today in World means working them out again. Malformed lines have a test of
 * their own that needs no World.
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

// The probe's port lines for the game's dates and ages, the evaluators' contract accessors, the contract's
// date and expiry test and the season phase, over game objects that the test kit's layout lays out as the
// script's own memory lines.
namespace memory_probe_date_test {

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

// A class no port knows.
constexpr std::uint64_t UNKNOWN_RVA = 0x1234560;

// Each slot goes with one field, as the refusals below show: 0xf8 with byte +0x54, 0x100 with
// +0x56, 0x120 with +0x57, 0xd0 with +0xc3 and 0xe8 with the date. A port answers with the field
// when it knows the RVA in the slot and refuses by the slot's name when it does not.
const std::map<std::uint64_t, std::uint64_t> CONTRACT_SLOTS = {
    {0xd0, 0x319ab0}, {0xe8, 0x23ca7e0}, {0xf8, 0x319ad0}, {0x100, 0x319ae0}, {0x120, 0x319b20}};

// One world for every routine, in the reference build; today in the game is day 100 of 2027 (date mode 0).
struct World {
    ScriptLayout layout;
    // A person sub-object of each class variant, born on day 60 of 2000: its vtordisp 0, its birth-date
    // table 0x280 (or 0x378) below it, whose byte 8 puts the birth date 0xe0 past it.
    std::uint64_t person = 0, person_b = 0, dob = 0, dob_b = 0;
    // A date of day 40 of 2026.
    std::uint64_t date = 0;
    // Contracts of the known classes: bytes +0x54 4, +0x56 6, +0x57 7, +0xc3 3, dated day 30 of 2028 with
    // two clauses of type 3; one dated day 136 of 2028, one dated a year from today (flag 8), one with
    // no-one's classes, and one of kind 16.
    std::uint64_t contract = 0, late_contract = 0, dated_contract = 0, unknown_contract = 0,
                  kind16_contract = 0;
    // An S whose one id is that of a live entry of the shared table, and whose contract slot is of another
    // class.
    std::uint64_t s = 0, unknown_slot_s = 0;

    // The fields are written the same way whatever slots are passed, so a contract with unknown
    // classes holds good bytes too, and a refusal for it can come from its vtable alone.
    std::uint64_t lay_out_contract(const std::map<std::uint64_t, std::uint64_t>& slots, std::uint16_t day,
                                   std::uint8_t flags = 0, std::uint8_t kind = 3) {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        const std::uint64_t laid =
            synthetic::lay_out_object(w, 0xd0, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, slots));
        w.write_u8(laid + 0x2b, flags);
        w.write_u16(laid + 0x48, day);
        // With the year fixed, the day alone sets the distance from today. From day 100 of 2027,
        // day 30 is 265 + 30 = 295 days away and day 136 is 265 + 136 = 401, one on each side of
        // what contract_expiry_near calls near.
        w.write_u16(laid + 0x4a, 2028);
        w.write_u8(laid + 0x54, 4);
        w.write_u8(laid + 0x56, 6);
        w.write_u8(laid + 0x57, 7);
        w.write_u8(laid + 0xc3, kind);
        return laid;
    }

    std::uint64_t lay_out_person(bool variant) {
        synthetic::GameWriter& w = layout.writer();
        const std::uint64_t block = w.allocate(0x800);
        // The sub-object sits in the middle of the block because fields lie on both sides of it,
        // from 0x378 below to the birth year at 0xe2 above.
        const std::uint64_t sub_object = block + 0x400;
        const std::uint64_t table = w.allocate(16);
        // Both variants lead to the same place: 0x300 - 0x280 and 0x3f8 - 0x378 are each 0x80, so
        // the table's offset ends 0x80 past the sub-object, and the birth date follows 0x60 beyond
        // that, at 0xe0. Change an offset and its table position together.
        w.write_u32(table + 8, variant ? 0x3f8 : 0x300);
        w.write_u64(sub_object - (variant ? 0x378 : 0x280), table);
        // Day 60 of the leap year 2000 is 29 February, chosen so that the age cases meet a
        // birthday that most years lack.
        w.write_u16(sub_object + 0xe0, 60);
        w.write_u16(sub_object + 0xe2, 2000);
        return sub_object;
    }

    World() {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas rvas = synthetic::reference_rvas();
        // In this build the day and year are the words at 0x57ca3b8 and 0x57ca3ba, which the
        // scripts below overwrite to move today.
        synthetic::write_game_today(w, MODULE_BASE, rvas, {100, 2027});
        synthetic::write_global_u8(w, MODULE_BASE, rvas, 0x581c351, 0);
        // This year matters when today is unset, that is day 1 of 1900. The case on build 27.1.0
        // shows it: days_to_today answers 260 while today is set, and refuses over this global
        // once today is unset.
        synthetic::write_global_u16(w, MODULE_BASE, rvas, 0x57e4130, 2030);

        person = lay_out_person(false);
        person_b = lay_out_person(true);
        dob = person + 0xe0;
        dob_b = person_b + 0xe0;
        date = w.allocate(16);
        w.write_u16(date, 40);
        w.write_u16(date + 2, 2026);

        contract = lay_out_contract(CONTRACT_SLOTS, 30);
        // Two clauses of 8 bytes each, with the type at +6 of a clause, so the second type lies at
        // 8 + 6 = 14. The end bound, clauses + 16, must cover both.
        const std::uint64_t clauses = w.allocate(16);
        w.write_u16(clauses + 4, 5);
        w.write_u8(clauses + 6, 3);
        w.write_u8(clauses + 14, 3);
        synthetic::write_vector_bounds(w, contract + 0x68, clauses, clauses + 16);
        late_contract = lay_out_contract(CONTRACT_SLOTS, 136);
        // Flag 8 makes contract_date ignore the stored day 30 of 2028 and answer with today's day
        // in the next year, here day 100 of 2028.
        dated_contract = lay_out_contract(CONTRACT_SLOTS, 30, 0x08);
        std::map<std::uint64_t, std::uint64_t> unknown;
        // The slots stay present and readable and only their RVAs are foreign, so the ports refuse
        // over the class and not over unreadable memory.
        for (const auto& [slot, rva] : CONTRACT_SLOTS)
            unknown[slot] = UNKNOWN_RVA;
        unknown_contract = lay_out_contract(unknown, 30);
        // Its date is that of the first contract, which counts as near; the kind alone brings the
        // refusal.
        kind16_contract = lay_out_contract(CONTRACT_SLOTS, 30, 0, 16);

        const std::uint64_t entry = w.allocate(0x90);
        w.write_u32(entry + 8, 2);
        const std::uint64_t entries[] = {entry};
        const std::uint64_t table = w.allocate(0x20);
        const std::uint64_t record = synthetic::lay_out_pointer_vector(w, entries);
        // The record starts with the begin and end addresses of the pointer list, and these are
        // copied into the table at +8. The single id 0 below is an index into this list, so it
        // finds the entry.
        synthetic::write_vector_bounds(w, table + 8, layout.u64(record), layout.u64(record + 8));
        synthetic::write_global_u64(w, MODULE_BASE, rvas, 0x580ff30, table);
        const std::int32_t ids[] = {0};
        // The routine reads below S, at -0xb0 and -0x98, so S is placed 0x100 into its block to
        // keep those words inside it.
        s = w.allocate(0x200) + 0x100;
        w.write_u64(s - 0xb0, synthetic::lay_out_index_vector(w, ids));
        unknown_slot_s = w.allocate(0x200) + 0x100;
        const std::uint64_t slot = synthetic::lay_out_object(
            w, 0x20, synthetic::lay_out_vtable(w, MODULE_BASE, rvas, {{0x90, UNKNOWN_RVA}}));
        const std::uint64_t slots[] = {slot};
        const std::uint64_t slot_record = synthetic::lay_out_pointer_vector(w, slots);
        // This word takes the address of the pointer list itself, the first word of the record,
        // and not the address of the record.
        w.write_u64(unknown_slot_s - 0x98, layout.u64(slot_record));
    }
};

TEST(MemoryProbeDate, PortLinesAnswerTheDatesAndAges) {
    World world;
    // Ages turn on the calendar day, not the day number. Day 59 of 2027 is 28 February, and it
    // already completes 27 years for a birth on 29 February 2000. Day 61 is 2 March in 2001 but 1
    // March in the leap year 2028, so whole_years_between gives 26 and not 27. For 2010 the plain
    // difference is 10 years, yet person_age_years is expected to answer 14. Day 40 of 2026 to day
    // 100 of 2027 is 325 + 100 = 425 days, and to day 182 of 2026 it is 142.
    const Case cases[] = {
        {"read_game_today: the globals in mode 0, the date object in mode 1",
         "port read_game_today\nu8 base+0x581c351 1\nport read_game_today\n",
         "value 100 2027\nrefusal date object\n"},
        {"read_game_date: the stored day word, then the year",
         fmt::format("port read_game_date {}\nport read_game_date {}\n", hex(world.date), NOWHERE),
         "value 40 2026\nrefusal date day\n"},
        {"read_person_dob: the birth date's address by the class variant",
         fmt::format("port read_person_dob {} 0\nport read_person_dob {} 1\nport read_person_dob {} 0\n",
                     hex(world.person), hex(world.person_b), NOWHERE),
         fmt::format("value {}\nvalue {}\nrefusal vtordisp\n", hex(world.dob), hex(world.dob_b))},
        {"person_age_years: the sub-object, the variant, today's day and year",
         fmt::format("port person_age_years {0} 0 59 2027\nport person_age_years {1} 1 100 2010\n"
                     "port person_age_years {0} 0 100 1900\n",
                     hex(world.person), hex(world.person_b)),
         "value 27\nvalue 14\nrefusal year-1900 date\n"},
        {"whole_years_between: the years or none",
         "port whole_years_between 100 2001 99 2026\nport whole_years_between 61 2001 61 2028\n"
         "port whole_years_between 1 1850 100 1900\n",
         "value 24\nvalue 26\nvalue none\n"},
        {"days_to_today: from a stored date; the unset today stands for day 182 of 2026",
         fmt::format("port days_to_today {0}\nu16 base+0x57ca3b8 1\nu16 base+0x57ca3ba 1900\n"
                     "port days_to_today {0}\nport days_to_today {1}\n",
                     hex(world.date), NOWHERE),
         "value 425\nvalue 142\nrefusal date day\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeDate, PortLinesAnswerTheContractAccessors) {
    World world;
    const std::string k = hex(world.contract), unknown = hex(world.unknown_contract);
    // The evaluators' and the modifiers' ports read the same bytes but word their refusals
    // differently, and the cases pin both wordings. A year on from day 366 of 2028 has to become
    // day 365, as 2029 is no leap year. In the contract_date_unset case the day word 0x201 is day
    // 1 plus the bit 0x200, and the answer true shows that this bit does not count as part of the
    // day.
    const Case cases[] = {
        {"contract_clause_present: the contract and the clause type",
         fmt::format("port contract_clause_present {0} 3\nport contract_clause_present {0} 4\n"
                     "port contract_clause_present {1} 3\n",
                     k, NOWHERE),
         "value true\nvalue false\nrefusal contract clauses\n"},
        {"the evaluators' contract bytes name a refused class by its untranscribed class",
         fmt::format("port contract_byte_54 {0}\nport evaluator_contract_byte_57 {0}\n"
                     "port evaluator_contract_byte_c3 {0}\nport contract_byte_54 {1}\n"
                     "port evaluator_contract_byte_57 {1}\nport evaluator_contract_byte_c3 {1}\n",
                     k, unknown),
         "value 4\nvalue 7\nvalue 3\nrefusal contract vt+0xf8: untranscribed class\n"
         "refusal contract vt+0x120: untranscribed class\nrefusal contract vt+0xd0: untranscribed class\n"},
        {"the modifiers' forms of the same bytes name it by the bare slot",
         fmt::format("port contract_byte_57 {0}\nport contract_byte_c3 {0}\nport contract_byte_57 {1}\n"
                     "port contract_byte_c3 {1}\n",
                     k, unknown),
         "value 7\nvalue 3\nrefusal contract vt+0x120\nrefusal contract vt+0xd0\n"},
        {"contract_date: the stored date, or today's day a year on; day 366 of 2028 becomes 365 of 2029",
         fmt::format("port contract_date {0}\nport contract_date {1}\nu16 base+0x57ca3b8 366\n"
                     "u16 base+0x57ca3ba 2028\nport contract_date {1}\nport contract_date {2}\n",
                     k, hex(world.dated_contract), unknown),
         "value 30 2028\nvalue 100 2028\nvalue 365 2029\nrefusal contract vt+0xe8: untranscribed class\n"},
        {"contract_date_unset: year 1900 with day 1",
         fmt::format(
             "port contract_date_unset {0}\nu16 {1} 1900\nu16 {2} 0x201\nport contract_date_unset {0}\n"
             "port contract_date_unset {3}\n",
             k, hex(world.contract + 0x4a), hex(world.contract + 0x48), NOWHERE),
         "value false\nvalue true\nrefusal contract +0x4a\n"},
        {"id_refs_release_check: a live entry passes; a slot of another class refuses",
         fmt::format(
             "port id_refs_release_check {}\nport id_refs_release_check {}\nport id_refs_release_check {}\n",
             hex(world.s), hex(world.unknown_slot_s), NOWHERE),
         "value none\nrefusal 0x1964390: contract vt+0x90 untranscribed class\nrefusal S−0xb0\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeDate, PortLinesAnswerTheContractExpiryAndTheSeasonPhase) {
    World world;
    const std::string k = hex(world.contract);
    // Year 2035 is 8 years after today's 2027, which leads contract_expiry_near to the branch it
    // refuses. read_today_date gives an unset today as stored, 1 1900, while days_since_game_date
    // counts to day 182 of 2026 instead: 182 - 100 = 82. date_year_day_math takes a date, the
    // season's start and end, then two flags. The mark turns from 1 to 2 two days before the
    // start, between days 197 and 198; the first flag turns mark 4 into 1, and with the second
    // flag mark 5 begins at day 153 of 2027.
    const Case cases[] = {
        {"contract_byte_56 and contract_date_dword",
         fmt::format("port contract_byte_56 {0}\nport contract_byte_56 {1}\nport contract_date_dword {2}\n",
                     k, hex(world.unknown_contract), hex(world.dated_contract)),
         "value 6\nrefusal contract vt+0x100: untranscribed class\nvalue 100 2028\n"},
        {"contract_expiry_near: 295 days, 401 days, a kind not carried out",
         fmt::format(
             "port contract_expiry_near {}\nport contract_expiry_near {}\nport contract_expiry_near {}\n", k,
             hex(world.late_contract), hex(world.kind16_contract)),
         "value true\nvalue false\nrefusal 0x1ab1850 @0x1ab1d47 (contract type 2/4/16) not executed\n"},
        {"contract_expiry_near: 8 years on",
         fmt::format("u16 {} 2035\nport contract_expiry_near {}\n", hex(world.contract + 0x4a), k),
         "refusal 0x1ab1850 @0x1ab1a0c (vector year loop) not executed\n"},
        {"read_today_date and days_since_game_date",
         "port read_today_date\nport days_since_game_date 100 2026\nu16 base+0x57ca3b8 1\n"
         "u16 base+0x57ca3ba 1900\nport read_today_date\nport days_since_game_date 100 2026\n",
         "value 100 2027\nvalue 365\nvalue 1 1900\nvalue 82\n"},
        {"on build 27.1.0 today lies at its own RVAs; the fallback year has no row there",
         fmt::format("build 27.1.0\nu16 base+0x58268e0 300\nu16 base+0x58268e2 2026\nport read_today_date\n"
                     "port days_to_today {0}\nport days_since_game_date 100 2026\nu16 base+0x58268e0 1\n"
                     "u16 base+0x58268e2 1900\nport days_to_today {0}\nport rva_diagnostics\n",
                     hex(world.date)),
         "value 300 2026\nvalue 260\nvalue 200\nrefusal G 0x57e4130 year\nvalue 0x57e4130\n"},
        {"date_year_day_math: the marks of a season from day 200 of 2026 to day 200 of 2027",
         "port date_year_day_math 197 2026 200 2026 200 2027 0 0\n"
         "port date_year_day_math 198 2026 200 2026 200 2027 0 0\n"
         "port date_year_day_math 321 2026 200 2026 200 2027 0 0\n"
         "port date_year_day_math 77 2027 200 2026 200 2027 0 0\n"
         "port date_year_day_math 77 2027 200 2026 200 2027 1 0\n"
         "port date_year_day_math 153 2027 200 2026 200 2027 0 1\n"
         "port date_year_day_math 152 2027 200 2026 200 2027 0 1\n",
         "value 1\nvalue 2\nvalue 3\nvalue 4\nvalue 1\nvalue 5\nvalue 4\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeDate, PortLinesRefuseMalformedArguments) {
    // Nothing is laid out at 0x1000 in this test, so these messages have to come from checking the
    // words and not from reading memory. A year must fit 16 bits and a clause type 8 bits, hence
    // 0x10000 and 256 as the first values out of range.
    const BadLine cases[] = {
        {"port read_game_date", "read_game_date needs an address"},
        {"port read_person_dob 0x1000 2", "a class variant is out of range (2)"},
        {"port person_age_years 0x1000 0 100", "person_age_years needs a year"},
        {"port whole_years_between 1 2 3 0x10000", "a year is out of range (0x10000)"},
        {"port days_to_today", "days_to_today needs an address"},
        {"port contract_clause_present 0x1000 256", "a clause type is out of range (256)"},
        {"port evaluator_contract_byte_57", "evaluator_contract_byte_57 needs a contract"},
        {"port id_refs_release_check", "id_refs_release_check needs an address S"},
        {"port days_since_game_date 100", "days_since_game_date needs a year"},
        {"port date_year_day_math 1 2 3 4 5 6 0 2", "a closing flag is out of range (2)"},
        {"port read_today_date 5", "unexpected word \"5\" after the arguments of read_today_date"},
    };
    // The good line works from its four numbers alone and so needs no laid-out memory: 2026 - 2001
    // is 25, less one because day 99 comes before day 100.
    for (const auto& c : cases)
        expect_bad_line(c, "port whole_years_between 100 2001 99 2026", "value 24\n");
}

} // namespace
} // namespace memory_probe_date_test
