/*
 * Gives query tests a save in two stages: search_save writes players into a fresh database, then
 * club, league, nation and record_read add the reference rows and metadata a case needs through
 * the same connection. filter_from turns JSON into the filter that page_of runs, and uids_of
 * reduces the resulting rows to ids. Helpers that return a value throw on failure, because the
 * ASSERT macros work only in functions returning void.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../save_fixture.hpp"
#include "../writers/writer_fixture.hpp"
#include "db/queries/player_filter.hpp"
#include "db/queries/player_query.hpp"
#include "db/writers/bulk_player_writer.hpp"
#include "db/writers/reference_upserts.hpp"
#include "json/parse.hpp"

// Save databases for the search tests: generated players written through the load's bulk writer, with
// whatever a case changes on their rows first.
namespace tessary::db::testing {

// `count` generated players (uids ascending), each row passed to `adjust` before it is written.
inline Connection search_save(std::size_t count,
                              const std::function<void(std::size_t, reader::PlayerRow&)>& adjust = {}) {
    Connection connection = fresh_save();
    auto rows = plausible_rows(count);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // These fields are emptied before adjust runs, so a case finds in them only what it sets
        // itself; clearing them afterwards would wipe its changes.
        rows[i].native_club_id.reset();
        rows[i].native_competition_id.reset();
        rows[i].native_nation_id.reset();
        rows[i].club_reputation.reset();
        rows[i].positions.clear();
        if (adjust) adjust(i, rows[i]);
    }
    BulkWriteStats stats;
    auto written = write_players_bulk(connection, rows, false, stats);
    if (!written) throw std::runtime_error(written.error());
    return connection;
}

inline void record_read(Connection& connection, std::string save_id,
                        std::optional<std::int64_t> managed_club) {
    // The UPDATE below only changes rows that already exist, so the metadata must be recorded
    // first; on an empty table it would succeed and leave no managed club.
    auto recorded = record_save_meta(connection, meta_record(std::move(save_id), 1'000));
    ASSERT_TRUE(recorded) << recorded.error();
    if (managed_club) {
        auto set = connection.execute("UPDATE save_meta SET managed_club_id = ?1", *managed_club);
        ASSERT_TRUE(set) << set.error();
    }
}

// A failed ASSERT here ends only this helper, not the calling test. The same holds for league,
// nation and record_read.
inline void club(Connection& connection, ClubRow row) {
    auto done = upsert_club(connection, row);
    ASSERT_TRUE(done) << done.error();
}
inline void league(Connection& connection, LeagueRow row) {
    auto done = upsert_league(connection, row);
    ASSERT_TRUE(done) << done.error();
}
inline void nation(Connection& connection, NationRow row) {
    auto done = upsert_nation(connection, row);
    ASSERT_TRUE(done) << done.error();
}

inline queries::PlayerFilter filter_from(std::string_view json_text) {
    auto value = json::parse(json_text);
    if (!value) throw std::runtime_error(value.error());
    auto filter = json::decode<queries::PlayerFilter>(*value);
    if (!filter) throw std::runtime_error(filter.error());
    return *filter;
}

// Keeps the order of the rows, so comparing the result also checks the sorting.
inline std::vector<std::int64_t> uids_of(const std::vector<queries::PlayerListRow>& rows) {
    std::vector<std::int64_t> uids;
    for (const auto& row : rows)
        uids.push_back(row.uid);
    return uids;
}

inline queries::PlayerPage page_of(Connection& connection, const queries::PlayerFilter& filter) {
    auto page = queries::query_players(connection, filter, false, nullptr);
    if (!page) throw std::runtime_error(page.error());
    return std::move(*page);
}

} // namespace tessary::db::testing
