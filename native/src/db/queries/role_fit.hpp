#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/player_conditions.hpp"
#include "db/queries/player_filter.hpp"

// The role-fit cache: every player's current and projected fit for one role (attribute weights and
// optionally the slots it is played in), kept in the save's tables role_fit_now and role_fit_meta and
// rebuilt only when the role, its slots or the full read change.
namespace tessary::db::queries {

inline constexpr std::string_view ROLE_FIT_JOIN = " JOIN role_fit_now rf ON rf.uid = p.uid";

// A search reads the cache when it has weights and a bound on the fit.
bool needs_role_fit(const PlayerFilter& filter);

// "{weights}|{slots}|{read}": weights as key:weight sorted, slots sorted and distinct, the last full read.
std::string role_fit_cache_key(Connection& connection, const PlayerFilter& filter);

// The score of a player with 20 in every weighted attribute: the sum of |weight| * 20, or 1 when that is 0.
std::int64_t role_fit_divisor(const std::vector<AttrPair>& weights);

// Makes role_fit_now hold the filter's role, rebuilding both tables when their key differs. The tables are
// written outside any transaction. A read-only connection never writes the save: it reads the save's
// tables when they hold the role, and otherwise builds the same two tables as temporary tables of its own,
// which the unqualified names then find first.
VoidResult ensure_role_fit_cache(Connection& connection, const PlayerFilter& filter);

// The bounds of the filter on one column ("{column} >= ?" and/or "{column} <= ?", joined by " AND "), their
// values appended as reals.
std::string role_fit_bounds_clause(const PlayerFilter& filter, std::string_view column,
                                   std::vector<BoundValue>& values);

} // namespace tessary::db::queries
