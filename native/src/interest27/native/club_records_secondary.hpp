#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The person evaluator's secondary-competition term: a club whose first team also plays in a second
// competition (a continental or a cup competition) gains from that competition's reputation, weighed by
// whether the club's nation seeds into it and by how the club's league compares with it. The game first
// looks for a recent record of the person in its record list; the branch that handles such a record is not
// ported and refuses.
namespace tessary::interest27::native {

// The score with the secondary-competition term added. `kind` is the evaluator's term kind (it passes 7)
// and `state` its state of the game's cache (0 not looked up, 1 found); `fifth_argument` is the context's.
Ported<std::int32_t> club_records_secondary(const reader::MemorySource& source, const EvalContext& context,
                                            std::uint8_t fifth_argument, std::uint8_t kind,
                                            std::uint32_t state, std::int32_t score);

} // namespace tessary::interest27::native
