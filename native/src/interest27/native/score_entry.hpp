#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/rater_ops.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Where the interest verdict meets the game's score routines: the club's search context and rater, the
// club-level input the verdict stores before the evaluators run, and the game's cached access to SCORE.
// The game's per-person score cache is read, never written and never trusted: the game consults it only
// on the thread that owns it, which an evaluation cannot know, so a cached level only checks a computed
// one.
namespace tessary::interest27::native {

// The cache mode every caller passes: compute, then check a cache hit against the computation.
inline constexpr std::uint8_t SCORE_CACHE_CHECK = 2;

// The club's search context c, from which the verdict sets its base threshold, and the rater, the staff
// member whose judgement the game uses for the player (0 when none).
struct SearchContext {
    std::int16_t c = 0;
    std::uint64_t rater = 0;

    bool operator==(const SearchContext&) const = default;
};

Ported<SearchContext> search_context(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint16_t day, std::uint16_t year, std::uint64_t club);

// A manager record's kind byte -> the two parts of the club level it decides; kind 0 leaves them to SCORE.
struct LevelParts {
    std::uint8_t level = 0;
    std::uint8_t bonus = 0;

    bool operator==(const LevelParts&) const = default;
};
LevelParts record_kind_parts(std::uint8_t kind);

// The club-level input, 0 to 10, of the context's person for the context's club (the game routine
// 0x165dbe0).
Ported<std::uint8_t> score_club_entry(const reader::MemorySource& source, const EvalContext& context,
                                      std::uint8_t mode, const RaterOps& ops);

// The SCORE level of the context's person for its team: 0 without a team, else 1 to 10, computed and
// checked against the game's cache.
Ported<std::uint8_t> score_cache_lookup(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint16_t day, std::uint16_t year, const ScoreContext& context,
                                        std::uint8_t mode, const RaterOps& ops);

// The level the game's score cache holds for a person, when the entry is for the given club, rater and
// today's date; nothing (a miss) otherwise.
using CachedScore = std::optional<std::uint8_t>;

// The person's score cache entry (or the game's static default entry when the person has none) against
// the club of the TEAM (0: none) and the rater (0: none).
Ported<CachedScore> score_cache_read(const reader::MemorySource& source, std::uint64_t person,
                                     std::uint64_t module_base, std::uint64_t club, std::uint64_t rater);

} // namespace tessary::interest27::native
