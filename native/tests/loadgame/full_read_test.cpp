/*
 * Runs whole loads through the served program against a synthetic game process, then checks the
 * answer, the events and the SQLite save left behind. The order matters: the game is started and
 * its harvest files are written before the program is asked to load. The first test reads an FM26
 * world twice, with a user's edit in between, to see what a second read keeps. The second reads an
 * FM27 world, whose save lies in a folder of its own and takes no names from the harvest. Two
 * helpers boil the event stream down to an order of phases and a tail of payloads.
 */
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/connection.hpp"
#include "game_beside_program.hpp"
#include "synthetic/game_date_layout.hpp"
#include "synthetic/game_process.hpp"

// A whole full read as the page asks for it: the program in browser mode reading the synthetic game, and
// the save database it leaves.
namespace {

using namespace tessary;
using testkit::ServedEvent;
using testkit::ServedProgram;
using testkit::value_of;
namespace synthetic = testkit::synthetic;

// The packed date holds the year from bit 17 up and the day of the year from bit 8, with the low
// eight bits zero. The year 2026 alone gives 2026 * 131072 = 265,551,872, and each day adds 256.
constexpr std::int64_t WORLD_DATE = (2026ll << 17) | (synthetic::WORLD_GAME_DAY << 8);
// The managed squad as the tests count it: is_ours players still in the save, without those who
// also have a staff row in the save. A player-coach stays in despite such a row.
constexpr std::string_view SQUAD =
    "SELECT uid FROM player WHERE is_ours = 1 AND NOT (player.in_save = 0 OR (player.is_player_coach = 0 AND "
    "EXISTS (SELECT 1 FROM staff s WHERE s.uid = player.uid AND s.in_save = 1)))";

// The load's progress phases in the order each first appears.
std::vector<std::string> phase_order(const std::vector<ServedEvent>& events) {
    std::vector<std::string> order;
    for (const auto& event : events) {
        if (event.name != "load-progress") continue;
        std::string phase = nlohmann::json::parse(event.data)["phase"];
        // Only a phase's first appearance counts, so repeated ticks collapse and a phase that
        // comes back later keeps its first place.
        if (std::find(order.begin(), order.end(), phase) == order.end()) order.push_back(phase);
    }
    return order;
}

// The payloads of the load's progress after the bulk writer's last one.
std::vector<std::string> progress_after_the_player_write(const std::vector<ServedEvent>& events) {
    std::vector<std::string> after;
    for (const auto& event : events) {
        if (event.name != "load-progress") continue;
        std::string phase = nlohmann::json::parse(event.data)["phase"];
        // Each bulk-write event throws away what was gathered so far, so what remains follows the
        // last one. For example, ingest, stats, finalize, stats leaves just the second stats
        // payload. With no ingest or finalize event, all the progress is returned.
        if (phase == "ingest" || phase == "finalize")
            after.clear();
        else
            after.push_back(event.data);
    }
    return after;
}

class FullRead : public testkit::GameBesideProgram {};

TEST_F(FullRead, WritesAnFm26WorldWholeAndASecondReadKeepsTheTrackedPlayers) {
    auto started = synthetic::SyntheticGame::start(
        {.home = home_.path() / "game", .players = 6000, .version = "26.3.0"});
    ASSERT_TRUE(started) << started.error();
    auto& game = **started;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the program starts.
    std::ofstream(game.install_dir() / "FM26Tessary" / "ref_club_harvest.tsv")
        << "club_id\tname\n990001\tHarvest Athletic\n";
    // This file ends its lines with CR LF, unlike the club file. The name is compared exactly
    // further down, so a carriage return left on it would show.
    std::ofstream(game.install_dir() / "FM26Tessary" / "ref_competition_harvest.tsv")
        << "competition_id\tname\r\n990002\tHarvest Cup\r\n";

    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto answer = served.call("load_game", R"({"activeHint":null})");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body << served.program().output();
    auto result = nlohmann::ordered_json::parse(answer->body);
    const std::string save_id = result["save_id"];
    const std::int64_t manager = result["active_entity_id"];
    EXPECT_EQ(result["native_count"], 6000);

    // The whole order of the load's events; the names and the nationality pool each say "resolve" 0/0.
    auto events = served.events_until("load-done", std::chrono::seconds(120));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().name, "load-edition");
    EXPECT_EQ(events.back().name, "load-done");
    // "resolve" stands here once although it is sent twice; the payload list below shows both.
    EXPECT_EQ(phase_order(events), (std::vector<std::string>{"scan", "connecting", "scope", "ingest",
                                                             "finalize", "stats", "knowledge", "resolve"}));
    EXPECT_EQ(
        progress_after_the_player_write(events),
        (std::vector<std::string>{
            R"({"phase":"stats","done":0,"total":0})", R"({"phase":"stats","done":1,"total":1})",
            R"({"phase":"knowledge","done":0,"total":0})", R"({"phase":"knowledge","done":1,"total":1})",
            R"({"phase":"resolve","done":0,"total":0})", R"({"phase":"resolve","done":0,"total":0})"}));

    // The roster in the answer: the manager's club (primary) and his national team.
    ASSERT_EQ(result["roster"].size(), 2u);
    // The national job has a null club_id, so the entry with a club is the club job. Its entity
    // must be the one the answer calls active.
    std::optional<nlohmann::ordered_json> club_job;
    for (const auto& entry : result["roster"])
        if (!entry["club_id"].is_null()) club_job = entry;
    ASSERT_TRUE(club_job);
    EXPECT_EQ((*club_job)["entity_id"], manager);

    // This read-only connection stays open through the second load. Each query reads the database
    // afresh, so the later checks see what that load committed.
    auto save = db::open_ro_connection(testkit::save_file(home_.path(), save_id));
    ASSERT_TRUE(save) << save.error();
    auto& db = *save;
    EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM save_meta"), "1");
    // The columns are joined into one string, so a single comparison covers the save's identity,
    // the versions and the pid of the game process.
    EXPECT_EQ(value_of(db,
                       "SELECT save_id || '|' || manager_uid || '|' || save_year || '|' || fm_version || '|' "
                       "|| reader_version || '|' || data_epoch || '|' || fm_pid FROM save_meta"),
              fmt::format("{}|{}|2026|26.3.0|1.16.0|12|{}", save_id, manager, game.pid()));
    EXPECT_EQ(value_of(db, "SELECT fm_started_at IS NOT NULL FROM save_meta"), "1");
    EXPECT_EQ(value_of(db, "SELECT game_date_packed FROM save_meta"), std::to_string(WORLD_DATE));

    // Names: the managed club as the roster names it, leagues ranked, no nation left as a placeholder.
    if (!(*club_job)["club_name"].is_null()) {
        EXPECT_EQ(value_of(db, fmt::format("SELECT name FROM club WHERE id = {}", manager)),
                  (*club_job)["club_name"].get<std::string>());
    }
    // Holds even when the roster gave no club name and the check above was skipped: the club still
    // may not keep its placeholder.
    EXPECT_EQ(value_of(db, fmt::format("SELECT name NOT LIKE 'Club #%' FROM club WHERE id = {}", manager)),
              "1");
    EXPECT_NE(value_of(db, "SELECT COUNT(*) FROM league WHERE tier = 1"), "0");
    // Leagues without a nation or without reputation may stay unranked.
    EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM league WHERE tier IS NULL AND nation_id IS NOT NULL AND "
                           "reputation > 0"),
              "0");
    EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM nation WHERE name LIKE 'Nation #%'"), "0");
    EXPECT_EQ(value_of(db, "SELECT name FROM club WHERE id = 990001"), "Harvest Athletic");
    EXPECT_EQ(value_of(db, "SELECT name FROM league WHERE id = 990002"), "Harvest Cup");

    // Staff with their jobs.
    EXPECT_NE(value_of(db, "SELECT COUNT(*) FROM staff WHERE in_save = 1"), "0");
    EXPECT_NE(value_of(db, "SELECT COUNT(DISTINCT staff_uid) FROM staff_appointment"), "0");

    // Every age follows the game's date, not the season alone.
    const std::string expected_age =
        fmt::format("(2026 - dob_year) - (CASE WHEN dob_doy IS NOT NULL AND {} < dob_doy THEN 1 ELSE 0 END)",
                    synthetic::WORLD_GAME_DAY);
    // A player born in 2006 is 20 if his birthday falls on or before the game's day, and 2026 -
    // 2006 - 1 = 19 if it falls later. A missing day of birth takes nothing off, and players
    // without a birth year are left out.
    EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM player WHERE dob_year > 0 AND age <> " + expected_age), "0");
    // Makes sure some birthdays do fall after the game's day; otherwise the age check would pass
    // without trying that case.
    EXPECT_NE(value_of(db, "SELECT COUNT(*) FROM player WHERE dob_doy > " +
                               std::to_string(synthetic::WORLD_GAME_DAY)),
              "0");

    // The read's duration, and the managed squad tracked with one baseline each at the game date.
    EXPECT_EQ(value_of(db, "SELECT duration_ms > 0 FROM read_log WHERE source = 'native'"), "1");
    const std::string squad = value_of(db, fmt::format("SELECT COUNT(*) FROM ({})", SQUAD));
    // An empty squad would let the comparisons below pass as 0 equals 0.
    EXPECT_NE(squad, "0");
    EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM tracked_player WHERE club = 1"), squad);
    EXPECT_EQ(
        value_of(db, fmt::format("SELECT COUNT(*) FROM player_history WHERE date_packed = {}", WORLD_DATE)),
        squad);

    // The user shortlists a player of another club; the next read of the same save keeps him and the
    // history (same game date: nothing new is recorded).
    const std::string outsider = value_of(db, "SELECT MIN(uid) FROM player WHERE is_ours = 0");
    {
        // The scope closes the writing connection before the program is asked to load and write
        // the same file.
        auto rw = db::open_rw_connection(testkit::save_file(home_.path(), save_id));
        ASSERT_TRUE(rw) << rw.error();
        ASSERT_TRUE(rw->execute_batch("INSERT INTO tracked_player (uid, club, shortlist) VALUES (" +
                                      outsider + ", 0, 1)"));
    }
    // The hint now names the manager from the first answer, and the load must come back to the
    // same save id rather than start another save.
    auto again = served.call("load_game", fmt::format(R"({{"activeHint":{}}})", manager));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->status, 200) << again->body;
    EXPECT_EQ(nlohmann::ordered_json::parse(again->body)["save_id"], save_id);
    EXPECT_EQ(value_of(db, "SELECT shortlist || '|' || club FROM tracked_player WHERE uid = " + outsider),
              "1|0");
    EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM tracked_player WHERE club = 1"), squad);
    // The count covers the whole history, so a second baseline for a player would show here.
    EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM player_history"), squad);
    EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM save_meta"), "1");
    // The log gains a row with each read, while save_meta above still has its single row.
    EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM read_log WHERE source = 'native'"), "2");
}

TEST_F(FullRead, NamesAnFm27ReadThroughItsClubIdentityAndReadsNoHarvest) {
    auto started = synthetic::SyntheticGame::start(
        {.home = home_.path() / "game", .players = 2000, .edition = synthetic::Edition::Fm27});
    ASSERT_TRUE(started) << started.error();
    auto& game = **started;
    // Id 990001 is planted in the harvest folder so that its absence from the save can show the
    // file was not read.
    std::ofstream(game.install_dir() / "FM26Tessary" / "ref_club_harvest.tsv")
        << "id\tname\n990001\tHarvest\n";
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto answer = served.call("load_game", "{}");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body << served.program().output();
    const std::string save_id = nlohmann::ordered_json::parse(answer->body)["save_id"];
    // The save id carries the edition as a prefix, the same one roster_save_ids gives when its
    // flag is set.
    EXPECT_TRUE(save_id.starts_with("fm27_")) << save_id;
    EXPECT_TRUE(served.program().printed_within("load_game: club-name contract PASSED: "));
    EXPECT_TRUE(served.program().printed_within("load_game: FM27 club identity \u2014 "));
    EXPECT_TRUE(served.program().printed_within(
        "fm_tessary_dir: skipped \u2014 the FM26 harvest folder is not read for Fm27"));

    // The path is spelled out because this edition's saves lie under editions/fm27, so the test
    // also pins the folder.
    auto save = db::open_ro_connection(testkit::program_data_dir(home_.path()) / "editions" / "fm27" /
                                       "saves" / (save_id + ".sqlite"));
    ASSERT_TRUE(save) << save.error();
    EXPECT_EQ(value_of(*save, "SELECT COUNT(*) FROM club WHERE id = 990001"), "0");
    EXPECT_NE(value_of(*save, "SELECT COUNT(*) FROM club WHERE parent_club_id IS NOT NULL"), "0");
    EXPECT_NE(value_of(*save, "SELECT COUNT(*) FROM league WHERE tier = 1"), "0");
    EXPECT_EQ(value_of(*save, "SELECT game_date_packed FROM save_meta"), std::to_string(WORLD_DATE));
}

} // namespace
