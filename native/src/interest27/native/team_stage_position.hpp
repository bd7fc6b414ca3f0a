#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "interest27/native/stage_queries.hpp"
#include "reader/memory.hpp"

// A team's record of a league-stage position: the stage's own record refined by the stage above, by the
// team's club links, by the club's vision objective for the stage's competition and by the team manager's
// state; with the pick of the club's best vision objective and the competition tests it uses. Game memory
// is only read.
namespace tessary::interest27::native {

// Fills `record` with the team's record of position `index` of `stage`. `a5` must be 0xff; `mode` is 2 for
// the league stage entry and 20 for the recomputation at a vision objective's position.
Ported<void> stage_team_position(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t stage, std::int8_t index, StagePosition& record,
                                 std::uint8_t a5, std::uint64_t team, std::uint16_t mode);

// The club's vision objective check: the team manager must have no club vision edit session open, and
// the best open objective of the first team's current objective for the stage's competition may move the
// record to the place it names (at most `limit`, unless that is negative).
Ported<void> club_vision_objective_check(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t team, std::uint64_t club, std::uint64_t stage,
                                         StagePosition& record, std::int8_t limit);

// The best open objective (already cast) of the vision list at `objectives` that concerns `competition`,
// or 0.
Ported<std::uint64_t> vision_best_objective(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t objectives, std::uint64_t team,
                                            std::uint64_t competition);

// Whether the competition of `id` is a plain competition of one of the listed kinds while `team` plays in
// `competition`.
Ported<bool> objective_team_competition(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint32_t id, std::uint64_t team, std::uint64_t competition);

// Whether the stage of the competition of `id` takes its rule competition from `competition`.
Ported<bool> objective_stage_competition(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint32_t id, std::uint64_t competition);

// The game routine 0x12b25f0: the competition a stage's first league sub-stage names in its settings
// rules.
Ported<std::uint64_t> stage_rule_competition(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint64_t stage);

} // namespace tessary::interest27::native
