#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/memory.hpp"
#include "reader/national_squad.hpp"
#include "reader/record.hpp"

// The nations' current squads in national_squad, per level with the players' international numbers.
namespace tessary::ingest {

// "7:26 12:23 40:23": the five nations with the most entries (every entry counts, repeats included),
// largest first, equal counts by nation id.
std::string largest_squads_summary(const std::vector<reader::NationalSquadEntry>& entries);

// Reads every squad of the game, logs a one-line summary and replaces the whole table with them (an
// empty read empties it); gives the number of entries read.
Result<std::int64_t> ingest_national_squads(db::Connection& connection, const reader::MemorySource& memory,
                                            const std::vector<reader::NativePlayer>& players);

// Replaces the whole table with the entries; a later entry of the same nation, level and player wins.
// Either all of it happens or, on an error, the table keeps its previous squads.
VoidResult replace_national_squads(db::Connection& connection,
                                   const std::vector<reader::NationalSquadEntry>& entries);

// Replaces, at every level, the squads of the nations present among the entries; other nations keep
// theirs. Either all of it happens or nothing.
VoidResult replace_national_squad(db::Connection& connection,
                                  const std::vector<reader::NationalSquadEntry>& entries);

} // namespace tessary::ingest
