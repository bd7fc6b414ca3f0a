#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The club evaluator's gate before the game's league-table branch: when the club's and the other club's
// main competitions are of a comparable level and today lies at or past the one-third point of the
// season of the club's main competition, the league table would follow, and that is not carried out.
// Every other case passes the score on unchanged. Only reads.
namespace tessary::interest27::native {

// `score` itself, or the refusal of the branch the game would take. `other_club` may be 0. A score below
// the ruled-out score returns at once; the ruled-out score itself goes on.
Ported<std::int32_t> contract_competition_nation(const reader::MemorySource& source,
                                                 const EvalContext& context, std::uint64_t other_club,
                                                 std::int32_t score);

} // namespace tessary::interest27::native
