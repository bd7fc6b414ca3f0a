#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The penalty a club's interest takes when the candidate is under contract with a club: weighted by the
// person's +0x52, the days since his stored date and the contract's kind, unless the contract club's first
// team is at a point of its season that spares it, or the contract's history ring, dates and flags spare it.
// Two of the ring's tests ask the thread's oracle; its refusals pass through unchanged. Game memory is only
// read.
namespace tessary::interest27::native {

// The score less the penalty (wrapping 32-bit arithmetic, so a negative amount raises it); a score below
// -99999 comes back unchanged, nothing read. `fifth_argument` 0 counts as 5.
Ported<std::int32_t> person_team_competition_penalty(const reader::MemorySource& source,
                                                     const EvalContext& context, std::uint8_t fifth_argument,
                                                     std::uint8_t mode, std::int32_t score);

} // namespace tessary::interest27::native
