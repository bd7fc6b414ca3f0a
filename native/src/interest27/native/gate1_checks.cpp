/*
 * Runs a group of separate checks on clubs, teams, contracts and persons read from game memory. A
 * check answers only on the branches it covers; any other branch refuses with a label of its own,
 * so a refusal means undecided, not false. g1_person_slot_3b8 leads to g1_contract_slots_check,
 * which puts the contracts it finds through g1_contract_club_check, while the two jump-table
 * checks share jump_target. Some fields are read more than once, and each reading counts, because
 * a running game may change them in between.
 */
#include "interest27/native/gate1_checks.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/gate1_objects.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace checks {

// The game's jump tables and their known targets (reference RVAs).
constexpr std::uint64_t AGE_LIMIT_TABLE = 0x4de2f7c;
constexpr std::uint64_t AGE_LIMIT_21 = 0x11af9fd;
constexpr std::uint64_t AGE_LIMIT_100 = 0x11afa39;
constexpr std::uint64_t KIND_LIST_TABLE = 0x4f050b0;
constexpr std::uint64_t KIND_LIST_PASSES = 0x2457961;
constexpr std::uint64_t KIND_LIST_UNCOVERED = 0x2457950;
// The last valid index, not a length: with 2 taken off, kinds 2 to 476 have an entry.
constexpr std::uint64_t KIND_LIST_LAST_ENTRY = 474;
// Also an inclusive index: with 9 taken off, bands 9 to 43 have an entry.
constexpr std::uint64_t AGE_LIMIT_LAST_ENTRY = 34;

// Globals.
constexpr std::uint64_t COMPETITION_ID_GLOBAL = 0x5820e58;
constexpr std::uint64_t TEAM_OBJECT_FLAG_GLOBAL = 0x581c353;
constexpr std::uint64_t NATION_SLOT_FLAG_GLOBAL = 0x5820e20;
constexpr std::uint64_t OFFER_SINGLETON_GLOBAL = 0x580ff30;

// The person classes of slot 0x3b8 and the distance from the vtordisp-adjusted sub-object to the vbptr.
constexpr std::uint64_t SLOT_3B8_A = 0x166b870;
constexpr std::uint64_t SLOT_3B8_B = 0x3b56b80;

constexpr std::uint64_t SLOT_430_PLAYER = 0x16011f0;

// The most indices the singleton index check examines.
constexpr std::uint64_t G1_MAX_INDICES = G1_MAX_ELEMENTS + 1;

constexpr std::uint8_t CLUB_FLAGS_163_BIT = 0x10;

// The reference-build RVA of the target of entry `index` of the game's jump table at `table_rva`: the
// entry is a signed displacement from the table's running-build RVA.
Ported<std::uint64_t> jump_target(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t table_rva, std::uint64_t index) {
    // The displacement counts from where the table lies in the running build, so the table is
    // translated first and the sum is translated back at the end. With the table at 0x4000, an
    // entry of 0xfffff000 is -0x1000 and gives 0x3000. The index is not checked here; callers
    // compare it with the table's last entry first.
    const std::uint64_t table = to_build_rva(table_rva);
    const std::uint32_t entry = TRY(read_u32(source, module_base + table + 4 * index, G1_READ));
    const auto displacement = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(entry)});
    return to_reference_rva(table + displacement);
}

bool bit_set(std::uint8_t byte, std::uint8_t bit) {
    return (byte & bit) != 0;
}

// The contracts of the slot record at H - 0x98 against the club; after each contract checked the game
// reads the record's pointer again, and a null one ends the record.
Ported<void> slot_record(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t holder,
                         std::uint64_t club) {
    std::uint64_t record = TRY(read_u64(source, holder - 0x98, G1_READ));
    if (record == 0) return {};
    const std::uint64_t first = TRY(read_u64(source, record, G1_READ));
    if (first != 0) {
        // The last argument says whether a contract of kind 3 may go on to the further tests: not
        // for the first contract, but for the second.
        TRY_VOID(g1_contract_club_check(source, module_base, club, first, false));
        record = TRY(read_u64(source, holder - 0x98, G1_READ));
        if (record == 0) return {};
    }
    const std::uint64_t second = TRY(read_u64(source, record + 8, G1_READ));
    if (second != 0) {
        TRY_VOID(g1_contract_club_check(source, module_base, club, second, true));
        record = TRY(read_u64(source, holder - 0x98, G1_READ));
        if (record == 0) return {};
    }
    if (TRY(read_u64(source, record + 0x10, G1_READ)) != 0) return refuse("G1 uncovered block 0x1960d30");
    if (TRY(read_u64(source, record + 0x18, G1_READ)) != 0) return refuse("G1 uncovered block 0x1960d97");
    return {};
}

} // namespace checks
} // namespace

Ported<bool> g1_club_id_filter(const reader::MemorySource& source, std::uint64_t club) {
    const std::int32_t id = TRY(g1_object_id(source, club));
    if (id >= 5512136) return refuse("G1 uncovered block 0x10e0e8a");
    if (id > 1000036) return refuse("G1 uncovered block 0x10e0edb");
    if (id < 131137) return refuse("G1 uncovered block 0x10e0fe2");
    if (id == 131137 || id == 135349) return false;
    // An id that gets here lay between 131137 and 1000036 when first read. If it has not changed,
    // only 136427 to 136437 can still refuse; the other ranges and the final 107323 matter only
    // when the two readings differ.
    const std::int32_t again = TRY(g1_object_id(source, club));
    if (again >= 5627164) return refuse("G1 uncovered block 0x10e0db5");
    if (again >= 136427 && again <= 136437) return refuse("G1 uncovered block 0x10e0e0f");
    if (again >= 106809 && again <= 106816) return refuse("G1 uncovered block 0x10e0e1f");
    return again != 107323;
}

Ported<std::int8_t> g1_team_age_limit(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t team) {
    const auto limit_byte = static_cast<std::int8_t>(TRY(read_u8(source, team + 0x2c, G1_READ)));
    // The byte is signed: 0, 100 and negatives such as 0xff (-1) go on to the id and the band,
    // while 1 to 99 and 101 to 127 refuse.
    if (limit_byte > 0 && limit_byte != 100) return refuse("G1 uncovered block 0x11afa00");
    const std::int32_t id = TRY(g1_object_id(source, team));
    if (id == 562397 || id == 562398) return std::int8_t{21};
    const std::uint8_t band = TRY(read_u8(source, team + 0x28, G1_READ));
    // Band 9 is entry 0 and band 43 is entry 34, the last. Band 8 becomes 0xffffffff and band 44
    // becomes 35, so one comparison sends both to 100.
    const std::uint32_t entry = std::uint32_t{band} - 9; // a band below 9 wraps past the table
    if (entry > checks::AGE_LIMIT_LAST_ENTRY) return std::int8_t{100};
    const std::uint64_t target =
        TRY(checks::jump_target(source, module_base, checks::AGE_LIMIT_TABLE, entry));
    if (target == checks::AGE_LIMIT_21) return std::int8_t{21};
    if (target == checks::AGE_LIMIT_100) return std::int8_t{100};
    return refuse(G1_AGE_LIMIT_TARGET);
}

Ported<bool> g1_competition_check(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t object) {
    const auto wanted = static_cast<std::int32_t>(
        TRY(read_u32(source, module_base + to_build_rva(checks::COMPETITION_ID_GLOBAL), G1_READ)));
    const std::uint64_t x = TRY(read_u64(source, object + 0x120, G1_READ));
    if (x == 0) return refuse("G1 uncovered block 0x125e8ec");
    if (TRY(g1_object_id(source, x)) == wanted) return true;
    if ((TRY(read_u32(source, object + 0x34, G1_READ)) & 0x20040) != 0) return false;
    if (TRY(read_u8(source, object + 0x4a8, G1_READ)) == 3) return false;
    if (TRY(read_u64(source, object + 0x4f8, G1_READ)) != 0) return false;
    const std::uint64_t y = TRY(read_u64(source, object + 0x370, G1_READ));
    if (y == 0) return refuse("G1 uncovered block 0x125e96f");
    const std::uint8_t y_kind = TRY(read_u8(source, y + 0x22c, G1_READ));
    if (y_kind == 3) return false;
    // This comes before the refusal for kind 1, so kind 1 together with 0xfffd answers false, and
    // kind 1 with another value refuses.
    if (TRY(read_u16(source, object + 0x39e, G1_READ)) == 0xfffd) return false;
    if (y_kind == 1) return refuse("G1 uncovered block 0x125e947");
    return true;
}

// A null link or an unmet condition passes at once, and the one combination that meets them all
// refuses, so the answer is never false.
Ported<bool> g1_team_object_check(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t object) {
    const std::uint64_t first = TRY(read_u64(source, object + 0x60, G1_READ));
    if (first == 0) return true;
    const std::uint64_t second = TRY(read_u64(source, first + 0xf0, G1_READ));
    if (second == 0) return true;
    if (TRY(g1_object_id(source, second)) != 3) return true;
    if (TRY(g1_global_u8(source, module_base, checks::TEAM_OBJECT_FLAG_GLOBAL)) != 1) return true;
    if (TRY(read_u8(source, object + 0x1aa, G1_READ)) == 0) return true;
    return refuse("G1 uncovered block 0x175f72a");
}

// The result is never 0: each null on the way refuses, so callers need no test of their own. Three
// of the refusals share one label and cannot be told apart from outside.
Ported<std::uint64_t> g1_nation_slot_object(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t nation, std::uint8_t slot) {
    if (nation == 0) return refuse("G1 uncovered block 0x1867cea");
    if (TRY(g1_global_u8(source, module_base, checks::NATION_SLOT_FLAG_GLOBAL)) != 1)
        return refuse("G1 uncovered block 0x1867cb6");
    const std::uint64_t x = TRY(read_u64(source, nation + 0x120, G1_READ));
    if (x == 0) return refuse("G1 uncovered block 0x1867bfd");
    const std::uint64_t e = TRY(read_u64(source, x + 8 * std::uint64_t{slot} + 0x38, G1_READ));
    if (e == 0) return refuse("G1 uncovered block 0x1867cb6");
    const std::uint64_t f = TRY(read_u64(source, e + 0x1e0, G1_READ));
    if (f == 0) return refuse("G1 uncovered block 0x1867cb6");
    const std::uint64_t r = TRY(read_u64(source, f + 0x78, G1_READ));
    if (r == 0) return refuse("G1 uncovered block 0x1867bf4");
    return r;
}

Ported<std::uint64_t> g1_person_slot_3b8(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t sub_object, std::uint64_t club) {
    // The class decides only where the table pointer lies; both classes end in the same kind of
    // holder address, 0x120 past the base, from which the contract fields are reached by negative
    // offsets. An unknown class has to refuse, as no distance is known for it.
    const std::uint64_t target = TRY(g1_slot_target(source, sub_object, 0x3b8, module_base));
    std::uint64_t vbptr_distance = 0;
    if (target == checks::SLOT_3B8_A)
        vbptr_distance = G1_LAYOUT_A_VBPTR;
    else if (target == checks::SLOT_3B8_B)
        vbptr_distance = G1_LAYOUT_B_VBPTR;
    else
        return refuse("G1 person vt 0x3b8: untranscribed class");
    const std::uint64_t vbase2 = TRY(g1_layout_vbase2(source, sub_object, vbptr_distance));
    return g1_contract_slots_check(source, module_base, vbase2 + 0x120, club);
}

// The answer is 0 or a refusal, never another value. The contracts are checked before the club's
// own flags, so a contract can refuse even for a club whose flags would give 0.
Ported<std::uint64_t> g1_contract_slots_check(const reader::MemorySource& source, std::uint64_t module_base,
                                              std::uint64_t holder, std::uint64_t club) {
    if (club == 0) return std::uint64_t{0};
    const std::uint64_t main_contract = TRY(read_u64(source, holder - 0xa0, G1_READ));
    if (main_contract != 0) TRY_VOID(g1_contract_club_check(source, module_base, club, main_contract, false));
    TRY_VOID(checks::slot_record(source, module_base, holder, club));
    if (TRY(read_u8(source, club + 0xba, G1_READ)) != 0) return std::uint64_t{0};
    if (checks::bit_set(TRY(read_u8(source, club + 0x163, G1_READ)), checks::CLUB_FLAGS_163_BIT))
        return std::uint64_t{0};
    return refuse("G1 uncovered block 0x1960e0c");
}

Ported<void> g1_contract_club_check(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t club, std::uint64_t contract, bool allow_kind_3) {
    const std::uint64_t team = TRY(read_u64(source, contract + 0x10, G1_READ));
    if (team == 0) return refuse("G1 uncovered block 0x1960b60");
    // The owner may be 0; that is no failure, and the tests below keep it from being dereferenced.
    const std::uint64_t owner = TRY(read_u64(source, team + 0x30, G1_READ));
    // The test every passing path ends in: the contract's own club is not this one.
    auto final_test = [&]() -> Ported<void> {
        if (owner == club) return refuse("G1 uncovered block 0x1961245");
        return {};
    };
    if (TRY(read_u8(source, club + 0xba, G1_READ)) != 0) return final_test();
    const std::uint8_t kind = TRY(g1_contract_kind(source, contract, module_base));
    // Testing for a null owner here guards the reads of its fields further down. Kind 3 with an
    // owner is the one case that goes past this line.
    if (owner == 0 || kind != 3) return final_test();
    if (!allow_kind_3) return refuse("G1 uncovered block 0x1960b82");
    if (TRY(read_u8(source, owner + 0xba, G1_READ)) != 0) return final_test();
    // From here the two clubs must differ: bit 0x10 set in `club` and clear in the owner. Any
    // other pair refuses.
    if (!checks::bit_set(TRY(read_u8(source, club + 0x163, G1_READ)), checks::CLUB_FLAGS_163_BIT))
        return refuse("G1 uncovered block 0x1960ff5");
    if (checks::bit_set(TRY(read_u8(source, owner + 0x163, G1_READ)), checks::CLUB_FLAGS_163_BIT))
        return refuse("G1 uncovered block 0x1961014");
    const std::uint64_t begin = TRY(read_u64(source, owner + 0x118, G1_READ));
    const std::uint64_t end = TRY(read_u64(source, owner + 0x120, G1_READ));
    if (begin == end) return final_test();
    // Only the first element decides; later ones are not looked at. It has to point back to the
    // owner at +8 and hold one of the listed values at +0x30, else the call refuses.
    const std::uint64_t first = TRY(read_u64(source, begin, G1_READ));
    if (TRY(read_u64(source, first + 8, G1_READ)) != owner) return refuse("G1 uncovered block 0x196105d");
    switch (TRY(read_u8(source, first + 0x30, G1_READ))) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 20:
        return final_test();
    default:
        return refuse("G1 uncovered block 0x196105d");
    }
}

// The answer is false or a refusal, never true: the loop rules out entries that lead to a branch
// not covered, and false says that none was found.
Ported<bool> g1_singleton_index_check(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t holder) {
    // Without a list the answer is false at once, so the record at holder - 0x98 is not consulted
    // in that case.
    const std::uint64_t list = TRY(read_u64(source, holder - 0xb0, G1_READ));
    if (list == 0) return false;
    const std::uint64_t begin = TRY(read_u64(source, list, G1_READ));
    const std::uint64_t end = TRY(read_u64(source, list + 8, G1_READ));
    if (begin != end) {
        const std::uint64_t table =
            TRY(read_u64(source, module_base + to_build_rva(checks::OFFER_SINGLETON_GLOBAL), G1_READ));
        // The loop ends only when 4 * j meets the span exactly; an odd span runs to the bound.
        for (std::uint64_t j = 0; 4 * j != end - begin; ++j) {
            const auto index = static_cast<std::int32_t>(TRY(read_u32(source, begin + 4 * j, G1_READ)));
            const std::uint64_t table_end = TRY(read_u64(source, table + 0x10, G1_READ));
            const std::uint64_t table_begin = TRY(read_u64(source, table + 0x8, G1_READ));
            // A table whose end lies below its begin holds no entries.
            const std::int64_t count = static_cast<std::int64_t>(table_end - table_begin) >> 3;
            // A table span of 16 bytes has 2 entries, so indices 0 and 1 pass. The sign test is
            // needed as well: -1 is below a count of 2 and would read the word before the first
            // entry.
            if (index < 0 || std::int64_t{index} >= count) return refuse("G1 uncovered block 0x1964410");
            const std::uint64_t entries = TRY(read_u64(source, table + 0x8, G1_READ));
            const std::uint64_t entry =
                TRY(read_u64(source, entries + 8 * static_cast<std::uint64_t>(index), G1_READ));
            if (entry == 0) return refuse("G1 uncovered block 0x1964410");
            const std::uint32_t value = TRY(read_u32(source, entry + 8, G1_READ));
            // An entry with 19 here refuses under this label even if its value is 0, because this
            // test comes first.
            if (TRY(read_u8(source, entry + 0x8d, G1_READ)) == 19)
                return refuse("G1 uncovered block 0x1964458");
            if (value == 0) return refuse("G1 uncovered block 0x1964797");
            // A list of exactly G1_MAX_ELEMENTS indices still passes; one more is examined and
            // then refuses, even if it is the last.
            if (j + 1 == checks::G1_MAX_INDICES) return refuse(G1_IMPLAUSIBLE_COUNT);
        }
    }
    if (TRY(read_u64(source, holder - 0x98, G1_READ)) != 0) return refuse("G1 uncovered block 0x19647ff");
    return false;
}

Ported<bool> g1_player_slot_430_check(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t person, std::uint64_t club) {
    // The class is confirmed first because the fixed offset +0xe8 used next is relied on only for
    // this class.
    TRY_VOID(g1_expect_virtual_target(source, person, 0x430, module_base, checks::SLOT_430_PLAYER,
                                      "G1 player vt 0x430: untranscribed class"));
    const std::uint64_t previous = TRY(read_u64(source, person + 0xe8, G1_READ));
    // This is the only way to answer true; the rest of the function ends in false or a refusal.
    if (previous != 0 && TRY(read_u8(source, previous + 0x3a, G1_READ)) == 16) return true;
    const std::uint64_t teams_begin = TRY(read_u64(source, club + 0x18, G1_READ));
    const std::uint64_t teams_end = TRY(read_u64(source, club + 0x20, G1_READ));
    if (teams_begin == teams_end) return false;
    const std::uint64_t first_team = TRY(read_u64(source, teams_begin, G1_READ));
    if (first_team == 0) return false;
    const std::uint64_t sub_object = TRY(virtual_base(source, person, 8, 4, G1_VBTABLE)) + 8;
    const std::uint64_t team = TRY(g1_person_team(source, sub_object, module_base));
    if (team == 0) return false;
    if (TRY(read_u8(source, team + 0x2f, G1_READ)) != 0) return false;
    const std::uint64_t team_club = TRY(read_u64(source, team + 0x30, G1_READ));
    if (team_club == 0) return false;
    // The refusal needs the club's first team and the person's team to hold the same pointer at
    // +0x30; whatever falls short of that answers false.
    if (TRY(read_u64(source, first_team + 0x30, G1_READ)) == team_club)
        return refuse("G1 uncovered block 0x1c1e440");
    return false;
}

Ported<std::uint64_t> g1_team_50_entry(const reader::MemorySource& source, std::uint64_t object) {
    const std::uint64_t competition = TRY(read_u64(source, object + 0xb0, G1_READ));
    if (competition == 0) return refuse("G1 uncovered block 0x23eab6f");
    const std::uint64_t x = TRY(read_u64(source, competition + 0x370, G1_READ));
    if (x == 0) return refuse("G1 uncovered block 0x128dffa");
    const std::uint8_t pick = TRY(read_u8(source, competition + 0x31, G1_READ));
    // 0xff refuses here, but 128 to 254 refuse only after the kind and bit tests have had their
    // turn, so the order decides which label comes back.
    if (pick == 0xff) return refuse("G1 uncovered block 0x128e0c4");
    const std::uint8_t kind = TRY(read_u8(source, competition + 0x3a6, G1_READ));
    if ((kind >= 105 && kind <= 110) || kind == 8) return refuse("G1 uncovered block 0x128de09");
    const std::uint8_t kind_again = TRY(read_u8(source, competition + 0x3a6, G1_READ));
    if ((kind_again >= 111 && kind_again <= 122) || kind_again == 23)
        return refuse("G1 uncovered block 0x128de09");
    if (checks::bit_set(TRY(read_u8(source, competition + 0x34, G1_READ)), 0x08))
        return refuse("G1 uncovered block 0x128de3a");
    if (pick >= 128) return refuse("G1 uncovered block 0x23eabbd");
    const std::uint64_t y = TRY(read_u64(source, x + 0x1e0, G1_READ));
    const std::uint64_t begin = TRY(read_u64(source, y + 0x60, G1_READ));
    const std::uint64_t end = TRY(read_u64(source, y + 0x68, G1_READ));
    // An end below the begin holds no pointers.
    const std::int64_t count = static_cast<std::int64_t>(end - begin) >> 3;
    if (count <= std::int64_t{pick}) return refuse("G1 uncovered block 0x23eabbd");
    const std::uint64_t entry = TRY(read_u64(source, begin + 8 * std::uint64_t{pick}, G1_READ));
    if (entry == 0) return refuse("G1 uncovered block 0x128deb7");
    // The entry is returned as it is unless both conditions hold: 8 at +0x125 and 0 at +0x12c.
    // That pair needs the further tests on the competition.
    if (TRY(read_u8(source, entry + 0x125, G1_READ)) != 8) return entry;
    if (TRY(read_u8(source, entry + 0x12c, G1_READ)) != 0) return entry;
    const std::uint64_t z = TRY(read_u64(source, competition + 0x120, G1_READ));
    if (z == 0 || TRY(read_u64(source, z + 0x60, G1_READ)) == 0)
        return refuse("G1 uncovered block 0x128e482");
    const std::uint8_t kind_third = TRY(read_u8(source, competition + 0x3a6, G1_READ));
    // If the field has not changed since the first reading, only 0, 1 and 14 can pass here,
    // because 105 to 110 and 8 already refused above.
    if ((kind_third >= 105 && kind_third <= 110) || kind_third == 0 || kind_third == 1 || kind_third == 8 ||
        kind_third == 14)
        return entry;
    return refuse("G1 uncovered block 0x128e482");
}

// An empty vector answers true, and a single element that does not pass refuses the whole call, so
// false never comes back.
Ported<bool> g1_jump_kind_list(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t vector) {
    const std::uint64_t begin = TRY(read_u64(source, vector, G1_READ));
    const std::uint64_t end = TRY(read_u64(source, vector + 8, G1_READ));
    std::uint64_t passed = 0;
    // The loop stops only on meeting the end exactly. With a span that is no multiple of 8 it runs
    // on until an element refuses, a read fails or the count passes its bound.
    for (std::uint64_t position = begin; position != end; position += 8) {
        const std::uint64_t element = TRY(read_u64(source, position, G1_READ));
        const std::uint16_t kind = TRY(read_u16(source, element + 0x1c, G1_READ));
        // Kind 2 is entry 0 and kind 476 is entry 474, the last. Kind 477 gives 475 and kind 1
        // gives 0xffffffff, and both refuse.
        const std::uint32_t entry = std::uint32_t{kind} - 2; // kinds 0 and 1 wrap past the table
        if (entry > checks::KIND_LIST_LAST_ENTRY) return refuse("G1 uncovered block 0x2457951");
        const std::uint64_t target =
            TRY(checks::jump_target(source, module_base, checks::KIND_LIST_TABLE, entry));
        if (target == checks::KIND_LIST_UNCOVERED) return refuse("G1 uncovered block 0x2422826");
        if (target != checks::KIND_LIST_PASSES) return refuse(G1_KIND_LIST_TARGET);
        if (++passed > G1_MAX_ELEMENTS) return refuse(G1_IMPLAUSIBLE_COUNT);
    }
    return true;
}

} // namespace tessary::interest27::native
