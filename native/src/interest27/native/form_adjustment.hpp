#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The correction of an ability estimate by the candidate's recent form.
namespace tessary::interest27::native {

// The estimate `value` (× 220) of the context's person corrected by his form as `rater` (0 for none) sees
// it.
Ported<std::int32_t> rater_judgement(const reader::MemorySource& source, const EvalContext& context,
                                     std::uint64_t rater, std::int32_t value);

} // namespace tessary::interest27::native
