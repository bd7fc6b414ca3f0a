/*
 * Writes homegrown statuses into a fresh database and compares the whole player_homegrown table
 * with the expected rows. The starting state is itself made through write_homegrown, so a second
 * write runs against rows that the writer stored. From there the tests replace statuses, repeat
 * the same read, or have a trigger refuse an insert inside an open transaction.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/transaction.hpp"
#include "db/writers/homegrown_writer.hpp"
#include "writer_fixture.hpp"

namespace db = tessary::db;
namespace reader = tessary::reader;
using db::testing::exec;
using db::testing::query_rows;
using db::testing::Rows;

namespace {

reader::NativePlayer player(std::uint32_t uid, std::vector<reader::TrainedStatus> statuses) {
    reader::NativePlayer p;
    p.uid = uid;
    p.trained_statuses = std::move(statuses);
    return p;
}

// A failed write is recorded by EXPECT_TRUE and yields 0, so the calling test runs on. ASSERT
// could not be used here, because it needs a function that returns void.
std::uint64_t write(db::Connection& save, const std::vector<reader::NativePlayer>& players) {
    auto written = db::write_homegrown(save, players);
    EXPECT_TRUE(written) << written.error();
    return written.value_or(0);
}

// The full sort order makes the comparison independent of the order in which rows were inserted.
Rows stored(db::Connection& save) {
    return query_rows(save,
                      "SELECT uid, scope, entity_id, hgty, days FROM player_homegrown ORDER BY uid, scope, "
                      "entity_id, hgty");
}

// Player 1 trained at club 10 and in nation 5; player 2 at club 20.
db::Connection save_with_statuses() {
    auto save = db::testing::fresh_save();
    // A status lists days before hgty, while stored selects hgty before days: {"club", 10, 700, 1}
    // reads back as "club", "10", "1", "700".
    write(save,
          {player(1, {{"club", 10, 700, 1}, {"nation", 5, 1100, 2}}), player(2, {{"club", 20, 365, 1}})});
    return save;
}

} // namespace

TEST(HomegrownWriter, ReplacesTheStatusesOfEveryListedPlayerAndOnlyThem) {
    struct Case {
        const char* label;
        std::vector<reader::NativePlayer> read;
        std::uint64_t written;
        Rows expected;
    };
    for (const auto& c : {
             Case{"a player read without statuses loses his, one left out keeps his",
                  {player(1, {})},
                  0,
                  Rows{{"2", "club", "20", "1", "365"}}},
             Case{"new statuses replace the old ones",
                  {player(1, {{"club", 11, 30, 3}}), player(2, {{"club", 20, 400, 1}})},
                  2,
                  Rows{{"1", "club", "11", "3", "30"}, {"2", "club", "20", "1", "400"}}},
             Case{"one status twice: one row with the later days, both counted",
                  {player(1, {{"club", 10, 700, 1}, {"club", 10, 710, 1}})},
                  2,
                  Rows{{"1", "club", "10", "1", "710"}, {"2", "club", "20", "1", "365"}}},
             Case{"a category without a name is stored as it stands",
                  {player(1, {{"nation", 5, 0, 250}})},
                  1,
                  Rows{{"1", "nation", "5", "250", "0"}, {"2", "club", "20", "1", "365"}}},
         }) {
        SCOPED_TRACE(c.label);
        auto save = save_with_statuses();
        // The count is of statuses handed in, not of rows left: the status given twice returns 2,
        // yet player 1 ends with one row.
        EXPECT_EQ(write(save, c.read), c.written);
        EXPECT_EQ(stored(save), c.expected);
    }
}

TEST(HomegrownWriter, WritingTheSameReadTwiceGivesTheSameTable) {
    auto save = save_with_statuses();
    Rows once = stored(save);
    std::vector<reader::NativePlayer> read{player(1, {{"club", 10, 700, 1}, {"nation", 5, 1100, 2}}),
                                           player(2, {{"club", 20, 365, 1}})};
    // This call passes pointers, unlike the helper. They point into read, which must stay alive
    // and unresized until the write is done.
    std::vector<const reader::NativePlayer*> ordered{&read[0], &read[1]};
    auto written = db::write_homegrown(save, ordered);
    ASSERT_TRUE(written) << written.error();
    // Two statuses of player 1 and one of player 2 count as written, even though the table ends up
    // unchanged.
    EXPECT_EQ(*written, 3u);
    EXPECT_EQ(stored(save), once);
}

TEST(HomegrownWriter, AFailureInsideTheCallersTransactionKeepsThePreviousStatuses) {
    auto save = save_with_statuses();
    Rows before = stored(save);
    // Player 1 comes with no statuses and so inserts nothing; the refusal can only hit player 2's
    // new row.
    exec(save, "CREATE TEMP TRIGGER refuse BEFORE INSERT ON player_homegrown WHEN NEW.uid = 2 "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto transaction = db::Transaction::begin(save);
    ASSERT_TRUE(transaction);
    auto written = db::write_homegrown(save, std::vector{player(1, {}), player(2, {{"club", 21, 1, 1}})});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "refused");
    EXPECT_FALSE(save.is_autocommit()) << "the transaction stays the caller's to end";
    // The table is compared only after the rollback, so the test says nothing about what it holds
    // between the failure and this point.
    ASSERT_TRUE(transaction->rollback());
    EXPECT_EQ(stored(save), before);
}
