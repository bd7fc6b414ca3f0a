#pragma once

#include <cstdint>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"

// A player's nationalities beyond his primary one, and the caps that tie him to his primary nation. Rows
// of player_nationality only ever grow: an existing row keeps its status and caps, except that the caps
// step rewrites the primary-nation row of every capped player.
namespace tessary::ingest {

// The caps step of an ingest, in one transaction of its own: every player with senior caps is declared
// for the nation of his player row, all caps counted as competitive. A player without that nationality
// row is left alone.
VoidResult lock_international_caps(db::Connection& connection,
                                   const std::vector<reader::NativePlayer>& players);

// Adds the further nationalities the game lists for each player (from his record in memory) as "NoInfo"
// rows, in one transaction; gives the number of rows actually added.
Result<std::int64_t> insert_nationalities(db::Connection& connection, const reader::MemorySource& memory,
                                          const std::vector<reader::NativePlayer>& players);

// Resolves the raw demonym lists of nat_raw into nationality rows: a demonym names the primary nation
// of the first player whose list begins with it. Gives the number of matched pieces (rows added or not).
// No transaction of its own: rows added before a failure stay.
Result<std::int64_t> resolve_nationality_pool(db::Connection& connection);

} // namespace tessary::ingest
