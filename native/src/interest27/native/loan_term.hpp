#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The term both interest evaluators add for a person on loan at the evaluated club, or whose record ties
// him to it: a byte of the loan contract or of the record over a game constant, times the person's signed
// value at +0x260, ten times over when it is negative.
namespace tessary::interest27::native {

// The loan's term counts once the loan is at least this many days old.
inline constexpr std::uint16_t LOAN_TERM_AGE_DAYS = 8;
// A negative term is taken this many times over (32-bit wrapping).
inline constexpr std::int32_t LOAN_TERM_NEGATIVE_FACTOR = 10;

// `score` plus the loan or record term; a score below -99999 is returned as it is.
Ported<std::int32_t> loan_contract_block(const reader::MemorySource& source, const EvalContext& context,
                                         std::int32_t score);

} // namespace tessary::interest27::native
