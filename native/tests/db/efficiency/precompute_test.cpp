/*
 * Runs efficiency_precompute on fresh in-memory saves and reads back the eff_score it stores in
 * the player table. The tests insert players with add(), start a run through run(), and check both
 * the scores and the returned count, which includes players whose score ends up NULL. A forced run
 * covers the whole table, a run with a list covers those players only, and a plain run does
 * nothing when nearly all players already have a score. If a write fails, no score of that run may
 * remain.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../writers/writer_fixture.hpp"
#include "db/efficiency/precompute.hpp"

// The stored efficiency verdict: the worked players, the players without one, the skip rule and the scope.
namespace tessary::db {
namespace {

using db::testing::exec;
using db::testing::query_value;

struct Player {
    std::string name;
    std::optional<double> avg_rating; // nothing: no statistics row at all
    // Nothing here means a statistics row whose minutes are NULL, as long as there is a rating.
    std::optional<std::int64_t> minutes;
    std::optional<std::int64_t> value;
    std::optional<std::int64_t> wage;
    std::int64_t age;
    // The expected score as text, with "NULL" for no score. It is not an input: add() does not
    // store it.
    std::string eff_score;
};

// The uid also serves as idx. A failed ASSERT leaves only this helper and not the test that called
// it, so the test goes on with a player missing.
void add(Connection& db, std::int64_t uid, const Player& p, bool with_stats = true) {
    auto done = db.execute("INSERT INTO player (uid, idx, age, dob_year, value_native, wage_native) "
                           "VALUES (?1, ?1, ?2, 2000, ?3, ?4)",
                           uid, p.age, p.value, p.wage);
    ASSERT_TRUE(done) << done.error();
    if (!with_stats || !p.avg_rating) return;
    done = db.execute("INSERT INTO player_stats (uid, avg_rating, minutes) VALUES (?1, ?2, ?3)", uid,
                      p.avg_rating, p.minutes);
    ASSERT_TRUE(done) << done.error();
}

std::string score_of(Connection& db, std::int64_t uid) {
    return query_value(db, fmt::format("SELECT eff_score FROM player WHERE uid = {}", uid));
}

// A function that returns a value cannot use ASSERT, so a failed run is recorded with EXPECT and
// reported as 0. Without a list of uids the run covers all players.
std::uint64_t run(Connection& db, bool force, std::optional<std::vector<std::int64_t>> uids = std::nullopt) {
    auto written = efficiency_precompute(db, force, uids);
    EXPECT_TRUE(written) << written.error();
    return written.value_or(0);
}

TEST(EfficiencyPrecompute, ScoresEachPlayerByOutputAndPrice) {
    // The last two digits are the output, kept between 4 and 99, and the hundreds digit is the
    // price verdict. A rating of 7.1 over 1600 minutes gives output 50, so the same output reads
    // 350 when the value is unknown and 250 at a value of 2,000,000. The price is weighed against
    // the output: at 1,000,000 and no wage, output 4 gives 104 and output 99 gives 399.
    const Player players[] = {
        {"worked: index 46, fair", 7.1, 1600, 2'000'000, 20'000, 20, "250"},
        {"unknown value: free", 7.1, 1600, std::nullopt, 20'000, 25, "350"},
        {"value 0: free", 7.1, 1600, 0, 20'000, 25, "350"},
        {"factor capped at 1.45: over-priced", 6.5, 900, 50'000'000, 150'000, 28, "130"},
        {"no minutes, value floored at 50,000", 6.0, std::nullopt, 1'000, std::nullopt, 30, "111"},
        {"negative value counts as known", 7.1, 1600, -5, std::nullopt, 25, "350"},
        {"output floored at 4", 4.0, 0, 1'000'000, 0, 25, "104"},
        {"output capped at 99", 9.5, 3200, 1'000'000, 0, 25, "399"},
        {"youth bonus at 21", 7.1, 1600, 400'000, 0, 21, "350"},
        {"no youth bonus at 22", 7.1, 1600, 400'000, 0, 22, "250"},
        {"not for sale", 7.1, 1600, NOT_FOR_SALE_VALUE, 20'000, 25, "NULL"},
        {"no statistics row", std::nullopt, std::nullopt, 2'000'000, 20'000, 25, "NULL"},
    };
    Connection db = db::testing::fresh_save();
    std::int64_t uid = 0;
    for (const auto& p : players)
        add(db, ++uid, p);
    exec(db, "INSERT INTO player (uid, idx, age, dob_year) VALUES (99, 99, 25, 2000);"
             "INSERT INTO player_stats (uid, minutes) VALUES (99, 900);"); // statistics without a rating
    // The count covers the twelve listed players and player 99, including those left without a
    // score.
    EXPECT_EQ(run(db, true), std::size(players) + 1);
    uid = 0;
    for (const auto& p : players) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(score_of(db, ++uid), p.eff_score);
    }
    EXPECT_EQ(score_of(db, 99), "NULL");
}

TEST(EfficiencyPrecompute, ClearsAScoreThatNoLongerApplies) {
    Connection db = db::testing::fresh_save();
    add(db, 1, {"", 7.1, 1600, 2'000'000, 20'000, 20, ""});
    run(db, true);
    EXPECT_EQ(score_of(db, 1), "250");
    // At this value the player gets no score, so the run has to overwrite the old 250 with NULL
    // and not merely pass the row over.
    exec(db, "UPDATE player SET value_native = 300000000");
    run(db, true);
    EXPECT_EQ(score_of(db, 1), "NULL");
}

TEST(EfficiencyPrecompute, SkipsANearlyFilledSaveUnlessForced) {
    Connection db = db::testing::fresh_save();
    // Player 10 is added without statistics and can never be scored, so a rule that waited for
    // every score would repeat the work on each run.
    for (std::int64_t uid = 1; uid <= 10; ++uid)
        add(db, uid, {"", 7.1, 1600, 2'000'000, 20'000, 25, ""}, uid <= 9);
    // Nine of ten have a rating: the first run fills nine, and the save counts as filled.
    EXPECT_EQ(run(db, false), 10u);
    EXPECT_EQ(query_value(db, "SELECT COUNT(eff_score) FROM player"), "9");
    // The 1 is a marker: a run that does its work puts 250 back, so a remaining 1 proves that the
    // run was skipped.
    exec(db, "UPDATE player SET eff_score = 1 WHERE uid = 1");
    EXPECT_EQ(run(db, false), 0u);
    EXPECT_EQ(score_of(db, 1), "1");
    EXPECT_EQ(run(db, true), 10u);
    EXPECT_EQ(score_of(db, 1), "250");
    // Eight of ten is not enough.
    exec(db, "UPDATE player SET eff_score = NULL WHERE uid = 2");
    EXPECT_EQ(run(db, false), 10u);
    // An empty save is never filled.
    Connection empty = db::testing::fresh_save();
    EXPECT_EQ(run(empty, false), 0u);
}

TEST(EfficiencyPrecompute, ScopedRunWritesOnlyTheListedPlayersEvenOnAFilledSave) {
    Connection db = db::testing::fresh_save();
    for (std::int64_t uid = 1; uid <= 3; ++uid)
        add(db, uid, {"", 7.1, 1600, 2'000'000, 20'000, 25, ""});
    // Every player has a score now, so a plain run would be skipped. A list of uids has to bypass
    // that rule without force.
    exec(db, "UPDATE player SET eff_score = 1");
    // The repeated 2 counts once, and 7 matches no player, so one row is written.
    EXPECT_EQ(run(db, false, std::vector<std::int64_t>{2, 2, 7}), 1u);
    EXPECT_EQ(
        query_value(db, "SELECT group_concat(eff_score) FROM (SELECT eff_score FROM player ORDER BY uid)"),
        "1,250,1");
    // The scope table holds the distinct uids as asked for, including 7, which has no player.
    EXPECT_EQ(query_value(db, "SELECT group_concat(uid) FROM (SELECT uid FROM temp.eff_scope ORDER BY uid)"),
              "2,7");
}

TEST(EfficiencyPrecompute, AFailedWriteStoresNoScore) {
    Connection db = db::testing::fresh_save();
    for (std::int64_t uid = 1; uid <= 3; ++uid)
        add(db, uid, {"", 7.1, 1600, 2'000'000, 20'000, 25, ""});
    // Only player 3 is refused, so other players may already have been updated when the error
    // comes. RAISE(ABORT) undoes just the statement it stops, so with one statement per player the
    // earlier scores would stay unless a transaction encloses them.
    exec(db, "CREATE TRIGGER refuse_three BEFORE UPDATE OF eff_score ON player WHEN NEW.uid = 3 "
             "BEGIN SELECT RAISE(ABORT, 'score refused'); END");
    // Called directly, because run() would report the expected error as a test failure.
    auto written = efficiency_precompute(db, true, std::nullopt);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "score refused");
    EXPECT_EQ(query_value(db, "SELECT COUNT(eff_score) FROM player"), "0");
}

} // namespace
} // namespace tessary::db
