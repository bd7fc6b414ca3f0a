/*
 * Checks two reads behind a player's page against small SQLite saves: the attribute and position
 * rows of a list of players, and the value at a given percentile of one statistic. attrs_save and
 * stats_save build a save with known rows, the PlayerAttrs and StatPercentile tests run the
 * queries on it directly, and the PlayerPageCommands tests send JSON arguments to the commands.
 * The expected values are worked out from the inserted rows, so a change to either save builder
 * shifts the numbers in the tests that use it.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "app/managed_states.hpp"
#include "command_test.hpp"
#include "db/commands/player_page.hpp"
#include "db/queries/player_attrs.hpp"
#include "db/queries/stat_percentile.hpp"
#include "search_fixture.hpp"
#include "json/encode.hpp"

// A page's attributes and positions, and statistic percentiles: the queries, then the commands.
namespace tessary::db::queries {
namespace {

using db::testing::exec;
using db::testing::search_save;

// Players 10, 20, 30 and 40 with no attribute or position rows of their own yet.
Connection attrs_save() {
    Connection db = search_save(4, [](std::size_t i, reader::PlayerRow& row) { row.uid = (i + 1) * 10; });
    exec(db, "DELETE FROM player_attribute; DELETE FROM player_position");
    return db;
}

TEST(PlayerAttrs, AnswersByUidWithAttributesByKeyAndPositionsByFamiliarity) {
    Connection db = attrs_save();
    exec(db,
         "INSERT INTO player_attribute VALUES "
         "(30, 'pac', 15, NULL, NULL, NULL), (10, 'pac', 12, 'k3', 10, 14), (10, 'Acc', 9, NULL, 7, NULL), "
         "(20, 'fin', 18, NULL, NULL, NULL); "
         "INSERT INTO player_position VALUES (10, 'DC', 15), (10, 'ST', 20), (10, 'DM', 18), "
         "(20, 'GK', 1), (40, 'ST', 20)");
    // The list is out of order, asks for 10 twice and names 99, whom the save lacks. The answer
    // comes in uid order with 10 once. Player 40 is left out although he has a position row,
    // because a player needs an attribute row to appear; 30, with no position, stays in.
    const std::vector<std::int64_t> uids = {30, 10, 20, 40, 99, 10};
    auto answer = query_player_attrs(db, uids);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(
        json::encode(*answer).dump(),
        R"([{"uid":10,"attributes":[{"attr_key":"Acc","true_value":9,"knowledge":null,"masked_min":7,)"
        R"("masked_max":null},{"attr_key":"pac","true_value":12,"knowledge":"k3","masked_min":10,)"
        R"("masked_max":14}],"positions":[{"slot":"ST","familiarity":20},{"slot":"DM","familiarity":18},)"
        R"({"slot":"DC","familiarity":15}]},)"
        R"({"uid":20,"attributes":[{"attr_key":"fin","true_value":18,"knowledge":null,"masked_min":null,)"
        R"("masked_max":null}],"positions":[{"slot":"GK","familiarity":1}]},)"
        R"({"uid":30,"attributes":[{"attr_key":"pac","true_value":15,"knowledge":null,"masked_min":null,)"
        R"("masked_max":null}],"positions":[]}])");
}

TEST(PlayerAttrs, AsksInBatchesOf500AndNotAtAllForNoUids) {
    Connection db = attrs_save();
    exec(db, "INSERT INTO player_attribute VALUES (10, 'pac', 12, NULL, NULL, NULL), "
             "(40, 'pac', 16, NULL, NULL, NULL); INSERT INTO player_position VALUES (40, 'ST', 20)");
    // Uid 5 belongs to no player, so it fills places in the batch without adding to the answer; 10
    // takes the last place of the first batch and 40 falls into the second.
    std::vector<std::int64_t> uids(499, 5);
    uids.push_back(10);
    uids.push_back(40); // the 501st
    std::vector<std::size_t> marks;
    sqlite3_trace_v2(
        db.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) -> int {
            // sqlite3_sql gives the text with its placeholders unfilled, so the question marks
            // show how many uids the statement takes.
            std::string_view sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            static_cast<std::vector<std::size_t>*>(context)->push_back(
                static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?')));
            return 0;
        },
        &marks);
    auto answer = query_player_attrs(db, uids);
    ASSERT_TRUE(answer) << answer.error();
    // Each batch runs two statements, one for attributes and one for positions, before the next
    // batch begins.
    EXPECT_EQ(marks, (std::vector<std::size_t>{500, 500, 1, 1}));
    ASSERT_EQ(answer->size(), 2u);
    EXPECT_EQ(answer->at(1).positions, (std::vector<PositionEntry>{{"ST", 20}}));

    marks.clear();
    auto none = query_player_attrs(db, {});
    // The callback writes through the address of marks, so tracing ends before marks goes out of
    // scope.
    sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_TRUE(marks.empty());
}

TEST(PlayerAttrs, AUidAskedInTwoBatchesComesOnceWithEachRowOnce) {
    Connection db = attrs_save();
    exec(db, "INSERT INTO player_attribute VALUES (10, 'pac', 12, NULL, NULL, NULL); "
             "INSERT INTO player_position VALUES (10, 'ST', 20)");
    // 500 copies land in the first batch and one in the second, so the rows of player 10 are read
    // twice and must not be added again the second time.
    std::vector<std::int64_t> uids(501, 10);
    auto answer = query_player_attrs(db, uids);
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_EQ(answer->size(), 1u);
    EXPECT_EQ(answer->at(0).attributes.size(), 1u);
    EXPECT_EQ(answer->at(0).positions.size(), 1u);
}

TEST(PlayerAttrs, AValueOfAnotherTypeFailsTheWholeCall) {
    struct Case {
        const char* row;
        const char* error;
    };
    // Indexes in the messages count from 0 in column order: true_value is 2, knowledge 3,
    // masked_min 4. 4294967296 is 2 to the 32nd, which cut to 32 bits would pass as 0; the query
    // reports it instead.
    const Case cases[] = {
        {"(10, 'pac', 12, 3, NULL, NULL)", "Invalid column type Integer at index: 3, name: knowledge"},
        {"(10, 'pac', 4294967296, NULL, NULL, NULL)", "Integer 4294967296 out of range at index 2"},
        {"(10, 'pac', 12, NULL, 1.5, NULL)", "Invalid column type Real at index: 4, name: masked_min"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Connection db = attrs_save();
        // A save written by a faulty build: the columns keep whatever type they were given.
        exec(db, "DROP TABLE player_attribute; CREATE TABLE player_attribute (uid INTEGER, attr_key TEXT, "
                 "true_value, knowledge, masked_min, masked_max)");
        exec(db, std::string("INSERT INTO player_attribute VALUES ") + c.row);
        const std::int64_t uids[] = {10};
        auto answer = query_player_attrs(db, uids);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.error);
    }
}

// `count` players with 900 minutes and goals 1..count (uid order), each playing ST at familiarity 20;
// `adjust` may change a player's statistics row before it is stored.
struct StatsLine {
    // The fields are strings because they go into the INSERT as written, which lets a test put
    // NULL in place of a number.
    std::string minutes = "900";
    std::string goals;
    std::string apps = "10";
    // Two values for two columns, passes_att and then passes_comp: 60 of 100 gives a pass_pct of
    // 60.
    std::string passes = "100, 60";
};
Connection stats_save(std::size_t count, const std::function<void(std::size_t, StatsLine&)>& adjust = {}) {
    Connection db = search_save(
        count, [](std::size_t i, reader::PlayerRow& row) { row.uid = static_cast<std::int64_t>(i) + 1; });
    exec(db, "DELETE FROM player_position");
    for (std::size_t i = 0; i < count; ++i) {
        // Player i has uid i + 1 and as many goals, so without adjustments the goals value at
        // offset n is n + 1.
        StatsLine line{.goals = std::to_string(i + 1)};
        if (adjust) adjust(i, line);
        exec(db, fmt::format("INSERT INTO player_stats (uid, minutes, goals, apps, passes_att, passes_comp, "
                             "pen_scored) VALUES ({}, {}, {}, {}, {}, 0); INSERT INTO player_position VALUES "
                             "({}, 'ST', 20)",
                             i + 1, line.minutes, line.goals, line.apps, line.passes, i + 1));
    }
    return db;
}

// Throws the query's error, so that a failed query cannot pass for the nullopt that means no
// value. The argument order differs from that of stat_percentile: pct comes early here, the slot
// last.
std::optional<double> percentile(Connection& db, std::string_view metric, std::int32_t pct,
                                 bool per90 = false, std::optional<std::string_view> slot = std::nullopt) {
    auto value = stat_percentile(db, metric, slot, per90, pct);
    if (!value) throw std::runtime_error(value.error());
    return *value;
}

// The offset is count times pct over 100 with the fraction dropped: 30 players at 70 give 21, so
// the 22nd value; 45 at 65 give 29.25, so offset 29 and 30 goals. A pct of -5 answers like 0, and
// 100, whose offset of 30 would lie past the last row, answers like 99. With 29 players there is
// no value.
TEST(StatPercentile, TakesTheNearestRankFromBelowAmongAtLeast30Players) {
    Connection thirty = stats_save(30);
    EXPECT_EQ(percentile(thirty, "goals", 70), 22.0); // offset 21
    EXPECT_EQ(percentile(thirty, "goals", 0), 1.0);
    EXPECT_EQ(percentile(thirty, "goals", -5), 1.0);
    EXPECT_EQ(percentile(thirty, "goals", 99), 30.0);
    EXPECT_EQ(percentile(thirty, "goals", 100), 30.0);

    Connection many = stats_save(45);
    EXPECT_EQ(percentile(many, "goals", 65), 30.0); // offset 29

    Connection few = stats_save(29);
    EXPECT_EQ(percentile(few, "goals", 50), std::nullopt);
}

TEST(StatPercentile, ScalesOnlyCountsOtherThanMinutesAndAppsPerNinety) {
    Connection db = stats_save(30);
    // 900 minutes make ten nineties, so 22 goals become 2.2.
    EXPECT_EQ(percentile(db, "goals", 70, true), 2.2);
    EXPECT_EQ(percentile(db, "minutes", 70, true), 900.0);
    EXPECT_EQ(percentile(db, "apps", 70, true), 10.0);
    EXPECT_EQ(percentile(db, "pass_pct", 70, true), 60.0);
    EXPECT_EQ(percentile(db, "pass_pct", 70, false), 60.0);
    // This metric stays at 22 with the flag set or not; pen_scored is 0 in these rows, so it
    // equals the goals.
    EXPECT_EQ(percentile(db, "non_penalty_goals", 70, true), 22.0);
    EXPECT_EQ(percentile(db, "non_penalty_goals", 70, false), 22.0);
}

TEST(StatPercentile, CountsPlayersWithEnoughMinutesAndAMissingCountAsNought) {
    // 31 players: the first plays 449 minutes and never counts, the second no goals at all.
    Connection db = stats_save(31, [](std::size_t i, StatsLine& line) {
        if (i == 0) line.minutes = "449";
        if (i == 1) line.goals = "NULL";
        if (i == 2) line.minutes = "450";
    });
    // Thirty players count, with goals 0, 3, 4 and so on up to 31: the NULL is read as 0 and comes
    // lowest, and 450 minutes are just enough. At 99 the offset is 29, the last of them.
    EXPECT_EQ(percentile(db, "goals", 0), 0.0);
    EXPECT_EQ(percentile(db, "goals", 99), 31.0);
    // A ratio that is NULL for a player leaves him out: now 29 remain.
    exec(db, "UPDATE player_stats SET passes_att = NULL WHERE uid = 2");
    EXPECT_EQ(percentile(db, "pass_pct", 50), std::nullopt);
    // A player without a statistics row never counts.
    exec(db, "DELETE FROM player_stats WHERE uid = 3");
    // Player 2 still counts for goals; without player 3 there are 29 left, one too few.
    EXPECT_EQ(percentile(db, "goals", 0), std::nullopt);
}

TEST(StatPercentile, FoldsTheSlotAndSkipsUnknownMetrics) {
    Connection db = stats_save(30);
    EXPECT_EQ(percentile(db, "goals", 0, false, "STC"), 1.0);
    EXPECT_EQ(percentile(db, "goals", 0, false, "ST"), 1.0);
    EXPECT_EQ(percentile(db, "goals", 0, false, "AML"), std::nullopt);
    EXPECT_EQ(percentile(db, "goals", 0, false, ""), std::nullopt);
    // Metric names are case-sensitive, and an unknown one gives no value instead of an error.
    EXPECT_EQ(percentile(db, "Goals", 0), std::nullopt);
    exec(db, "UPDATE player_position SET familiarity = 14 WHERE uid = 30");
    // At familiarity 14 player 30 no longer counts for the slot, which leaves 29; without a slot
    // he still counts.
    EXPECT_EQ(percentile(db, "goals", 0, false, "STC"), std::nullopt);
    EXPECT_EQ(percentile(db, "goals", 0), 1.0);
}

TEST(StatPercentile, ADatabaseFailureIsAnError) {
    Connection db = stats_save(0);
    exec(db, "DROP TABLE player_stats");
    auto value = stat_percentile(db, "goals", std::nullopt, false, 50);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), "no such table: player_stats");
}

class PlayerPageCommands : public testkit::CommandTest {
protected:
    PlayerPageCommands() : CommandTest(db::player_page_commands()) {}
};

TEST_F(PlayerPageCommands, AnswerEmptyResultsWithNoSaveOpen) {
    // Having no save open is not an error: each command answers the empty form of its result.
    EXPECT_EQ(call("db_query_player_attrs", R"({"uids":[1,2]})"), "[]");
    EXPECT_EQ(call("db_stat_percentile", R"({"metric":"goals","per90":true,"pct":50})"), "null");
}

TEST_F(PlayerPageCommands, AnswerTheOpenSave) {
    open(stats_save(30));
    EXPECT_EQ(call("db_stat_percentile", R"({"metric":"goals","per90":false,"pct":70})"), "22.0");
    EXPECT_EQ(call("db_stat_percentile", R"({"metric":"goals","slot":null,"per90":false,"pct":70})"), "22.0");
    EXPECT_EQ(call("db_stat_percentile", R"({"metric":"goals","slot":"STC","per90":false,"pct":70})"),
              "22.0");
    EXPECT_EQ(call("db_stat_percentile", R"({"metric":"Goals","per90":false,"pct":70})"), "null");
    // The third star reaches the connection inside the state's save. The lock is a temporary that
    // ends with this statement, so it is released before the command below asks for the save.
    exec(***harness.states().get<app::SaveDb>().lock(),
         "DELETE FROM player_attribute WHERE uid = 3; INSERT INTO player_attribute VALUES (3, 'pac', 12, "
         "NULL, NULL, NULL)");
    EXPECT_EQ(
        call("db_query_player_attrs", R"({"uids":[3]})"),
        R"([{"uid":3,"attributes":[{"attr_key":"pac","true_value":12,"knowledge":null,"masked_min":null,)"
        R"("masked_max":null}],"positions":[{"slot":"ST","familiarity":20}]}])");
}

TEST_F(PlayerPageCommands, RejectMalformedArguments) {
    struct Case {
        const char* name;
        const char* arguments;
        const char* error;
    };
    // The check goes by the JSON type, so 70.0 is refused like 70.5 although it is whole.
    // 3000000000 is an integer but above 2147483647, the largest i32. A missing slot is allowed, a
    // missing per90 is not.
    const Case cases[] = {
        {"db_stat_percentile", R"({"metric":"goals","per90":true,"pct":70.0})",
         R"("invalid args `pct` for command `db_stat_percentile`: invalid type: floating point `70.0`, expected i32")"},
        {"db_stat_percentile", R"({"metric":"goals","per90":true,"pct":70.5})",
         R"("invalid args `pct` for command `db_stat_percentile`: invalid type: floating point `70.5`, expected i32")"},
        {"db_stat_percentile", R"({"metric":"goals","per90":true,"pct":3000000000})",
         R"("invalid args `pct` for command `db_stat_percentile`: invalid value: integer `3000000000`, expected i32")"},
        {"db_stat_percentile", R"({"metric":"goals","pct":1})",
         R"("invalid args `per90` for command `db_stat_percentile`: command db_stat_percentile missing required key per90")"},
        {"db_query_player_attrs", R"({})",
         R"("invalid args `uids` for command `db_query_player_attrs`: command db_query_player_attrs missing required key uids")"},
        {"db_query_player_attrs", R"({"uids":[1.5]})",
         R"("invalid args `uids` for command `db_query_player_attrs`: invalid type: floating point `1.5`, expected i64")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(c.name, c.arguments, false), c.error) << c.arguments;
}

TEST_F(PlayerPageCommands, AnswerADatabaseErrorAsText) {
    Connection db = attrs_save();
    exec(db, "DROP TABLE player_attribute; CREATE TABLE player_attribute (uid INTEGER, attr_key TEXT, "
             "true_value, knowledge, masked_min, masked_max); "
             "INSERT INTO player_attribute VALUES (10, 'pac', 12, 3, NULL, NULL)");
    open(std::move(db));
    EXPECT_EQ(call("db_query_player_attrs", R"({"uids":[10]})", false),
              R"("Invalid column type Integer at index: 3, name: knowledge")");
}

} // namespace
} // namespace tessary::db::queries
