#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "reader/process.hpp"
#include "served_program.hpp"
#include "synthetic/game_process.hpp"

// The save's reference league across a full read of the running game.
namespace {

using namespace tessary;
using testkit::ServedProgram;
using testkit::TempDir;
namespace synthetic = testkit::synthetic;
using Json = nlohmann::ordered_json;

TEST(ReferenceLeague, SurvivesAFullReadOfTheGame) {
    if (!reader::list_game_processes().empty())
        GTEST_SKIP() << "another fm.exe runs on this machine (run the test in its own pid namespace)";
    TempDir home;
    synthetic::SyntheticGame::Options options;
    options.home = home.path() / "game";
    options.version = "26.3.0";
    auto game = synthetic::SyntheticGame::start(std::move(options));
    ASSERT_TRUE(game) << game.error();
    ServedProgram served(home.path());
    ASSERT_FALSE(served.error()) << *served.error();

    auto reference_league = [&] {
        auto scope = served.call("db_query_human_managed", "{}");
        EXPECT_TRUE(scope);
        EXPECT_EQ(scope->status, 200) << scope->body;
        return Json::parse(scope->body)["reference_league_id"];
    };
    auto first = served.call("load_game", R"({"activeHint":null})");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200) << first->body;
    auto set = served.call("db_set_reference_league", R"({"leagueId":424242})");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->status, 200) << set->body;
    EXPECT_EQ(reference_league(), Json(424242));

    auto again = served.call("load_game", R"({"activeHint":null})");
    ASSERT_TRUE(again);
    ASSERT_EQ(again->status, 200) << again->body;
    EXPECT_EQ(Json::parse(again->body)["save_id"], Json::parse(first->body)["save_id"]);
    EXPECT_EQ(reference_league(), Json(424242));
}

} // namespace
