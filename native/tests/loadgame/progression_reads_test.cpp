/*
 * Follows the history tables of one save through four reads of a game whose date stands still.
 * Between reads the test rewrites the stored date, so the next read finds itself later than,
 * earlier than or level with the previous one. The order matters: each step starts from the rows
 * the step before left behind. Both the program and the test's own connection work on the same
 * save file.
 */
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "db/connection.hpp"
#include "game_beside_program.hpp"
#include "reader/process.hpp"
#include "served_program.hpp"
#include "synthetic/game_date_layout.hpp"
#include "synthetic/game_process.hpp"

// The tracked players' history over several full reads of the synthetic game, as the page starts them. The
// game's own date never moves, so between reads the test dates the stored state as if the previous read had
// been at another game date, and changes what the previous read stored.
namespace {

using namespace tessary;
using testkit::ServedProgram;
using testkit::TempDir;
using testkit::value_of;
namespace synthetic = testkit::synthetic;

// Packed dates hold the year from bit 17 up and the day from bit 8, so they sort by time as plain
// integers.
constexpr std::int64_t WORLD_DATE = (2026ll << 17) | (synthetic::WORLD_GAME_DAY << 8);
// Twenty days are 20 << 8 = 5120. Adding or subtracting that is right only while the day stays
// within the same year.
constexpr std::int64_t EARLIER = WORLD_DATE - (20 << 8);
constexpr std::int64_t LATER = WORLD_DATE + (20 << 8);

class ProgressionReads : public ::testing::Test {
protected:
    void SetUp() override {
        // A foreign game process could be read in place of the synthetic one, so the test is
        // skipped, not failed.
        if (!reader::list_game_processes().empty())
            GTEST_SKIP() << "another fm.exe runs on this machine (run the test in its own pid namespace)";
    }
    std::filesystem::path save_path(const std::string& save_id) const {
        return home_.path() / "data" / "es.quorvel.rizedarer" / "saves" / (save_id + ".sqlite");
    }
    TempDir home_;
};

TEST_F(ProgressionReads, RecordChangesAfterALaterDateRewindAfterAnEarlierOneAndNothingAtTheSameDate) {
    auto started = synthetic::SyntheticGame::start({.home = home_.path() / "game", .players = 3000});
    ASSERT_TRUE(started) << started.error();
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    // Returns the save id, or an empty string when there is no answer. The checks are non-fatal
    // because a fatal gtest assertion cannot be used in a function that returns a value.
    auto read = [&](const char* step) {
        SCOPED_TRACE(step);
        auto answer = served.call("load_game", R"({"activeHint":null})");
        EXPECT_TRUE(answer);
        if (answer) {
            EXPECT_EQ(answer->status, 200) << answer->body;
        }
        return answer ? nlohmann::json::parse(answer->body).value("save_id", std::string()) : std::string();
    };

    const std::string save_id = read("first read");
    ASSERT_FALSE(save_id.empty());
    // Stays open across the later reads, so each query sees what the latest read stored.
    auto rw = db::open_rw_connection(save_path(save_id));
    ASSERT_TRUE(rw) << rw.error();
    auto& db = *rw;
    auto exec = [&](const std::string& sql) { ASSERT_TRUE(db.execute_batch(sql)) << sql; };
    // The first read gives each tracked club player one baseline row at the world date.
    const std::string squad = value_of(db, "SELECT COUNT(*) FROM tracked_player WHERE club = 1");
    ASSERT_NE(squad, "0");
    EXPECT_EQ(
        value_of(db, fmt::format("SELECT COUNT(*) FROM player_history WHERE date_packed = {}", WORLD_DATE)),
        squad);
    // The mover needs at least one attribute to lower, hence the join. MIN makes the choice
    // repeatable.
    const std::string mover = value_of(db, "SELECT MIN(t.uid) FROM tracked_player t JOIN player_attribute a "
                                           "USING (uid) WHERE t.club = 1");
    const std::string attr = value_of(db, "SELECT MIN(attr_key) FROM player_attribute WHERE uid = " + mover);
    // This and the attribute value are noted before the test lowers them, because the next read
    // brings the game's values back.
    const std::string ca = value_of(db, "SELECT ca FROM player WHERE uid = " + mover);
    const std::string true_value =
        value_of(db, fmt::format("SELECT true_value FROM player_attribute WHERE uid = {} AND attr_key = '{}'",
                                 mover, attr));
    // A player outside the user's club, so only the shortlist entry added later makes him tracked.
    const std::string outsider = value_of(db, "SELECT MIN(uid) FROM player WHERE is_ours = 0");

    // As if the first read had been 20 days earlier, and the mover had improved since.
    exec(fmt::format(
        "UPDATE save_meta SET game_date_packed = {0}; UPDATE player_history SET date_packed = {0};"
        "UPDATE tracked_player SET since_date_packed = {0};"
        "UPDATE player SET ca = ca - 3 WHERE uid = {1};"
        "UPDATE player_attribute SET true_value = true_value - 1 WHERE uid = {1} AND attr_key = '{2}'",
        EARLIER, mover, attr));
    // The stored date is now 20 days back and only the mover differs from the game, so he alone
    // gets a new row. The rest of the squad is unchanged and adds none.
    read("a later date");
    EXPECT_EQ(
        value_of(db, fmt::format("SELECT COUNT(*) FROM player_history WHERE date_packed = {}", WORLD_DATE)),
        "1");
    EXPECT_EQ(value_of(db, fmt::format("SELECT ca FROM player_history WHERE uid = {} AND date_packed = {}",
                                       mover, WORLD_DATE)),
              ca);
    // The query joins the whole table into one value: a single change, from the lowered value back
    // to the game's.
    EXPECT_EQ(value_of(db,
                       "SELECT uid || ' ' || date_packed || ' ' || attr_key || ' ' || old_value || ' ' || "
                       "new_value FROM attr_history"),
              fmt::format("{} {} {} {} {}", mover, WORLD_DATE, attr, std::stoi(true_value) - 1, true_value));
    // One player row and one attribute row make the 2.
    EXPECT_TRUE(served.program().printed_within("load_game: progression recorded 2 history rows"));

    // As if the last read had been 20 days later, with a shortlisted outsider enrolled then.
    exec(fmt::format("UPDATE save_meta SET game_date_packed = {0};"
                     "INSERT INTO tracked_player (uid, shortlist, since_date_packed) VALUES ({1}, 1, {0});"
                     "INSERT INTO player_history (uid, date_packed, ca) VALUES ({1}, {0}, 1), ({2}, {0}, 1)",
                     LATER, outsider, mover));
    // The stored date now lies ahead of the game's, so rows dated after the world date must go,
    // including the mover's.
    read("an earlier date");
    EXPECT_EQ(
        value_of(db, fmt::format("SELECT COUNT(*) FROM player_history WHERE date_packed > {}", WORLD_DATE)),
        "0");
    // Enrolment cannot lie in the future of the save, so it moves back from the later date to the
    // world date.
    EXPECT_EQ(value_of(db, "SELECT since_date_packed FROM tracked_player WHERE uid = " + outsider),
              std::to_string(WORLD_DATE));
    // A single date in the joined list also proves that the outsider has exactly one row.
    EXPECT_EQ(value_of(db, "SELECT group_concat(date_packed) FROM player_history WHERE uid = " + outsider),
              std::to_string(WORLD_DATE))
        << "re-based at the older date";
    const std::string rows = value_of(db, "SELECT COUNT(*) FROM player_history");
    const std::string changes = value_of(db, "SELECT COUNT(*) FROM attr_history");

    read("the same date");
    EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM player_history"), rows);
    EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM attr_history"), changes);
    // Club 0 and shortlist 1: the reads neither dropped him from tracking nor counted him as a
    // club player.
    EXPECT_EQ(value_of(db, "SELECT club || shortlist FROM tracked_player WHERE uid = " + outsider), "01");
}

} // namespace
