#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The club evaluator's term of a person's ties to the evaluated club and to the club he would leave: a
// link to the club or to its nation leaves the score alone, his own relation with the club raises or
// lowers it, and a relation the other club holds towards him lowers it further when his contract there is
// strong and not about to end.
namespace tessary::interest27::native {

// The contract ends too soon for the other club's relation to count when it ends within this many days.
inline constexpr std::int16_t RELATION_CONTRACT_NEAR_DAYS = 199;
// The most days days_until_date answers.
inline constexpr std::int32_t DAYS_UNTIL_CAP = 30'000;

// The person's links and relations term over `score`; `other_club` and `contract` (the person's contract
// with the other club) may be null.
Ported<std::int32_t> person_links_relations(const reader::MemorySource& source, const EvalContext& context,
                                            std::uint64_t other_club, std::uint64_t contract,
                                            std::int32_t score);

// The days from today (G 0x57ca3b8, "today day"; G 0x57ca3ba, "today year") to the date, 365 a year and
// days by their low 9 bits, at most DAYS_UNTIL_CAP, as the game keeps it: the low 16 bits, signed.
Ported<std::int16_t> days_until_date(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint16_t day_word, std::uint16_t year);

} // namespace tessary::interest27::native
