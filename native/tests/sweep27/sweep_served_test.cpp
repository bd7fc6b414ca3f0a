#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/connection.hpp"
#include "game_beside_program.hpp"
#include "synthetic/game_process.hpp"

// The background sweep and the recruitment support as the page calls them: the program in browser mode,
// an FM27 synthetic game running beside it and read once, its module taken for the reference build by the
// test switch.
namespace sweep27_served_test {
namespace {

using namespace tessary;
using testkit::ServedProgram;
using testkit::value_of;
namespace synthetic = testkit::synthetic;
using Json = nlohmann::ordered_json;

constexpr std::size_t PLAYERS = 2'000;

class SweepServed : public testkit::GameBesideProgram {};

Json answer_of(ServedProgram& served, const std::string& command, const std::string& body) {
    auto answer = served.call(command, body);
    EXPECT_TRUE(answer);
    if (!answer) return nullptr;
    EXPECT_EQ(answer->status, 200) << command << ": " << answer->body;
    return Json::parse(answer->body);
}

std::string refusal(ServedProgram& served, const std::string& command, const std::string& body) {
    auto answer = served.call(command, body);
    if (!answer) return "no answer";
    if (answer->status != 400) return "answered " + std::to_string(answer->status) + ": " + answer->body;
    return Json::parse(answer->body).get<std::string>();
}

// The sweep's record once it has stopped running (the record as last answered after two minutes).
Json wait_for_end(ServedProgram& served) {
    Json status;
    for (int attempt = 0; attempt < 1'200; ++attempt) {
        status = answer_of(served, "fm27_sweep_status", "{}");
        if (!status.is_object() || status["state"] != "running") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return status;
}

std::string start(std::string_view filter, std::string_view scope) {
    return std::string(R"({"kind":"transfer","filter":)") + std::string(filter) +
           R"(,"staffFilter":null,"scope":")" + std::string(scope) +
           R"(","experimental":false,"thorough":false})";
}

TEST_F(SweepServed, SweepsEveryMatchingPlayerWithoutAVerdictAndReportsItsRecord) {
    auto game = start_game({.players = PLAYERS, .edition = synthetic::Edition::Fm27});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path(), {.environment = {"FMT_INTEREST27_ANY_BUILD=1"}});
    ASSERT_FALSE(served.error()) << *served.error();
    auto stem = testkit::read_game(served);
    ASSERT_TRUE(stem) << stem.error();

    EXPECT_EQ(answer_of(served, "fm27_sweep_status", "{}"), nullptr);
    EXPECT_EQ(answer_of(served, "fm27_recruit_support", "{}"),
              Json::parse(R"json({"loan":false,"staffReserves":false,"staffYouth":false,)json"
                          R"json("build":"27.0.1 (Steam 2503222)"})json"));
    EXPECT_EQ(refusal(served, "fm27_sweep_start", R"({"kind":"loan","filter":{},"scope":"l"})"),
              "sweep27.unsupportedKind");

    // A check first, then the sweep of the rest.
    const std::string filter = R"({"sort_by":"ca","sort_dir":"desc"})";
    const Json matching = answer_of(served, "db_count_players", R"({"filter":{}})");
    const Json checked = answer_of(served, "fm27_interest_check", R"({"filter":)" + filter + "}");
    ASSERT_EQ(checked["checked"], 300) << checked;

    const Json record = answer_of(served, "fm27_sweep_start", start(filter, "transfer|all"));
    ASSERT_TRUE(record.is_object()) << record;
    EXPECT_EQ(record["kind"], "transfer");
    EXPECT_EQ(record["scope"], "transfer|all");
    EXPECT_EQ(record["state"], "running");
    EXPECT_EQ(record["done"], 0);
    EXPECT_EQ(record["total"], matching.get<std::int64_t>() - 300);
    EXPECT_EQ(record["thoroughEligible"], false);
    const Json ended = wait_for_end(served);
    EXPECT_EQ(ended["id"], record["id"]);
    EXPECT_EQ(ended["state"], "done");
    EXPECT_EQ(ended["done"], record["total"]);

    // The events carried the record from its start to its end (the last event may reach the stream after
    // the status answered the end).
    std::vector<Json> progress;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        progress.clear();
        for (const auto& event : served.events_until("fm27-sweep-progress", std::chrono::seconds(5)))
            if (event.name == "fm27-sweep-progress") progress.push_back(Json::parse(event.data));
        if (!progress.empty() && progress.back() == ended) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), record);
    EXPECT_EQ(progress.back(), ended);

    auto save = db::open_ro_connection(testkit::program_data_dir(home_.path()) / "editions" / "fm27" /
                                       "saves" / (*stem + ".sqlite"));
    ASSERT_TRUE(save) << save.error();
    EXPECT_EQ(value_of(*save, "SELECT COUNT(*) FROM fm27_interest"), matching.dump());

    // Nothing is left for a new sweep of the scope; a thorough one would ask nobody.
    const Json again = answer_of(served, "fm27_sweep_start", start(filter, "transfer|all"));
    EXPECT_GT(again["id"].get<std::uint64_t>(), record["id"].get<std::uint64_t>());
    EXPECT_EQ(again["total"], 0);
    EXPECT_EQ(wait_for_end(served)["state"], "done");
    EXPECT_EQ(answer_of(served, "fm27_sweep_thorough_count",
                        R"({"kind":"transfer","filter":{},"staffFilter":null})"),
              0);

    // Another game day: the sweep is refused before it begins.
    ASSERT_TRUE(game->advance_days(1));
    EXPECT_EQ(refusal(served, "fm27_sweep_start", start(filter, "transfer|all")), "sweep27.dateChanged");
}

} // namespace
} // namespace sweep27_served_test
