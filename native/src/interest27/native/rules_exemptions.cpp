/*
 * Decides whether a person escapes a club's nation rules by reading the game's objects at fixed
 * offsets. rules_exempt drives the helpers: it finds the club's nation, accepts a direct nation
 * match or a qualifying relation at once, and otherwise needs a contract with the club plus a
 * dated entry in a sorted list. Virtual methods are not called; the target of a slot is compared
 * with known addresses and the result of that known body is reproduced. The helpers share no state
 * and hand on addresses and values. A refusal is a third outcome beside true and false, so callers
 * must not take it for false.
 */
#include "interest27/native/rules_exemptions.hpp"

#include <algorithm>
#include <array>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace exemptions {

// These are reference addresses and must go through global() before a read. The function addresses
// further down are compared unconverted with what virtual_target returns.
constexpr std::uint64_t G_ENTRY_LIST_HOLDER = 0x580ea58;
constexpr std::uint64_t G_TODAY = 0x57ca3b8;
constexpr std::uint64_t G_SPECIAL_CLUB_GATE = 0x5820e34;

constexpr std::uint32_t GATED_SPECIAL_CLUB = 1000037;
// The bound is inclusive: a gate value of 3567 still makes the club special, 3568 makes it an
// ordinary one.
constexpr std::uint16_t GATED_SPECIAL_CLUB_LAST = 3567;
constexpr std::array<std::uint32_t, 19> SPECIAL_CLUBS{
    407,      776279,   788860,   788867,   788869,   5627551,  23020806, 23023888, 23045969, 23054805,
    23063288, 23106323, 23107918, 45009654, 45028193, 45031259, 45031576, 45031577, 45031579};

// Nations that count as one in the entry tests.
constexpr std::array<std::uint32_t, 4> NATION_GROUP{765, 785, 793, 801};

bool in_nation_group(std::uint32_t id) {
    return std::ranges::find(NATION_GROUP, id) != NATION_GROUP.end();
}

struct KnownKind {
    std::uint64_t rva;
    std::uint8_t kind;
};
// A target that is not listed makes contract_kind_vt88 refuse instead of falling back to a default
// kind, so a new class needs its own row.
constexpr std::array<KnownKind, 3> VT88_KINDS{{{0x319a50, 0}, {0xc29f40, 2}, {0x38b3f50, 3}}};

constexpr std::uint64_t C3_CLASS = 0x319ab0;
constexpr std::uint64_t DATE_E8_CLASS = 0x23ca7e0;

// The person classes by their slot 0x3b8 and the two offsets each walks from S to the contract holder.
struct PersonClassOffsets {
    std::uint64_t rva;
    std::int64_t table;
    std::int64_t holder;
};
// In both rows the holder offset lies 0x120 above the table offset (-0x160 + 0x280 and -0x258 +
// 0x378). A new row needs both offsets measured from the same base.
constexpr std::array<PersonClassOffsets, 2> PERSON_CLASSES{
    {{0x166b870, -0x280, -0x160}, {0x3b56b80, -0x378, -0x258}}};

constexpr std::uint8_t RELATION_TYPE = 2;
constexpr std::uint8_t RELATION_KIND_EXEMPT = 9;
constexpr std::uint64_t RELATION_SIZE = 16;

// A negative offset turns into a large unsigned value and the addition wraps, so -0x280 gives the
// address 0x280 lower.
std::uint64_t offset_by(std::uint64_t address, std::int64_t offset) {
    return address + static_cast<std::uint64_t>(offset);
}

std::uint64_t global(std::uint64_t module_base, std::uint64_t reference_rva) {
    return module_base + to_build_rva(reference_rva);
}

// Whether the entry's nation `entry_nation` stands for `nation`: the same one, or both in the group.
Ported<bool> same_nation(const reader::MemorySource& source, std::uint64_t entry_nation, std::uint64_t nation,
                         Refusal nation_label) {
    // Equal addresses settle it without reading an id. Different nations match only when both ids
    // are in the group, for example 765 with 801, but not 765 with a nation outside it.
    if (entry_nation == nation) return true;
    const std::uint32_t entry_id = TRY(read_u32(source, entry_nation + 0xc, "entry nation id"));
    const std::uint32_t id = TRY(read_u32(source, nation + 0xc, nation_label));
    return in_nation_group(entry_id) && in_nation_group(id);
}

} // namespace exemptions
} // namespace

Ported<std::uint64_t> club_nation_lookup(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t club) {
    using namespace exemptions;
    const std::uint32_t id = TRY(read_u32(source, club + 0xc, "club id"));
    bool special = std::ranges::find(SPECIAL_CLUBS, id) != SPECIAL_CLUBS.end();
    if (!special && id == GATED_SPECIAL_CLUB) {
        // The gate is read just for this one id, so a failed read here cannot affect other clubs.
        const std::uint16_t gate =
            TRY(read_u16(source, global(module_base, G_SPECIAL_CLUB_GATE), "G 0x5820e34"));
        special = gate <= GATED_SPECIAL_CLUB_LAST;
    }
    // Refusing keeps a special club from being answered with the ordinary fields below, since its
    // nation comes from another lookup.
    if (special) return refuse("0x10e1b90: special-club nation lookup (G 0x58333e0 / 0xd383f0) not ported");
    const std::uint64_t nation = TRY(read_u64(source, club + 0xe8, "club +0xe8"));
    if (nation != 0) return nation;
    return read_u64(source, club + 0xd8, "club +0xd8");
}

Ported<std::optional<RelationsRange>> relations_range(const reader::MemorySource& source,
                                                      std::uint64_t pair) {
    const std::uint64_t begin = TRY(read_u64(source, pair, "person relations"));
    const std::uint64_t end = TRY(read_u64(source, pair + 8, "person relations"));
    if (begin == end) return std::optional<RelationsRange>{};
    // An end below the begin wraps to a span far above the bound.
    const std::uint64_t span = end - begin;
    // The bound of 1,600,000 bytes allows 100,000 relations of 16 bytes, and it is checked before
    // any relation is read.
    if (span > MAX_RELATION_BYTES) return refuse("person relations");
    // A non-empty span counts as at least one relation: 8 bytes give 1, and 40 bytes give 2
    // because the division rounds down.
    return RelationsRange{.begin = begin,
                          .count = std::max<std::uint64_t>(span / exemptions::RELATION_SIZE, 1)};
}

Ported<std::uint8_t> contract_kind_vt88(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t contract) {
    const std::uint64_t rva = TRY(virtual_target(source, contract, 0x88, module_base, "contract vt+0x88"));
    for (const exemptions::KnownKind& known : exemptions::VT88_KINDS)
        if (known.rva == rva) return known.kind;
    return refuse("contract vt+0x88: untranscribed class");
}

Ported<std::uint64_t> contract_vt90_rva(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t contract) {
    return virtual_target(source, contract, 0x90, module_base, "contract vt+0x90");
}

Ported<std::uint8_t> contract_c3_checked(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t contract) {
    const std::uint64_t rva = TRY(virtual_target(source, contract, 0xd0, module_base, "contract vt+0xd0"));
    // Byte +0xc3 is what the known body stands for; with another target the byte could mean
    // something else, so it is not read.
    if (rva != exemptions::C3_CLASS) return refuse("contract vt+0xd0: untranscribed class");
    return read_u8(source, contract + 0xc3, "contract +0xc3");
}

Ported<GameDate> contract_date_e8(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t contract) {
    const std::uint64_t rva = TRY(virtual_target(source, contract, 0xe8, module_base, "contract vt+0xe8"));
    if (rva != exemptions::DATE_E8_CLASS) return refuse("contract vt+0xe8: untranscribed class");
    const std::uint8_t flags = TRY(read_u8(source, contract + 0x2b, "contract +0x2b"));
    if ((flags & 0x8) == 0) return read_game_date(source, contract + 0x48);
    // The date is one 32-bit value with the day in the low half and the year in the high half, so
    // a single read yields both.
    const std::uint32_t today =
        TRY(read_u32(source, exemptions::global(module_base, exemptions::G_TODAY), "G 0x57ca3b8"));
    std::uint16_t day = static_cast<std::uint16_t>(today);
    const auto next_year = static_cast<std::uint16_t>((today >> 16) + 1);
    const std::uint16_t length = game_year_length(next_year);
    // A masked day exactly one above the next year's length is pulled back to that length, and the
    // bits outside the mask are kept. With a length of 365, day 366 becomes 365 and other days
    // stay as they are.
    if ((day & GAME_DAY_MASK) - 1 == length)
        day = static_cast<std::uint16_t>((day & ~GAME_DAY_MASK) | length);
    return GameDate{.day = day, .year = next_year};
}

Ported<std::uint64_t> person_contract_for_club(const reader::MemorySource& source, std::uint64_t module_base,
                                               std::uint64_t sub_object, std::uint64_t club) {
    const std::uint64_t rva = TRY(virtual_target(source, sub_object, 0x3b8, module_base, "person vt+0x3b8"));
    const auto known =
        std::ranges::find(exemptions::PERSON_CLASSES, rva, &exemptions::PersonClassOffsets::rva);
    if (known == exemptions::PERSON_CLASSES.end()) return refuse("person vt+0x3b8: untranscribed class");
    // The four bytes just before the sub-object hold a signed displacement. Subtracting it gives
    // the base from which both class offsets are measured.
    const auto vtordisp = static_cast<std::int32_t>(TRY(read_u32(source, sub_object - 4, "person vtordisp")));
    const std::uint64_t base = exemptions::offset_by(sub_object, -static_cast<std::int64_t>(vtordisp));
    const std::uint64_t table =
        TRY(read_u64(source, exemptions::offset_by(base, known->table), "person vbtable (vt+0x3b8)"));
    // The third 32-bit table entry is signed and says how far the holder is shifted in this
    // object, so the holder cannot be found from the class offsets alone.
    const auto displacement =
        static_cast<std::int32_t>(TRY(read_u32(source, table + 0x8, "person vbtable (vt+0x3b8)")));
    const std::uint64_t holder = exemptions::offset_by(base, known->holder + displacement);
    return contract_slot_for_club(source, module_base, holder, club);
}

Ported<std::uint64_t> contract_slot_for_club(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint64_t holder, std::uint64_t club) {
    // Just the first contract slot is examined. When it is empty or belongs to another club the
    // answer may lie in a later slot, hence a refusal and not a 0.
    const std::uint64_t contract = TRY(read_u64(source, holder - 0xa0, "contract slot −0xa0"));
    if (contract == 0) return refuse("0x1960ab0 @0x1960b99 (later contract slots) not ported");
    const std::uint64_t team = TRY(read_u64(source, contract + 0x10, "contract team"));
    std::uint64_t team_club = 0;
    if (team != 0) team_club = TRY(read_u64(source, team + 0x30, "contract team club"));
    const std::uint8_t club_ba = TRY(read_u8(source, club + 0xba, "club +0xba"));
    // The kind matters only while the club's +0xba is zero. A kind 3 contract whose own club also
    // has zero there refuses, even if that club is the one asked for, so this test must stay ahead
    // of the match below.
    if (club_ba == 0) {
        const std::uint8_t kind = TRY(contract_kind_vt88(source, module_base, contract));
        if (team_club != 0 && kind == 3) {
            const std::uint8_t other_ba = TRY(read_u8(source, team_club + 0xba, "contract club +0xba"));
            if (other_ba == 0) return refuse("0x1960ab0 @0x1960e5b not ported");
        }
    }
    if (team_club == club) return contract;
    return refuse("0x1960ab0 @0x1960b99 (later contract slots) not ported");
}

Ported<bool> date_within_a_year(std::uint16_t day, std::uint16_t year, std::uint16_t today_day,
                                std::uint16_t today_year) {
    // An unset date passes, so an entry without a date counts as recent.
    if (is_unset_date(day, year)) return true;
    // Adds 364 days here and one more in the last comparison. With a year length of 365, day 100
    // of year Y gives 464, which rolls over to 99 in Y+1; today then passes up to day 100 of Y+1
    // and fails from day 101.
    int days = (day & GAME_DAY_MASK) + 364;
    int at_year = year;
    bool stopped = false;
    for (int round = 0; round < MAX_DATE_LOOP_ROUNDS; ++round) {
        const int length = game_year_length(static_cast<std::uint16_t>(at_year));
        if (days < length) {
            stopped = true;
            break;
        }
        days -= length;
        ++at_year;
    }
    if (!stopped) return refuse("0x3771fa0 date loop");
    // Only the upper end is tested: a today that lies before the entry date passes as well.
    if (today_year > at_year) return false;
    if (today_year < at_year) return true;
    return ((days + 1) & GAME_DAY_MASK) >= (today_day & GAME_DAY_MASK);
}

Ported<std::int32_t> entry_key(const reader::MemorySource& source, std::uint64_t slot) {
    const std::uint64_t entry = TRY(read_u64(source, slot, "entry"));
    return static_cast<std::int32_t>(TRY(read_u32(source, entry + 8, "entry key")));
}

Ported<std::int32_t> person_entry_index(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t holder, std::uint64_t sub_object, std::uint64_t team0) {
    const std::uint8_t flags = TRY(read_u8(source, sub_object + 0x18, "person sub +0x18"));
    // Without bit 2 the person has no entry to look for, and neither the team nor the list is
    // read.
    if ((flags & 0x4) == 0) return -1;

    std::uint64_t team_nation = 0;
    if (team0 != 0) {
        const std::uint64_t club = TRY(read_u64(source, team0 + 0x30, "team club"));
        // This byte picks the source of the nation: non-zero takes the club's +0x170, which may
        // leave it 0, while zero goes through the club lookup, which needs a club.
        const std::uint8_t own_nation = TRY(read_u8(source, team0 + 0x2f, "team +0x2f"));
        if (own_nation != 0) {
            if (club != 0) team_nation = TRY(read_u64(source, club + 0x170, "team club +0x170"));
        } else {
            if (club == 0) return refuse("0xbcd1b0: 0x10e1b90 on a null club (the game faults)");
            team_nation = TRY(club_nation_lookup(source, module_base, club));
        }
    }

    const std::uint64_t begin = TRY(read_u64(source, holder + 0x718, "g +0x718"));
    const std::uint64_t end = TRY(read_u64(source, holder + 0x720, "g +0x720"));
    // The signed cast turns an end below the begin into a negative count, which the next test
    // treats as an empty list.
    const auto slots = static_cast<std::int64_t>(end - begin) / 8;
    if (slots <= 0) return -1;
    if (slots > MAX_ENTRY_SLOTS) return refuse("g +0x718 bounds");
    const auto key = static_cast<std::int32_t>(TRY(read_u32(source, sub_object + 0x8, "person sub +8")));

    // The first slot in [low, high) whose key is not below (or, for the upper bound, above) the key.
    auto bound = [&](std::int64_t low, std::int64_t high, bool upper) -> Ported<std::int64_t> {
        // Halves the range until it closes, which relies on the slots being in ascending order of
        // their signed keys. For keys 3, 5, 5, 8 and key 5 the lower bound is 1 and the upper
        // bound 3, so slots 1 and 2 belong to the person.
        while (low < high) {
            const std::int64_t middle = low + (high - low) / 2;
            const std::int32_t at = TRY(entry_key(source, begin + static_cast<std::uint64_t>(middle) * 8));
            if (upper ? at <= key : at < key)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    const std::int64_t first = TRY(bound(0, slots, false));
    const std::int64_t last = TRY(bound(first, slots, true));
    if (first == last) return -1;
    // With no nation to filter by, the person's first slot is taken whatever its nation;
    // rules_exempt still checks that nation afterwards.
    if (team_nation == 0) return static_cast<std::int32_t>(first);

    for (std::int64_t index = first; index < last; ++index) {
        const std::uint64_t entry =
            TRY(read_u64(source, begin + static_cast<std::uint64_t>(index) * 8, "entry"));
        const std::uint64_t entry_nation = TRY(read_u64(source, entry, "entry nation"));
        if (TRY(exemptions::same_nation(source, entry_nation, team_nation, "team nation id")))
            return static_cast<std::int32_t>(index);
    }
    return -1;
}

Ported<bool> rules_exempt(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t person,
                          std::uint64_t club) {
    using namespace exemptions;
    // Runs before any read of the person, so a special club refuses even for someone who would
    // match by nation.
    const std::uint64_t nation = TRY(club_nation_lookup(source, module_base, club));
    if (nation == 0) return false;

    const std::uint64_t table = TRY(read_u64(source, person + 0x8, "person vbtable"));
    const auto to_base = static_cast<std::int32_t>(TRY(read_u32(source, table + 0x8, "person vbtable")));
    const std::uint64_t base = offset_by(person, to_base);
    // Compared by address alone; the nation group does not widen this test.
    if (TRY(read_u64(source, base + 0x48, "P +0x48")) == nation) return true;

    const std::uint64_t holder =
        TRY(read_u64(source, global(module_base, G_ENTRY_LIST_HOLDER), "G 0x580ea58"));

    const std::uint64_t relations = TRY(read_u64(source, base + 0x58, "person relations"));
    if (relations != 0) {
        const std::optional<RelationsRange> range = TRY(relations_range(source, relations));
        if (range) {
            // Relations are matched by nation id and not by address, and the nation group is not
            // applied. A relation has to pass all of type 2, a target with this nation and kind 9;
            // one that fails is skipped and the next is tried.
            const std::uint32_t nation_id = TRY(read_u32(source, nation + 0xc, "nation id"));
            for (std::uint64_t i = 0; i < range->count; ++i) {
                const std::uint64_t relation = range->begin + i * RELATION_SIZE;
                if (TRY(read_u8(source, relation + 0xa, "relation +0xa")) != RELATION_TYPE) continue;
                const std::uint64_t target = TRY(read_u64(source, relation, "relation target"));
                if (target == 0) continue;
                const std::uint64_t target_nation =
                    TRY(read_u64(source, target + 0x170, "relation target +0x170"));
                if (target_nation == 0) continue;
                if (TRY(read_u32(source, target_nation + 0xc, "relation target nation id")) != nation_id)
                    continue;
                if (TRY(read_u8(source, relation + 0xb, "relation kind")) == RELATION_KIND_EXEMPT)
                    return true;
            }
        }
    }

    // The displacement counts from person + 8, the field holding the table pointer, hence the
    // added 8. The base above is taken from person itself.
    const auto to_sub = static_cast<std::int32_t>(TRY(read_u32(source, table + 0x4, "person vbtable[4]")));
    const std::uint64_t sub_object = offset_by(person, to_sub) + 8;
    if ((TRY(read_u8(source, sub_object + 0x18, "person sub +0x18")) & 0x4) == 0) return false;

    const std::uint64_t contract = TRY(person_contract_for_club(source, module_base, sub_object, club));
    // The kind is dropped, but an unknown class must still refuse here: the contract search checks
    // it only when the club's +0xba is zero.
    TRY_VOID(contract_kind_vt88(source, module_base, contract));
    const std::uint8_t c3 = TRY(contract_c3_checked(source, module_base, contract));
    // The values 2, 4 and 16 skip both tests below. For the others, a masked day of 2 in the unset
    // year or bit 1 of +0x2c means the contract does not count.
    if (c3 != 2 && c3 != 4 && c3 != 16) {
        const GameDate date = TRY(contract_date_e8(source, module_base, contract));
        if ((date.day & GAME_DAY_MASK) == 2 && date.year == UNSET_DATE_YEAR) return false;
        if ((TRY(read_u8(source, contract + 0x2c, "contract +0x2c")) & 0x2) != 0) return false;
    }

    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, club));
    // A club without a first team passes 0, which switches off the nation filter in the search.
    const std::int32_t index =
        TRY(person_entry_index(source, module_base, holder, sub_object, team0.value_or(0)));
    if (index < 0) return false;

    const std::uint64_t begin = TRY(read_u64(source, holder + 0x718, "g +0x718"));
    const std::uint64_t entry =
        TRY(read_u64(source, begin + 8 * static_cast<std::uint64_t>(index), "g entry"));
    if (entry == 0) return false;
    const std::uint64_t entry_nation = TRY(read_u64(source, entry, "entry nation"));
    // Needed even after a filtered search, because the first team's nation can come from the
    // club's +0x170 and differ from the nation looked up for the club.
    if (!TRY(same_nation(source, entry_nation, nation, "nation id"))) return false;

    const std::uint16_t entry_year = TRY(read_u16(source, entry + 0x14, "entry year"));
    const std::uint16_t entry_day = TRY(read_u16(source, entry + 0x12, "entry day"));
    const GameDate today = TRY(read_game_date(source, global(module_base, G_TODAY)));
    return date_within_a_year(entry_day, entry_year, today.day, today.year);
}

} // namespace tessary::interest27::native
