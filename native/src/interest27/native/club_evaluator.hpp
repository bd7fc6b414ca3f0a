#pragma once

#include <cstdint>

#include "interest27/native/club_eval_ops.hpp"
#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's interest score of a club in a person held by another club (his current club): the evaluation
// refuses, rules the person out (-100,000), answers a fixed score early, or runs a long fixed sequence of
// terms, each taking the running score and giving the next one. Twenty of the terms come from the
// ClubEvalOps table the caller hands in; the others are called by name.
namespace tessary::interest27::native {

// The evaluation of the context's person for the context's club with the terms of `ops`.
Ported<std::int32_t> club_evaluator(const reader::MemorySource& source, const EvalContext& context,
                                    const ClubEvalOps& ops);

} // namespace tessary::interest27::native
