/*
 * Checks which players a cohort's scatter query returns, how many and in what order, first on the
 * query itself and then through the command that exposes it. Both halves draw on scatter_save, a
 * database large enough to exceed the query's cap, with a few odd players added by hand. The
 * command tests also fix where the data is read from: the read-only companion if there is one,
 * otherwise the open save, and an empty list when neither is there.
 */
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../db_test_support.hpp"
#include "app/managed_states.hpp"
#include "command_test.hpp"
#include "db/commands/progression.hpp"
#include "db/queries/cohort_scatter.hpp"
#include "poisoned_lock.hpp"

// The season figures of a cohort's most-played players.
namespace tessary::db::queries {
namespace {

using testing::exec;

// 2,100 strikers (uid 1..2100, uid minutes each; even uids men, odd ones women, every 7th of unknown sex);
// 3001 a winger; 3002 without a player_managed row and 3003 with a NULL position (both cohort 5); 3004 and
// 3005 strikers with NULL and 0 minutes; 3006 a striker with integer npxg and NULL goals.
Connection scatter_save() {
    Connection db = testing::save_db_at(static_cast<std::uint32_t>(SAVE_MIGRATIONS.size()));
    // The statements run in order: the stats and positions are copied from player while it holds
    // just the 2,100 generated rows, so the players from 3001 on can get rows of their own, or
    // none. The sex is 1 - uid % 2, which is 0 for odd uids and 1 for even ones, unless the uid
    // divides by 7.
    exec(db, "WITH RECURSIVE n(uid) AS (SELECT 1 UNION ALL SELECT uid + 1 FROM n WHERE uid < 2100) "
             "INSERT INTO player (uid, idx, age, dob_year, sex) SELECT uid, uid, 25, 2001, "
             "CASE WHEN uid % 7 = 0 THEN NULL ELSE 1 - uid % 2 END FROM n;"
             "INSERT INTO player_stats (uid, minutes, goals, npxg) SELECT uid, uid, uid % 10, uid / 1000.0 "
             "FROM player;"
             "INSERT INTO player_managed (uid, best_position_short) SELECT uid, 'ST' FROM player;"
             "INSERT INTO player (uid, idx, age, dob_year, sex) VALUES (3001, 3001, 25, 2001, 1), "
             "(3002, 3002, 25, 2001, 1), (3003, 3003, 25, 2001, 1), (3004, 3004, 25, 2001, 1), "
             "(3005, 3005, 25, 2001, 1), (3006, 3006, 25, 2001, 1);"
             "INSERT INTO player_stats (uid, minutes, goals, npxg) VALUES (3001, 5000, 3, 2.5), (3002, 5000, "
             "1, 1.0), "
             "(3003, 4000, 1, 1.0), (3004, NULL, 1, 1.0), (3005, 0, 1, 1.0), (3006, 4500, NULL, 3);"
             "INSERT INTO player_managed (uid, best_position_short) VALUES (3001, 'amr'), (3003, NULL), "
             "(3004, 'ST'), (3005, 'ST'), (3006, 'STC')");
    return db;
}

std::vector<std::int64_t> uids(const Result<std::vector<CohortScatterPoint>>& points) {
    std::vector<std::int64_t> out;
    if (!points) {
        ADD_FAILURE() << points.error();
        return out;
    }
    for (const auto& point : *points)
        out.push_back(point.uid);
    return out;
}

TEST(CohortScatter, AnswersTheCohortsMostPlayedPlayersUpToTheCap) {
    Connection db = scatter_save();
    struct Case {
        std::uint32_t limit;
        std::size_t size;
    };
    // Cohort 7 has 2,101 players with minutes, the 2,100 generated ones and 3006, so the cap of
    // 2000 really cuts. A limit of 0 stands for the default of 400 and not for an empty answer.
    for (const auto& c : std::vector<Case>{{0, 400}, {5000, 2000}, {2000, 2000}, {1, 1}, {3, 3}}) {
        SCOPED_TRACE(c.limit);
        auto points = query_cohort_scatter(db, 7, std::nullopt, c.limit);
        ASSERT_TRUE(points) << points.error();
        EXPECT_EQ(points->size(), c.size);
    }
    EXPECT_EQ(uids(query_cohort_scatter(db, 7, std::nullopt, 3)),
              (std::vector<std::int64_t>{3006, 2100, 2099}));
    auto first = query_cohort_scatter(db, 7, std::nullopt, 2);
    ASSERT_TRUE(first) << first.error();
    // The integer npxg of 3 is read as 3.0, and the NULL goals stay unknown instead of becoming 0.
    EXPECT_EQ((*first)[0], (CohortScatterPoint{3006, 3.0, std::nullopt, 4500}));
    // The figures follow from the uid: 2100 / 1000.0 is 2.1 and 2100 % 10 is 0, a known number of
    // goals, unlike the missing one above.
    EXPECT_EQ((*first)[1], (CohortScatterPoint{2100, 2.1, 0, 2100}));
}

TEST(CohortScatter, FiltersBySexKeepingUnknownAndPlacesMissingPositionsInCohortFive) {
    Connection db = scatter_save();
    // 2100 (7 x 300): unknown, listed for either sex; 2099: a woman; 2098: a man.
    EXPECT_EQ(uids(query_cohort_scatter(db, 7, 1, 3)), (std::vector<std::int64_t>{3006, 2100, 2098}));
    // 3006 has the most minutes but is a man, as are 2098 and 2096, so the list steps over all
    // three.
    EXPECT_EQ(uids(query_cohort_scatter(db, 7, 0, 4)), (std::vector<std::int64_t>{2100, 2099, 2097, 2095}));
    // The winger's position is stored as 'amr', so lower case must still find its cohort.
    EXPECT_EQ(uids(query_cohort_scatter(db, 6, std::nullopt, 0)), (std::vector<std::int64_t>{3001}));
    EXPECT_EQ(uids(query_cohort_scatter(db, 5, std::nullopt, 0)), (std::vector<std::int64_t>{3002, 3003}));
    // Cohorts 0 and 8 hold nobody, which is an empty answer and not an error; uids would report an
    // error as a failure.
    EXPECT_EQ(uids(query_cohort_scatter(db, 0, std::nullopt, 0)), std::vector<std::int64_t>{});
    EXPECT_EQ(uids(query_cohort_scatter(db, 8, std::nullopt, 0)), std::vector<std::int64_t>{});
    auto all = query_cohort_scatter(db, 7, std::nullopt, 2000);
    ASSERT_TRUE(all) << all.error();
    for (const auto& point : *all)
        EXPECT_TRUE(point.uid != 3004 && point.uid != 3005) << "no minutes, never listed";
}

class CohortScatterCommand : public testkit::CommandTest {
protected:
    CohortScatterCommand() : CommandTest(progression_commands()) {}
};

TEST_F(CohortScatterCommand, RejectsCohortsOutsideAByteAndLimitsOutsideAnUnsigned32BitNumber) {
    EXPECT_EQ(call("db_query_cohort_scatter", R"({"cohort":7,"limit":10})"), "[]") << "no save open";
    // Each set of arguments breaks one rule: 256 and -1 lie just outside a byte, 4294967296 is one
    // more than 32 bits hold, 7.5 is no integer, and neither cohort nor limit may be left out.
    for (const auto* arguments :
         {R"({"cohort":256,"limit":10})", R"({"cohort":-1,"limit":10})", R"({"cohort":7.5,"limit":10})",
          R"({"limit":10})", R"({"cohort":7,"limit":-1})", R"({"cohort":7,"limit":4294967296})",
          R"({"cohort":7})"}) {
        SCOPED_TRACE(arguments);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(error("db_query_cohort_scatter", arguments).rfind("invalid args `", 0), 0u);
    }
    // The largest accepted values, 255 and 4294967295, pass, and a null sex is allowed. The list
    // is empty because no save is open.
    EXPECT_EQ(call("db_query_cohort_scatter", R"({"cohort":255,"limit":4294967295,"sex":null})"), "[]");
}

TEST_F(CohortScatterCommand, PrefersTheCompanionAndNeverTouchesTheWritableConnectionThen) {
    **harness.states().get<app::SaveDbRo>().lock() = scatter_save();
    // With this lock poisoned, any attempt to take it gives an error, so the answer below shows
    // that the query did not try.
    testkit::poison_lock(harness.states().get<app::SaveDb>());
    EXPECT_EQ(call("db_query_cohort_scatter", R"({"cohort":6,"sex":1,"limit":0})"),
              R"([{"uid":3001,"npxg":2.5,"goals":3,"minutes":5000}])");
    **harness.states().get<app::SaveDbRo>().lock() = std::nullopt;
    // With the companion gone the query turns to the writable connection, and now the poisoned
    // lock shows.
    EXPECT_EQ(error("db_query_cohort_scatter", R"({"cohort":6,"limit":0})"),
              "poisoned lock: another task failed inside");
}

TEST_F(CohortScatterCommand, FallsBackToTheOpenSaveWithoutACompanion) {
    open(scatter_save());
    EXPECT_EQ(call("db_query_cohort_scatter", R"({"cohort":6,"limit":0})"),
              R"([{"uid":3001,"npxg":2.5,"goals":3,"minutes":5000}])");
}

} // namespace
} // namespace tessary::db::queries
