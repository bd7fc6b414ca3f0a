#include <chrono>
#include <cstddef>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game_beside_program.hpp"
#include "loadgame/read_gate.hpp"

// Reads asked for while one runs: the program in browser mode beside the synthetic game.
namespace {

using namespace tessary;
using testkit::ServedProgram;

constexpr std::string_view LOAD_DONE = "event: load-done\n";

TEST(ReadGate, RefusesASecondReadNamingTheOneThatRunsUntilItsTicketGoes) {
    {
        auto first = loadgame::enter_read("load_game");
        ASSERT_TRUE(first);
        for (std::string_view other : {"load_game", "fast_reload", "read_native_into_db"}) {
            SCOPED_TRACE(other);
            auto refused = loadgame::enter_read(other);
            ASSERT_FALSE(refused);
            EXPECT_EQ(
                refused.error(),
                "A read of the game is already in progress (load_game); try again when it has finished.");
        }
        auto moved = std::move(*first); // the gate travels with its ticket
        EXPECT_FALSE(loadgame::enter_read("fast_reload"));
    }
    auto after = loadgame::enter_read("fast_reload");
    EXPECT_TRUE(after);
}

class OneReadAtATime : public testkit::GameBesideProgram {};

TEST_F(OneReadAtATime, ReadsAskedForWhileOneRunsAreRefusedAtOnceAndSearchesGoOnAnswering) {
    auto game = start_game({.players = 6000});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    // A save to search while the next reads run.
    auto first = testkit::read_game(served);
    ASSERT_TRUE(first) << first.error();
    ASSERT_EQ(served.received(LOAD_DONE), 1u);

    // Eight reads of the save at once: one runs, the others are answered while it still runs.
    struct Answer {
        int status = 0;
        std::string body;
        std::size_t loads_done_then = 0;
    };
    constexpr std::size_t READS = 8;
    std::vector<Answer> answers(READS);
    std::latch start(READS);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < READS; ++i)
        readers.emplace_back([&, i] {
            start.arrive_and_wait();
            auto answer = served.call("load_game", R"({"activeHint":null})");
            // The read's answer and its load-done event come on two channels: the event may reach the test
            // a moment after the answer, so the read that ran waits for it.
            if (answer && answer->status == 200) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                while (served.received(LOAD_DONE) < 2 && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            answers[i].loads_done_then = served.received(LOAD_DONE);
            if (!answer) return;
            answers[i].status = answer->status;
            answers[i].body = answer->body;
        });

    // While the one read runs (it has announced its edition, its load-done is still to come), the other
    // kinds of read are refused the same way and a search answers from the open save.
    const std::string refusal = nlohmann::json(loadgame::read_in_progress_text("load_game")).dump();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (served.received("event: load-edition\n") < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (auto [other, body] : {std::pair{"fast_reload", R"({"catalog":{"roles":[],"roles_by_slot":{}}})"},
                               std::pair{"read_native_into_db", "{}"}}) {
        SCOPED_TRACE(other);
        auto answer = served.call(other, body);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_EQ(answer->body, refusal);
    }
    auto search = served.call("db_query_players_counted", R"({"filter":{"limit":5}})");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->status, 200) << search->body;
    EXPECT_EQ(nlohmann::json::parse(search->body)["rows"].size(), 5u);
    EXPECT_EQ(served.received(LOAD_DONE), 1u) << "the search answered after the read";

    for (auto& reader : readers)
        reader.join();
    std::size_t ran = 0;
    for (const auto& answer : answers) {
        if (answer.status == 200) {
            ++ran;
            EXPECT_EQ(answer.loads_done_then, 2u);
        } else {
            EXPECT_EQ(answer.status, 400);
            EXPECT_EQ(answer.body, refusal);
            EXPECT_EQ(answer.loads_done_then, 1u) << "refused only after the read had ended";
        }
    }
    EXPECT_EQ(ran, 1u);
}

} // namespace
