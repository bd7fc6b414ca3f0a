#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's term for a club whose first team also plays a secondary (continental or cup) competition:
// that competition's reputation, weighed by whether the club's nation seeds into it and by how it compares
// with the club's league, raises the score. A recent record of the person in the game's record list leads
// into a branch that is not ported.
namespace tessary::interest27::native {

// `score` plus the secondary competition bonus. `kind` is the caller's move kind (3 and 8 are not
// ported), `state` the caller's state of the game's cache (0 not looked up, 1 found; any other passes the
// score); a score below -99999 comes back unchanged.
Ported<std::int32_t> club_records_secondary(const reader::MemorySource& source, const EvalContext& context,
                                            std::uint8_t fifth_argument, std::uint8_t kind,
                                            std::int32_t state, std::int32_t score);

} // namespace tessary::interest27::native
