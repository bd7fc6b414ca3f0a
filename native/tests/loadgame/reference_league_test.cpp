/*
 * Sets a reference league on a loaded save, reads the running game in full once more, and checks
 * that the same save still holds the chosen league.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game_beside_program.hpp"

// The save's reference league across a full read of the running game.
namespace {

using namespace tessary;
using testkit::ServedProgram;
using Json = nlohmann::ordered_json;

class ReferenceLeague : public testkit::GameBesideProgram {};

TEST_F(ReferenceLeague, SurvivesAFullReadOfTheGame) {
    auto game = start_game();
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();

    // Asks the program each time instead of keeping a value, so both checks see what is stored at
    // that moment.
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
    // Confirms that the setting took effect before the second read, since otherwise the final
    // check could not tell a lost value from one never stored.
    EXPECT_EQ(reference_league(), Json(424242));

    auto again = served.call("load_game", R"({"activeHint":null})");
    ASSERT_TRUE(again);
    ASSERT_EQ(again->status, 200) << again->body;
    // The second read must land in the same save; a different id would mean the league was being
    // looked up elsewhere.
    EXPECT_EQ(Json::parse(again->body)["save_id"], Json::parse(first->body)["save_id"]);
    EXPECT_EQ(reference_league(), Json(424242));
}

} // namespace
