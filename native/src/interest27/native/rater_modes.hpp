#pragma once

#include <cstdint>

#include "interest27/native/rater_ops.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The rater's judgement of a person for one of the SCORE routine's modes: the rater's estimate (or, without
// a rater, the person's stored ability) weighed by the person's rating in his main position, adjusted for
// specialist positions by the rater's attributes and, when the game's form switch is on, refined by the
// rater's judgement. The position weight follows the game's own jump tables in game memory.
namespace tessary::interest27::native {

// Slot 3 of the rater table: the judgement T on the scale of the club level values.
Ported<std::int32_t> rater_modes(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint16_t day, std::uint16_t year, const ModeRequest& request,
                                 const RaterOps& ops);

// The index (0 to 14) into the person's position block of his best rating among the position codes set in
// `mask`, or 255 when no rating above 0 is found.
inline constexpr std::uint8_t NO_POSITION_INDEX = 255;
Ported<std::uint8_t> best_position_index(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t person, std::uint32_t mask);

// The person's rating for the position at `index` of the position block, with the game's corrections from
// neighbouring positions; 0 for an index above 14.
Ported<std::int8_t> position_rating_by_index(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint64_t person, std::uint8_t index);

// The value of the staff member's attribute `id` from his attribute list; without a list, or without the
// id in it, 15 for the ids 1, 4 and 24 and 10 for every other.
Ported<std::uint8_t> staff_attribute_by_id(const reader::MemorySource& source, std::uint64_t staff,
                                           std::uint8_t id);

// V raised or lowered by a share of itself, by the rater's attribute value and two of the person's
// attributes, for the specialist positions.
Ported<std::int32_t> position_attribute_adjust(const reader::MemorySource& source, std::uint64_t module_base,
                                               std::uint64_t person, std::uint32_t position_code,
                                               std::uint8_t attribute_value, std::int32_t value);

} // namespace tessary::interest27::native
