#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The money term of a person's interest: what the club can offer (its wage figure, at most three times
// the person's present pay) against what he earns now, lowered for a young person in a weaker
// competition, weighed by his ambition and scaled by the game's constants where the game scales it.
namespace tessary::interest27::native {

// The score with the money term added. `contract` (0 for none) is the contract the evaluator hands in;
// `state` is the club nation state's value (0 for unknown yet: replaced by club_nation_finance's answer),
// the term counting only while it is 1. A score below -99999 or a depth below 8 comes back unchanged.
Ported<std::int32_t> club_finance_nation(const reader::MemorySource& source, const EvalContext& context,
                                         std::uint64_t contract, std::int32_t& state, std::int32_t score);

// The club's first team when its finance record is of kind 1 and its nation is not 133; else nothing.
Ported<std::optional<std::uint64_t>> finance_first_team(const reader::MemorySource& source,
                                                        std::uint64_t finance, std::uint64_t club);

// Whether the person's present club `other` keeps him from the context's club playing in `competition`.
Ported<bool> rival_club_check(const reader::MemorySource& source, const EvalContext& context,
                              std::uint64_t other, std::uint64_t competition);

// The club the person sub-object `pv` works for, through his team or his job; 0 for none.
Ported<std::uint64_t> person_employer_club(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t pv);

// The job the person sub-object `pv` holds, or 0.
Ported<std::uint64_t> person_job(const reader::MemorySource& source, std::uint64_t pv);

} // namespace tessary::interest27::native
