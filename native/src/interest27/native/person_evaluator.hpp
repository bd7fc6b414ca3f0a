#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/person_eval_ops.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's interest score of a club in a person who has no current club: the person is ruled out
// (-100,000), answered early by a record or veto term, or scored by a fixed run of terms, each taking the
// running score and giving the next one. Eight of the terms come from the PersonEvalOps table the caller
// hands in; the others are called by name.
namespace tessary::interest27::native {

// The table of the production terms, in slot order, built anew on each call.
PersonEvalOps person_eval_ops();

// The evaluation of the context's person for the context's club with the terms of `ops`.
Ported<std::int32_t> person_evaluator(const reader::MemorySource& source, const EvalContext& context,
                                      const PersonEvalOps& ops);

// The club's relations term toward the person's previous club (0 for none).
Ported<std::int32_t> prev_club_relations(const reader::MemorySource& source, const EvalContext& context,
                                         std::int32_t score);

// Whether the club holds a relation toward the person (target `person_sub`, his base at byte 4 of his
// table plus 8) of kind 1 or 2 whose value, negated for kind 2, lies below -49; the first relation toward
// him of kind 1 or 2 decides. A relation range the game cannot hold refuses ("club relations bounds").
Ported<bool> club_relation_veto(const reader::MemorySource& source, std::uint64_t club,
                                std::uint64_t person_sub);

// The terms the evaluator calls by name, as one table, so that the order of the evaluation can be followed
// term by term. person_evaluator runs person_evaluator_terms(); person_evaluator_with runs any table.
using PersonScoreTerm = Ported<std::int32_t> (*)(const reader::MemorySource&, const EvalContext&,
                                                 std::int32_t score);
struct PersonEvaluatorTerms {
    PersonScoreTerm prev_club_relations;
    PersonScoreTerm person_nation_dates;
    // The finance term may set `state`.
    Ported<std::int32_t> (*club_finance_nation)(const reader::MemorySource&, const EvalContext&,
                                                std::int32_t& state, std::int32_t score);
    // The manager level term may change the cell.
    Ported<std::int32_t> (*manager_level_path)(const reader::MemorySource&, const EvalContext&,
                                               StateCell& cell, std::int32_t score);
    PersonScoreTerm contract_clauses_entry;
    PersonScoreTerm club_teams_objectives_entry;
    PersonScoreTerm loan_contract_block;
    // The person's age in whole years on the context's date.
    Ported<std::uint8_t> (*person_age)(const reader::MemorySource&, const EvalContext&);
    PersonScoreTerm person_links_nation_entry;
    PersonScoreTerm prev_club_c262;
    PersonScoreTerm prev_club_person_relations;
    PersonScoreTerm prev_club_links_nation;
    PersonScoreTerm city_rejoin_entry;
    PersonScoreTerm competition_rejoin_entry;
    // The records and secondary competition term, given the cell's value.
    Ported<std::int32_t> (*club_records_secondary)(const reader::MemorySource&, const EvalContext&,
                                                   std::int32_t state, std::int32_t score);
    PersonScoreTerm own_club_nation;
    // The league nation term, given the cell's value.
    Ported<std::int32_t> (*person_league_nation)(const reader::MemorySource&, const EvalContext&,
                                                 std::int32_t state, std::int32_t score);
    PersonScoreTerm person_relations_links;
    PersonScoreTerm club_person_relations;
    PersonScoreTerm club_relations_form;
    PersonScoreTerm manager_records;
    PersonScoreTerm club_objective_test;
    PersonScoreTerm club_teams_manager;
    PersonScoreTerm candidate_offer_path;
};

const PersonEvaluatorTerms& person_evaluator_terms();

Ported<std::int32_t> person_evaluator_with(const reader::MemorySource& source, const EvalContext& context,
                                           const PersonEvalOps& ops, const PersonEvaluatorTerms& terms);

} // namespace tessary::interest27::native
