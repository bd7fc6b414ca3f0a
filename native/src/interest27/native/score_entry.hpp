#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Where the interest verdict meets the game's score routines: the club's search context and rater, the
// club-level input the verdict stores before the evaluators run, and the game's cached access to SCORE.
// The game's per-person score cache is read, never written and never trusted: the game consults it only
// on the thread that owns it, which an evaluation cannot know, so a cached level only checks a computed
// one.
namespace tessary::interest27::native {

// The level the game's score cache holds for a person, when the entry is for the given club, rater and
// today's date; nothing (a miss) otherwise.
using CachedScore = std::optional<std::uint8_t>;

// The person's score cache entry (or the game's static default entry when the person has none) against
// the club of the TEAM (0: none) and the rater (0: none).
Ported<CachedScore> score_cache_read(const reader::MemorySource& source, std::uint64_t person,
                                     std::uint64_t module_base, std::uint64_t club, std::uint64_t rater);

} // namespace tessary::interest27::native
