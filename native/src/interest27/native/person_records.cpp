/*
 * Looks through a list of records in game memory for the one that currently ties a person to two
 * clubs, and turns that record's type into a score. The lookup returns the first record that
 * passes the tests on person, clubs and dates, including that the club of the person's own team
 * agrees with the record's second club. That team comes from his contracts, his team field or his
 * staff contract, whichever the contract state selects. The scoring step then sends the type byte
 * through a jump table read from the game and compares the target with known cases. Nothing is
 * cached, so each call reads the game again, and a class or jump target that is not listed here is
 * refused rather than guessed.
 */
#include "interest27/native/person_records.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace person_records {

// The holder, today's date and the jump table are RVAs that go through to_build_rva before the
// module base is added. The list field is a plain byte offset added after that translation.
constexpr std::uint64_t RECORD_HOLDER = 0x5820710;
constexpr std::uint64_t RECORD_LIST_FIELD = 0x850;
constexpr std::uint64_t TODAY = 0x57ca3b8;
constexpr std::uint64_t RECORD_TABLE = 0x50466f0;
// The constant 344 in three_weeks_before is 365 minus this number, so the two must change
// together.
constexpr std::uint16_t DAYS_BACK = 21;

// Function addresses compared with what a virtual slot holds. Each match identifies a class layout
// and so selects the byte distances that are valid for that object.
constexpr std::uint64_t PLAYER_PART_A = 0x166cb00;
constexpr std::uint64_t PLAYER_PART_B = 0x3b581e0;
constexpr std::uint64_t TEAM_FIELD_A = 0x166ab70;
constexpr std::uint64_t TEAM_FIELD_B = 0x3b55d30;
constexpr std::uint64_t NO_STAFF_CONTRACT = 0x5ff2e0;
constexpr std::uint64_t STAFF_CONTRACT = 0x1811c30;
constexpr std::uint64_t STAFF_CONTRACT_CLASS = 0x3199e0;

// Lies outside the table's range of 1 to 17, so it is handled before the jump table is indexed.
constexpr std::uint8_t RULED_OUT_TYPE = 0xff;

// The record switch's case targets and the modes each makes the club certain in.
constexpr std::uint64_t CASE_MODES_1_3_8_17 = 0x3758439;
// These are compared after to_reference_rva, so they stay in reference numbering whatever build is
// being read.
constexpr std::uint64_t CASE_MODES_2_4_6 = 0x375848b;
constexpr std::uint64_t CASE_MODE_5 = 0x37584bb;
constexpr std::uint64_t CASE_MODE_7 = 0x37584c0;
constexpr std::uint64_t CASE_NONE = 0x3758500;
// Applies to the fifth argument: 9 or more can make the club certain, 8 or less scores 0 for the
// table's types.
constexpr std::uint8_t CERTAIN_FROM_DEPTH = 9;

// Sign-extends a 32-bit displacement before it meets a 64-bit address: 0xfffffff8 becomes -8
// rather than a jump of almost 4 GiB.
constexpr std::int64_t signed_i32(std::uint32_t value) {
    return std::int64_t{static_cast<std::int32_t>(value)};
}

// A stored date as (day word, year): the low half is the day word.
GameDate split_date(std::uint32_t stored) {
    // For example 0x07e80015 splits into day word 0x15 = 21 and year 0x7e8 = 2024. The day word is
    // not masked here, so callers must apply GAME_DAY_MASK before comparing days.
    return GameDate{.day = static_cast<std::uint16_t>(stored & 0xffff),
                    .year = static_cast<std::uint16_t>(stored >> 16)};
}

// The date 21 days before (day & 0x1ff, year), in 365-day years with the leap day of the year before.
GameDate three_weeks_before(GameDate date) {
    // The upper bits of the day word are dropped first, otherwise they would make the comparison
    // and the subtraction below meaningless.
    const auto day = static_cast<std::uint16_t>(date.day & GAME_DAY_MASK);
    if (day >= DAYS_BACK)
        return GameDate{.day = static_cast<std::uint16_t>(day - DAYS_BACK), .year = date.year};
    // Day 5 lands on day 349 of the previous year, or 350 when that year was a leap year. Day 20
    // lands on 364 or 365, the last day when days count from 0.
    const auto year = static_cast<std::uint16_t>(date.year - 1);
    const std::uint16_t leap = is_game_leap_year(year) ? 1 : 0;
    return GameDate{.day = static_cast<std::uint16_t>(day + 344 + leap), .year = year};
}

Ported<GameDate> today(const reader::MemorySource& source, std::uint64_t module_base) {
    return read_game_date(source, module_base + to_build_rva(TODAY));
}

// The player part of a record's person: through the class of its slot 0x670, its vtordisp and the
// part's own virtual-base table.
Ported<std::uint64_t> player_part(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t person) {
    // The slot's function tells which class the person has, and with it how far the player part
    // lies below this sub-object.
    const std::uint64_t rva = TRY(virtual_slot_rva(source, person, 0x670, module_base, "person vt+0x670"));
    std::uint64_t below = 0;
    if (rva == PLAYER_PART_A)
        below = 0x280;
    else if (rva == PLAYER_PART_B)
        below = 0x378;
    else
        return refuse("person vt+0x670: untranscribed class");
    // The vtordisp is a signed 32-bit value stored just before the sub-object. It has to be taken
    // off together with the class distance, or the part's address is wrong whenever the value is
    // not zero.
    const std::int64_t vtordisp = signed_i32(TRY(read_u32(source, person - 4, "vtordisp")));
    const std::uint64_t part = person - below - static_cast<std::uint64_t>(vtordisp);
    // The part begins with its virtual-base table pointer. The entry at byte 8 of that table is a
    // signed distance from the part to the base that is returned.
    const std::uint64_t table = TRY(read_u64(source, part, "player part vbtable"));
    const std::int64_t displacement = signed_i32(TRY(read_u32(source, table + 8, "player part vbtable")));
    return part + static_cast<std::uint64_t>(displacement);
}

// The team of the player part Q: its main contract's of the plain kind, else its team field when it holds
// no contract at all, else its staff contract's.
Ported<std::uint64_t> player_team(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t part) {
    const std::uint64_t main = TRY(read_u64(source, part + 0x80, "player main contract"));
    // A main contract of another kind does not end the search. It falls through, and further down
    // it also keeps the team field from being used.
    if (main != 0 && TRY(contract_vt88(source, module_base, main)) == CONTRACT_KIND_PLAIN)
        return read_u64(source, main + 0x18, "contract +0x18");
    const std::uint64_t sub_object = TRY(person_vbase4(source, part));
    const std::uint64_t field = TRY(person_team_field(source, module_base, sub_object));
    if (field == 0) return staff_contract_team(source, module_base, sub_object);
    const std::uint64_t again = TRY(read_u64(source, part + 0x80, "player main contract"));
    const std::uint64_t slots = TRY(read_u64(source, part + 0x88, "player contract slots"));
    // Stays true only with no main contract and no filled slot among the four. A null slot array
    // counts as four empty slots, and the loop stops at the first contract it finds.
    bool free = again == 0;
    for (std::uint64_t i = 0; free && slots != 0 && i < 4; ++i)
        free = TRY(read_u64(source, slots + 8 * i, "player contract slot")) == 0;
    if (free) return field;
    return staff_contract_team(source, module_base, sub_object);
}

// Whether the record is the person's current one for the clubs: begun (21 days back) before today, for
// the club his player part's team belongs to, and not yet over.
Ported<bool> current_record(const reader::MemorySource& source, std::uint64_t module_base,
                            std::uint64_t record, std::uint64_t person_base, std::uint64_t club_a,
                            std::uint64_t club_b) {
    // A zero argument switches its test off, so a caller can search for any person or any club on
    // either side. These cheap comparisons come before the longer pointer walks.
    if (person_base != 0 && TRY(read_u64(source, record + 0x10, "record person")) != person_base)
        return false;
    if (club_a != 0 && TRY(read_u64(source, record, "record +0")) != club_a) return false;
    if (club_b != 0 && TRY(read_u64(source, record + 8, "record +8")) != club_b) return false;

    const GameDate begun =
        three_weeks_before(split_date(TRY(read_u32(source, record + 0x20, "record date"))));
    GameDate now = TRY(today(source, module_base));
    const auto now_day = now.day & GAME_DAY_MASK;
    // Within one year at least two days must separate the dates. A record dated day 121 gives
    // begun day 100, so it counts from day 102 on. An earlier begun year passes without looking at
    // the days.
    if (!(begun.year < now.year || (begun.year == now.year && begun.day + 1 < now_day))) return false;

    // The person is needed for the team test below, so a record without one is rejected even when
    // the caller accepts any person.
    const std::uint64_t person = TRY(read_u64(source, record + 0x10, "record person"));
    if (person == 0) return false;
    const std::uint64_t part = TRY(player_part(source, module_base, person));
    if (part == 0) return false;
    // The first club must be set, while the second may be 0, which then has to agree with a person
    // who has no club.
    if (TRY(read_u64(source, record, "record +0")) == 0) return false;
    const std::uint64_t second = TRY(read_u64(source, record + 8, "record +8"));

    const std::uint64_t team = TRY(player_team(source, module_base, part));
    if (team == 0) {
        if (second != 0) return false;
    } else {
        // Stays 0 when the team's byte +0x2f is not zero, so such a team matches only a record
        // whose second club is 0.
        std::uint64_t club = 0;
        if (TRY(read_u8(source, team + 0x2f, "team +0x2f")) == 0)
            club = TRY(read_u64(source, team + 0x30, "team +0x30"));
        if (club != second) return false;
    }

    const GameDate ends = split_date(TRY(read_u32(source, record + 0x24, "record date")));
    now = TRY(today(source, module_base));
    // The end day itself still counts: with an end on day 200, today as day 200 passes and day 201
    // of the same year does not.
    return now.year < ends.year ||
           (now.year == ends.year && (now.day & GAME_DAY_MASK) <= (ends.day & GAME_DAY_MASK));
}

// Answers for the mode alone; the caller also requires the fifth argument to be high enough. A
// target without a case here gives false.
bool certain_in(std::uint64_t target, std::uint8_t mode) {
    switch (target) {
    case CASE_MODES_1_3_8_17:
        return mode == 1 || mode == 3 || mode == 8 || mode == 17;
    case CASE_MODES_2_4_6:
        return mode == 2 || mode == 4 || mode == 6;
    case CASE_MODE_5:
        return mode == 5;
    case CASE_MODE_7:
        return mode == 7;
    default:
        return false;
    }
}

} // namespace person_records
} // namespace

Ported<std::uint64_t> person_record_lookup(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t person_base, std::uint64_t club_a,
                                           std::uint64_t club_b) {
    using namespace person_records;
    // The field holds a pointer to the vector, so it is read once here and the vector's bounds are
    // then read from where it points.
    const std::uint64_t list =
        TRY(read_u64(source, module_base + to_build_rva(RECORD_HOLDER) + RECORD_LIST_FIELD, "record list"));
    const GameVector records = TRY(read_vector(source, list, 8, "record list bounds"));
    // The list's order decides when several records match, because the first current one is
    // returned. Null entries are skipped.
    for (std::uint64_t i = 0; i < records.count; ++i) {
        const std::uint64_t record = TRY(read_u64(source, records.begin + 8 * i, "record"));
        if (record == 0) continue;
        if (TRY(current_record(source, module_base, record, person_base, club_a, club_b))) return record;
    }
    // Zero means that the whole list was read without a match, which is different from a failed or
    // refused read.
    return std::uint64_t{0};
}

Ported<std::int32_t> record_jump_table(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t person, std::uint64_t current, std::uint64_t club,
                                       std::uint8_t mode, std::uint8_t fifth_argument) {
    using namespace person_records;
    // This is the form in which records hold their person at +0x10, so the lookup can compare the
    // addresses directly.
    const std::uint64_t base = TRY(virtual_base(source, person, 8, 4, "person vbtable[4]")) + 8;
    const std::uint64_t record = TRY(person_record_lookup(source, module_base, base, club, current));
    if (record == 0) {
        // With no record for the pair, only the person's own current club goes on. Any current
        // record with that club on its second side then rules him out, unless its type is 0xff.
        if (club != current) return 0;
        const std::uint64_t other = TRY(person_record_lookup(source, module_base, base, 0, club));
        if (other == 0) return 0;
        return TRY(read_u8(source, other + 0x29, "record type")) == RULED_OUT_TYPE ? 0 : SCORE_RULED_OUT;
    }
    const std::uint8_t type = TRY(read_u8(source, record + 0x29, "record type"));
    // Must come before the table read, which uses type - 1: type 0 would wrap to a huge index.
    // Types 18 to 254 score 0.
    if (type == 0 || type > 17) return type == RULED_OUT_TYPE ? SCORE_RULED_OUT : 0;
    const std::uint64_t table = to_build_rva(RECORD_TABLE);
    // Entries are signed 32-bit offsets from the start of the table. Type 1 reads the entry at
    // byte 0 and type 17 the one at byte 64.
    const std::int64_t offset = signed_i32(
        TRY(read_u32(source, module_base + table + 4 * std::uint64_t{type - 1U}, "jump table 0x50466f0")));
    // The offset is added to the table's address in the running build, and the sum is translated
    // back so that it can be compared with the case constants.
    const std::uint64_t target = to_reference_rva(table + static_cast<std::uint64_t>(offset));
    if (target == CASE_NONE) return 0;
    // Refusing an unexpected target keeps a changed table from passing silently as a score of 0.
    if (target != CASE_MODES_1_3_8_17 && target != CASE_MODES_2_4_6 && target != CASE_MODE_5 &&
        target != CASE_MODE_7)
        return refuse("0x37583c0 jump table: unknown target");
    return fifth_argument >= CERTAIN_FROM_DEPTH && certain_in(target, mode) ? SCORE_CERTAIN : 0;
}

// Passing 0 as the current club leaves the record's second club unrestricted in the first lookup.
Ported<std::int32_t> record_jump_entry(const reader::MemorySource& source, EvalContext context) {
    return record_jump_table(source, context.module_base, context.person, 0, context.club, context.mode,
                             context.fifth_argument());
}

Ported<std::uint64_t> person_team_field(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t sub_object) {
    using namespace person_records;
    const std::uint64_t rva =
        TRY(virtual_slot_rva(source, sub_object, 0x228, module_base, "person vt+0x228"));
    // The field's distance below the sub-object depends on the class, as in player_part, but here
    // the value is read directly with no virtual-base step.
    std::uint64_t below = 0;
    if (rva == TEAM_FIELD_A)
        below = 0x158;
    else if (rva == TEAM_FIELD_B)
        below = 0x250;
    else
        return refuse("person vt+0x228: untranscribed class");
    const std::int64_t vtordisp = signed_i32(TRY(read_u32(source, sub_object - 4, "vtordisp")));
    return read_u64(source, sub_object - below - static_cast<std::uint64_t>(vtordisp),
                    "person vt+0x228 field");
}

// Walks from the sub-object to the contract through a virtual base, and answers 0 for a class
// without staff contracts, a null contract or one whose byte +0x26 is 0 or 1.
Ported<std::uint64_t> staff_contract_team(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t sub_object) {
    using namespace person_records;
    const std::uint64_t rva =
        TRY(virtual_slot_rva(source, sub_object, 0x3f0, module_base, "person vt+0x3f0"));
    if (rva == NO_STAFF_CONTRACT) return std::uint64_t{0};
    if (rva != STAFF_CONTRACT) return refuse("person vt+0x3f0: untranscribed class");
    const std::int64_t vtordisp = signed_i32(TRY(read_u32(source, sub_object - 4, "vtordisp")));
    const std::uint64_t adjusted = sub_object - static_cast<std::uint64_t>(vtordisp);
    const std::uint64_t table = TRY(read_u64(source, adjusted - 0x100, "staff contract vbtable"));
    const std::int64_t displacement = signed_i32(TRY(read_u32(source, table + 8, "staff contract vbtable")));
    // The displacement counts from the table pointer at adjusted - 0x100, so the contract pointer
    // sits 0x80 into the base: -0x100 + 0x80 leaves the -0x80 seen here.
    const std::uint64_t contract =
        TRY(read_u64(source, adjusted + static_cast<std::uint64_t>(displacement) - 0x80, "staff contract"));
    if (contract == 0) return std::uint64_t{0};
    // The contract's class is confirmed before its fields are read, since the offsets +0x26 and
    // +0x10 are only known for this one.
    if (TRY(staff_contract_vt50(source, module_base, contract)) != STAFF_CONTRACT_CLASS)
        return refuse("staff contract vt+0x50: untranscribed class");
    if (TRY(read_u8(source, contract + 0x26, "staff contract +0x26")) > 1)
        return read_u64(source, contract + 0x10, "staff contract +0x10");
    return std::uint64_t{0};
}

Ported<std::uint64_t> staff_contract_vt50(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t contract) {
    return virtual_target(source, contract, 0x50, module_base, "staff contract vt+0x50");
}

} // namespace tessary::interest27::native
