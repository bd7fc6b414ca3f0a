#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "db/connection.hpp"

// Single-row writers of the reference tables club, league and nation. Each inserts the row or updates
// the stored one in place (rows are never deleted), runs inside whatever transaction the caller holds and
// gives the rows changed or SQLite's error. What a NULL does to a stored value differs per table and
// column; the comments say which.
namespace tessary::db {

struct ClubRow {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> short_name;
    std::optional<std::int64_t> parent_club_id;
    std::optional<std::int64_t> league_id;
    std::optional<std::int64_t> nation_id;
    std::optional<std::int32_t> reputation;
};

struct LeagueRow {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::int32_t> tier;
    std::optional<std::int64_t> nation_id;
    std::optional<std::int32_t> reputation;
};

struct NationRow {
    std::int64_t id = 0;
    std::string name; // the game's display name; the EU flags follow from it
    std::optional<std::string> code3;
    std::optional<std::string> adjective;
    std::optional<std::string> short_name;
};

// Every column takes the new value, NULL included: a club written without a parent loses its parent.
Result<std::int64_t> upsert_club(Connection& connection, const ClubRow& row);
// Name and nation take the new values; a NULL tier or reputation keeps the stored one.
Result<std::int64_t> upsert_league(Connection& connection, const LeagueRow& row);
// The name and the four EU flags (computed from the name) always take the new values; a NULL code,
// adjective or short name keeps the stored one.
Result<std::int64_t> upsert_nation(Connection& connection, const NationRow& row);

} // namespace tessary::db
