#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "db/connection.hpp"
#include "reader/process.hpp"
#include "served_program.hpp"
#include "synthetic/game_process.hpp"

// The player search as the page runs it after a read: the program in browser mode reads the synthetic
// game, then answers pages and counts of the save it wrote.
namespace {

using namespace tessary;
using testkit::ServedProgram;
using testkit::TempDir;
namespace synthetic = testkit::synthetic;
using Json = nlohmann::ordered_json;

class SearchAfterRead : public ::testing::Test {
protected:
    void SetUp() override {
        if (!reader::list_game_processes().empty())
            GTEST_SKIP() << "another fm.exe runs on this machine (run the test in its own pid namespace)";
    }
    TempDir home_;
};

TEST_F(SearchAfterRead, PagesAndCountsThePlayersTheReadWrote) {
    auto started = synthetic::SyntheticGame::start(
        {.home = home_.path() / "game", .players = 2000, .version = "26.3.0"});
    ASSERT_TRUE(started) << started.error();
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();

    // Before any read no save is open: empty answers, no failure.
    auto before = served.call("db_query_players_counted", R"({"filter":{}})");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->body, R"({"rows":[],"total":0})");

    auto loaded = served.call("load_game", R"({"activeHint":null})");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->status, 200) << loaded->body << served.program().output();
    const std::string save_id = Json::parse(loaded->body)["save_id"];
    served.events_until("load-done", std::chrono::seconds(120));

    std::int64_t stored = 0;
    {
        auto save = db::open_ro_connection(home_.path() / "data" / "es.quorvel.rizedarer" / "saves" /
                                           (save_id + ".sqlite"));
        ASSERT_TRUE(save) << save.error();
        auto count = save->prepare("SELECT COUNT(*) FROM player WHERE in_save = 1");
        ASSERT_TRUE(count && count->step().value_or(false));
        stored = count->column_int64(0);
    }
    ASSERT_GE(stored, 2000);

    auto answer = served.call("db_query_players_counted", R"({"filter":{"limit":50,"hide_retiring":true}})");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    Json counted = Json::parse(answer->body);
    EXPECT_EQ(counted["total"], stored);
    ASSERT_EQ(counted["rows"].size(), 50u);
    std::int64_t previous_ca = INT64_MAX;
    bool any_position = false;
    bool any_verdict = false;
    for (const auto& row : counted["rows"]) {
        EXPECT_EQ(row.size(), 106u);
        ASSERT_TRUE(row["ca"].is_number());
        EXPECT_LE(row["ca"].get<std::int64_t>(), previous_ca);
        previous_ca = row["ca"];
        any_position = any_position || row["positions_short"].is_string();
        any_verdict = any_verdict || row["transfer_realism"].is_string();
    }
    EXPECT_TRUE(any_position);
    EXPECT_TRUE(any_verdict) << "the read's managed club gives reach verdicts";

    auto count = served.call("db_count_players", R"({"filter":{"offset":100000}})");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->body, std::to_string(stored));
    auto past = served.call("db_query_players", R"({"filter":{"offset":100000}})");
    ASSERT_TRUE(past);
    EXPECT_EQ(past->body, "[]");
    auto refused = served.call("db_query_players", R"({"filter":7})");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->status, 200);
    EXPECT_NE(refused->body.find("struct PlayerFilter"), std::string::npos) << refused->body;
}

} // namespace
