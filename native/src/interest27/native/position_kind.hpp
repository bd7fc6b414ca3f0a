#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "interest27/native/stage_queries.hpp"
#include "reader/memory.hpp"

// The game's refinement of a cached stage-position record for one team: a switch on the record's kind that,
// for some kinds, looks at the stage's sub-stages, the team's row in the first sub-stage, or the team's club
// and its links, and may rewrite the record's kind (to 11, 12 or 19) or its position. Only the record's
// `kind` and `position` are ever changed; game memory is only read.
namespace tessary::interest27::native {

// The game's switch 0x13d5df0 on the record's kind (1 to 19; any other kind is left as it is).
Ported<void> position_kind_refinement(const reader::MemorySource& source, std::uint64_t module_base,
                                      StagePosition& record, std::uint64_t stage, std::uint64_t team);

// The game's team check 0x12bc280 with its club-link test 0x120b2c0: a null team makes the record kind 11
// at a position of at least 1; otherwise the team's place in its club's team list and the club's links
// are checked, and the branches that would change the record refuse.
Ported<void> team_club_link_check(const reader::MemorySource& source, std::uint64_t team,
                                  StagePosition& record);

// The row of the sub-stage's table (rows at +0xc0) whose team has the given team's id, or 0.
Ported<std::uint64_t> sub_stage_team_row(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t sub_stage, std::uint64_t team);

} // namespace tessary::interest27::native
