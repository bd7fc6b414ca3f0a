/*
 * Exercises the reading of a save's status and of the league, club and nation its manager is in
 * charge of. Each test starts from its own fresh save and writes rows with raw SQL, then compares
 * what the readers return. One helper lays down nations, a club, leagues and players, and the
 * other adds the save_meta row that refers to them by id, so the ids in the two must agree.
 */
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "db/managed_league.hpp"
#include "db/read_status.hpp"
#include "db_test_support.hpp"
#include "json/encode.hpp"

namespace tessary::db {
namespace {

using testing::exec;

// Both strings are spliced in as they are after the fixed columns, so a non-empty one must begin
// with a comma, and the two must list the same columns in the same order. Text values need their
// own SQL quotes. Two empty strings give the base row, with manager_uid 0 and no club or nation.
void add_meta(Connection& db, std::string_view columns, std::string_view values) {
    exec(db, fmt::format("INSERT INTO save_meta (save_id, save_year, fm_version, last_read_at, native_count, "
                         "reader_version, manager_uid{}) VALUES ('s', 2026, 'v', 500, 9, 'r1', 0{})",
                         columns, values));
}

// A world of one managed club whose players span two competitions, and a reference league.
void add_world(Connection& db) {
    exec(db, "INSERT INTO nation (id, name) VALUES (1, 'England'), (2, 'Spain');"
             "INSERT INTO club (id, name) VALUES (10, 'Town');"
             "INSERT INTO league (id, name, tier, nation_id, reputation) VALUES "
             "(100, 'Premier', 1, 1, 9000), (101, 'Reserves', 4, 1, 1000), (200, 'Liga', 1, 2, 8000);");
    // The uid runs on across both competitions: players 1 and 2 go to 100, players 3 to 5 to 101.
    // That makes 101 the larger group although its league has the lower reputation.
    int uid = 1;
    for (auto [competition, count] : {std::pair{100, 2}, std::pair{101, 3}}) {
        for (int i = 0; i < count; ++i, ++uid)
            exec(db, fmt::format("INSERT INTO player (uid, idx, age, dob_year, native_club_id, "
                                 "native_competition_id) VALUES ({}, {}, 20, 2000, 10, {})",
                                 uid, uid, competition));
    }
    // This player has a club but no competition, so the count has to cope with a NULL.
    exec(db, "INSERT INTO player (uid, idx, age, dob_year, native_club_id) VALUES (50, 50, 20, 2000, 10)");
}

TEST(ReadStatus, ReadsTheNewestRowAndTheLastFullRead) {
    Connection db = testing::fresh_save();
    add_meta(db, ", plugin_version, game_date_packed, prev_read_at, fm_pid, fm_started_at",
             ", 'p2', 777, 400, 5, 6");
    // The fast read is the newer row, yet the expected last_log_at is 10, because only the native
    // read counts as a full one. The expected last_fast_read_at stays null, so it is not taken
    // from this log either.
    exec(db, "INSERT INTO read_log (read_at, source, players_touched, duration_ms) VALUES "
             "(10, 'native', 1, 1), (20, 'fast', 1, 1)");
    auto status = read_status(db);
    ASSERT_TRUE(status) << status.error();
    // Comparing the dumped text also pins the order of the keys and that missing values are
    // written as null, not left out.
    EXPECT_EQ(json::encode(*status).dump(),
              R"({"save_id":"s","last_read_at":500,"native_count":9,"plugin_count":null,)"
              R"("reader_version":"r1","plugin_version":"p2","last_log_at":10,"last_log_source":"native",)"
              R"("game_date_packed":777,"last_fast_read_at":null,"fast_reload_available":true,)"
              R"("prev_read_at":400,"prev_game_date_packed":null})");
}

TEST(ReadStatus, EmptySaveMetaStillReportsTheLog) {
    Connection db = testing::fresh_save();
    exec(db,
         "INSERT INTO read_log (read_at, source, players_touched, duration_ms) VALUES (10, 'native', 1, 1)");
    auto status = read_status(db);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->save_id, std::nullopt);
    EXPECT_EQ(status->last_log_at, 10);
    EXPECT_FALSE(status->fast_reload_available);

    // With only a fast read left, both log fields must become empty instead of falling back to it.
    exec(db, "DELETE FROM read_log; INSERT INTO read_log (read_at, source, players_touched, duration_ms) "
             "VALUES (10, 'fast', 1, 1)");
    status = read_status(db);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->last_log_at, std::nullopt);
    EXPECT_EQ(status->last_log_source, std::nullopt);
}

TEST(ReadStatus, RefusesAWronglyTypedColumn) {
    Connection db = testing::fresh_save();
    add_meta(db, "", "");
    exec(db, "UPDATE save_meta SET native_count = 'many'");
    auto status = read_status(db);
    ASSERT_FALSE(status);
    // The index counts from zero in the order of the selected columns, so moving native_count in
    // the query changes this message.
    EXPECT_EQ(status.error(), "Invalid column type Text at index: 2, name: native_count");
}

TEST(ManagedScope, IsAbsentWithoutClubNationOrManager) {
    Connection db = testing::fresh_save();
    // Having no scope is a success holding an empty optional, not an error, both with no save_meta
    // row and with one that names no club or nation.
    EXPECT_EQ(human_managed_scope(db).value(), std::nullopt);
    add_meta(db, "", "");
    exec(db, "UPDATE save_meta SET manager_uid = 0");
    EXPECT_EQ(human_managed_scope(db).value(), std::nullopt);
}

TEST(ManagedScope, ClubScopeTakesTheCompetitionOfMostPlayers) {
    Connection db = testing::fresh_save();
    add_world(db);
    add_meta(db, ", managed_club_id, managed_nation_id, reference_league_id, manager_roster",
             ", 10, 2, 200, '[{\"entity_id\":10,\"club_id\":10}]'");
    auto scope = human_managed_scope(db);
    ASSERT_TRUE(scope) << scope.error();
    ASSERT_TRUE(*scope);
    // League 101 wins with three players against two in 100. The reference league keeps the id and
    // name of 200, but its reputation is given as 1000, the managed league's figure, not the 8000
    // stored for 200. The managed nation stays 2 although the league belongs to nation 1.
    EXPECT_EQ(
        json::encode(**scope).dump(),
        R"({"human_uid":0,"managed_club_id":10,"managed_club_name":"Town","managed_nation_id":2,)"
        R"("managed_nation_name":"Spain","managed_league_id":101,"managed_league_name":"Reserves",)"
        R"("managed_league_reputation":1000,"managed_league_tier":4,"managed_league_nation_id":1,)"
        R"("reference_league_id":200,"reference_league_name":"Liga","reference_league_reputation":1000,)"
        R"("roster":[{"entity_id":10,"club_id":10,"club_name":"Town","nation_id":null,"nation_name":null,)"
        R"("primary":false,"manual":false}]})");
}

TEST(ManagedScope, NationOnlyScopeUsesTheReferenceLeague) {
    Connection db = testing::fresh_save();
    add_world(db);
    add_meta(db, ", managed_nation_id, reference_league_id", ", 1, 200");
    auto scope = human_managed_scope(db);
    ASSERT_TRUE(scope && *scope);
    const ManagedScope& s = **scope;
    EXPECT_EQ(s.managed_club_id, std::nullopt);
    EXPECT_EQ(s.managed_nation_name, "England");
    // Without a club there are no players to count, so the league stays empty even though nation 1
    // has leagues.
    EXPECT_EQ(s.managed_league_id, std::nullopt);
    EXPECT_EQ(s.managed_league_tier, std::nullopt);
    // With no managed league, the figure is league 200's own.
    EXPECT_EQ(s.reference_league_reputation, 8000);
    EXPECT_TRUE(s.roster.empty());
}

TEST(ManagedLeague, TierAndNationNeverFail) {
    Connection db = testing::fresh_save();
    EXPECT_EQ(managed_league_tier_nation(db).tier, std::nullopt);
    add_world(db);
    add_meta(db, ", managed_club_id", ", 10");
    auto found = managed_league_tier_nation(db);
    EXPECT_EQ(found.tier, 4);
    EXPECT_EQ(found.nation_id, 1);
    // The lookup returns a plain value with no error channel, so a failing query has to show as
    // empty fields. This step comes last because the save has no league table afterwards.
    exec(db, "DROP TABLE league");
    EXPECT_EQ(managed_league_tier_nation(db).nation_id, std::nullopt);
}

} // namespace
} // namespace tessary::db
