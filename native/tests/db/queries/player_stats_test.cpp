/*
 * Tests reading statistics rows back from player_stats, first through the query function and then
 * through the command that answers JSON. Rows go in as raw SQL by way of insert_stats, so a test
 * can store a value of the wrong type or leave columns NULL, and the answer is then compared by
 * uid order, by whole row or by exact error text. Command tests must hand their connection to
 * open() before a call can reach the table; a call made earlier gets the answer for no open save.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../writers/writer_fixture.hpp"
#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "command_test.hpp"
#include "db/commands/player_profile.hpp"
#include "db/queries/player_stats.hpp"
#include "poisoned_lock.hpp"

// Statistics rows: the column list against the table, the mapper's storage rules, and the bulk command's
// chunks, order and failures.
namespace tessary::db {
namespace {

using Json = nlohmann::ordered_json;
using queries::PlayerStatsRow;

// Both strings are pasted into the SQL unquoted, so callers write SQL literals and quote text
// themselves. The two defaults belong together: a caller that names other columns must pass
// matching values too, and the default apps and goals are then left out of the row.
void insert_stats(Connection& connection, std::int64_t uid, std::string_view columns = "apps, goals",
                  std::string_view values = "10, 2") {
    testing::exec(connection,
                  fmt::format("INSERT INTO player_stats (uid, {}) VALUES ({}, {})", columns, uid, values));
}

// Order and duplicates are kept, so comparing the result also checks how the rows were sorted.
std::vector<std::int64_t> uids_of(const std::vector<PlayerStatsRow>& rows) {
    std::vector<std::int64_t> uids;
    for (const auto& row : rows)
        uids.push_back(row.uid);
    return uids;
}

// A failed query becomes an exception, which fails the running test with the database's text.
// Tests that expect an error call the query directly.
std::vector<PlayerStatsRow> stats_for(Connection& connection, const std::vector<std::int64_t>& uids) {
    auto rows = queries::query_player_stats_for(connection, uids);
    if (!rows) throw std::runtime_error(rows.error());
    return std::move(*rows);
}

// Columns are selected by name, so the table's own column order does not matter; a column the table has
// and the list lacks would never reach the page.
TEST(PlayerStats, ColumnListNamesEveryColumnOfTheTableOnce) {
    Connection connection = testing::fresh_save();
    auto table =
        testing::query_rows(connection, "SELECT name FROM pragma_table_info('player_stats') ORDER BY name");
    // Preparing is enough to read the result's column names, so the table can stay empty. A listed
    // name that the table lacks already fails here.
    auto statement = connection.prepare(fmt::format("SELECT {} FROM player_stats", queries::STATS_COLUMNS));
    ASSERT_TRUE(statement) << statement.error();
    std::vector<std::string> listed;
    for (int i = 0; i < statement->column_count(); ++i)
        listed.push_back(statement->column_name(i));
    // The sizes are compared before sorting, to tie the constant to the list itself. A column
    // listed twice would also break the equality below, because a table's column names are unique.
    EXPECT_EQ(listed.size(), queries::STATS_COLUMN_COUNT);
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> columns;
    for (const auto& row : table)
        columns.push_back(row[0]);
    EXPECT_EQ(listed, columns);
}

TEST(PlayerStats, EachChunkAnswersAscendingByUidInTheOrderOfTheChunks) {
    Connection connection = testing::fresh_save();
    for (std::int64_t uid : {10, 20, 30})
        insert_stats(connection, uid);
    // The request order is not kept within a chunk: 30, 10, 20 comes back as 10, 20, 30.
    EXPECT_EQ(uids_of(stats_for(connection, {30, 10, 20})), (std::vector<std::int64_t>{10, 20, 30}));
    // A uid without a row (99) is left out rather than answered as an empty row, and the repeated
    // 30 gives one row.
    EXPECT_EQ(uids_of(stats_for(connection, {30, 99, 30, 10})), (std::vector<std::int64_t>{10, 30}));
    EXPECT_TRUE(stats_for(connection, {}).empty());

    // 501 uids: the first 500 in one statement, the last on its own, its row after theirs.
    std::vector<std::int64_t> uids;
    // Uids 1000 to 1499 fill the first chunk exactly, and only the five multiples of 100 get a
    // row.
    for (std::int64_t uid = 1'000; uid < 1'500; ++uid) {
        uids.push_back(uid);
        if (uid % 100 == 0) insert_stats(connection, uid);
    }
    // Uid 10 is the smallest but is asked for last, so it falls into the second chunk. A sort over
    // the whole answer would put it first; the expected list has it last.
    uids.push_back(10);
    EXPECT_EQ(uids_of(stats_for(connection, uids)),
              (std::vector<std::int64_t>{1'000, 1'100, 1'200, 1'300, 1'400, 10}));
}

TEST(PlayerStats, CareerOnlyRowsKeepTheirSeasonFieldsNull) {
    Connection connection = testing::fresh_save();
    insert_stats(connection, 7,
                 "career_goals, career_apps, career_league_goals, career_league_apps, intl_caps, intl_goals, "
                 "youth_apps, youth_goals",
                 "1, 2, 3, 4, 5, 6, 7, 8");
    auto rows = stats_for(connection, {7});
    ASSERT_EQ(rows.size(), 1u);
    // Fields not set here stay empty, so the whole-row comparison also proves that no season
    // column was filled with a zero.
    PlayerStatsRow expected{.uid = 7};
    expected.career_goals = 1;
    expected.career_apps = 2;
    expected.career_league_goals = 3;
    expected.career_league_apps = 4;
    expected.intl_caps = 5;
    expected.intl_goals = 6;
    expected.youth_apps = 7;
    expected.youth_goals = 8;
    EXPECT_EQ(rows[0], expected);
    Json json = Json::parse(json::encode(rows[0]).dump());
    EXPECT_TRUE(json["starts"].is_null());
    EXPECT_TRUE(json["sub_apps"].is_null());
    EXPECT_TRUE(json["form_json"].is_null());
}

// Each case stores one odd row beside a normal one and expects either mapped values or an exact
// message. The index in a message is the column's place in the selected list, not in the INSERT:
// goals is reported at 3 although the INSERT names it second.
TEST(PlayerStats, MapperTakesIntegersAsRealsAndRefusesOtherStorageClasses) {
    struct Case {
        std::string_view columns;
        std::string_view values;
        std::string error; // empty: maps
    };
    const Case cases[] = {
        {"xg, avg_rating, form_json", "3, 7.25, '[6.5]'", ""},
        {"goals", "1.5", "Invalid column type Real at index: 3, name: goals"},
        {"sub_apps", "'two'", "Invalid column type Text at index: 68, name: sub_apps"},
        {"xa", "'x'", "Invalid column type Text at index: 6, name: xa"},
        {"form_json", "X'35'", "Invalid column type Blob at index: 39, name: form_json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        Connection connection = testing::fresh_save();
        // Player 1's row is well formed, so a case with an error shows that one bad row fails the
        // whole answer instead of being dropped.
        insert_stats(connection, 1);
        insert_stats(connection, 2, c.columns, c.values);
        auto rows = queries::query_player_stats_for(connection, std::vector<std::int64_t>{1, 2});
        if (!c.error.empty()) {
            ASSERT_FALSE(rows);
            EXPECT_EQ(rows.error(), c.error);
            continue;
        }
        ASSERT_TRUE(rows) << rows.error();
        ASSERT_EQ(rows->size(), 2u);
        // Index 1 is player 2, since rows ascend by uid. His xg was written as the integer 3 and
        // must read as 3.0.
        EXPECT_EQ((*rows)[1].xg, 3.0);
        EXPECT_EQ((*rows)[1].avg_rating, 7.25);
        EXPECT_EQ((*rows)[1].form_json, "[6.5]");
    }
}

// Registers the profile commands with the harness and fixes the command name, so that tests pass
// only the JSON arguments.
class PlayerStatsCommand : public testkit::CommandTest {
protected:
    PlayerStatsCommand() : CommandTest(player_profile_commands()) {}
    app::Reply call(std::string_view arguments) { return reply("db_query_player_stats_for", arguments); }
};

TEST_F(PlayerStatsCommand, AnswersTheRowsAsObjectsOfSixtyNineKeysInColumnOrder) {
    Connection connection = testing::fresh_save();
    // 1e999 is too large for a double, so SQLite stores infinity. The columns left out, apps among
    // them, stay NULL.
    insert_stats(connection, 5, "xg, distance_km, starts", "0.5, 1e999, 3");
    open(std::move(connection));
    // Uid 6 has no row, so one object is expected and no placeholder for him.
    auto reply = call(R"({"uids":[5,6]})");
    ASSERT_TRUE(reply.ok) << reply.json;
    Json rows = Json::parse(reply.json);
    ASSERT_EQ(rows.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : rows[0].items())
        keys.push_back(key);
    // The key order can be compared only because Json is ordered_json; the library's default
    // object type would sort the keys by name.
    std::vector<std::string> expected(json::field_names<PlayerStatsRow>.begin(),
                                      json::field_names<PlayerStatsRow>.end());
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(rows[0]["uid"], 5);
    EXPECT_TRUE(rows[0]["apps"].is_null());
    EXPECT_EQ(rows[0]["xg"], 0.5);
    EXPECT_TRUE(rows[0]["distance_km"].is_null()); // an infinity is no number
    EXPECT_EQ(rows[0]["starts"], 3);
}

TEST_F(PlayerStatsCommand, AnswersNoRowsWithoutASaveAndRefusesMalformedUids) {
    // This call has to come before open(): it shows that real uids give an empty list, not an
    // error, while no save is open.
    EXPECT_EQ(call(R"({"uids":[1,2]})").json, "[]");
    open(testing::fresh_save());
    EXPECT_EQ(call(R"({"uids":[]})").json, "[]");
    struct Case {
        std::string_view arguments;
        std::string_view reason;
    };
    // The last number is 2^63, one more than the largest signed 64-bit value, so it is refused
    // instead of wrapping to a negative uid.
    const Case cases[] = {
        {"{}", "command db_query_player_stats_for missing required key uids"},
        {R"({"uids":5})", "invalid type: integer `5`, expected a sequence"},
        {R"({"uids":[1.5]})", "invalid type: floating point `1.5`, expected i64"},
        {R"({"uids":[9223372036854775808]})", "invalid value: integer `9223372036854775808`, expected i64"},
    };
    for (const auto& c : cases) {
        auto reply = call(c.arguments);
        EXPECT_FALSE(reply.ok);
        // A failed reply carries its message as a JSON string, so it is parsed before being
        // compared with plain text.
        EXPECT_EQ(Json::parse(reply.json),
                  fmt::format("invalid args `uids` for command `db_query_player_stats_for`: {}", c.reason));
    }
}

TEST_F(PlayerStatsCommand, AnswersADatabaseErrorOrAPoisonedLockAsItsText) {
    Connection connection = testing::fresh_save();
    testing::exec(connection, "DROP TABLE player_stats");
    open(std::move(connection));
    EXPECT_EQ(call(R"({"uids":[1]})").json, R"("no such table: player_stats")");
    // Poisoning comes second because it hides the first error: the table is still missing, yet the
    // second call reports the lock, which shows that the lock is checked before the query runs.
    testkit::poison_lock(harness.states().get<app::SaveDb>());
    EXPECT_EQ(call(R"({"uids":[1]})").json, R"("poisoned lock: another task failed inside")");
}

} // namespace
} // namespace tessary::db
