#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's pick of one staff member for a team: among the club's staff whose contract with the club
// names that team for job 20 or 21 (primary job first, secondary job otherwise), the one with the best
// score; ties keep the staff member listed first. When the game's settings ask for it, the club's staff
// list is first narrowed to the staff whose job suits a team. Without a pick, a team that allows it may
// take the first listed staff member.
namespace tessary::interest27::staff_select {

using native::Ported;

// The staff member picked for `team` (a person address), 0 for none.
Ported<std::uint64_t> staff_pick_by_score(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t team);

} // namespace tessary::interest27::staff_select
