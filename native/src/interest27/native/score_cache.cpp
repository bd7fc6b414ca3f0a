/*
 * Computes a person's level through score_main and holds it against the level the game has stored
 * for the same club, rater and date. score_cache_lookup takes the club and, if needed, the rater
 * from the team, reads the stored level through score_cache_read, then runs the computation. The
 * returned level is the computed one; a stored level can only turn it into a refusal. A failed
 * read leaves through TRY, so no partial level gets out.
 */
#include "interest27/native/score_entry.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/score_main.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace score_cache {

constexpr std::uint64_t TODAY_DAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;
// The guard word of the game's cache pool: the static default entry is set up once it holds a real value.
constexpr std::uint64_t CACHE_POOL_GUARD_RVA = 0x5825550;
constexpr std::uint32_t NO_ID = 0xffffffff;
// Days are compared on their low nine bits: 0x201 and 0x001 count as the same day.
constexpr std::uint16_t DAY_MASK = 0x1ff;

// The defaults stand for the static entry of a person without one; its rater id of NO_ID matches a
// lookup without a rater.
struct CacheEntry {
    std::uint32_t rater_id = NO_ID;
    std::uint32_t club_id = NO_ID;
    std::uint16_t day = 1;
    std::uint16_t year = 1900;
    std::uint8_t level = 0;
};

Ported<CacheEntry> cache_entry(const reader::MemorySource& source, std::uint64_t person,
                               std::uint64_t module_base) {
    const std::uint64_t entry = TRY(read_u64(source, person + 0x118, "C +0x118 cache"));
    if (entry != 0) {
        CacheEntry read;
        read.rater_id = TRY(read_u32(source, entry + 0x4, "cache rater"));
        read.club_id = TRY(read_u32(source, entry + 0x8, "cache club"));
        read.day = TRY(read_u16(source, entry + 0xc, "cache day"));
        read.year = TRY(read_u16(source, entry + 0xe, "cache year"));
        read.level = TRY(read_u8(source, entry + 0x13, "cache value"));
        return read;
    }
    // This is reached when the person has no entry of his own; a guard of 0 or NO_ID refuses,
    // since the default entry is not set up yet.
    const std::uint32_t guard =
        TRY(read_u32(source, module_base + to_build_rva(CACHE_POOL_GUARD_RVA), "static guard 0x5825550"));
    if (guard == 0 || guard == NO_ID)
        return refuse("cache pool static not initialised: protected stub 0xfd9760");
    return CacheEntry{};
}

} // namespace score_cache
} // namespace

Ported<std::uint8_t> score_cache_lookup(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint16_t day, std::uint16_t year, const ScoreContext& context,
                                        std::uint8_t mode, const RaterOps& ops) {
    if (mode != SCORE_CACHE_CHECK) return refuse("score cache mode other than 2 not ported");
    if (context.team == 0) return std::uint8_t{0};
    const std::uint8_t kind = TRY(read_u8(source, context.team + 0x2f, "TEAM +0x2f"));
    // Another kind leaves the club 0, which makes the cache read below a miss.
    const std::uint64_t club = kind == 0 ? TRY(read_u64(source, context.team + 0x30, "TEAM +0x30")) : 0;
    std::uint64_t rater = context.rater;
    if (club != 0 && rater == 0) rater = TRY(ops.club_rater(source, module_base, club));
    const CachedScore cached = TRY(score_cache_read(source, context.person, module_base, club, rater));

    ScoreInput input{.person = context.person,
                     .team = context.team,
                     .club = club,
                     .non_club_team = std::nullopt,
                     .rater = rater,
                     .module_base = module_base,
                     .day = day,
                     .year = year};
    if (kind == 1) input.non_club_team = context.team;
    // Kept without TRY: a refusal here must still be weighed against a cache hit below.
    const Ported<std::uint8_t> computed = score_main(source, input, ops);
    if (!cached) return computed;
    if (!computed)
        return refuse(
            "cache hit is used only on the owner thread; thread unknown and the computation unread");
    // A stored 7 with a computed 7 gives 7; a stored 7 with a computed 6 is refused.
    if (*computed != *cached)
        return refuse("cache value differs from the computation: depends on the calling thread");
    return computed;
}

Ported<CachedScore> score_cache_read(const reader::MemorySource& source, std::uint64_t person,
                                     std::uint64_t module_base, std::uint64_t club, std::uint64_t rater) {
    using namespace score_cache;
    // The entry is read before the club is tested, so an unset guard refuses even when the club is
    // 0.
    const CacheEntry entry = TRY(cache_entry(source, person, module_base));
    if (club == 0) return CachedScore{};
    // Without a rater the entry must hold NO_ID; a real id there is a miss.
    if (rater != 0) {
        const std::uint64_t base = TRY(virtual_base(source, rater, 0, 4, "rater vbtable[4]"));
        if (TRY(read_u32(source, base + 0x8, "rater id")) != entry.rater_id) return CachedScore{};
    } else if (entry.rater_id != NO_ID) {
        return CachedScore{};
    }
    if (TRY(read_u32(source, club + 0x8, "club +8")) != entry.club_id) return CachedScore{};
    const std::uint16_t day = TRY(read_u16(source, module_base + to_build_rva(TODAY_DAY_RVA), "date day"));
    if ((day & DAY_MASK) != (entry.day & DAY_MASK)) return CachedScore{};
    const std::uint16_t year = TRY(read_u16(source, module_base + to_build_rva(TODAY_YEAR_RVA), "date year"));
    if (year != entry.year) return CachedScore{};
    return CachedScore{entry.level};
}

} // namespace tessary::interest27::native
