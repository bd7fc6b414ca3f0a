/*
 * Calls the two precompute commands by name with JSON arguments and checks the answered text,
 * first without a save and then on a small one. Both answer with the number of players handled and
 * write their scores to the player table, so the main test reads the columns back through the
 * SaveDb state that the harness shares with the commands. The remaining tests pin the error texts
 * for bad arguments and for a poisoned lock.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../writers/writer_fixture.hpp"
#include "command_test.hpp"
#include "db/commands/analytics.hpp"

// The precompute commands as the page calls them: argument object in, JSON text out.
namespace tessary::db {
namespace {

using db::testing::exec;
using db::testing::query_value;

class AnalyticsCommands : public testkit::CommandTest {
protected:
    AnalyticsCommands() : CommandTest(analytics_commands()) {}
};

// The 0 under "ST" is an index into the roles array, so it points to Poacher, whose weights are 3
// for Finishing and 1 for Heading.
constexpr std::string_view CATALOG =
    R"({"catalog":{"roles":[{"id":"Poacher","phase":"IP","gk":false,"weights":[["Finishing",3],["Heading",1]]}],)"
    R"("roles_by_slot":{"ST":[0]}}})";

TEST_F(AnalyticsCommands, ScoreNobodyWithNoSaveOpen) {
    EXPECT_EQ(call("db_precompute_top_role", CATALOG), "0");
    EXPECT_EQ(call("db_precompute_efficiency", R"({"force":true})"), "0");
}

TEST_F(AnalyticsCommands, ScoreTheOpenSave) {
    Connection db = db::testing::fresh_save();
    // Player 1 has a position, attributes, value, wage and match statistics. Player 2 has none of
    // these, which is why the role command counts 1 player while the efficiency command counts 2.
    exec(db, "INSERT INTO player (uid, idx, age, dob_year, ca, pa, value_native, wage_native) VALUES "
             "(1, 1, 23, 2000, 120, 160, 2000000, 20000), (2, 2, 20, 2000, 100, 100, NULL, NULL);"
             "INSERT INTO player_position (uid, slot, familiarity) VALUES (1, 'ST', 15);"
             "INSERT INTO player_attribute (uid, attr_key, true_value) VALUES (1, 'Finishing', 15), "
             "(1, 'Heading', 10);"
             "INSERT INTO player_stats (uid, avg_rating, minutes) VALUES (1, 7.1, 1600);");
    open(std::move(db));
    EXPECT_EQ(call("db_precompute_top_role", CATALOG), "1");
    EXPECT_EQ(call("db_precompute_efficiency", R"({"force":false})"), "2");
    // Half the save scored is not enough to skip.
    EXPECT_EQ(call("db_precompute_efficiency", R"({"force":false})"), "2");
    // The guard has to live as long as the reference taken from it below. No command is called
    // from here on, as each would need the same lock.
    auto guard = harness.states().get<app::SaveDb>().lock();
    ASSERT_TRUE(guard);
    Connection& save = ***guard;
    // In SQL, joining with a null gives null, so this one string also proves that all three
    // columns were filled.
    EXPECT_EQ(query_value(save,
                          "SELECT top_ip_pct || '|' || top_ip_proj_pct || '|' || top_ip_role FROM player "
                          "WHERE uid = 1"),
              "57.29|63.32|Poacher");
    // group_concat skips nulls, so a single 250 means that only one of the two players got a
    // score. That is the half-scored state behind the repeated run above.
    EXPECT_EQ(
        query_value(save, "SELECT group_concat(eff_score) FROM (SELECT eff_score FROM player ORDER BY uid)"),
        "250");
}

TEST_F(AnalyticsCommands, RejectMalformedArgumentsWithTheDispatchersTexts) {
    struct Case {
        std::string_view command;
        std::string_view arguments;
        std::string_view error;
    };
    // Besides objects, the catalog may come as arrays read by position. The case with 2.5 gets as
    // far as the weight's type in that form, and a role of three entries fails on its length
    // because the weights are absent.
    const Case cases[] = {
        {"db_precompute_top_role", R"({})",
         "invalid args `catalog` for command `db_precompute_top_role`: command db_precompute_top_role "
         "missing "
         "required key catalog"},
        {"db_precompute_top_role",
         R"({"catalog":{"roles":[{"id":"a","gk":false,"weights":[]}],"roles_by_slot":{}}})",
         "invalid args `catalog` for command `db_precompute_top_role`: missing field `phase`"},
        {"db_precompute_top_role", R"({"catalog":{"roles":[],"roles_by_slot":{},"roles_by_slot":{}}})",
         "invalid args `catalog` for command `db_precompute_top_role`: duplicate field `roles_by_slot`"},
        {"db_precompute_top_role", R"({"catalog":[[["a","IP",false,[["Passing",2.5]]]],{}]})",
         "invalid args `catalog` for command `db_precompute_top_role`: invalid type: floating point `2.5`, "
         "expected i32"},
        {"db_precompute_top_role", R"({"catalog":[[["a","IP",false]],{}]})",
         "invalid args `catalog` for command `db_precompute_top_role`: invalid length 3, expected struct "
         "RolePayload with 4 elements"},
        {"db_precompute_efficiency", R"({})",
         "invalid args `force` for command `db_precompute_efficiency`: command db_precompute_efficiency "
         "missing "
         "required key force"},
        {"db_precompute_efficiency", R"({"force":1})",
         "invalid args `force` for command `db_precompute_efficiency`: invalid type: integer `1`, expected a "
         "boolean"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(error(c.command, c.arguments), c.error);
    }
}

TEST_F(AnalyticsCommands, AnswerThePoisonedLockText) {
    auto& save = harness.states().get<app::SaveDb>();
    try {
        // The guard needs a name to stay alive until the throw; its destruction during unwinding
        // is what marks the lock as poisoned.
        auto guard = save.lock();
        throw std::runtime_error("failed inside");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(error("db_precompute_top_role", CATALOG), "poisoned lock: another task failed inside");
    EXPECT_EQ(error("db_precompute_efficiency", R"({"force":true})"),
              "poisoned lock: another task failed inside");
}

} // namespace
} // namespace tessary::db
