#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/statement.hpp"
#include "reader/stats.hpp"

// The season and career statistics of player_stats. Which season columns hold a value and which NULL
// follows where the totals came from: the summed competition rows, the player's season block, or the
// block's detail part.
namespace tessary::db {

// The season statement: uid and 59 season columns bound to ?1..?60; a written row is replaced whole.
extern const std::string_view SQL_UPSERT_STATS;

// Whether an entry is plausible enough to store: at most 120 appearances, 12,000 minutes, 120 rated
// matches and 200 goals. Other entries are skipped and their stored rows stay.
bool passes_stats_filter(const reader::StatTotals& totals);

// Binds one entry to the 60 parameters of the season statement or of the quick statement.
VoidResult bind_stats_row(Statement& statement, std::uint32_t uid, const reader::StatTotals& totals);

// The season totals of a full read, in one transaction; gives the number of entries of the map.
Result<std::int64_t> write_season_stats(Connection& connection, const reader::SeasonTotalsByUid& season);

// The career and international columns, leaving the season columns of a stored row as they are; in one
// transaction; gives the number of entries of the map.
Result<std::int64_t> write_player_career_all(Connection& connection, const reader::CareerTotalsByUid& career);

// The quick refresh's statement: the season statement as an upsert that keeps every stored value the
// refresh binds as NULL, except the average rating, which always takes the new value.
std::string build_fast_stats_sql();

// The season totals of a quick refresh, in one transaction; gives the number of rows written.
Result<std::int64_t> write_stats_fast(Connection& connection, const reader::SeasonTotalsByUid& season);

} // namespace tessary::db
