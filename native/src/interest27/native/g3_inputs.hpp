#pragma once

#include <cstdint>
#include <vector>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "interest27/native/rule_g3.hpp"
#include "reader/memory.hpp"

// Rule G3's gatherer and the gate joining it with the rule's decision (scan_rule_list): every input the
// rule may need is copied out of game memory, a failed read marking that input unread instead of refusing.
namespace tessary::interest27::native {

// The rule for the context's person and club: false for a null club (nothing read), else the decision
// over the gathered inputs; an unread input the decision reaches refuses.
Ported<bool> g3_gate(const reader::MemorySource& source, const EvalContext& context);

// The rule's inputs; refuses only for a null person.
Ported<G3Inputs> g3_inputs(const reader::MemorySource& source, const EvalContext& context);

// The club of the team the person works for, or 0: through the contract at `q` +0x80, the person's team
// (slot 0x228) or his job. `q` is the person's base at byte 8 of his table, plus 8.
Ported<std::uint64_t> person_current_team_club(const reader::MemorySource& source, std::uint64_t module_base,
                                               std::uint64_t q);

// The team of the job of the person sub-object `v` (slot 0x3f0): 0 without a job; a job refuses, its
// class check not being carried out.
Ported<std::uint64_t> person_job_team(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t v);

// The copies of the club's relations (CLUB +0x48, 16-byte records).
Ported<std::vector<RelationCopy>> club_relation_list(const reader::MemorySource& source, std::uint64_t club);

} // namespace tessary::interest27::native
