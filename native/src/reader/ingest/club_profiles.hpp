#pragma once

#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/record.hpp"

// Completing the club rows from a read's players, inside the name resolution's transaction: finance and
// profile figures, affiliate clubs linked to the senior club that lists them, each club's league and
// nation by where its players play, and a reserve club's missing league or nation from its senior club.
namespace tessary::reader {

// Writes each club's profile figures, every field folded over the club's distinct profile records (a
// field two records give differently is written empty). A club without a row is created as "Club #id".
// Fails only when the statement cannot be prepared.
VoidResult write_club_profiles(db::Connection& connection, const std::vector<NativePlayer>& players);

// Links every listed affiliate that has a row, no senior club yet and ownership type 0 to the club that
// lists it; logs the number linked when it is not 0. Any failure ends the pass with its error.
Result<std::int64_t> link_affiliate_clubs(db::Connection& connection,
                                          const std::vector<NativePlayer>& players);

// Puts each club of the read in the competition most of its players play in, with that competition's
// nation (a club none of whose players has a competition loses its league and keeps its nation). Fails
// only when the statement cannot be prepared.
VoidResult write_league_membership(db::Connection& connection, const std::vector<NativePlayer>& players);

// A club with a senior club (not itself) takes the league and nation it lacks from the senior club's row.
void inherit_from_senior_clubs(db::Connection& connection);

} // namespace tessary::reader
