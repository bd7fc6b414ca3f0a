#pragma once

#include <cstdint>

#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The league stage entry: a team's record in the current league stage of the competition it plays in (the
// stored record of the team's middle table place, with the position of a second place), the statistics
// object and the sub-stage search it looks through, the sweep of the record's other places, and the
// league stage callable the objective walk is handed. Game memory is only read.
namespace tessary::interest27::native {

// What the sub-stage search answers: a byte (0xff) and the competition the stage belongs to.
struct SubStageObject {
    std::uint8_t byte = 0xff;
    std::uint64_t competition = 0;
    bool operator==(const SubStageObject&) const = default;
};

// The stage record of `team` in the current league stage of `competition`; the default record for a null
// team or competition, a competition the team does not play in, a stage missing or not live, and a team
// without a record in it.
Ported<StageRecord> league_stage_entry(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t team, std::uint64_t competition);

// The stage's statistics object (+0x378, possibly 0) when the stage belongs to `competition`; another
// owner would need the game's sub-stage search, which is not carried out.
Ported<std::uint64_t> stage_stats_object(const reader::MemorySource& source, std::uint64_t stage,
                                         std::uint64_t competition);

// The game's sub-stage search 0x13507e0 over the stage's sub-stages (those whose index has bit 7 set are
// passed over): each must be of a known class and hold no object at the end of its wrapper chain (at most
// four wrappers). Answers 0xff and the stage's competition (+0x120).
Ported<SubStageObject> sub_stage_object_search(const reader::MemorySource& source, std::uint64_t module_base,
                                               std::uint64_t stage);

// The position lookups of the team record's remaining places (+0xb, +0x13, +0x14, +0x15 and the smaller of
// the first and second places); `packed` holds the record's bytes +8, +0x10 and +0xc in its low three
// bytes. The lookups' records are dropped: only a refusal comes back.
Ported<void> record_position_sweep(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t stage, std::uint64_t record, std::uint32_t packed,
                                   std::int8_t mid, std::uint8_t a5, std::uint64_t team,
                                   std::int8_t* count_slot);

// The league stage callable of the objective walk: it keeps the source (which must outlive it), the module
// base and the evaluation date, and answers what league_stage_entry (source, module base, day, year, team,
// competition) answers for the team and competition it is called with.
StageCallback league_stage_callback(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint16_t day, std::uint16_t year);

} // namespace tessary::interest27::native
