#pragma once

#include <cstdint>
#include <string>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/memory.hpp"

// The human manager's scouting knowledge of players, stored per player for Scout mode, and the stamp in
// scout_meta that tells Scout mode it has been stored.
namespace tessary::scout {

// Reads the knowledge out of game memory and writes each listed player's tier and scouting percentage
// into `player`, statement by statement; gives the number of stored players updated. Players missing
// from the list keep what they have; an error stops it with the updates before it kept.
Result<std::int64_t> ingest_knowledge(db::Connection& connection, const reader::MemorySource& memory);

// Marks scout_meta populated for `player_count` players at the time text given.
VoidResult stamp_scout_meta(db::Connection& connection, std::int64_t player_count,
                            const std::string& populated_at);

// "2026-01-31T09:05:00Z" for a count of seconds since 1970-01-01 00:00:00 UTC (negative counts as 0).
std::string format_utc_iso8601(std::int64_t unix_seconds);
// The current UTC time in that form.
std::string utc_now_iso8601();

} // namespace tessary::scout
