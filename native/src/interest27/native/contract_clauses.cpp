#include "interest27/native/contract_clauses.hpp"

#include <utility>

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace clauses_walk {

ContractClausesAnswer& thread_answer() {
    thread_local ContractClausesAnswer answer;
    return answer;
}

} // namespace clauses_walk
} // namespace

Ported<std::int32_t> contract_clauses(const reader::MemorySource& source, const EvalContext& context,
                                      const ContractClauseState& state, const TeamScoreClosure& score_closure,
                                      std::int32_t score) {
    const ContractClausesAnswer& answer = clauses_walk::thread_answer();
    if (!answer) return refuse("contract_clauses not ported");
    return answer(source, context, state, score_closure, score);
}

ScopedContractClauses::ScopedContractClauses(ContractClausesAnswer answer)
    : previous_(std::exchange(clauses_walk::thread_answer(), std::move(answer))) {}

ScopedContractClauses::~ScopedContractClauses() {
    clauses_walk::thread_answer() = std::move(previous_);
}

} // namespace tessary::interest27::native
