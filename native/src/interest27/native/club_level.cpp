/*
 * Turns the level stored in a club's IDN record into the figure for a level kind and, separately,
 * adjusts a level-like value by the club's nation entry. club_level_check is the full path: date
 * mode, block guard when a person is given, record level, then the scaling for the kind. The scale
 * factors are mostly floats read from the game module at each call. Nothing is kept between calls.
 * A failed read, or a state whose game branch is not carried out, ends the call through TRY with a
 * Refusal, so callers never get a half-adjusted number.
 */
#include "interest27/native/club_level.hpp"

#include <algorithm>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/gate1_lists.hpp"
#include "interest27/native/link_list.hpp"
#include "interest27/native/team_club_nation.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace club_level {

constexpr std::uint64_t DATE_MODE = 0x581c351;
constexpr std::uint64_t HIGH_LEVEL = 0x4c01c4c;
// Two adjacent floats: the entry at +0 is the general factor, the one at +4 belongs to nation 771.
// Nation 799 takes its factor from another address.
constexpr std::uint64_t NATION_TABLE = 0x4dde058;

// The game's unset date: day 1 (in the low 9 bits of the day word) of 1900.
constexpr std::uint16_t UNSET_YEAR = 1900;
constexpr std::uint16_t UNSET_DAY = 1;
// Masks off the upper bits of the day word before the comparison: 0x0201 & 0x1ff is 1, so that
// word still counts as day 1.
constexpr std::uint16_t DAY_BITS = 0x1ff;

// The nation ids kind 7 treats apart.
constexpr std::uint32_t NATION_799 = 799;
constexpr std::uint32_t NATION_771 = 771;

// Upper bounds after scaling: 30000 for kinds 2, 5 and 6, 33000 for kinds 4 and 7. Kinds 3, 8, 9
// and 10 have no cap.
constexpr std::int32_t CAP_30000 = 30000;
constexpr std::int32_t CAP_33000 = 33000;

// A float constant of the game module at its reference RVA.
Ported<float> read_constant(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t rva,
                            Refusal label) {
    // Every reference RVA must pass through to_build_rva before the module base is added.
    return read_f32(source, module_base + to_build_rva(rva), label);
}

// level x the constant at `rva`, converted back saturating.
Ported<std::int32_t> scaled(const reader::MemorySource& source, std::uint64_t module_base, std::int32_t level,
                            std::uint64_t rva, Refusal label) {
    const float factor = TRY(read_constant(source, module_base, rva, label));
    return single_scaled(level, factor);
}

Ported<std::int32_t> scaled_capped(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::int32_t level, std::uint64_t rva, std::int32_t cap) {
    const std::int32_t value = TRY(scaled(source, module_base, level, rva, "K level case"));
    return std::min(value, cap);
}

// Kind 7 when the level block is not high: the constant follows the nation of the first team's club.
Ported<std::int32_t> nation_case(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::optional<std::uint64_t> team0, std::int32_t level) {
    // The lambda below holds `factor` by reference, so each early return uses this default while
    // the last one uses the factor chosen by nation.
    float factor = TRY(read_constant(source, module_base, 0x4dde054, "K level case"));
    auto result = [&] { return std::min(single_scaled(level, factor), CAP_33000); };
    if (!team0) return result();
    const std::uint64_t club = TRY(read_u64(source, *team0 + 0x30, "team0 +0x30"));
    if (club == 0) return result();
    const std::uint8_t non_club = TRY(read_u8(source, *team0 + 0x2f, "team0 +0x2f"));
    // The byte at +0x2f selects which field of the club object holds the nation: +0x170 when it is
    // set, +0xd8 when it is zero.
    const std::uint64_t nation = TRY(read_u64(source, club + (non_club != 0 ? 0x170 : 0xd8), "club nation"));
    if (nation == 0) return result();
    const std::uint32_t id = TRY(read_u32(source, nation + 0xc, "nation id"));
    if (id == NATION_799) {
        factor = TRY(read_constant(source, module_base, 0x4dde04c, "K level case"));
    } else {
        // The 4 is added after the RVA is translated, so the two table entries have to stay
        // adjacent in the build being read.
        const std::uint64_t entry = module_base + to_build_rva(NATION_TABLE) + (id == NATION_771 ? 4 : 0);
        factor = TRY(read_f32(source, entry, "K level case 0x4dde058[i]"));
    }
    return result();
}

// Kind 8: a first team whose club and competition are there, the competition at stage 2 or more with its
// +0xb0 set, leads into a routine that is not carried out.
Ported<void> competition_guard(const reader::MemorySource& source, std::optional<std::uint64_t> team0) {
    if (!team0) return {};
    if (TRY(read_u64(source, *team0 + 0x30, "team0 +0x30")) == 0) return {};
    const std::uint64_t competition = TRY(read_u64(source, *team0 + 0x50, "team0 +0x50"));
    if (competition == 0) return {};
    // The stage is a signed byte: 0xff reads as -1 and passes the guard like stages 0 and 1.
    const auto stage = static_cast<std::int8_t>(TRY(read_u8(source, competition + 0x1aa, "comp +0x1aa")));
    if (stage < 2) return {};
    if (TRY(read_u64(source, competition + 0xb0, "comp +0xb0")) == 0) return {};
    return refuse("0x125e8d0 not ported");
}

// What a nation entry's second entry scales a value by when the person passes its player list.
struct ListedNation {
    std::uint32_t id;
    std::uint64_t rva;
    std::int32_t cap;
};
// Keyed by the id of the second entry. Ids 132, 143 and 133 share one factor, but 133 is capped at
// 48000 instead of 35000.
constexpr ListedNation LISTED_NATIONS[] = {
    {110, 0x4c02c40, 36000}, {112, 0x4c42134, 25000}, {132, 0x4c05834, 35000},
    {143, 0x4c05834, 35000}, {133, 0x4c05834, 48000},
};
constexpr Refusal ENTRY_CONSTANT{"K 0x37826b0"};
constexpr std::uint32_t ENTRY_112 = 112;
constexpr float ENTRY_112_FACTOR = 2.0F;
constexpr std::int32_t ENTRY_112_CAP = 20000;
constexpr std::int32_t LINKED_BELOW = 30000;
constexpr std::int32_t LINKED_CAP = 35000;
constexpr std::uint32_t ENTRY_787 = 787;

} // namespace club_level
} // namespace

Ported<void> club_level_date_mode(const reader::MemorySource& source, std::uint64_t module_base) {
    const std::uint8_t mode =
        TRY(read_u8(source, module_base + to_build_rva(club_level::DATE_MODE), "G 0x581c351"));
    if (mode == 1 || mode == 2) return refuse("0x10e45b0 (G 0x581c351)");
    return {};
}

Ported<void> club_level_block_guard(const reader::MemorySource& source, std::uint64_t club) {
    // A club without a level block passes.
    const std::uint64_t block = TRY(read_u64(source, club + 0x108, "CLUB +0x108"));
    if (block == 0) return {};
    if (TRY(read_i32(source, block + 0x1c8, "CLUB+0x108 +0x1c8")) > 0) return refuse("0xf9ff50 not ported");
    return {};
}

Ported<std::int32_t> club_idn_record_level(const reader::MemorySource& source, std::uint64_t club,
                                           Refusal unset_stamp) {
    const std::uint64_t idn = TRY(read_u64(source, club + 0x100, "CLUB +0x100"));
    if (idn == 0) return refuse("CLUB +0x100 null");
    // The day is read only when the year is 1900. Day 2 of 1900 is accepted; day 1 refuses with
    // the caller's label.
    if (TRY(read_u16(source, idn + 0xbe, "IDN +0xbe")) == club_level::UNSET_YEAR) {
        const std::uint16_t day = TRY(read_u16(source, idn + 0xbc, "IDN +0xbc"));
        if ((day & club_level::DAY_BITS) == club_level::UNSET_DAY) return refuse(unset_stamp);
    }
    const std::int32_t level = TRY(read_i32(source, idn + 0xc4, "IDN +0xc4"));
    // Zero and negative levels refuse, which is what lets callers count on a level above 0.
    if (level <= 0) return refuse("0x10e45b0 (level <= 0)");
    return level;
}

Ported<std::int32_t> club_idn_level(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t club) {
    TRY_VOID(club_level_date_mode(source, module_base));
    return club_idn_record_level(source, club, "0x10e45b0 (stale level stamp)");
}

Ported<std::int32_t> club_level_case(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t club, std::uint8_t kind, std::int32_t level) {
    using namespace club_level;
    // Both reads come before the switch, so a failure in either refuses for every kind, including
    // those that return the level untouched.
    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, club));
    const std::uint64_t block = TRY(read_u64(source, club + 0x108, "CLUB +0x108"));
    bool high = false;
    if (block != 0) {
        const float value = TRY(read_f32(source, block + 0x1b4, "CLUB+0x108 +0x1b4"));
        const float bound = TRY(read_constant(source, module_base, HIGH_LEVEL, "K 0x4c01c4c"));
        high = value > bound; // an unordered comparison is not high
    }
    switch (kind) {
    case 2:
    case 5:
        return scaled_capped(source, module_base, level, 0x4c00150, CAP_30000);
    case 3:
        return scaled(source, module_base, level, 0x4c074f4, "K level case");
    case 4:
        return scaled_capped(source, module_base, level, high ? 0x4dde048 : 0x4dde04c, CAP_33000);
    case 6:
        return scaled_capped(source, module_base, level, 0x4d8b628, CAP_30000);
    case 7:
        // A high block settles kind 7 here, without reading the first team's club or nation.
        if (high) return scaled_capped(source, module_base, level, 0x4dde050, CAP_33000);
        return nation_case(source, module_base, team0, level);
    case 8:
        TRY_VOID(competition_guard(source, team0));
        return scaled(source, module_base, level, 0x4dde060, "K level case");
    case 9:
        // The round trip through float keeps 24 significant bits: 16777217 comes back as 16777216,
        // while smaller levels are unchanged.
        return saturating_to_i32(static_cast<float>(level));
    case 10:
        return scaled(source, module_base, level, 0x4c03f70, "K level case");
    default:
        return level;
    }
}

Ported<std::int32_t> club_level_check(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t club, std::uint64_t person, std::uint8_t kind) {
    // club_idn_level tests the date mode again. Testing it here as well makes its refusal come
    // ahead of the block guard's.
    TRY_VOID(club_level_date_mode(source, module_base));
    if (person != 0) TRY_VOID(club_level_block_guard(source, club));
    const std::int32_t level = TRY(club_idn_level(source, module_base, club));
    return club_level_case(source, module_base, club, kind, level);
}

Ported<std::int32_t> club_nation_entry(const reader::MemorySource& source, const EvalContext& context,
                                       std::uint64_t club, std::int32_t value) {
    using namespace club_level;
    const std::uint64_t base = context.module_base;
    const std::uint64_t nation = TRY(read_u64(source, club + 0xd8, "CLUB nation"));
    if (nation == 0) return value;
    const std::uint8_t index = TRY(read_u8(source, club + 0xb9, "CLUB +0xb9"));
    // Entry pointers are 8 bytes apart from +0x108: index 3 reads nation + 0x120.
    const std::uint64_t entry =
        TRY(read_u64(source, nation + 0x108 + 8 * std::uint64_t{index}, "nation entry"));
    if (entry == 0) return value;
    const std::uint64_t sub_object = TRY(virtual_base(source, context.person, 8, 4, "person vbtable[4]")) + 8;
    const std::uint64_t second = TRY(read_u64(source, entry + 0x170, "entry +0x170"));

    std::int32_t v = value;
    // Passing the list with an id outside LISTED_NATIONS leaves the value as it is; the entry 112
    // rule is tried only when the list does not pass.
    if (TRY(g1_player_list(source, base, sub_object, second))) {
        const std::uint32_t id = TRY(read_u32(source, second + 0xc, "entry +0x170 id"));
        for (const ListedNation& listed : LISTED_NATIONS) {
            if (listed.id != id) continue;
            v = std::min(TRY(scaled(source, base, value, listed.rva, ENTRY_CONSTANT)), listed.cap);
            break;
        }
    } else if (TRY(read_u32(source, entry + 0xc, "entry id")) == ENTRY_112) {
        // A value of 9000 becomes 18000; 12000 would become 24000 and is cut to 20000.
        v = std::min(single_scaled(value, ENTRY_112_FACTOR), ENTRY_112_CAP);
    }

    const std::uint64_t own_entry = TRY(team_club_nation(source, sub_object, base));
    // Works on the value after the step above: one already at 30000 or more skips the link list
    // and its reads. The result may still rise past 30000, up to 35000.
    if (own_entry != entry && v < LINKED_BELOW) {
        const std::uint64_t person_base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
        if (TRY(link_list(source, person_base + 8, 1, entry)))
            v = std::min(TRY(scaled(source, base, v, 0x4c2a5f0, ENTRY_CONSTANT)), LINKED_CAP);
    }
    // Excludes the linked step, since that one needs the two entries to differ. No cap applies
    // here.
    if (own_entry == entry && TRY(read_u32(source, entry + 0xc, "entry id")) == ENTRY_787)
        v = TRY(scaled(source, base, v, 0x4c03f70, ENTRY_CONSTANT));
    return v;
}

Ported<std::optional<std::int16_t>> club_team_value_raw(const reader::MemorySource& source,
                                                        std::uint64_t club) {
    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, club));
    // No first team is an empty value, not a refusal, so the caller can choose its own default and
    // tell it from a stored 0.
    if (!team0) return std::optional<std::int16_t>{};
    const std::uint16_t value = TRY(read_u16(source, *team0 + 0xa8, "team0 +0xa8"));
    // The stored word is reinterpreted as signed: 0xffff becomes -1.
    return std::optional<std::int16_t>{static_cast<std::int16_t>(value)};
}

} // namespace tessary::interest27::native
