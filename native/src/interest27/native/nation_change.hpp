#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's interest modifier for a move from the nation of the person's previous club to the evaluated
// club's nation.
namespace tessary::interest27::native {

// `score` adjusted for a move from club `previous` to the context's club. The game's arithmetic is not
// carried out yet: the routine refuses with "person_links_nation not ported".
Ported<std::int32_t> person_links_nation(const reader::MemorySource& source, std::uint64_t previous,
                                         const EvalContext& context, std::int32_t score);

} // namespace tessary::interest27::native
