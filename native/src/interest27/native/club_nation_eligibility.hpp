#pragma once

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Whether the evaluated club counts as eligible for the candidate on nationality grounds: the club entry
// of the candidate's nation (or of his present club) is put to the club and team eligibility tables with
// the club's first team, and the cases the tables leave open are settled by region, finance, age and
// manager rules. Only reads.
namespace tessary::interest27::native {

// The game's answer for the context's person and club. The evaluators reach it through
// club_nation_finance, which a thread may have handed an answer of its own.
Ported<bool> club_nation_eligibility(const reader::MemorySource& source, const EvalContext& context);

} // namespace tessary::interest27::native
