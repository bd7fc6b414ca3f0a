#pragma once

#include <unordered_set>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"

// Rank figures of the reference tables: each league's tier within its nation, and each nation's
// national-team reputation.
namespace tessary::reader {

// Clears every league's tier, then ranks the leagues of each nation by reputation (highest first, the
// lower id first on a tie): 1, 2, 3, ... A league without a nation or a positive reputation stays
// without a tier. Failures only leave the tiers cleared (or as they were); nothing is reported.
void recompute_league_tiers(db::Connection& connection);

// The nations a read mentions: every player's nation (not 0) and every competition's nation.
std::unordered_set<std::uint32_t> mentioned_nations(const std::vector<NativePlayer>& players);

// Looks up the national teams of the mentioned nations in game memory (nothing at all when there are
// none) and stores each found reputation on its existing nation row. Fails only when the statement
// cannot be prepared; one nation's failed write keeps its stored reputation.
VoidResult write_national_team_reputations(db::Connection& connection, const MemorySource& memory,
                                           const std::vector<NativePlayer>& players);

} // namespace tessary::reader
