#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The home-return term of a person's interest: a club in the person's home nation (or, across a continent,
// on the home continent) draws him more the longer he has been away, once he is old enough or his
// contract's history exempts him.
namespace tessary::interest27::native {

// The score with the home-return term added: (w - person +0x50) days since the date 11711 days (same
// continent) or 10247 days (another) after the person's +0x68 date, the days capped by the date at
// person +0xfc when his previous club lies in his nation; w is 111 for a plain contract whose ring holds an
// item 622, else 71. A score below -99999, or a club the check turns down, comes back unchanged.
Ported<std::int32_t> person_nation_dates(const reader::MemorySource& source, const EvalContext& context,
                                         std::int32_t score);

// Whether the context's club counts as a return home for the person.
Ported<bool> home_return_check(const reader::MemorySource& source, const EvalContext& context);

// Whether the contract's history ring holds an undated item of id 622.
Ported<bool> ring_has_item_622(const reader::MemorySource& source, std::uint64_t contract);

} // namespace tessary::interest27::native
