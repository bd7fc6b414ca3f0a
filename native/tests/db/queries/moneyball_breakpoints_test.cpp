/*
 * Fills saves with players whose position, sex, league and statistics are chosen per test, then
 * checks which cohort groups the breakpoint query returns and which values feed them. The query
 * tests call it directly on a connection, through helpers that insert players and unwrap the
 * result. The command tests go through the harness instead and look at what surrounds the query:
 * the answer without a save, the choice of connection, refused arguments and a poisoned lock.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../writers/writer_fixture.hpp"
#include "app/managed_states.hpp"
#include "command_test.hpp"
#include "db/commands/analytics.hpp"
#include "db/queries/moneyball_breakpoints.hpp"

// The Moneyball breakpoints over a save: who is counted in which cohort and
// context, and the command.
namespace tessary::db::queries {
namespace {

using db::testing::exec;
using Json = nlohmann::ordered_json;

// The optional fields decide which rows exist: without a position there is no player_managed row,
// and without a league the player's competition is NULL.
struct Player {
    std::int64_t uid;
    std::optional<std::int64_t> sex;
    std::optional<std::string> position;
    std::optional<std::int64_t> league; // the reputation of his league
    std::int64_t minutes;
    // Also stored as the completed passes out of 10, so 3 goals mean a pass_pct of 0.3.
    std::int64_t goals;
};

// Players with statistics: passes 10 attempted and `goals` completed, so
// pass_pct tells them apart.
void add(Connection& db, const Player& p) {
    // The reputation doubles as the league's id, so players with equal reputations share one
    // league and OR IGNORE skips the second insert. The league goes in first, so the player's row
    // refers to one that exists.
    if (p.league) {
        auto league = db.execute("INSERT OR IGNORE INTO league (id, name, "
                                 "reputation) VALUES (?1, 'L', ?1)",
                                 *p.league);
        ASSERT_TRUE(league) << league.error();
    }
    auto done = db.execute("INSERT INTO player (uid, idx, age, dob_year, sex, "
                           "native_competition_id) "
                           "VALUES (?1, ?1, 25, 2000, ?2, ?3)",
                           p.uid, p.sex, p.league);
    // A failed ASSERT returns from add() alone; the calling test carries on with the player partly
    // written.
    ASSERT_TRUE(done) << done.error();
    if (p.position) {
        done = db.execute("INSERT INTO player_managed (uid, best_position_short) VALUES (?1, ?2)", p.uid,
                          p.position);
        ASSERT_TRUE(done) << done.error();
    }
    done = db.execute("INSERT INTO player_stats (uid, apps, minutes, goals, "
                      "passes_att, passes_comp) "
                      "VALUES (?1, 10, ?2, ?3, 10, ?3)",
                      p.uid, p.minutes, p.goals);
    ASSERT_TRUE(done) << done.error();
}

// A failed query is recorded as a test failure and turned into a result without groups, so a test
// that expects an error must call the query itself.
MoneyballBreakpoints query(Connection& db, std::optional<std::int64_t> sex, std::optional<std::int64_t> ref) {
    auto breakpoints = query_moneyball_breakpoints(db, sex, ref);
    EXPECT_TRUE(breakpoints) << breakpoints.error();
    return breakpoints.value_or(MoneyballBreakpoints{});
}

// Keeps the order of the groups, so comparing with a list checks their order as well.
std::vector<int> cohorts_of(const MoneyballBreakpoints& breakpoints) {
    std::vector<int> cohorts;
    for (const auto& group : breakpoints.groups)
        cohorts.push_back(group.cohort);
    return cohorts;
}

TEST(MoneyballBreakpointQuery, AnswersNoGroupsWithoutStatistics) {
    Connection db = db::testing::fresh_save();
    struct Case {
        std::optional<std::int64_t> ref;
        bool known;
    };
    // A reference counts as known when it is positive, even though there is no player to adjust: 1
    // is known, while 0, -3 and a missing one are not.
    for (const auto& c :
         {Case{5000, true}, Case{1, true}, Case{0, false}, Case{-3, false}, Case{std::nullopt, false}}) {
        SCOPED_TRACE(c.ref.value_or(-99));
        auto breakpoints = query(db, std::nullopt, c.ref);
        EXPECT_TRUE(breakpoints.groups.empty());
        EXPECT_EQ(breakpoints.ref_known, c.known);
    }
}

// "ST", "st" and "STC" all land in cohort 7, so letter case does not matter, "GK" in cohort 1, and
// a player without a position in cohort 5. Player 3, of unknown sex, counts in both the 0 and the
// 1 context.
TEST(MoneyballBreakpointQuery, GroupsPlayersByCohortAndSex) {
    Connection db = db::testing::fresh_save();
    add(db, {1, 1, "ST", std::nullopt, 900, 1});
    add(db, {2, 0, "st", std::nullopt, 900, 2});
    add(db, {3, std::nullopt, "STC", std::nullopt, 900, 3});
    add(db, {4, 1, "GK", std::nullopt, 900, 4});
    add(db, {5, 0, std::nullopt, std::nullopt, 900, 5}); // no managed row: cohort 5
    struct Case {
        std::optional<std::int64_t> sex;
        std::vector<int> cohorts;
        std::vector<double> strikers; // the striker cohort's pass_pct values
    };
    const Case cases[] = {
        {std::nullopt, {1, 5, 7}, {0.1, 0.2, 0.3}},
        {0, {5, 7}, {0.2, 0.3}}, // women and players of unknown sex
        {1, {1, 7}, {0.1, 0.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sex.value_or(-1));
        auto breakpoints = query(db, c.sex, std::nullopt);
        EXPECT_EQ(cohorts_of(breakpoints), c.cohorts);
        // Groups come in ascending cohort order, so the strikers, cohort 7, are last.
        const auto& strikers = breakpoints.groups.back();
        ASSERT_EQ(strikers.cohort, 7);
        const auto expected = percentile_breakpoints(c.strikers);
        EXPECT_EQ(strikers.base.at("pass_pct"), expected);
        // Without a reference reputation nothing is scaled, so the adjusted breakpoints equal the
        // base ones.
        EXPECT_EQ(strikers.adjusted.at("pass_pct"), expected);
    }
}

TEST(MoneyballBreakpointQuery, AdjustsByTheLeagueOfEachPlayer) {
    Connection db = db::testing::fresh_save();
    // 10 goals in 900 minutes are 1.0 per 90. A league at a quarter of the reference, 2500 against
    // 10000, halves that to 0.5 and does not quarter it; the player without a league keeps 1.0.
    add(db, {1, 1, "ST", 2500, 900, 10});         // 1 goal per 90, factor 0.5
    add(db, {2, 1, "ST", std::nullopt, 900, 10}); // unknown league: factor 1
    auto adjusted = query(db, 1, 10000);
    EXPECT_TRUE(adjusted.ref_known);
    ASSERT_EQ(adjusted.groups.size(), 1u);
    EXPECT_EQ(adjusted.groups[0].base.at("goals_per90"), percentile_breakpoints({1.0, 1.0}));
    EXPECT_EQ(adjusted.groups[0].adjusted.at("goals_per90"), percentile_breakpoints({0.5, 1.0}));
    // A reference of 0 is treated as unknown, which switches the adjustment off instead of scaling
    // by it.
    auto plain = query(db, 1, 0);
    EXPECT_FALSE(plain.ref_known);
    EXPECT_EQ(plain.groups[0].adjusted, plain.groups[0].base);
}

TEST(MoneyballBreakpointQuery, FailsOnAStatisticOfAnotherType) {
    Connection db = db::testing::fresh_save();
    add(db, {1, 1, "ST", std::nullopt, 900, 1});
    // SQLite keeps text that does not look like a number as text even in an integer column, so
    // reading the minutes fails.
    exec(db, "UPDATE player_stats SET minutes = 'lots'");
    auto breakpoints = query_moneyball_breakpoints(db, std::nullopt, std::nullopt);
    ASSERT_FALSE(breakpoints);
    // The message holds the column's position in the SELECT, so reordering the query's columns
    // changes this text.
    EXPECT_EQ(breakpoints.error(), "Invalid column type Text at index: 2, name: minutes");
}

class BreakpointCommand : public testkit::CommandTest {
protected:
    BreakpointCommand() : CommandTest(analytics_commands()) {}
};

TEST_F(BreakpointCommand, AnswersNoGroupsWithNoSaveOpen) {
    // ref_known stays false even for a reference of 5000, unlike the query on an empty save, which
    // reports it as known.
    EXPECT_EQ(call("db_query_moneyball_breakpoints", R"({"ctxSex":1,"refRep":5000})"),
              R"({"groups":[],"ref_known":false})");
    EXPECT_EQ(call("db_query_moneyball_breakpoints", "{}"), R"({"groups":[],"ref_known":false})");
}

TEST_F(BreakpointCommand, ReadsTheReadOnlyConnectionWhenOneIsOpen) {
    db::testing::SaveFile file;
    {
        // The inner block closes the writing connection before the file is opened again for the
        // command.
        Connection writer = file.open();
        add(writer, {1, 1, "GK", std::nullopt, 1350, 1});
    }
    open(file.open());
    Json answer = Json::parse(call("db_query_moneyball_breakpoints", R"({"ctxSex":null,"refRep":7000})"));
    EXPECT_EQ(answer["ref_known"], true);
    ASSERT_EQ(answer["groups"].size(), 1u);
    EXPECT_EQ(answer["groups"][0]["cohort"], 1);
    EXPECT_EQ(answer["groups"][0]["base"]["pass_pct"].size(), 101u);
    // With a read-only connection open the query runs there: it does not see what
    // the read-write connection has not committed.
    **harness.states().get<app::SaveDbRo>().lock() = *open_ro_connection(file.path());
    {
        auto guard = harness.states().get<app::SaveDb>().lock();
        // The transaction stays open after the guard releases the lock. Read through this
        // connection the player would be a striker in cohort 7, so the cohort 1 expected below
        // shows that the other connection was used.
        exec(***guard, "BEGIN; UPDATE player_managed SET best_position_short = 'ST'");
    }
    answer = Json::parse(call("db_query_moneyball_breakpoints", R"({"ctxSex":1})"));
    EXPECT_EQ(answer["ref_known"], false);
    EXPECT_EQ(answer["groups"][0]["cohort"], 1);
    {
        auto guard = harness.states().get<app::SaveDb>().lock();
        exec(***guard, "ROLLBACK");
    }
}

TEST_F(BreakpointCommand, RejectsAContextThatIsNotAnInteger) {
    // A fraction is refused, not rounded. An explicit null, as in the test above, is accepted.
    EXPECT_EQ(error("db_query_moneyball_breakpoints", R"({"ctxSex":0.5})"),
              "invalid args `ctxSex` for command "
              "`db_query_moneyball_breakpoints`: invalid type: floating point "
              "`0.5`, expected i64");
    EXPECT_EQ(error("db_query_moneyball_breakpoints", R"({"refRep":"high"})"),
              "invalid args `refRep` for command "
              "`db_query_moneyball_breakpoints`: invalid type: string "
              "\"high\", expected i64");
}

TEST_F(BreakpointCommand, AnswersThePoisonedLockTextOfEitherConnection) {
    try {
        // The guard must be a named variable so that it is still held when the exception unwinds
        // the block; that is what poisons the lock. The catch lets the test go on, and the command
        // then answers with an error although no save is open.
        auto guard = harness.states().get<app::SaveDbRo>().lock();
        throw std::runtime_error("a task failed while holding the read-only save");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(error("db_query_moneyball_breakpoints", "{}"), "poisoned lock: another task failed inside");
}

} // namespace
} // namespace tessary::db::queries
