#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "interest27/native/stage_queries.hpp"
#include "reader/memory.hpp"

// A league stage's records of its table positions: the stage's cache of one record per position, the
// position routine behind the stage's slot 0x110 and its counting form, the scan of the stage above for a
// kind-6 place, the statistics object a team is counted in, and the check of the team manager's slot
// 0x1a8. A record is changed only where a lookup fills it; game memory is only read.
namespace tessary::interest27::native {

// The game's cache lookup 0x12a94a0. When `count_slot` is given it is set to 0 and then to the cache
// entry's position count (when that is not negative); without a record that alone answers 1. With a record
// the cached slot of `index` fills it; a position without a cached slot is computed from the first
// sub-stage's settings. Answers 1 when a record was found (and filled), 0 when none.
Ported<std::uint8_t> stage_cache_slot(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t stage, std::int8_t index, StagePosition* record,
                                      std::int8_t* count_slot);

// The stage's position routine (slot 0x110) as the game routine 0x12a69b0 calls it: the cache lookup, the
// record refined for `team`, and kind 1 turned into 12 at the team's own place in the competition. `a5` must
// be 0xff. Answers the cache lookup's found byte.
Ported<std::uint8_t> stage_position_record(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t stage, std::int8_t index, StagePosition* record,
                                           std::int8_t* count_slot, std::uint8_t a5, std::uint64_t team);

// The same lookup for `index` into `record`, answering the stage's position count (0 when the cache entry
// gives none).
Ported<std::int8_t> stage_position_count(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t stage, std::int8_t index, StagePosition& record,
                                         std::uint8_t a5, std::uint64_t team);

// The scan of the stage above (the owning competition's +0xb0) from its last position down: the first
// cached kind-6 place ends it, and makes the record that kind-6 place when `limit` is at most its position.
Ported<void> parent_stage_slot_scan(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t stage, std::int8_t limit, StagePosition& record);

// The statistics object of the stage that counts `team`, or 0.
Ported<std::uint64_t> team_stage_stats(const reader::MemorySource& source, std::uint64_t stage,
                                       std::uint64_t team);

// The team manager's slot 0x1a8: the two known classes pass unless the second one's global state says
// otherwise; a team without a manager passes.
Ported<void> team_manager_slot_check(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t team);

} // namespace tessary::interest27::native
