/*
 * Decides whether the context's person passes on nation grounds for the context's club.
 * club_nation_eligibility gathers two entries for the person, one from his nation and one from
 * person_nation_entry, picks one as the counterpart and puts it to club_team_table. A no from the
 * table can still be carried by the manager match or by a second try with his own entry. After a
 * yes, the entry behind the club's first team is compared by identity and then by region, and
 * region_14_rules settles one remaining pairing. A failed read travels up through TRY as a
 * refusal, which is distinct from the answer false.
 */
#include "interest27/native/club_nation_eligibility.hpp"

#include <cstdint>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_city_nationality.hpp"
#include "interest27/native/club_team_table.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/person_accessors.hpp"
#include "interest27/native/team_entry.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace nation_eligibility {

constexpr std::uint64_t TABLE_OWNER_RVA = 0x580ec28;
constexpr std::uint64_t SWITCH_BYTE_RVA = 0x581c392;
constexpr std::uint32_t ALTERNATE_ENTRY_BIT = 1U << 12;
constexpr std::int32_t MANAGER_RECENT_DAYS = 800;
constexpr std::uint32_t CLUB_1435 = 1435;
constexpr std::uint32_t REGION_6 = 6;
constexpr std::uint32_t REGION_14 = 14;
constexpr std::uint32_t NATION_133 = 133;
constexpr std::int16_t C262_AGE_FROM = 7750;
constexpr std::uint8_t YOUNG_UP_TO_AGE = 27;

std::uint64_t global(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

// The region of a club entry's nation record (+0x170, its +0xf8); 0 when either is null.
Ported<std::uint64_t> entry_region(const reader::MemorySource& source, std::uint64_t entry) {
    const std::uint64_t record = TRY(read_u64(source, entry + 0x170, "entry +0x170"));
    if (record == 0) return 0;
    return read_u64(source, record + 0xf8, "entry +0xf8");
}

Ported<std::uint32_t> region_id(const reader::MemorySource& source, std::uint64_t region) {
    return read_u32(source, region + 0xc, "+0xf8 id");
}

// Whether the first team's manager, dated within 800 days, has a club whose nation entry is `counterpart`.
Ported<bool> manager_match(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t team0,
                           std::uint64_t counterpart) {
    const std::uint64_t manager = TRY(read_u64(source, team0 + 0x80, "team manager"));
    if (manager == 0) return false;
    const std::uint64_t table = TRY(read_u64(source, manager, "manager vbtable"));
    // The displacement is a signed 32-bit number. Widening it to 64 bits before the unsigned add
    // lets a negative one step back from the manager's address.
    const auto displacement =
        static_cast<std::int32_t>(TRY(read_u32(source, table + 8, "manager vbtable[8]")));
    const std::uint64_t object = manager + static_cast<std::uint64_t>(std::int64_t{displacement});
    const std::uint16_t day = TRY(read_u16(source, object + 0xf4, "manager date day"));
    const std::uint16_t year = TRY(read_u16(source, object + 0xf6, "manager date year"));
    const std::int32_t days = TRY(days_since_date(source, module_base, day, year));
    // A date exactly 800 days back still counts; 801 does not.
    if (days > MANAGER_RECENT_DAYS) return false;
    const std::uint64_t club = TRY(read_u64(source, object + 0xe0, "manager club"));
    if (club == 0) return false;
    const std::uint64_t nation = TRY(read_u64(source, club + 0xd8, "club nation"));
    const std::uint8_t selector = TRY(read_u8(source, club + 0xb9, "club +0xb9"));
    if (nation == 0) return false;
    // Nation entries are 8-byte slots from +0x108, picked by the club's selector byte: selector 1
    // reads +0x110.
    const std::uint64_t entry =
        TRY(read_u64(source, nation + 0x108 + 8 * std::uint64_t{selector}, "nation entry"));
    return entry == counterpart;
}

// The rules for a counterpart of region 14 when the club's own entry lies in another region.
Ported<bool> region_14_rules(const reader::MemorySource& source, const EvalContext& context,
                             std::uint64_t team0, std::uint64_t own_region, std::uint64_t q) {
    // Each check below can only settle the answer as true, and the one other ending is a refusal,
    // so this function does not return false. The caller has already found a region for q, which
    // means q's +0x170 was not null.
    const std::uint64_t nation = TRY(read_u64(source, context.club + 0xd8, "CLUB nation"));
    if (nation != 0) {
        const std::uint32_t id = TRY(read_u32(source, nation + 0xc, "CLUB nation id"));
        if (id == NATION_133) {
            const std::uint64_t finance = TRY(read_u64(source, context.club + 0x150, "CLUB finance"));
            if (finance != 0 && TRY(read_u8(source, finance + 0x34, "finance +0x34")) == 1) return true;
        }
    }
    const std::uint8_t check = TRY(team_manager_check(source, context.module_base, team0));
    if ((check & 1) != 0) return true;
    const auto c262 = static_cast<std::int16_t>(TRY(read_u16(source, context.person + 0x262, "C +0x262")));
    // The value is signed, so a stored 0x8000 or more is negative and skips the age test. From
    // 7750 up, a person of 27 passes and one of 28 goes on to the team check.
    if (c262 >= C262_AGE_FROM) {
        const std::uint8_t age =
            TRY(person_age(source, context.person, context.module_base, context.day, context.year));
        if (age <= YOUNG_UP_TO_AGE) return true;
    }
    const std::uint64_t team = TRY(person_current_team(source, context.person, context.module_base));
    if (team == 0 && TRY(region_id(source, own_region)) != REGION_14) return true;
    const std::uint64_t record = TRY(read_u64(source, q + 0x170, "entry +0x170"));
    const std::optional<std::uint64_t> first = TRY(read_pair(source, record + 0x48, "entry +0x170 +0x48"));
    if (first && *first != 0) return refuse("0x1961db0 (from 0xec1620 @0xec1c02) not ported");
    return true;
}

} // namespace nation_eligibility
} // namespace

Ported<bool> club_nation_eligibility(const reader::MemorySource& source, const EvalContext& context) {
    using namespace nation_eligibility;
    const std::uint64_t base = context.module_base;
    const std::uint64_t owner = TRY(read_u64(source, global(base, TABLE_OWNER_RVA), "G 0x580ec28"));
    const std::optional<std::uint64_t> first_team = TRY(read_pair(source, context.club + 0x18, "club teams"));
    if (!first_team) return false;
    const std::uint64_t team0 = *first_team;

    const std::uint64_t sub_object = TRY(person_vbase4(source, context.person));
    const std::uint64_t nation = TRY(person_vcall_1c8(source, sub_object, base));
    if (nation == 0) return false;
    const std::uint32_t word = TRY(read_u32(source, sub_object - 8 + 0x20, "C+vbt4 +0x20"));
    const std::uint8_t switch_byte = TRY(read_u8(source, global(base, SWITCH_BYTE_RVA), "G 0x581c392"));
    // Both switches must be on: bit 12 of the person's word and the low bit of the global byte. An
    // empty alternate slot falls back to +0x108 below.
    const bool alternate = (word & ALTERNATE_ENTRY_BIT) != 0 && (switch_byte & 1) != 0;
    std::uint64_t nation_club_entry =
        TRY(read_u64(source, nation + (alternate ? 0x110 : 0x108), "nation entry"));
    if (nation_club_entry == 0) nation_club_entry = TRY(read_u64(source, nation + 0x108, "nation entry"));
    if (nation_club_entry == 0) return false;

    const std::uint64_t own_entry = TRY(person_nation_entry(source, base, sub_object, true));
    if (own_entry == 0) return false;

    const std::uint64_t person_base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    std::uint64_t current_team = TRY(person_current_team(source, context.person, base));
    const std::uint64_t present_club = TRY(read_u64(source, person_base + 0xe8, "person +0xe8"));
    // A person with a present club but no current team is put to the tables with that club's first
    // team, or with 0 if it has none.
    if (current_team == 0 && present_club != 0)
        current_team = TRY(read_pair(source, present_club + 0x18, "PREV teams")).value_or(0);
    // Without a present club the counterpart is his own entry, so the later comparisons against
    // both entries become one.
    const std::uint64_t counterpart = present_club != 0 ? nation_club_entry : own_entry;

    // Worked out before the table is asked, so a failed read here refuses the call even where the
    // table would have said yes.
    const bool manager = TRY(manager_match(source, base, team0, counterpart));
    const std::uint64_t person_sub = person_base + 8;
    // A yes for the counterpart goes straight on to the entry and region tests. On a no, a manager
    // match ends with true; otherwise own_entry gets its own try, and if that fails too the answer
    // is true just when both entries are the same one.
    if (!TRY(club_team_table(source, context, owner, team0, counterpart, current_team, person_sub))) {
        if (manager) return true;
        if (!TRY(club_team_table(source, context, owner, team0, own_entry, current_team, person_sub)))
            return own_entry == counterpart;
    }

    const std::uint64_t q = TRY(team_club(source, team0));
    if (q == 0) return false;
    if (q == counterpart || q == own_entry) return true;

    // Regions are compared by address, and a null one ends in false first. Without these tests two
    // missing regions would count as equal, and region_id would read from address 0xc.
    const std::uint64_t q_region = TRY(entry_region(source, q));
    if (q_region == 0) return false;
    const std::uint64_t counterpart_region = TRY(entry_region(source, counterpart));
    if (counterpart_region == 0) return false;
    const std::uint64_t own_region = TRY(entry_region(source, own_entry));
    if (own_region == 0) return false;
    if (q_region == counterpart_region || q_region == own_region) return true;

    const std::uint32_t q_id = TRY(read_u32(source, q + 0xc, "entry id"));
    // This exclusion has to stand before the region 14 rule, which would otherwise answer true or
    // refuse for the same entry.
    if (q_id == CLUB_1435 && TRY(region_id(source, own_region)) == REGION_6) return false;
    if (TRY(region_id(source, counterpart_region)) == REGION_14 &&
        TRY(region_id(source, q_region)) != REGION_14)
        return region_14_rules(source, context, team0, own_region, q);
    return true;
}

} // namespace tessary::interest27::native
