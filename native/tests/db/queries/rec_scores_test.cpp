/*
 * Tests how recommendation scores get their inputs, are stored on player rows and are cleared
 * again. Most tests begin with rec_save, which writes players numbered from 1 and normally records
 * the database as the read of save "career"; storing and clearing compare that name with the save
 * id they are given. scored() then reads the two score columns back as one string, so an empty
 * string means that nothing is stored. The command tests repeat the round trip through JSON
 * arguments and replies.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "command_test.hpp"
#include "db/commands/player_page.hpp"
#include "db/queries/rec_scores.hpp"
#include "search_fixture.hpp"
#include "json/encode.hpp"

// The recommendation score's inputs, its storage and its clearing: the queries, then the commands.
namespace tessary::db::queries {
namespace {

using db::testing::exec;
using db::testing::query_rows;
using Json = nlohmann::ordered_json;

// Writes `count` players with uids 1..count, recorded as the read of save "career".
void write_rec_players(Connection& db, std::size_t count, bool with_meta = true) {
    // The generated rows get new uids, so tests can name players and pages by simple numbers.
    auto rows = db::testing::plausible_rows(count);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].uid = static_cast<std::int64_t>(i) + 1;
    BulkWriteStats stats;
    auto written = write_players_bulk(db, rows, false, stats);
    // ASSERT_TRUE can be used only in a function returning void, so this helper fills a connection
    // it is given and rec_save returns it. A failure here leaves this helper, not the test that
    // called it.
    ASSERT_TRUE(written) << written.error();
    if (with_meta) db::testing::record_read(db, "career", std::nullopt);
}

// Passing false for with_meta leaves the database without a recorded save name, the case in which
// a given save id can match nothing.
Connection rec_save(std::size_t count, bool with_meta = true) {
    Connection db = db::testing::fresh_save();
    write_rec_players(db, count, with_meta);
    return db;
}

std::vector<std::int64_t> uids_of(const std::vector<RecInputRow>& rows) {
    std::vector<std::int64_t> uids;
    for (const auto& row : rows)
        uids.push_back(row.uid);
    return uids;
}

// Both ends are included: range(21, 25) gives five uids.
std::vector<std::int64_t> range(std::int64_t first, std::int64_t last) {
    std::vector<std::int64_t> uids;
    for (std::int64_t uid = first; uid <= last; ++uid)
        uids.push_back(uid);
    return uids;
}

TEST(RecInputs, PagesEveryPlayerInUidOrderWithinTheLimits) {
    Connection db = rec_save(25);
    struct Case {
        std::int64_t limit;
        std::int64_t offset;
        std::vector<std::int64_t> uids;
    };
    // A limit of 0, of -1 or far above the player count returns all 25, and a negative offset
    // starts at the first player. With 25 players, limit 20 and offset 20 leave 21 to 25, while
    // offset 25 is just past the end and gives an empty page, not an error.
    const Case cases[] = {
        {0, 0, range(1, 25)},  {-1, 0, range(1, 25)},   {10'000, 0, range(1, 25)},
        {20, 0, range(1, 20)}, {20, 20, range(21, 25)}, {5, -5, range(1, 5)},
        {5, 25, {}},           {5, 1'000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "limit " << c.limit << " offset " << c.offset);
        auto rows = query_rec_inputs_page(db, c.limit, c.offset);
        ASSERT_TRUE(rows) << rows.error();
        EXPECT_EQ(uids_of(*rows), c.uids);
    }
}

TEST(RecInputs, ReadTheStoredInputsOrNull) {
    Connection db = rec_save(2);
    db::testing::league(db, {.id = 30, .name = "First", .reputation = 7000});
    // Player 1 gets every input and player 2 none: his competition 99 has no league row, and
    // emptying player_managed leaves him without a position. He must still be answered, with
    // nulls, so a missing related row may not drop a player.
    exec(db,
         "UPDATE player SET top_ip_attr_pct = 71, top_ip_role = 'afa', sex = 1, native_competition_id = 30 "
         "WHERE uid = 1; UPDATE player SET top_ip_attr_pct = NULL, top_ip_role = NULL, sex = NULL, "
         "native_competition_id = 99 WHERE uid = 2; DELETE FROM player_managed; "
         "INSERT INTO player_managed (uid, best_position_short) VALUES (1, 'ST')");
    auto rows = query_rec_inputs_page(db, 0, 0);
    ASSERT_TRUE(rows) << rows.error();
    // Comparing the whole text fixes the key order and the number format as well: 71 is answered
    // as 71.0, while the reputation stays an integer.
    EXPECT_EQ(json::encode(*rows).dump(),
              R"([{"uid":1,"top_ip_attr_pct":71.0,"top_ip_role":"afa","best_position_short":"ST",)"
              R"("league_reputation":7000,"sex":1},{"uid":2,"top_ip_attr_pct":null,"top_ip_role":null,)"
              R"("best_position_short":null,"league_reputation":null,"sex":null}])");
}

// Scores are 50 plus the uid, and even uids are flagged: player 1 gets 51.0 and false, player 2
// gets 52.0 and true.
std::vector<RecScoreRow> scores_for(const std::vector<std::int64_t>& uids) {
    std::vector<RecScoreRow> rows;
    for (auto uid : uids)
        rows.push_back({uid, 50.0 + static_cast<double>(uid), uid % 2 == 0});
    return rows;
}

// Lists players with a score, a flag or both as "uid:score:flag ", each with a trailing space. A
// flag reads as 0 or 1 and an empty column as NULL.
std::string scored(Connection& db) {
    std::string text;
    for (const auto& row :
         query_rows(db, "SELECT uid, rec_score, rec_low_conf FROM player WHERE rec_score IS NOT NULL OR "
                        "rec_low_conf IS NOT NULL ORDER BY uid"))
        text += row[0] + ":" + row[1] + ":" + row[2] + " ";
    return text;
}

TEST(RecScores, StoreCountsEveryRowGivenAndWritesTheMatchingPlayers) {
    Connection db = rec_save(3);
    // Uid 77 matches no player but still counts, so the result is 3 although two players change.
    // Player 3 is given a flag without a score.
    const std::vector<RecScoreRow> rows = {
        {1, 61.5, false}, {3, std::nullopt, true}, {77, 10.0, std::nullopt}};
    auto stored = store_rec_scores(db, rows, "career");
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(*stored, 3);
    EXPECT_EQ(scored(db), "1:61.5:0 3:NULL:1 ");

    // Storing replaces both columns: the missing flag turns player 1's earlier 0 into NULL. Player
    // 3 is not in this call and keeps his values.
    auto again = store_rec_scores(db, std::vector<RecScoreRow>{{1, 70, std::nullopt}}, std::nullopt);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(scored(db), "1:70.0:NULL 3:NULL:1 ");

    auto empty = store_rec_scores(db, {}, "career");
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(*empty, 0);
}

TEST(RecScores, WriteNothingForAnotherSaveOrWithoutSaveMeta) {
    Connection db = rec_save(3);
    Connection bare = rec_save(3, false);
    // One database is recorded as "career" and the other has no record; "career_2" fits neither. A
    // mismatch is a successful call that stores 0 rows, not an error.
    for (Connection* connection : {&db, &bare}) {
        auto stored = store_rec_scores(*connection, scores_for({1, 2}), "career_2");
        ASSERT_TRUE(stored) << stored.error();
        EXPECT_EQ(*stored, 0);
        EXPECT_EQ(scored(*connection), "");
    }
    // Without a save id the check is skipped, so even a database with no recorded save takes the
    // score.
    auto unchecked = store_rec_scores(bare, scores_for({1}), std::nullopt);
    ASSERT_TRUE(unchecked) << unchecked.error();
    EXPECT_EQ(scored(bare), "1:51.0:0 ");
    // Clearing follows the same rule: an id that cannot be confirmed clears nothing, and the score
    // just stored stays.
    auto cleared = clear_rec_scores(bare, "career");
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_EQ(*cleared, 0);
    EXPECT_EQ(scored(bare), "1:51.0:0 ");
}

TEST(RecScores, AStoreFailingOnItsTenthRowLeavesNoneWritten) {
    Connection db = rec_save(12);
    // The trigger aborts the update of player 10, after the rows for 1 to 9 have already been
    // handled. An empty scored() below therefore means that those nine were rolled back.
    exec(db, "CREATE TRIGGER refuse_ten BEFORE UPDATE OF rec_score ON player WHEN NEW.uid = 10 "
             "BEGIN SELECT RAISE(ABORT, 'score refused'); END");
    auto stored = store_rec_scores(db, scores_for(range(1, 12)), "career");
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error(), "score refused");
    EXPECT_EQ(scored(db), "");
    // Autocommit being on again shows that the failed store left no transaction open on the
    // connection.
    EXPECT_TRUE(db.is_autocommit());
}

TEST(RecScores, ClearEmptiesOnlyScoredPlayersAndCountsThem) {
    Connection db = rec_save(4);
    ASSERT_TRUE(store_rec_scores(db, scores_for({1, 2, 3}), std::nullopt));
    // Player 4 gets only a flag, so the clear must count 3 and pass him by.
    exec(db, "UPDATE player SET rec_low_conf = 1 WHERE uid = 4");
    auto cleared = clear_rec_scores(db, "career");
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_EQ(*cleared, 3);
    EXPECT_EQ(scored(db), "4:NULL:1 "); // a flag without a score is no score to clear
    auto twice = clear_rec_scores(db, "career");
    ASSERT_TRUE(twice) << twice.error();
    EXPECT_EQ(*twice, 0);
}

class RecCommands : public testkit::CommandTest {
protected:
    RecCommands() : CommandTest(db::player_page_commands()) {}
};

TEST_F(RecCommands, AnswerEmptyResultsWithNoSaveOpen) {
    // All three calls are well formed. Without a save they answer an empty page or a count of 0,
    // even though the second one names a row to store.
    EXPECT_EQ(call("db_query_rec_inputs_page", R"({"limit":10,"offset":0})"), "[]");
    EXPECT_EQ(call("db_store_rec_scores", R"({"rows":[{"uid":1,"rec_score":5}],"saveId":null})"), "0");
    EXPECT_EQ(call("db_clear_rec_scores", R"({})"), "0");
}

TEST_F(RecCommands, StoreAndClearTheOpenSave) {
    // A database file is needed because a second, read-only connection is opened on the same data
    // later. The block below closes the writer before the harness opens its own connection.
    db::testing::SaveFile file;
    {
        Connection writer = file.open();
        write_rec_players(writer, 3);
    }
    open(file.open());
    // Three row shapes are accepted: an object whose unknown key is ignored, an array read by
    // position as uid, score and flag, and an object with only a uid, which stores two NULLs. All
    // three are counted.
    EXPECT_EQ(
        call("db_store_rec_scores",
             R"({"rows":[{"uid":1,"rec_score":5,"extra":"x"},[2,7.5,true],{"uid":3}],"saveId":"career"})"),
        "3");
    // The save id does not match, so the 9 is not written; the check further down still finds 5.0.
    EXPECT_EQ(call("db_store_rec_scores", R"({"rows":[{"uid":1,"rec_score":9}],"saveId":"other"})"), "0");
    // Read through the read-only connection once one is open.
    **harness.states().get<app::SaveDbRo>().lock() = *open_ro_connection(file.path());
    Json page = Json::parse(call("db_query_rec_inputs_page", R"({"limit":2,"offset":-5})"));
    EXPECT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0]["uid"], 1);
    {
        // The block releases the guard before the next command is called, so the test does not
        // hold the lock while that command runs.
        auto guard = harness.states().get<app::SaveDb>().lock();
        EXPECT_EQ(scored(***guard), "1:5.0:NULL 2:7.5:1 ");
    }
    // Two, not three: player 3 was stored with an empty score, so he has none to clear.
    EXPECT_EQ(call("db_clear_rec_scores", R"({"saveId":"career"})"), "2");
}

TEST_F(RecCommands, RejectMalformedArguments) {
    struct Case {
        const char* name;
        const char* arguments;
        const char* error;
    };
    // No save is open here, yet each call must fail: arguments are checked before the shortcut
    // that answers empty results. A missing argument and a missing field inside a row have
    // different messages, and the flag must be a real boolean although the column stores it as 0
    // or 1.
    const Case cases[] = {
        {"db_query_rec_inputs_page", R"({"limit":1.5,"offset":0})",
         R"("invalid args `limit` for command `db_query_rec_inputs_page`: invalid type: floating point `1.5`, expected i64")"},
        {"db_query_rec_inputs_page", R"({"limit":1})",
         R"("invalid args `offset` for command `db_query_rec_inputs_page`: command db_query_rec_inputs_page missing required key offset")"},
        {"db_store_rec_scores", R"({"rows":[{"rec_score":1}]})",
         R"("invalid args `rows` for command `db_store_rec_scores`: missing field `uid`")"},
        {"db_store_rec_scores", R"({"rows":[{"uid":1,"uid":2}]})",
         R"("invalid args `rows` for command `db_store_rec_scores`: duplicate field `uid`")"},
        {"db_store_rec_scores", R"({"rows":[{"uid":1,"rec_low_conf":1}]})",
         R"("invalid args `rows` for command `db_store_rec_scores`: invalid type: integer `1`, expected a boolean")"},
        {"db_clear_rec_scores", R"({"saveId":5})",
         R"("invalid args `saveId` for command `db_clear_rec_scores`: invalid type: integer `5`, expected a string")"},
    };
    // The expected texts include their own quotation marks, because the error is compared as the
    // JSON string it is sent as.
    for (const auto& c : cases)
        EXPECT_EQ(call(c.name, c.arguments, false), c.error) << c.arguments;
}

} // namespace
} // namespace tessary::db::queries
