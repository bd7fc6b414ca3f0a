#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../queries/club_world.hpp"
#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "db/commands/national_teams.hpp"

// The national-team commands as the page calls them: argument object in, JSON text out.
namespace tessary::db {
namespace {

using testing::ClubWorld;
using Json = nlohmann::ordered_json;

class NationalTeamCommands : public ::testing::Test {
protected:
    void SetUp() override { harness.manage_states(); }

    void open(Connection connection) {
        auto guard = harness.states().get<app::SaveDb>().lock();
        ASSERT_TRUE(guard);
        **guard = std::move(connection);
    }
    app::Reply call(std::string_view command, std::string_view arguments) {
        auto reply = harness.call(command, arguments);
        EXPECT_TRUE(reply) << command << " is not registered";
        return reply ? *reply : app::Reply{};
    }
    std::string ok(std::string_view command, std::string_view arguments = "{}") {
        app::Reply reply = call(command, arguments);
        EXPECT_TRUE(reply.ok) << command << " " << arguments << ": " << reply.json;
        return reply.json;
    }
    std::string error(std::string_view command, std::string_view arguments) {
        app::Reply reply = call(command, arguments);
        EXPECT_FALSE(reply.ok) << command << " " << arguments << ": " << reply.json;
        return Json::parse(reply.json).get<std::string>();
    }
    // The uids of an answer of player rows.
    std::vector<std::int64_t> uids(std::string_view command, std::string_view arguments) {
        std::vector<std::int64_t> found;
        for (const auto& row : Json::parse(ok(command, arguments)))
            found.push_back(row["uid"].get<std::int64_t>());
        return found;
    }

    testkit::AppHarness harness{national_team_commands()};
};

struct Call {
    std::string_view command;
    std::string_view arguments;
    std::string_view answer;
};

const std::vector<Call> NO_SAVE_CALLS{
    {"db_query_national_squad", R"({"nationId":1,"level":"U21","sex":0})", "[]"},
};

TEST_F(NationalTeamCommands, AnswerEmptyResultsWithNoSaveOpen) {
    for (const Call& c : NO_SAVE_CALLS) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ok(c.command, c.arguments), c.answer);
    }
}

TEST_F(NationalTeamCommands, AnswerThePoisonedLockText) {
    try {
        auto guard = harness.states().get<app::SaveDb>().lock();
        throw std::runtime_error("a task failed while holding the save");
    } catch (const std::runtime_error&) {
    }
    for (const Call& c : NO_SAVE_CALLS) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(error(c.command, c.arguments), "poisoned lock: another task failed inside");
    }
}

TEST_F(NationalTeamCommands, RejectMalformedArgumentsWithTheDispatchersTexts) {
    for (const Call& c : std::vector<Call>{
             {"db_query_national_squad", "{}",
              "invalid args `nationId` for command `db_query_national_squad`: command "
              "db_query_national_squad "
              "missing required key nationId"},
             {"db_query_national_squad", R"({"nationId":1,"level":3})",
              "invalid args `level` for command `db_query_national_squad`: invalid type: integer `3`, "
              "expected "
              "a string"},
         }) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(error(c.command, c.arguments), c.answer);
    }
}

TEST_F(NationalTeamCommands, ListTheSeniorSquadWhenNoLevelIsGiven) {
    ClubWorld world;
    world.nation(1, "England");
    auto senior = world.player({.nation = 1});
    auto junior = world.player({.nation = 1, .age = 19});
    world.write_players();
    testing::exec(world.db(),
                  fmt::format("INSERT INTO national_squad (nation_id, uid, shirt, level) VALUES (1, "
                              "{}, 1, 'Senior'), (1, {}, 2, 'U21')",
                              senior, junior));
    open(std::move(world.db()));
    EXPECT_EQ(uids("db_query_national_squad", R"({"nationId":1})"), std::vector<std::int64_t>{senior});
    EXPECT_EQ(uids("db_query_national_squad", R"({"nationId":1,"level":null,"sex":null})"),
              std::vector<std::int64_t>{senior});
    EXPECT_EQ(uids("db_query_national_squad", R"({"nationId":1,"level":"U21"})"),
              std::vector<std::int64_t>{junior});
    auto rows = Json::parse(ok("db_query_national_squad", R"({"nationId":1})"));
    EXPECT_EQ(rows[0].size(), 106u) << "rows in the player list's JSON form";
}

} // namespace
} // namespace tessary::db
