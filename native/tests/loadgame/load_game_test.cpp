/*
 * Runs the load_game command against a served program, mostly with a synthetic game beside it, and
 * checks four outcomes: the HTTP answer, the event stream, the program's printed lines and the
 * save file written. A test that needs a game starts it before the program, then makes the call,
 * and only afterwards reads events or opens the save. The refusal tests mainly prove how far the
 * load got before it stopped. The successful loads take the save's file name from the answer's
 * save_id, so the answer has to be parsed before the database is opened.
 */
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/connection.hpp"
#include "game_beside_program.hpp"
#include "synthetic/game_process.hpp"

// load_game as the page calls it: the program in browser mode, the synthetic game running beside it.
namespace {

using namespace tessary;
using testkit::value_of;
namespace synthetic = testkit::synthetic;

using Event = testkit::ServedEvent;
using testkit::ServedProgram;

// Adds nothing to its base and only names the suite; start_game and home_ come from
// GameBesideProgram.
class LoadGame : public testkit::GameBesideProgram {};

// No game is started here, so the call has to fail before the load prints its start line.
TEST_F(LoadGame, WithoutAGameAnswersNotRunningAndSendsNothing) {
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto answer = served.call("load_game", R"({"activeHint":null})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    // The body is compared as raw text, so the quotes belong to it: the error is a JSON string.
    EXPECT_EQ(answer->body, R"("Football Manager is not running")");
    // An absence can only be checked after a pause: an event sent just after the answer would
    // otherwise be missed and the test would pass wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(served.parsed().empty());
    EXPECT_FALSE(served.program().printed("load_game: start"));
}

// A suitable game is running, so the refusal can only come from the argument: 1.5 is a number but
// not a whole one.
TEST_F(LoadGame, RejectsAFractionalHintBeforeAnyStep) {
    auto game = start_game({.version = "26.3.0"});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto answer = served.call("load_game", R"({"activeHint":1.5})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    // Only the fixed prefix is compared; the wording after the colon may change without breaking
    // the test.
    EXPECT_TRUE(answer->body.starts_with(R"("invalid args `activeHint` for command `load_game`: )"))
        << answer->body;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(served.parsed().empty());
    EXPECT_FALSE(served.program().printed("load_game: start"));
}

// The refusal falls between two points: the start line is printed, but no edition line and no
// event follow.
TEST_F(LoadGame, RefusesAnotherMajorInThePreflightWithoutAnyEvent) {
    auto game = start_game({.version = "25.1.0"});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    // The hint is left out altogether instead of being null, and the load still reaches the
    // preflight.
    auto answer = served.call("load_game", "{}");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(answer->body, R"("compat:read_refused:unsupported:25.1.0")");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(served.parsed().empty());
    // The pid ties the line to the game this test started.
    EXPECT_TRUE(
        served.program().printed_within(fmt::format("load_game: start (v1.16.0, fm pid {})", game->pid())));
    EXPECT_TRUE(served.program().printed_within("load_game: preflight REFUSED before any read — "));
    EXPECT_FALSE(served.program().printed("active game edition:"));
}

TEST_F(LoadGame, ReadsAnFm26WorldIntoTheChosenScopesSave) {
    auto game = start_game({.players = 300, .version = "26.3.0"});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto answer = served.call("load_game", R"({"activeHint":null})");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    // ordered_json keeps the keys as the body sent them. Plain json would sort them by name, and
    // the key order checked below would be lost.
    auto result = nlohmann::ordered_json::parse(answer->body);

    std::vector<std::string> keys;
    for (const auto& [key, value] : result.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"save_id", "conn_state", "native_count", "plugin_count",
                                              "adopted_from", "adoption_candidates", "roster",
                                              "active_entity_id"}));
    EXPECT_EQ(result["conn_state"], "Disconnected");
    EXPECT_EQ(result["native_count"], 300);
    EXPECT_EQ(result["plugin_count"], 0);
    EXPECT_EQ(result["adopted_from"], nlohmann::ordered_json::array());
    EXPECT_EQ(result["adoption_candidates"], nlohmann::ordered_json::array());
    // The world's manager holds a club (his current job, primary) and a national team.
    ASSERT_EQ(result["roster"].size(), 2u);
    // Stays empty when no roster entry is primary, which the assertion after the loop turns into a
    // failure.
    std::optional<std::int64_t> primary;
    for (const auto& entry : result["roster"])
        if (entry["primary"] == true) primary = entry["entity_id"].get<std::int64_t>();
    ASSERT_TRUE(primary);
    EXPECT_EQ(result["active_entity_id"], *primary);
    // The save is named by the entity id in decimal, and the same text is the stem of its file.
    EXPECT_EQ(result["save_id"], std::to_string(*primary));
    EXPECT_TRUE(std::filesystem::exists(testkit::save_file(home_.path(), std::to_string(*primary))));

    auto events = served.events_until("load-done", std::chrono::seconds(10));
    // Guards the indexing below, which takes the first event as the edition, the last as load-done
    // and those between as progress.
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events.front().name, "load-edition");
    EXPECT_EQ(events.front().data, R"("fm26")");
    EXPECT_EQ(events.back().name, "load-done");
    EXPECT_EQ(events.back().data, "null");
    // The read's "scan" events come first, the last of them complete; then the run's phases.
    std::vector<nlohmann::json> progress;
    // Starts at 1 and stops one short of the end, so with 12 events it takes indexes 1 to 10.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].name, "load-progress");
        progress.push_back(nlohmann::json::parse(events[i].data));
    }
    // Ends as the index of the first event that is not a scan. With three scan events it is 3:
    // progress[2] is the last scan, progress[3] is connecting and progress[4] the first scope.
    std::size_t scans = 0;
    while (scans < progress.size() && progress[scans]["phase"] == "scan")
        ++scans;
    // Without at least one scan, scans - 1 would wrap round to a huge unsigned index.
    ASSERT_GE(scans, 1u);
    EXPECT_EQ(progress[scans - 1]["done"], progress[scans - 1]["total"]);
    EXPECT_GT(progress[scans - 1]["total"].get<std::uint64_t>(), 0u);
    ASSERT_GE(progress.size(), scans + 2);
    EXPECT_EQ(progress[scans], (nlohmann::json{{"phase", "connecting"}, {"done", 0}, {"total", 0}}));
    EXPECT_EQ(progress[scans + 1], (nlohmann::json{{"phase", "scope"}, {"done", 0}, {"total", 0}}));
    // The number of further scope events is left open, so they are skipped until another phase
    // appears.
    std::size_t scoped = scans + 2;
    while (scoped < progress.size() && progress[scoped]["phase"] == "scope")
        ++scoped;
    ASSERT_LT(scoped, progress.size());
    // The ingest opens at zero with its total already known, equal to the 300 players of the
    // world.
    EXPECT_EQ(progress[scoped], (nlohmann::json{{"phase", "ingest"}, {"done", 0}, {"total", 300}}));
    // Naming the read and widening the nationality pool close the progress, each with "resolve" 0/0.
    const nlohmann::json resolve{{"phase", "resolve"}, {"done", 0}, {"total", 0}};
    ASSERT_GE(progress.size(), scans + 4);
    EXPECT_EQ(progress[progress.size() - 2], resolve);
    EXPECT_EQ(progress.back(), resolve);

    EXPECT_TRUE(
        served.program().printed_within(fmt::format("load_game: start (v1.16.0, fm pid {})", game->pid())));
    EXPECT_TRUE(served.program().printed_within("[perf] full read: scan="));
    EXPECT_TRUE(served.program().printed_within("(run_load logged above)"));
}

// The phases of the load after the scope detection, as (phase, done, total).
std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>
phases_after_scope(const std::vector<Event>& events) {
    std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> phases;
    // Set by the first scope event and never cleared. For scan, connecting, scope, scope, ingest
    // the result starts at ingest, since scope events are dropped even once this is set.
    bool past_scope = false;
    for (const auto& event : events) {
        if (event.name != "load-progress") continue;
        auto progress = nlohmann::json::parse(event.data);
        std::string phase = progress["phase"];
        if (phase == "scope") past_scope = true;
        if (!past_scope || phase == "scope") continue;
        phases.emplace_back(phase, progress["done"], progress["total"]);
    }
    return phases;
}

// Checks the rows behind the answer, then loads a second time through the same program and game
// with another hint.
TEST_F(LoadGame, IngestsASixThousandPlayerWorldWithItsStatisticsAndKnowledge) {
    auto game = start_game({.players = 6000, .version = "26.3.0"});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto answer = served.call("load_game", R"({"activeHint":null})");
    ASSERT_TRUE(answer);
    // The program's output is added to the failure message, because the answer alone may not show
    // where a long load stopped.
    ASSERT_EQ(answer->status, 200) << answer->body << served.program().output();
    auto result = nlohmann::ordered_json::parse(answer->body);
    EXPECT_EQ(result["native_count"], 6000);

    auto phases = phases_after_scope(served.events_until("load-done", std::chrono::seconds(60)));
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), std::make_tuple(std::string("ingest"), 0ull, 6000ull));
    std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> later;
    // phases.size() stands for "not found"; the loop replaces it once, with the index of the first
    // finalize, so later ones do not move it.
    std::size_t finalized = phases.size();
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const auto& phase = std::get<0>(phases[i]);
        if (phase == "finalize" && finalized == phases.size()) finalized = i;
        if (phase == "stats" || phase == "knowledge") later.push_back(phases[i]);
    }
    ASSERT_LT(finalized, phases.size());
    // Both phases report 0/0 and then 1/1, statistics before knowledge. Other phases between them
    // would not fail this check.
    EXPECT_EQ(later, (std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>{
                         {"stats", 0, 0}, {"stats", 1, 1}, {"knowledge", 0, 0}, {"knowledge", 1, 1}}));
    // Only the stretch before the first finalize must be pure ingest; what follows it is not
    // checked here.
    for (std::size_t i = 0; i < finalized; ++i)
        EXPECT_EQ(std::get<0>(phases[i]), "ingest");

    auto save =
        db::open_ro_connection(testkit::save_file(home_.path(), result["save_id"].get<std::string>()));
    ASSERT_TRUE(save) << save.error();
    EXPECT_EQ(value_of(*save, "SELECT COUNT(*) FROM player"), "6000");
    EXPECT_EQ(value_of(*save, "SELECT COUNT(*) FROM player_managed"), "6000");
    // The inner query keeps players with exactly 60 attribute rows. Together with the total below,
    // 6000 × 60 = 360000, it rules out missing rows as well as rows under other uids.
    EXPECT_EQ(value_of(*save, "SELECT COUNT(*) FROM (SELECT uid FROM player_attribute GROUP BY uid "
                              "HAVING COUNT(*) = 60)"),
              "6000");
    EXPECT_EQ(value_of(*save, "SELECT COUNT(*) FROM player_attribute"), "360000");
    // group_concat joins all rows of the log, so this one value also proves that there is a single
    // row.
    EXPECT_EQ(value_of(*save, "SELECT group_concat(source || ':' || players_touched) FROM read_log"),
              "native:6000");
    EXPECT_EQ(value_of(*save, "SELECT COUNT(*) FROM nation WHERE id BETWEEN 3036 AND 3530"), "157");
    EXPECT_NE(value_of(*save, "SELECT COUNT(*) FROM player_stats"), "0");
    EXPECT_NE(value_of(*save, "SELECT COUNT(*) FROM player_stats WHERE career_apps IS NOT NULL"), "0");
    EXPECT_EQ(value_of(*save, "SELECT populated FROM scout_meta"), "1");
    // Checked to be non-zero first, so that the equality below cannot hold merely because both
    // counts are 0.
    EXPECT_NE(value_of(*save, "SELECT player_count FROM scout_meta"), "0");
    EXPECT_EQ(value_of(*save, "SELECT COUNT(*) FROM player WHERE knowledge_level > 0"),
              value_of(*save, "SELECT player_count FROM scout_meta"));
    // The manager's current job is a club's: the national squads are not read.
    EXPECT_EQ(value_of(*save, "SELECT COUNT(*) FROM national_squad"), "0");

    // The same world read for his national-team job fills them.
    std::optional<std::int64_t> national;
    // An entry with a nation but no club is the national-team job.
    for (const auto& entry : result["roster"])
        if (entry["club_id"].is_null() && !entry["nation_id"].is_null()) national = entry["entity_id"];
    ASSERT_TRUE(national);
    // Doubled braces are literal to fmt, so an id of 7 gives {"activeHint":7}.
    auto again = served.call("load_game", fmt::format(R"({{"activeHint":{}}})", *national));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->status, 200) << again->body;
    auto second = nlohmann::ordered_json::parse(again->body);
    // Opens the save named by the second answer, not the one checked above.
    auto national_save =
        db::open_ro_connection(testkit::save_file(home_.path(), second["save_id"].get<std::string>()));
    ASSERT_TRUE(national_save) << national_save.error();
    EXPECT_NE(value_of(*national_save, "SELECT COUNT(*) FROM national_squad"), "0");
    EXPECT_TRUE(served.program().printed_within("national_squad: read "));
}

// The edition is switched before the lack of players is found, so the refusal has to undo the
// switch.
TEST_F(LoadGame, AnFm27GameWithoutPlayersIsRefusedAndTheEditionSetBack) {
    auto game = start_game({.players = 0, .edition = synthetic::Edition::Fm27, .seed_player = false});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto answer = served.call("load_game", "{}");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    // The prefix stops after "27.", so the rest of the version is left open.
    EXPECT_TRUE(answer->body.starts_with(R"("compat:read_refused:no_players:27.)")) << answer->body;
    // Leaves time for a late load-done, which the loop below must not find.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto events = served.parsed();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().name, "load-edition");
    EXPECT_EQ(events.front().data, R"("fm27")");
    for (const auto& event : events)
        EXPECT_NE(event.name, "load-done");
    // The two lines show the round trip: to Fm27 for this game, then back to the edition held
    // before the call.
    EXPECT_TRUE(served.program().printed_within("active game edition: Fm26 -> Fm27"));
    EXPECT_TRUE(served.program().printed_within("active game edition: Fm27 -> Fm26"));
}

} // namespace
