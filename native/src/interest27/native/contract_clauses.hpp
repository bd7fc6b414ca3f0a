#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/rater_table.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The evaluators' walk of a person's contract clauses, which adjusts a running score and asks for SCORE
// levels of teams through the closure it is handed. It is not carried out here: the routine refuses, unless
// the calling thread has been handed the answers to give.
namespace tessary::interest27::native {

// The state the walk starts from: three words and a 16-bit value its caller supplies.
struct ContractClauseState {
    std::array<std::uint64_t, 3> words{};
    std::uint16_t value = 0;
    bool operator==(const ContractClauseState&) const = default;
};

// (source, context, state, score closure, score) -> the adjusted score.
using ContractClausesAnswer = std::function<Ported<std::int32_t>(
    const reader::MemorySource&, const EvalContext&, const ContractClauseState&, const TeamScoreClosure&,
    std::int32_t score)>;

Ported<std::int32_t> contract_clauses(const reader::MemorySource& source, const EvalContext& context,
                                      const ContractClauseState& state, const TeamScoreClosure& score_closure,
                                      std::int32_t score);

// Makes contract_clauses on the calling thread give what `answer` gives, for as long as this lives; the
// previous answer (or the refusal) is back when the scope is left. Create and destroy it on one thread.
class ScopedContractClauses {
public:
    explicit ScopedContractClauses(ContractClausesAnswer answer);
    ~ScopedContractClauses();
    ScopedContractClauses(const ScopedContractClauses&) = delete;
    ScopedContractClauses& operator=(const ScopedContractClauses&) = delete;

private:
    ContractClausesAnswer previous_;
};

} // namespace tessary::interest27::native
