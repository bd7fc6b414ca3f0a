#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/rater_ops.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The operations of the rater table that belong to the score code itself, and the closure through which the
// evaluators ask for the SCORE of a team.
namespace tessary::interest27::native {

// Slot 2: 1, 2 or 3, from the rater's club job or, failing that, his attributes.
Ported<std::uint8_t> rater_mode_hint(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t rater);

// Slot 4: the club's level value for a SCORE level (the level is the level kind).
Ported<std::int32_t> club_level_stamp(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t club, std::uint64_t person, std::uint8_t level);

// The SCORE level of the context's person for a team, on the context's module and date, through `ops`.
// Borrows the source, the context and the table: all must outlive it.
class TeamScoreClosure {
public:
    TeamScoreClosure(const reader::MemorySource& source, const EvalContext& context, const RaterOps& ops);

    Ported<std::uint8_t> operator()(std::uint64_t team) const;

private:
    const reader::MemorySource* source_;
    const EvalContext* context_;
    const RaterOps* ops_;
};

// The closure over the production table.
TeamScoreClosure team_score_closure(const reader::MemorySource& source, const EvalContext& context);

} // namespace tessary::interest27::native
