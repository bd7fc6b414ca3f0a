#pragma once

#include <cstdint>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"
#include "reader/stats.hpp"

// A read's statistics into player_stats: the season summed over the competition rows, overridden field
// by field by the player's own season block where he has one, and his all-time career figures.
namespace tessary::ingest {

struct MergedStats {
    reader::SeasonTotalsByUid season;
    reader::CareerTotalsByUid career;
};

// Completes the season map with every player's season block and builds the career map from the career
// counters and the international figures of the record. Players without a record address are skipped.
MergedStats merge_season_blocks(const reader::MemorySource& memory,
                                const std::vector<reader::NativePlayer>& players,
                                reader::SeasonTotalsByUid season);

// Reads, merges and writes a full read's statistics; gives the number of players with season totals.
// A failed season write is returned before the career figures are written.
Result<std::int64_t> ingest_stats(db::Connection& connection, const reader::MemorySource& memory,
                                  const std::vector<reader::NativePlayer>& players);

} // namespace tessary::ingest
