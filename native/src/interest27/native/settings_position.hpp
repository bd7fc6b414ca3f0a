#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "interest27/native/stage_queries.hpp"
#include "reader/memory.hpp"

// The game's record of a league-table position computed from a league sub-stage's settings (the function
// behind the league stage's slot 0x180): the number of places, the counts of places at the top and at the
// bottom of the table, the settings rules, the stage above and the share of places held in a game global
// decide the record's kind. Game memory is only read.
namespace tessary::interest27::native {

// Stores the settings' place count in `count_slot` when one is given; without a record answers 1 there.
// Otherwise answers 0 for an index outside the table and 1 with the record written (its `second_id`
// 0xffffffff, `entry` 0, `value` 1; `first_id` 0xffffffff except for kind 1, whose is a competition id).
Ported<std::uint8_t> league_stage_settings_position(const reader::MemorySource& source,
                                                    std::uint64_t module_base, std::uint64_t league_stage,
                                                    std::int8_t index, StagePosition* record,
                                                    std::int8_t* count_slot);

} // namespace tessary::interest27::native
