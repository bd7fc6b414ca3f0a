#pragma once

#include <cstdint>
#include <span>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The playing-style term of a player's interest: the club's vision objectives ask for kinds of player, and
// when the player's dominant attribute group is the kind an objective asks for, a share of the candidate's
// C +0x260 value is added. Also the classification of a candidate into one of the nine attribute groups.
namespace tessary::interest27::native {

// The score with the club's vision-objective term; `other_club` (0 for none) is the club the evaluator is
// walking, some of which leave the score as it is.
Ported<std::int32_t> club_objective_test(const reader::MemorySource& source, std::uint64_t other_club,
                                         const EvalContext& context, std::int32_t score);

// The candidate's dominant attribute group, 1 to 9, or 0 when no group scores above 0.
Ported<std::uint8_t> person_attribute_group(const reader::MemorySource& source, std::uint64_t person);

// The sum of the candidate's attribute bytes at `offsets`, each converted from the 1-100 scale when
// `scaled`.
Ported<std::int32_t> sum_person_attributes(const reader::MemorySource& source, std::uint64_t person,
                                           bool scaled, std::span<const std::uint16_t> offsets);

} // namespace tessary::interest27::native
