#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The club-form term of a player's interest: the recent form of the club (a signed byte of its current
// objective object) gives a bonus or a malus, but only while the season of the competition the club's first
// team plays in is live and, for a club other than the one handed in, only when the player has a reason to
// care: a relation of his who plays at the club, or a team-mate there of his own nation.
namespace tessary::interest27::native {

// The score with the club's form term; `other_club` (0 for none) is the club the evaluator is walking: it
// being the context's club skips the relation and team-mate checks.
Ported<std::int32_t> club_relations_form(const reader::MemorySource& source, std::uint64_t other_club,
                                         const EvalContext& context, std::int32_t score);

// The form byte of the club's current objective object; a form record older than 29 days refuses.
Ported<std::int8_t> club_form(const reader::MemorySource& source, std::uint64_t objective,
                              std::uint64_t module_base);

// Whether the season object `season` (a competition's +0xb0) is live.
Ported<bool> competition_live(const reader::MemorySource& source, std::uint64_t season,
                              std::uint64_t module_base);

// The club the relation target `target` plays for, 0 for none.
Ported<std::uint64_t> relation_target_club(const reader::MemorySource& source, std::uint64_t target,
                                           std::uint64_t module_base);

// The address of the field a class getter reads: `object` less its vtordisp, less `field_offset`, plus
// entry 8 of the virtual-base table that lies `vbptr_offset` below the adjusted object.
Ported<std::uint64_t> getter_field_address(const reader::MemorySource& source, std::uint64_t object,
                                           std::uint64_t vbptr_offset, std::uint64_t field_offset);

} // namespace tessary::interest27::native
