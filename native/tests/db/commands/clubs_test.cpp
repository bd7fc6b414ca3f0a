/*
 * Exercises the club, competition and nation commands through the same call and error helpers the
 * other command tests use, comparing JSON or error text. One table of valid calls serves two
 * tests: with no save open each call gives its empty answer, and with a poisoned lock each gives
 * the lock's error. Another table holds arguments that must be refused. The second fixture opens a
 * save of three clubs in one league, built so that averages, ranks and orderings can be worked out
 * by hand.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../queries/club_world.hpp"
#include "app/managed_states.hpp"
#include "command_test.hpp"
#include "db/commands/clubs.hpp"
#include "poisoned_lock.hpp"

// The club, competition and nation commands as the page calls them: argument object in, JSON text out.
namespace tessary::db {
namespace {

using testing::ClubWorld;
using testing::PlayerSpec;

class ClubCommands : public testkit::CommandTest {
protected:
    ClubCommands() : CommandTest(club_commands()) {}
};

// The answer is the JSON text in the table of valid calls and the error text in the table of
// malformed ones. The views point to string literals, so nothing has to own the text.
struct Call {
    std::string_view command;
    std::string_view arguments;
    std::string_view answer;
};

// One call of each command and its answer while no save is open.
const std::vector<Call> NO_SAVE_CALLS{
    {"db_query_club_directory", R"({"q":"fc","sex":1,"competition":"Premier League","scoutFog":true})", "[]"},
    {"db_query_club_directory_page", R"({"filter":{"balance_min":0}})",
     R"({"rows":[],"total":0,"limit":200})"},
    {"db_query_clubs_in_group", R"({"nationId":1,"leagueId":null})", "[]"},
    {"db_query_division_comparison", R"({"seniorClubId":3})",
     R"({"league_id":null,"league_name":null,"clubs":0,"age":null,"squad_value":null,"wage_total":null,)"
     R"("training":null,"youth_facilities":null,"youth_coaching":null,"youth_recruitment":null,)"
     R"("corporate":null,"staff_count":null})"},
    {"db_query_club_squads", R"({"seniorClubId":3})", R"({"senior_club_id":3,"groups":[],"profile":null})"},
    {"db_query_competition_directory", "{}", "[]"},
    {"db_query_competition_groups", R"({"nationId":1,"sex":0})", "[]"},
    {"db_list_competitions", "{}", "[]"},
    {"db_query_nation_directory", R"({"q":null,"sex":null,"scoutFog":null})", "[]"},
    {"db_query_nation_groups", "{}", "[]"},
    {"db_list_nations", "{}", "[]"},
};

TEST_F(ClubCommands, AnswerEmptyResultsWithNoSaveOpen) {
    for (const Call& c : NO_SAVE_CALLS) {
        SCOPED_TRACE(c.command);
        // Text is compared, not parsed JSON, so the order of keys and the explicit nulls are part
        // of what the page can count on.
        EXPECT_EQ(call(c.command, c.arguments), c.answer);
    }
}

TEST_F(ClubCommands, AnswerThePoisonedLockText) {
    // The calls reused here have valid arguments, so the error can come only from the lock; their
    // answers in the table are not looked at.
    testkit::poison_lock(harness.states().get<app::SaveDb>());
    for (const Call& c : NO_SAVE_CALLS) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(error(c.command, c.arguments), "poisoned lock: another task failed inside");
    }
}

// Cases sit close to the limits on purpose. An absent key and an explicit null give different
// texts, 1.0 is refused as an integer although it is whole, and 2147483648 is one more than an i32
// can hold. In the array form of the filter the twelfth entry still reads as a field, and the
// thirteenth is one too many.
TEST_F(ClubCommands, RejectMalformedArgumentsWithTheDispatchersTexts) {
    for (
        const Call& c : std::vector<Call>{
            {"db_query_clubs_in_group", "{}",
             "invalid args `nationId` for command `db_query_clubs_in_group`: command db_query_clubs_in_group "
             "missing required key nationId"},
            {"db_query_competition_groups", R"({"nationId":null})",
             "invalid args `nationId` for command `db_query_competition_groups`: invalid type: null, "
             "expected "
             "i64"},
            {"db_query_club_squads", "{}",
             "invalid args `seniorClubId` for command `db_query_club_squads`: command db_query_club_squads "
             "missing required key seniorClubId"},
            {"db_query_division_comparison", R"({"seniorClubId":3.5})",
             "invalid args `seniorClubId` for command `db_query_division_comparison`: invalid type: floating "
             "point `3.5`, expected i64"},
            {"db_query_division_comparison", R"({"seniorClubId":"3"})",
             "invalid args `seniorClubId` for command `db_query_division_comparison`: invalid type: string "
             "\"3\", expected i64"},
            {"db_query_club_directory", R"({"sex":1.0})",
             "invalid args `sex` for command `db_query_club_directory`: invalid type: floating point `1.0`, "
             "expected i64"},
            {"db_query_nation_directory", R"({"scoutFog":1})",
             "invalid args `scoutFog` for command `db_query_nation_directory`: invalid type: integer `1`, "
             "expected a boolean"},
            {"db_query_club_directory_page", R"({"filter":{"sort":"balance","sort":"max_wage"}})",
             "invalid args `filter` for command `db_query_club_directory_page`: duplicate field `sort`"},
            {"db_query_club_directory_page", R"({"filter":[1,2,3,4,5,6,7,8,9,10,11,"balance",13]})",
             "invalid args `filter` for command `db_query_club_directory_page`: invalid length 13, expected "
             "fewer elements in array"},
            {"db_query_club_directory_page", R"({"filter":{"balance_min":1.5}})",
             "invalid args `filter` for command `db_query_club_directory_page`: invalid type: floating point "
             "`1.5`, expected i64"},
            {"db_query_club_directory_page", R"({"filter":{"training_facilities_min":2147483648}})",
             "invalid args `filter` for command `db_query_club_directory_page`: invalid value: integer "
             "`2147483648`, expected i32"},
            {"db_query_club_directory_page", R"({"filter":"balance"})",
             "invalid args `filter` for command `db_query_club_directory_page`: invalid type: string "
             "\"balance\", expected struct ClubDirFilter"},
        }) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(error(c.command, c.arguments), c.answer);
    }
}

class ClubCommandsOnASave : public ClubCommands {
protected:
    void SetUp() override {
        ClubCommands::SetUp();
        // Only a builder: its connection is moved into the command state at the end, so all data
        // has to be written before that.
        ClubWorld world;
        world.nation(1, "England", 9000);
        world.league(10, "Premier League", 1, 8000);
        // Clubs 1, 2 and 3 get eight players each, with abilities of 101, 102 and 103 and values
        // of 10, 20 and 30 million per player. The expected numbers in the tests below follow from
        // this: 24 players, an average of 102, and squad values of 80, 160 and 240 million.
        for (std::int64_t club = 1; club <= 3; ++club) {
            world.club(club, fmt::format("Club {}", club), 10, 1);
            world.players(8, {.club = club,
                              .nation = 1,
                              .competition = 10,
                              .ca = 100 + static_cast<int>(club),
                              .value = club * 10000000});
        }
        world.write_players();
        // Club 2 alone gets finances and facilities, so a filter on them has one possible match
        // and a comparison has one club to rank.
        world.set("club", 2, "balance = 500, training_facilities = 14");
        open(std::move(world.db()));
    }
};

TEST_F(ClubCommandsOnASave, WriteAveragesStrengthsAndMetricsAsFloats) {
    // The spaces around the search text and its lower case do not matter: " eng " still finds
    // England.
    EXPECT_EQ(call("db_query_nation_directory", R"({"q":" eng "})"),
              R"([{"id":1,"name":"England","players":24,"avg_ca":102.0,"strength":9000.0}])");
    auto comparison =
        nlohmann::ordered_json::parse(call("db_query_division_comparison", R"({"seniorClubId":2})"));
    // Only one club has a training value, so it ranks 1 of 1 and is its own median; clubs without
    // a value are left out of the count.
    EXPECT_EQ(comparison["training"].dump(), R"({"value":14.0,"rank":1,"of":1,"median":14.0})");
    // Eight players at 20 million make 160 million, between 80 and 240, hence rank 2 of 3 and a
    // median equal to the club's own value.
    EXPECT_EQ(comparison["squad_value"].dump(),
              R"({"value":160000000.0,"rank":2,"of":3,"median":160000000.0})");
}

TEST_F(ClubCommandsOnASave, ListClubsFilteredPagedAndByGroup) {
    // The filter comes in array form with eight nulls and then 14; the fields after the ninth are
    // simply left off, which is accepted. Total value is written as an integer here, while the
    // division comparison writes the same amount with a decimal point.
    EXPECT_EQ(
        call("db_query_club_directory_page",
             R"({"q":"2","filter":[null,null,null,null,null,null,null,null,14]})"),
        R"({"rows":[{"id":2,"name":"Club 2","league_name":"Premier League","players":8,"avg_ca":102.0,)"
        R"("total_value":160000000,"balance":500,"transfer_budget":null,"wage_budget":null,"max_wage":null,)"
        R"("training_facilities":14,"youth_facilities":null,"corporate_facilities":null}],"total":1,"limit":200})");
    // Keeps the ids in the order of the answer, so the comparisons below check sorting as well as
    // content.
    auto ids = [](const std::string& answer) {
        std::vector<std::int64_t> out;
        for (const auto& row : nlohmann::json::parse(answer))
            out.push_back(row["id"].get<std::int64_t>());
        return out;
    };
    // With a competition named the clubs come back as 1, 2, 3. Without one the order is 3, 2, 1,
    // starting with the club that has the strongest and most valuable players.
    EXPECT_EQ(ids(call("db_query_club_directory", R"({"competition":"Premier League"})")),
              (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(ids(call("db_query_club_directory", "{}")), (std::vector<std::int64_t>{3, 2, 1}));
    // Nation 5 does not exist in this save, so getting all three clubs shows that a given league
    // decides the group and the nation is not checked against it.
    EXPECT_EQ(
        ids(call("db_query_clubs_in_group", R"({"nationId":5,"leagueId":10,"sex":1,"scoutFog":false})")),
        (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_EQ(call("db_query_competition_groups", R"({"nationId":1})"),
              R"([{"id":10,"name":"Premier League","reputation":8000,"clubs":3}])");
    EXPECT_EQ(call("db_list_competitions", R"({"sex":1})"), R"(["Premier League"])");
    EXPECT_EQ(call("db_query_nation_groups", "{}"), R"([{"id":1,"name":"England","clubs":3}])");
    EXPECT_EQ(call("db_list_nations", "{}"), R"([{"id":1,"name":"England"}])");
}

TEST_F(ClubCommandsOnASave, AnswerAClubWithItsSquadAndProfile) {
    auto squads = nlohmann::ordered_json::parse(call("db_query_club_squads", R"({"seniorClubId":2})"));
    EXPECT_EQ(squads["senior_club_id"], 2);
    // Stops the test here if there is no group, because the lines below index into the first one.
    ASSERT_EQ(squads["groups"].size(), 1u);
    EXPECT_EQ(squads["groups"][0]["club_id"], 2);
    EXPECT_EQ(squads["groups"][0]["club_name"], "Club 2");
    ASSERT_EQ(squads["groups"][0]["players"].size(), 8u);
    // The size of a JSON object is its number of keys, so adding or dropping a field of the player
    // row changes this figure.
    EXPECT_EQ(squads["groups"][0]["players"][0].size(), 106u) << "squad rows in the player list's JSON form";
    // These are the two values SetUp stored for club 2.
    EXPECT_EQ(squads["profile"]["balance"], 500);
    EXPECT_EQ(squads["profile"]["training_facilities"], 14);
}

} // namespace
} // namespace tessary::db
