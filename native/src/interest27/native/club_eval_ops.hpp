#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/club_evaluator_terms.hpp"
#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The term routines the club evaluator reaches through a table rather than by name, in the table's slot
// order. Each entry takes the memory source and its own copy of the evaluation context; `current` is the
// person's current club as the evaluator decided it, `contract` the person's contract it read. The table is
// built afresh for every evaluation and handed to the evaluator by reference.
namespace tessary::interest27::native {

struct ClubEvalOps {
    // 0: 1 when `other_club` and `current` are tied, which lets the evaluator take the other club as the
    // current one.
    Ported<std::uint8_t> (*club_links_entry)(const reader::MemorySource&, EvalContext,
                                             std::uint64_t other_club, std::uint64_t current);
    // 1, 2: 0 to go on; any other value answers the evaluation.
    Ported<std::int32_t> (*club_cur_teams_check)(const reader::MemorySource&, EvalContext,
                                                 std::uint64_t current);
    Ported<std::int32_t> (*club_cur_competition_check)(const reader::MemorySource&, EvalContext,
                                                       std::uint64_t current);
    // 3: the contract history ring's score; below -1999 it answers the evaluation.
    Ported<std::int32_t> (*contract_ring_score)(const reader::MemorySource&, EvalContext,
                                                std::uint64_t contract, std::uint64_t current);
    // 4 to 6: the next score from `score`.
    Ported<std::int32_t> (*walk_club_teams_objectives)(const reader::MemorySource&, EvalContext,
                                                       std::int32_t score);
    Ported<std::int32_t> (*walk_person_links_nation)(const reader::MemorySource&, EvalContext,
                                                     std::uint64_t current, std::int32_t score);
    Ported<std::int32_t> (*person_c262)(const reader::MemorySource&, EvalContext, std::uint64_t current,
                                        std::uint8_t mode, std::int32_t score);
    // 7: the amount to take off the score, when there is one.
    Ported<std::optional<std::int32_t>> (*contract_ring_penalty)(const reader::MemorySource&, EvalContext);
    // 8 to 12: the next score from `score`; slot 9 may fill or clear `cell`.
    Ported<std::int32_t> (*contract_bonus_entry)(const reader::MemorySource&, EvalContext,
                                                 std::uint64_t contract, std::int32_t score);
    Ported<std::int32_t> (*club_nation_state)(const reader::MemorySource&, EvalContext, std::uint64_t current,
                                              StateCell& cell, std::int32_t score);
    Ported<std::int32_t> (*eval_person_team_competition)(const reader::MemorySource&, EvalContext,
                                                         std::int32_t score);
    Ported<std::int32_t> (*person_links_relations)(const reader::MemorySource&, EvalContext,
                                                   std::uint64_t current, std::uint64_t contract,
                                                   std::int32_t score);
    Ported<std::int32_t> (*cur_club_bonus_entry)(const reader::MemorySource&, EvalContext,
                                                 std::uint64_t current, std::int32_t score);
    // 13: 1 when the rules let the person's value count twice.
    Ported<std::uint8_t> (*rules_entry)(const reader::MemorySource&, EvalContext, std::uint64_t current);
    // 14: 1 makes the evaluator refuse.
    Ported<std::uint8_t> (*manager_flag_check)(const reader::MemorySource&, EvalContext,
                                               std::uint64_t current);
    // 15: the next score from `score`.
    Ported<std::int32_t> (*youth_age_term)(const reader::MemorySource&, EvalContext, std::uint64_t current,
                                           std::int32_t score);
    // 16: 1 when the person's value counts eight times.
    Ported<std::uint8_t> (*person_list_entry_check)(const reader::MemorySource&, EvalContext,
                                                    std::uint64_t current);
    // 17: the switch the contract ring term asks about a ring entry's code.
    RingCodeCheck jump_table_target;
    // 18, 19: the next score from `score`.
    Ported<std::int32_t> (*candidate_offer_path)(const reader::MemorySource&, EvalContext,
                                                 std::int32_t score);
    Ported<std::int32_t> (*contract_inputs_bonus_entry)(const reader::MemorySource&, EvalContext,
                                                        std::int32_t score);
};

} // namespace tessary::interest27::native
