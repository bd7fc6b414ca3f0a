/*
 * Turns a date held for a person into points on a score, but only when joining the context's club
 * would bring the person back to the home nation or its continent. The scoring method picks its
 * factor, asks home_return_check whether the move counts, and multiplies a day count by the factor
 * less a weight. Both consult the contract through the same helper: one ring item raises the
 * factor in the first and lifts the age limit in the second. No state is kept between calls.
 */
#include "interest27/native/home_return.hpp"

#include <algorithm>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/contract_ring.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_accessors.hpp"
#include "interest27/native/relation_modifiers.hpp"
#include "interest27/native/shared_queries.hpp"
#include "interest27/native/team_accessors.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace home_return {

constexpr std::int32_t SCORE_FLOOR = -99'999;
constexpr std::int32_t FACTOR = 71;
constexpr std::int32_t EXEMPT_FACTOR = 111;
// In years of 365 days these come to a little over 32 and a little over 28, close to the two ages
// below.
constexpr std::int16_t DAYS_SAME_CONTINENT = 11'711;
constexpr std::int16_t DAYS_OTHER_CONTINENT = 10'247;
constexpr std::uint8_t AGE_SAME_CONTINENT = 32;
constexpr std::uint8_t AGE_OTHER_CONTINENT = 28;
constexpr std::uint16_t EXEMPTING_ITEM = 622;
constexpr std::uint8_t RELATION_FEELING = 3;
constexpr std::int8_t FEELING_AT_HOME = 50;
constexpr std::uint32_t CONTINENT_3 = 3;
constexpr std::uint8_t PLAIN_CONTRACT = 0;

Ported<std::uint64_t> person_base(const reader::MemorySource& source, std::uint64_t person) {
    return virtual_base(source, person, 8, 8, "person vbtable");
}

// A plain contract whose ring holds the exempting item.
Ported<bool> exempting_contract(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint64_t contract) {
    // The ring is read only for a contract that exists and is of the plain kind, so ring refusals
    // cannot arise for others.
    if (contract == 0) return false;
    if (TRY(evaluator::contract_kind(source, contract, module_base)) != PLAIN_CONTRACT) return false;
    return ring_has_item_622(source, contract);
}

// Whether the person's own feeling toward the club he is with keeps him there: the first kind-3 relation
// toward it, at 50 or more.
Ported<bool> settled_at(const reader::MemorySource& source, std::uint64_t base, std::uint64_t club) {
    const std::optional<RelationWalk> walk = TRY(person_relation_walk(source, base));
    if (!walk) return false;
    for (std::uint64_t i = 0; i < walk->count; ++i) {
        const std::uint64_t entry = walk->begin + 16 * i;
        if (TRY(read_u64(source, entry, "relation target")) != club) continue;
        if (TRY(read_u8(source, entry + 0xb, "relation kind")) != RELATION_FEELING) continue;
        // The value is signed, so a byte of 200 reads as -56 and does not settle the person. This
        // first match decides; later entries are not looked at.
        return static_cast<std::int8_t>(TRY(read_u8(source, entry + 0xc, "relation value"))) >=
               FEELING_AT_HOME;
    }
    return false;
}

// Wrapping 32-bit arithmetic, as the game's code does it.
std::int32_t wrap(std::int64_t value) {
    // Only the low 32 bits are kept: 2147483648 becomes -2147483648 instead of overflowing.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

} // namespace home_return
} // namespace

Ported<std::int32_t> person_nation_dates(const reader::MemorySource& source, const EvalContext& context,
                                         std::int32_t score) {
    using namespace home_return;
    // Returns before anything is read; a score of exactly -99999 is still adjusted.
    if (score < SCORE_FLOOR) return score;
    const std::uint64_t base = TRY(person_base(source, context.person));
    const std::uint64_t nation = TRY(read_u64(source, base + 0x48, "person nation"));
    const std::uint64_t contract = TRY(read_u64(source, base + 0x88, "person contract"));
    const std::uint64_t club_nation = TRY(read_u64(source, context.club + 0xd8, "CLUB nation"));
    const std::int32_t factor =
        TRY(exempting_contract(source, context.module_base, contract)) ? EXEMPT_FACTOR : FACTOR;
    if (!TRY(home_return_check(source, context))) return score;

    // This is the continent of the person's own nation, while home_return_check may have taken its
    // home from another record. The two continents compared below can therefore differ even after
    // the check has passed.
    const std::uint64_t continent = TRY(read_u64(source, nation + 0xf0, "person nation continent"));
    const std::uint32_t date = TRY(read_u32(source, base + 0x68, "person +0x68 date"));
    const std::uint64_t club_continent = TRY(read_u64(source, club_nation + 0xf0, "CLUB nation continent"));
    // The low half of the date is the day and the high half the year: 0x07d00064 is day 100 of
    // 2000.
    const GameDate away =
        date_add_days(static_cast<std::uint16_t>(date), static_cast<std::uint16_t>(date >> 16),
                      continent == club_continent ? DAYS_SAME_CONTINENT : DAYS_OTHER_CONTINENT);
    const GameDate today = TRY(read_today_day_year(source, context.module_base));
    // Counts each year as 365 days. From day 300 of 2018 to day 10 of 2020 gives 730 - 290 = 440.
    // The count is negative while the computed date is still ahead.
    std::int32_t days = 365 * (std::int32_t{today.year} - std::int32_t{away.year}) +
                        (std::int32_t{today.day} - std::int32_t{away.day});

    const auto weight = static_cast<std::int8_t>(TRY(read_u8(source, base + 0x50, "person +0x50")));
    const std::uint64_t previous = TRY(read_u64(source, base + 0xe8, "person +0xe8"));
    // When the +0xe8 club is of the person's own nation, the days since the +0xfc date cap the
    // count: 900 and 200 give 200, while a negative count stays if it is the smaller.
    if (previous != 0 && TRY(read_u64(source, previous + 0xd8, "PREV nation")) == nation) {
        const std::uint16_t day = TRY(read_u16(source, base + 0xfc, "P+0xfc day"));
        const std::uint16_t year = TRY(read_u16(source, base + 0xfe, "P+0xfe year"));
        days = std::min(days, TRY(days_since_date(source, context.module_base, day, year)));
    }
    // The product is formed in 64 bits before wrapping. From a score of 0, a weight of 11 and 100
    // days add (71 - 11) * 100 = 6000, or 10000 with the exempting item. A negative day count
    // lowers the score.
    return wrap(std::int64_t{score} + std::int64_t{factor - weight} * days);
}

Ported<bool> home_return_check(const reader::MemorySource& source, const EvalContext& context) {
    using namespace home_return;
    if (context.club == 0) return false;
    const std::uint64_t team = TRY(person_current_team(source, context.person, context.module_base));
    if (team == 0) return false;
    // Only a team with a zero +0x2f byte and an owning club can give the person a present club to
    // leave.
    if (TRY(read_u8(source, team + 0x2f, "team +0x2f")) != 0) return false;
    const std::uint64_t present = TRY(read_u64(source, team + 0x30, "team club"));
    if (present == 0) return false;

    const std::uint64_t base = TRY(person_base(source, context.person));
    if (TRY(settled_at(source, base, present))) return false;

    std::uint64_t home = TRY(read_u64(source, base + 0x48, "person nation"));
    // The home is the person's nation unless the +0x60 record names another at +0x20; a null at
    // either step keeps the nation.
    if (const std::uint64_t holder = TRY(read_u64(source, base + 0x60, "person +0x60")))
        if (const std::uint64_t other = TRY(read_u64(source, holder + 0x20, "home +0x20"))) home = other;
    const std::uint64_t club_nation = TRY(read_u64(source, context.club + 0xd8, "TGT nation"));
    const std::uint64_t present_nation = TRY(read_u64(source, present + 0xd8, "Q nation"));
    const std::uint64_t contract = TRY(read_u64(source, base + 0x88, "person contract"));
    // Tested only after all the reads above, so an unreadable field refuses even when the home is
    // null. A person whose present club is already in the home nation has nowhere to return to.
    if (home == 0 || club_nation == 0 || present_nation == 0 || home == present_nation) return false;
    const bool age_gate = !TRY(exempting_contract(source, context.module_base, contract));

    const std::uint64_t home_continent = TRY(read_u64(source, home + 0xf0, "H continent"));
    const std::uint64_t club_continent = TRY(read_u64(source, club_nation + 0xf0, "TGT nation continent"));
    const std::uint8_t age =
        TRY(person_age(source, context.person, context.module_base, context.day, context.year));
    // Without the exempting item, a 30-year-old fails here when the home and the club share a
    // continent, and gets past this line when they do not.
    if (age_gate && age < (home_continent == club_continent ? AGE_SAME_CONTINENT : AGE_OTHER_CONTINENT))
        return false;

    // A club without a first-team competition cannot qualify, even if it lies in the home nation.
    const std::optional<TeamCompetition> first_team = TRY(club_team0_competition(source, context.club));
    if (!first_team) return false;
    if (TRY(read_u8(source, first_team->competition + 0x1aa, "TGT competition +0x1aa")) != 0) return false;

    // An exact match of nations settles it; the continent rules below serve only clubs in other
    // nations.
    if (home == club_nation) return true;
    const std::uint64_t home_again = TRY(read_u64(source, home + 0xf0, "H continent"));
    const std::uint64_t club_again = TRY(read_u64(source, club_nation + 0xf0, "TGT nation continent"));
    if (home_again != club_again) return false;
    const std::uint64_t present_continent =
        TRY(read_u64(source, present_nation + 0xf0, "Q nation continent"));
    // A club elsewhere on the home continent counts only when the person is now on a different,
    // known continent. The null test on home_again also guards the id read below.
    if (present_continent == 0 || home_again == 0 || present_continent == home_again) return false;
    return TRY(read_u32(source, home_again + 0xc, "continent id")) != CONTINENT_3;
}

Ported<bool> ring_has_item_622(const reader::MemorySource& source, std::uint64_t contract) {
    using namespace home_return;
    const std::optional<RingSlots> slots = TRY(contract_ring_slots(source, contract));
    if (!slots) return false;
    for (std::uint64_t slot : *slots) {
        const std::uint64_t item = TRY(read_u64(source, slot, "ring item"));
        // Empty slots and items that fail the undated test are passed over, so a dated item 622
        // does not count.
        if (item == 0 || !TRY(ring_item_undated(source, item))) continue;
        if (TRY(read_u16(source, item + 0x16, "ring item id")) == EXEMPTING_ITEM) return true;
    }
    return false;
}

} // namespace tessary::interest27::native
