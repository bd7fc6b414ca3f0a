#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's outright veto of a person's interest in a club: -100000 when the person's contract, age,
// rating, the club's policy or the nationality rules rule the move out, 0 otherwise. Only reads.
namespace tessary::interest27::native {

// 0 or -100000 for the context's person and club; `other_club` (the club holding the person) and
// `contract` (his contract with it) may be 0, and the contract checks run only when both are given and
// `other_club` is not the context's club.
Ported<std::int32_t> club_team_contract(const reader::MemorySource& source, const EvalContext& context,
                                        std::uint64_t other_club, std::uint64_t contract);

// Whether the person's stored estimate is strictly above the club's IDN requirement scaled by the club's
// factor (single precision); `contract` (not 0) gives the history ring that may raise the factor.
Ported<bool> club_rating_vs_requirement(const reader::MemorySource& source, const EvalContext& context,
                                        std::uint64_t contract);

// 0 or -100000 by the club's policy byte, the person's present club's (or the contract's) byte and the
// person's second nationality; `contract` may be 0.
Ported<std::int32_t> club_policy_gate(const reader::MemorySource& source, const EvalContext& context,
                                      std::uint64_t contract);

// The person evaluator's entry: club_team_contract without another club or contract.
Ported<std::int32_t> team_contract_entry(const reader::MemorySource& source, EvalContext context);

} // namespace tessary::interest27::native
