/*
 * Drives four national-team commands through the command harness with JSON arguments and compares
 * the JSON or error text that comes back. The fixture registers the save commands beside them,
 * because the reference league set by one command is read back through db_query_human_managed.
 * Tests that need data build a ClubWorld, add rows by SQL where it needs more, and then move its
 * database into open(), so the setup has to be finished before that call. The other tests work
 * without an open save and run through tables of calls.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../queries/club_world.hpp"
#include "../save_fixture.hpp"
#include "app/managed_states.hpp"
#include "command_test.hpp"
#include "db/commands.hpp"
#include "db/commands/national_teams.hpp"
#include "db/save_meta.hpp"
#include "poisoned_lock.hpp"

// The national-team commands as the page calls them: argument object in, JSON text out.
namespace tessary::db::national_teams_test {
namespace {

using testing::ClubWorld;
using Json = nlohmann::ordered_json;

// These commands, and the save commands whose managed scope reports the reference league.
std::vector<app::Command> commands_under_test() {
    auto commands = national_team_commands();
    for (auto& command : save_commands())
        commands.push_back(std::move(command));
    return commands;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own harness and with
// no save until it calls open().
class NationalTeamCommands : public testkit::CommandTest {
protected:
    NationalTeamCommands() : CommandTest(commands_under_test()) {}
    // The uids of an answer of player rows.
    std::vector<std::int64_t> uids(std::string_view command, std::string_view arguments) {
        // The uids keep the order of the answer, so comparing them with a vector checks the
        // sorting as well as the selection.
        std::vector<std::int64_t> found;
        for (const auto& row : Json::parse(call(command, arguments)))
            found.push_back(row["uid"].get<std::int64_t>());
        return found;
    }
};

// One row of a table test. The views point at string literals, which live as long as the program,
// so rows can be copied freely. In the table of malformed calls the answer is the expected error
// text.
struct Call {
    std::string_view command;
    std::string_view arguments;
    std::string_view answer;
};

// Two tests share these calls. The arguments have to stay well formed, so that a call gets past
// argument parsing and its outcome depends on the save state alone.
const std::vector<Call> NO_SAVE_CALLS{
    {"db_query_national_squad", R"({"nationId":1,"level":"U21","sex":0})", "[]"},
    {"db_set_reference_league", R"({"leagueId":7})", "null"},
    {"db_query_national_pool", R"({"filter":{"target_nation_id":1}})", "[]"},
    {"db_query_nation_pool", R"({"nationId":1,"maxAge":null})", "[]"},
};

TEST_F(NationalTeamCommands, AnswerEmptyResultsWithNoSaveOpen) {
    for (const Call& c : NO_SAVE_CALLS) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(call(c.command, c.arguments), c.answer);
    }
}

// A poisoned lock must surface as an error and not look like "no save open", which would give the
// empty answers listed in the table. The expected answers are therefore not used here, only the
// commands and their arguments.
TEST_F(NationalTeamCommands, AnswerThePoisonedLockText) {
    testkit::poison_lock(harness.states().get<app::SaveDb>());
    for (const Call& c : NO_SAVE_CALLS) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(error(c.command, c.arguments), "poisoned lock: another task failed inside");
    }
}

TEST_F(NationalTeamCommands, RejectMalformedArgumentsWithTheDispatchersTexts) {
    // No save is open, yet the errors are about the arguments, so parsing comes before any use of
    // the database. A filter given as an array is read as fields by position: [1] fails for its
    // length, 1 instead of 4, while the string "1" fails for its type. A missing leagueId is not
    // listed, because it is accepted and clears the league, as the last test shows.
    for (const Call& c : std::vector<Call>{
             {"db_query_national_squad", "{}",
              "invalid args `nationId` for command `db_query_national_squad`: command "
              "db_query_national_squad "
              "missing required key nationId"},
             {"db_query_national_squad", R"({"nationId":1,"level":3})",
              "invalid args `level` for command `db_query_national_squad`: invalid type: integer `3`, "
              "expected "
              "a string"},
             {"db_query_national_pool", "{}",
              "invalid args `filter` for command `db_query_national_pool`: command db_query_national_pool "
              "missing required key filter"},
             {"db_query_national_pool", R"({"filter":{}})",
              "invalid args `filter` for command `db_query_national_pool`: missing field `target_nation_id`"},
             {"db_query_national_pool", R"({"filter":{"target_nation_id":1,"target_nation_id":2}})",
              "invalid args `filter` for command `db_query_national_pool`: duplicate field "
              "`target_nation_id`"},
             {"db_query_national_pool", R"({"filter":{"target_nation_id":1,"verdicts":null}})",
              "invalid args `filter` for command `db_query_national_pool`: invalid type: null, expected a "
              "sequence"},
             {"db_query_national_pool", R"({"filter":[1]})",
              "invalid args `filter` for command `db_query_national_pool`: invalid length 1, expected struct "
              "NationalPoolFilter with 4 elements"},
             {"db_query_national_pool", R"({"filter":"1"})",
              "invalid args `filter` for command `db_query_national_pool`: invalid type: string \"1\", "
              "expected struct NationalPoolFilter"},
             {"db_query_nation_pool", R"({"maxAge":21})",
              "invalid args `nationId` for command `db_query_nation_pool`: command db_query_nation_pool "
              "missing "
              "required key nationId"},
             {"db_query_nation_pool", R"({"nationId":1,"maxAge":"21"})",
              "invalid args `maxAge` for command `db_query_nation_pool`: invalid type: string \"21\", "
              "expected i32"},
             {"db_set_reference_league", R"({"leagueId":"7"})",
              "invalid args `leagueId` for command `db_set_reference_league`: invalid type: string \"7\", "
              "expected i64"},
             {"db_set_reference_league", R"({"leagueId":7.5})",
              "invalid args `leagueId` for command `db_set_reference_league`: invalid type: floating point "
              "`7.5`, expected i64"},
         }) {
        // Several rows share a command, so the arguments are what identifies a failing row.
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
    // Both players belong to nation 1 and differ in squad level, so a query that ignored the level
    // would return two uids.
    testing::exec(world.db(),
                  fmt::format("INSERT INTO national_squad (nation_id, uid, shirt, level) VALUES (1, "
                              "{}, 1, 'Senior'), (1, {}, 2, 'U21')",
                              senior, junior));
    open(std::move(world.db()));
    EXPECT_EQ(uids("db_query_national_squad", R"({"nationId":1})"), std::vector<std::int64_t>{senior});
    // An explicit null counts the same as a missing key: the level falls back to the senior squad.
    EXPECT_EQ(uids("db_query_national_squad", R"({"nationId":1,"level":null,"sex":null})"),
              std::vector<std::int64_t>{senior});
    EXPECT_EQ(uids("db_query_national_squad", R"({"nationId":1,"level":"U21"})"),
              std::vector<std::int64_t>{junior});
    // The size of a JSON object is its number of keys, so a field added to or removed from the row
    // form changes the 106 here and in the pool test below.
    auto rows = Json::parse(call("db_query_national_squad", R"({"nationId":1})"));
    EXPECT_EQ(rows[0].size(), 106u) << "rows in the player list's JSON form";
}

TEST_F(NationalTeamCommands, AnswerThePoolWithEachPlayersVerdictForTheNation) {
    ClubWorld world;
    world.nation(1, "Ghana");
    world.nation(2, "England");
    auto ghanaian = world.player({.nation = 1, .ca = 120, .age = 30});
    auto young = world.player({.nation = 1, .ca = 90, .age = 19});
    auto english = world.player({.nation = 2, .ca = 150});
    world.write_players();
    // The English player gets two rows, his own nation 2 and an eligibility for nation 1, so he
    // belongs in the pool of nation 1 too. The young player has only NoInfo for nation 1 and must
    // not appear among the EligibleNow verdicts. OR REPLACE lets these rows take the place of any
    // that conflict with them.
    testing::exec(
        world.db(),
        fmt::format("INSERT OR REPLACE INTO player_nationality (uid, nation_id, status) VALUES ({0}, 1, "
                    "'EligibleForNation'), ({1}, 1, 'NoInfo'), ({2}, 2, 'NoInfo'), ({2}, 1, "
                    "'EligibleForNation')",
                    ghanaian, young, english));
    open(std::move(world.db()));
    auto pool = Json::parse(
        call("db_query_national_pool", R"({"filter":{"target_nation_id":1,"verdicts":["EligibleNow"]}})"));
    ASSERT_EQ(pool.size(), 2u);
    // The English player was added last but comes first: the order follows ca, 150 before 120, and
    // not insertion.
    EXPECT_EQ(pool[0]["row"]["uid"], english);
    EXPECT_EQ(pool[0]["row"].size(), 106u);
    // The ordered JSON type keeps the keys as they were sent, so this comparison also fixes their
    // order.
    EXPECT_EQ(
        pool[0]["target"].dump(),
        R"({"nation_id":1,"nation_name":"Ghana","verdict":"EligibleNow","reasons":[],"verify_in_game":false})");
    EXPECT_EQ(pool[1]["row"]["uid"], ghanaian);
}

TEST_F(NationalTeamCommands, ListTheNationsOwnPlayersAsTheSearchDoes) {
    ClubWorld world;
    world.nation(1, "Ghana");
    world.nation(2, "England");
    auto senior = world.player({.nation = 1, .ca = 120, .age = 30});
    auto young = world.player({.nation = 1, .ca = 90, .age = 19});
    world.player({.nation = 2, .ca = 150});
    world.write_players();
    open(std::move(world.db()));
    // The player of nation 2 has the highest ca and is still left out. With maxAge 21 the player
    // aged 30 drops out and the one aged 19 stays.
    EXPECT_EQ(uids("db_query_nation_pool", R"({"nationId":1})"), (std::vector<std::int64_t>{senior, young}));
    EXPECT_EQ(uids("db_query_nation_pool", R"({"nationId":1,"maxAge":21})"),
              std::vector<std::int64_t>{young});
}

TEST_F(NationalTeamCommands, SetAndClearTheReferenceLeagueWhateverLeaguesExist) {
    ClubWorld world;
    world.nation(1, "Brazil");
    world.league(40, "Série A", 1, 7200);
    auto recorded = record_save_meta(world.db(), testing::meta_record("career", 1));
    ASSERT_TRUE(recorded) << recorded.error();
    open(std::move(world.db()));
    // Reads the stored league back through a different command, since the setter answers null
    // whatever it was given. The dump is compact and leaves non-ASCII letters unescaped, so the
    // expected text can hold the league's name as written.
    auto scope = [&] {
        auto answer = Json::parse(call("db_query_human_managed"));
        return Json::array({answer["reference_league_id"], answer["reference_league_name"],
                            answer["reference_league_reputation"]})
            .dump();
    };
    struct Step {
        std::string_view arguments;
        std::string scope;
    };
    // The steps run in order against one save, and each clearing step follows a setting step so
    // that there is something to clear. League 555 has no row: its id is stored all the same, and
    // the name and reputation read as null. A missing leagueId clears just as an explicit null
    // does.
    for (const Step& step : std::vector<Step>{
             {R"({"leagueId":40})", R"([40,"Série A",7200])"},
             {R"({"leagueId":null})", "[null,null,null]"},
             {R"({"leagueId":555})", "[555,null,null]"},
             {"{}", "[null,null,null]"},
         }) {
        SCOPED_TRACE(step.arguments);
        EXPECT_EQ(call("db_set_reference_league", step.arguments), "null");
        EXPECT_EQ(scope(), step.scope);
    }
}

} // namespace
} // namespace tessary::db::national_teams_test
