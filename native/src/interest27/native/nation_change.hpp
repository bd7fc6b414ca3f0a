#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's interest modifier for a person whose move would take him from the nation of the club he was
// with before (PREV) to the nation of the evaluated club: the difference between a level of each club's
// nation, weighted by a game constant and the person's +0x260 field, harsher for young players.
namespace tessary::interest27::native {

// The level of `nation` as seen from `club`: the nation's level byte (+0x1ec), lowered by the reputation
// of the club's first-team competition when the level lies above its continent's mark.
Ported<std::uint8_t> club_nation_level(const reader::MemorySource& source, std::uint64_t club,
                                       std::uint64_t nation);

// The score changed by the move from PREV's nation to the context's club's; a score below -99,999, a
// resolved type-3 link of the person to the club, a missing nation or one the person already belongs to
// leave it unchanged.
Ported<std::int32_t> person_links_nation(const reader::MemorySource& source, std::uint64_t prev,
                                         const EvalContext& context, std::int32_t score);

} // namespace tessary::interest27::native
