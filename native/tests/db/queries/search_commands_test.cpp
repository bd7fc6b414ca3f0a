/*
 * Calls the player search commands by name with JSON filters and compares their answers as text or
 * parsed JSON. The fixture writes a save to disk, opens it for the harness and can fill the
 * read-only slot as well, since counts may run on either connection. The tests cover the answers
 * without a save, agreement between page, count and total, and the error texts for bad filters, a
 * missing table and a poisoned lock.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "command_test.hpp"
#include "db/commands/player_search.hpp"
#include "poisoned_lock.hpp"
#include "search_fixture.hpp"

// The three search commands through the dispatcher, as the page calls them.
namespace tessary::db {
namespace {

using Json = nlohmann::ordered_json;

// Keeps the save in a file, because two connections have to see the same data.
class SearchCommands : public testkit::CommandTest {
protected:
    SearchCommands() : CommandTest(player_search_commands()) {}
    // A save on disk written by the bulk writer, open read-write (and read-only when asked).
    void open_save(std::size_t players, bool with_read_only) {
        {
            // The writer closes at the end of the block, before the harness gets a connection of
            // its own.
            Connection writer = file.open();
            auto rows = testing::plausible_rows(players);
            BulkWriteStats stats;
            ASSERT_TRUE(write_players_bulk(writer, rows, false, stats));
        }
        open(file.open());
        // The guard is a temporary, so the lock is held only until the end of this statement.
        if (with_read_only) **harness.states().get<app::SaveDbRo>().lock() = *open_ro_connection(file.path());
    }

    testing::SaveFile file;
};

// No open save is a normal state for the page: the commands succeed with an empty list, an empty
// page or zero.
TEST_F(SearchCommands, AnswerEmptyResultsWithNoSaveOpen) {
    EXPECT_EQ(call("db_query_players", R"({"filter":{}})"), "[]");
    EXPECT_EQ(call("db_query_players_counted", R"({"filter":{}})"), R"({"rows":[],"total":0})");
    EXPECT_EQ(call("db_count_players", R"({"filter":{}})"), "0");
}

TEST_F(SearchCommands, PageCountAndTotalAgreeOnEitherConnection) {
    open_save(30, false);
    // The limit and offset shape the rows but not the total: 5 rows of 30 players.
    Json counted = Json::parse(call("db_query_players_counted", R"({"filter":{"limit":5,"offset":2}})"));
    EXPECT_EQ(counted["rows"].size(), 5u);
    EXPECT_EQ(counted["total"], 30);
    EXPECT_EQ(counted["rows"][0].size(), queries::PLAYER_LIST_JSON_MEMBERS);
    EXPECT_EQ(call("db_count_players", R"({"filter":{"limit":5}})"), "30"); // read-only slot empty
    Json page = Json::parse(call("db_query_players", R"({"filter":{"limit":5,"offset":2}})"));
    EXPECT_EQ(page, counted["rows"]);

    **harness.states().get<app::SaveDbRo>().lock() = *open_ro_connection(file.path());
    // The same count again, now with the read-only slot filled.
    EXPECT_EQ(call("db_count_players", R"({"filter":{}})"), "30");
}

// Covers names in lower case, a lower bound and an upper bound alone. The page needs the scores on
// the read-write connection while the count runs on the read-only one, and both must come to the
// same number.
TEST_F(SearchCommands, ARoleFitCountOnTheReadOnlyConnectionAnswersTheTotalOfThePage) {
    open_save(30, true);
    for (std::string filter : {R"({"role_attr_weights":[["pace",5],["finishing",3]],"role_fit_min":10})",
                               R"({"role_attr_weights":[["Pace",5],["Finishing",3]],"role_fit_min":40})",
                               R"({"role_attr_weights":[["Pace",1]],"role_fit_max":60})"}) {
        SCOPED_TRACE(filter);
        // Counted first, while the save holds no cache of the role, then after the page built it.
        const std::string before = call("db_count_players", R"({"filter":)" + filter + "}");
        Json counted = Json::parse(call("db_query_players_counted", R"({"filter":)" + filter + "}"));
        // The count answers plain text, so the total is dumped back to text for the comparison.
        EXPECT_EQ(before, counted["total"].dump());
        EXPECT_EQ(call("db_count_players", R"({"filter":)" + filter + "}"), counted["total"].dump());
    }
}

// No save is open here, and a good filter would answer an empty result. An error text therefore
// shows that the filter is decoded before the state is looked at.
TEST_F(SearchCommands, RejectAMissingOrMalformedFilterBeforeLocking) {
    EXPECT_EQ(
        call("db_query_players", "{}", false),
        R"("invalid args `filter` for command `db_query_players`: command db_query_players missing required )"
        R"(key filter")");
    EXPECT_EQ(
        call("db_count_players", "{}", false),
        R"("invalid args `filter` for command `db_count_players`: command db_count_players missing required )"
        R"(key filter")");
    EXPECT_EQ(call("db_query_players", R"({"filter":5})", false),
              R"("invalid args `filter` for command `db_query_players`: invalid type: integer `5`, expected )"
              R"(struct PlayerFilter")");
    // Sends raw bytes in place of JSON, which has an error text of its own.
    auto bytes = harness.call_bytes("db_query_players_counted", "raw");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->json,
              R"("invalid args `filter` for command `db_query_players_counted`: command )"
              R"(db_query_players_counted expected a value for key filter but the IPC call used a )"
              R"(bytes payload")");
}

TEST_F(SearchCommands, AnswerAPoisonedLockAndDatabaseErrorsAsText) {
    open_save(3, false);
    {
        auto guard = harness.states().get<app::SaveDb>().lock();
        ASSERT_TRUE(guard);
        // Even an empty filter needs this table, so dropping it makes the plainest search fail.
        ASSERT_TRUE((**guard)->execute_batch("DROP TABLE player_position"));
    }
    EXPECT_EQ(call("db_query_players", R"({"filter":{}})", false), R"("no such table: player_position")");
    testkit::poison_lock(harness.states().get<app::SaveDb>());
    // The read-only slot was left empty, so the count also goes through the poisoned state.
    for (auto name : {"db_query_players", "db_query_players_counted", "db_count_players"})
        EXPECT_EQ(call(name, R"({"filter":{}})", false), R"("poisoned lock: another task failed inside")");
}

} // namespace
} // namespace tessary::db
