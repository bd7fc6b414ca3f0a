#pragma once

#include <cstdint>

#include "interest27/native/club_eval_ops.hpp"
#include "interest27/native/club_evaluator_terms.hpp"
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

// The terms the evaluator calls by name, as one table, so that the order of the evaluation can be followed
// term by term. club_evaluator runs club_evaluator_terms(); club_evaluator_with runs any table. `current`
// is the person's current club as the evaluator decided it, `contract` his contract, `b8` his base at
// byte 4 of his table plus 8.
using ClubScoreTerm = Ported<std::int32_t> (*)(const reader::MemorySource&, const EvalContext&,
                                               std::int32_t score);
using ClubCurrentTerm = Ported<std::int32_t> (*)(const reader::MemorySource&, const EvalContext&,
                                                 std::uint64_t current, std::int32_t score);
struct ClubEvaluatorTerms {
    // The person's contract held with `club`, or 0.
    Ported<std::uint64_t> (*person_vbase_path)(const reader::MemorySource&, const EvalContext&,
                                               std::uint64_t club);
    // The kind of `contract`: 0 for a full contract.
    Ported<std::uint8_t> (*contract_vt88)(const reader::MemorySource&, const EvalContext&,
                                          std::uint64_t contract);
    // The club of the person's team, or 0.
    Ported<std::uint64_t> (*person_team_club)(const reader::MemorySource&, const EvalContext&,
                                              std::uint64_t b8);
    // The person's record score with his current club; non-zero answers the evaluation.
    Ported<std::int32_t> (*record_jump_table)(const reader::MemorySource&, const EvalContext&,
                                              std::uint64_t current);
    // The rater's own estimate of the person, and the level `current` asks of him by `kind`.
    Ported<std::int32_t> (*rater_estimate)(const reader::MemorySource&, const EvalContext&);
    Ported<std::int32_t> (*club_level_check)(const reader::MemorySource&, const EvalContext&,
                                             std::uint64_t current, std::uint8_t kind);
    // The person's record between the evaluated club and `current`, or 0.
    Ported<std::uint64_t> (*person_record_lookup)(const reader::MemorySource&, const EvalContext&,
                                                  std::uint64_t b8, std::uint64_t current);
    // 0, or the veto that answers the evaluation.
    Ported<std::int32_t> (*club_team_contract)(const reader::MemorySource&, const EvalContext&,
                                               std::uint64_t current, std::uint64_t contract);
    ClubCurrentTerm relations_entry;
    ClubScoreTerm person_nation_dates;
    // 1 when `club` qualifies for the age term.
    Ported<std::uint8_t> (*competition_id_entry)(const reader::MemorySource&, const EvalContext&,
                                                 std::uint64_t club);
    // The person's age in whole years on the context's date.
    Ported<std::uint8_t> (*person_age)(const reader::MemorySource&, const EvalContext&);
    // The finance term may set `state`.
    Ported<std::int32_t> (*club_finance_nation)(const reader::MemorySource&, const EvalContext&,
                                                std::uint64_t contract, std::int32_t& state,
                                                std::int32_t score);
    // The interest inputs may fill or clear the cell.
    Ported<std::int32_t> (*eval_club_interest_inputs)(const reader::MemorySource&, const EvalContext&,
                                                      std::uint64_t current, std::uint64_t contract,
                                                      StateCell& cell, std::int32_t score);
    ClubScoreTerm loan_contract_block;
    // The penalty of a recent move recorded in the ring of `contract`; `p` is the person's base at byte 8.
    Ported<AppliedScore> (*contract_ring_term)(const reader::MemorySource&, const EvalContext&,
                                               RingCodeCheck check, std::uint64_t p, std::uint64_t contract,
                                               std::int32_t score);
    Ported<std::int32_t> (*eval_person_contract)(const reader::MemorySource&, const EvalContext&,
                                                 std::uint64_t current, std::uint64_t contract,
                                                 std::int32_t score);
    ClubScoreTerm own_club_nation;
    // The league nation term, given the cell's value.
    Ported<std::int32_t> (*person_league_nation)(const reader::MemorySource&, const EvalContext&,
                                                 std::int32_t state, std::int32_t score);
    ClubCurrentTerm person_relations;
    ClubScoreTerm club_person_relations;
    ClubCurrentTerm person_links_nation;
    ClubCurrentTerm club_city_nationality;
    Ported<AppliedScore> (*cur_finance_flag_term)(const reader::MemorySource&, const EvalContext&,
                                                  std::uint64_t current, std::int32_t score);
    ClubCurrentTerm club_objectives_term;
    ClubCurrentTerm contract_competition_nation;
    ClubCurrentTerm club_relations_form;
    ClubScoreTerm manager_records;
    ClubCurrentTerm club_objective_test;
    ClubScoreTerm club_teams_manager;
    ClubScoreTerm human_manager_mode_term;
    // The person's i16 C +0x260, widened.
    Ported<std::int32_t> (*person_c260)(const reader::MemorySource&, const EvalContext&);
};

const ClubEvaluatorTerms& club_evaluator_terms();

Ported<std::int32_t> club_evaluator_with(const reader::MemorySource& source, const EvalContext& context,
                                         const ClubEvalOps& ops, const ClubEvaluatorTerms& terms);

} // namespace tessary::interest27::native
