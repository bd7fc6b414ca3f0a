/*
 * Moves an interest score by the gap between two nation levels, one for the previous club and one
 * for the evaluated club. The scoring function first runs a chain of exits that hand the score
 * back untouched, then takes both levels from the same helper, so each is corrected by its own
 * club's competition. The gap is scaled by a game constant and a field of the person. A gain or
 * zero is added directly, while a negative change goes through a separate step that depends on age
 * and continents.
 */
#include "interest27/native/nation_change.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/link_list.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace nation_change {

// The comparison is strict: -99,999 itself is still evaluated, while -100,000 comes back
// unchanged.
constexpr std::int32_t PASSING_SCORE = -99'999;
// Reference RVA, so it has to go through to_build_rva before the module base is added.
constexpr std::uint64_t WEIGHT_CONSTANT = 0x4c074f4;
// A competition of this id keeps a level-2 nation at 1 whatever its reputation.
constexpr std::uint32_t LEVEL_ONE_COMPETITION = 130'931;
// The link type whose target, when it is the evaluated club, leaves the score alone.
constexpr std::uint8_t CLUB_LINK = 3;
// Below this age a loss counts twenty times.
constexpr std::uint8_t YOUNG_BELOW = 24;

// The continent's mark: 2 for continents 1 and 6, 1 for the others.
Ported<std::int8_t> continent_mark(const reader::MemorySource& source, std::uint64_t continent) {
    const std::uint32_t id = TRY(read_u32(source, continent + 0xc, "continent id"));
    return static_cast<std::int8_t>(id == 1 || id == 6 ? 2 : 1);
}

// Whether one of the person's resolved type-3 links leads to `club`.
Ported<bool> linked_to_club(const reader::MemorySource& source, std::uint64_t person_base,
                            std::uint64_t club) {
    const std::uint64_t record = TRY(read_u64(source, person_base + 0xa8, "person links"));
    if (record == 0) return false;
    const std::uint64_t begin = TRY(read_u64(source, record, "links begin"));
    const std::uint64_t end = TRY(read_u64(source, record + 8, "links end"));
    // The loop below stops only when item equals end, so a span that is reversed or not a multiple
    // of 8 would step past it. The element cap bounds the number of reads.
    if (end < begin || (end - begin) % 8 != 0 || (end - begin) / 8 > MAX_VECTOR_ELEMENTS)
        return refuse("person links bounds");
    for (std::uint64_t item = begin; item != end; item += 8) {
        const std::uint64_t link = TRY(read_u64(source, item, "link item"));
        if (TRY(read_u8(source, link + 0xb, "link type")) != CLUB_LINK) continue;
        if (TRY(resolve_link(source, link)) == club) return true;
    }
    return false;
}

// Expects a negative change. With score 100 and change -5, a person of 23 ends at 0, and one of 24
// ends at 95 if the continents differ.
Ported<std::int32_t> loss(const reader::MemorySource& source, std::uint64_t club_nation,
                          std::uint64_t prev_nation, const EvalContext& context, std::int32_t score,
                          std::int32_t change) {
    const std::uint8_t age =
        TRY(person_age(source, context.person, context.module_base, context.day, context.year));
    if (age < YOUNG_BELOW) return wrapping_add(score, wrapping_mul(20, change));
    const std::uint64_t club_continent = TRY(read_u64(source, club_nation + 0xf0, "CLUB continent"));
    const std::uint64_t prev_continent = TRY(read_u64(source, prev_nation + 0xf0, "PREV continent"));
    // Pointers are compared, not ids, so two zero continents also count as equal. That case is
    // refused instead of returning a score.
    if (club_continent != prev_continent) return refuse("0x27b5df0 not ported");
    return wrapping_add(score, change);
}

} // namespace nation_change
} // namespace

Ported<std::uint8_t> club_nation_level(const reader::MemorySource& source, std::uint64_t club,
                                       std::uint64_t nation) {
    const std::uint8_t level = TRY(read_u8(source, nation + 0x1ec, "nation +0x1ec"));
    const std::optional<std::uint64_t> team = TRY(club_first_team(source, club));
    if (!team) return level;
    if (TRY(read_u64(source, *team + 0x30, "team0 +0x30")) == 0) return level;
    const std::uint64_t competition = TRY(read_u64(source, *team + 0x50, "team0 competition"));
    const std::uint64_t continent = TRY(read_u64(source, nation + 0xf0, "nation continent"));
    // Both pointers are dereferenced below, so a zero in either keeps the raw level.
    if (competition == 0 || continent == 0) return level;
    // The level is compared as signed. Where the mark is 2, a level of 2 returns here, so the
    // level-2 branch below is reached only with mark 1.
    if (static_cast<std::int8_t>(level) <= TRY(nation_change::continent_mark(source, continent)))
        return level;

    const auto reputation =
        static_cast<std::int16_t>(TRY(read_u16(source, competition + 0x188, "competition reputation")));
    if (level == 2) {
        if (reputation > 139) return std::uint8_t{1};
        const std::uint32_t id = TRY(read_u32(source, competition + 0xc, "competition id"));
        return static_cast<std::uint8_t>(id == nation_change::LEVEL_ONE_COMPETITION ? 1 : 2);
    }
    // Reputation 140 gives 1, 115 to 139 gives 2, and 114 or less stays 3.
    if (level == 3) {
        if (reputation > 139) return std::uint8_t{1};
        return static_cast<std::uint8_t>(reputation < 115 ? 3 : 2);
    }
    return level;
}

Ported<std::int32_t> person_links_nation(const reader::MemorySource& source, std::uint64_t prev,
                                         const EvalContext& context, std::int32_t score) {
    if (score < nation_change::PASSING_SCORE) return score;
    const std::uint64_t club = context.club;
    const std::uint64_t base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    if (TRY(nation_change::linked_to_club(source, base, club))) return score;

    const std::uint64_t club_nation = TRY(read_u64(source, club + 0xd8, "CLUB nation"));
    if (club_nation == 0) return score;
    const std::uint64_t prev_nation = TRY(read_u64(source, prev + 0xd8, "PREV nation"));
    if (prev_nation == 0) return score;
    if (TRY(read_u64(source, base + 0x48, "person nation")) == club_nation) return score;

    const std::uint8_t index = TRY(read_u8(source, club + 0xb9, "CLUB +0xb9"));
    // The club's byte picks an 8-byte slot in the nation's array at +0x108; index 2 reads +0x118.
    const std::uint64_t entry =
        TRY(read_u64(source, club_nation + 0x108 + 8 * std::uint64_t{index}, "nation entry"));
    if (TRY(link_list(source, base + 8, 1, entry))) return score;

    const auto club_level = static_cast<std::int8_t>(TRY(club_nation_level(source, club, club_nation)));
    const auto prev_level = static_cast<std::int8_t>(TRY(club_nation_level(source, prev, prev_nation)));
    if (club_level == prev_level) return score;

    const float weight = TRY(
        read_f32(source, context.module_base + to_build_rva(nation_change::WEIGHT_CONSTANT), "K 0x4c074f4"));
    const auto value = static_cast<std::int16_t>(TRY(read_u16(source, context.person + 0x260, "C +0x260")));
    // The previous level comes first, so going from level 3 to level 1 gives a difference of 2,
    // and the reverse gives -2.
    const std::int32_t change = scaled_share(prev_level - club_level, value, weight);
    if (change >= 0) return wrapping_add(score, change);
    return nation_change::loss(source, club_nation, prev_nation, context, score, change);
}

} // namespace tessary::interest27::native
