#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The term routines the person evaluator reaches through a table rather than by name, in the table's slot
// order. Each entry takes the memory source and its own copy of the evaluation context; the table is
// built afresh for every evaluation and handed to the evaluator by reference.
namespace tessary::interest27::native {

struct PersonEvalOps {
    // 0: the person's contract held with `club`, or 0.
    Ported<std::uint64_t> (*person_vbase_path)(const reader::MemorySource&, EvalContext, std::uint64_t club);
    // 1: the kind of `contract`.
    Ported<std::uint8_t> (*contract_kind_entry)(const reader::MemorySource&, EvalContext,
                                                std::uint64_t contract);
    // 2: the person's record score without a current club; non-zero answers the evaluation.
    Ported<std::int32_t> (*record_jump_entry)(const reader::MemorySource&, EvalContext);
    // 3: 0, or the veto that answers the evaluation.
    Ported<std::int32_t> (*team_contract_entry)(const reader::MemorySource&, EvalContext);
    // 4: 1 when `club` qualifies.
    Ported<std::uint8_t> (*competition_id_entry)(const reader::MemorySource&, EvalContext,
                                                 std::uint64_t club);
    // 5 to 7: the next score from `score`; slot 7's is the evaluation's answer.
    Ported<std::int32_t> (*previous_club_term)(const reader::MemorySource&, EvalContext, std::int32_t score);
    Ported<std::int32_t> (*manager_event_term)(const reader::MemorySource&, EvalContext, std::int32_t score);
    Ported<std::int32_t> (*manager_details)(const reader::MemorySource&, EvalContext, std::int32_t score);
};

} // namespace tessary::interest27::native
