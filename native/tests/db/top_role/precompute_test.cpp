/*
 * Scores players in SQLite saves and checks the best-role figures stored in the player table.
 * Apart from the projection cases, which call project_role_fit directly, a test opens a fresh
 * save, lays out players with the row helpers, scores them through run or top_role_precompute and
 * reads the columns back as text. The order in which attribute rows are inserted matters, since it
 * decides how they are streamed. Tests share no connection, so the temporary tables and triggers
 * of one do not reach another.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../writers/writer_fixture.hpp"
#include "app_harness.hpp"
#include "db/top_role/fit.hpp"
#include "db/top_role/precompute.hpp"

// The stored best role fits: the scoring rules on small saves laid out row by row, the stream over the
// attribute table, the write of changed rows only and the failures.
namespace tessary::db {
namespace {

using db::testing::exec;
using db::testing::query_rows;
using db::testing::query_value;

RolePayload role(std::string id, std::string phase, bool gk, std::vector<RoleWeight> weights) {
    return RolePayload{std::move(id), std::move(phase), gk, std::move(weights)};
}

// Finishers in and out of possession, two playmakers and a goalkeeper role, each listed under its slots.
TopRoleCatalog catalog() {
    TopRoleCatalog catalog;
    catalog.roles = {
        role("Poacher", "IP", false, {{"Finishing", 3}, {"Heading", 1}}),
        role("OPPresser", "OOP", false, {{"Finishing", 1}}),
        role("Winger", "IP", false, {{"Passing", 1}}),
        role("AdvancedPlaymaker", "IP", false, {{"Passing", 2}}),
        role("Goalkeeper", "IP", true, {{"Handling", 1}}),
        role("OPGoalkeeper", "OOP", true, {{"Handling", 2}, {"Passing", 1}}),
    };
    // The numbers are positions in the roles list above, so reordering that list changes what a
    // slot reaches. GK also lists 0, the outfield Poacher, to give the goalkeeper rule something
    // to reject.
    catalog.roles_by_slot = {{"ST", {0, 1}}, {"AMC", {2, 3}}, {"GK", {4, 5, 0}}};
    return catalog;
}

// With the defaults the projected figures equal the current ones: ability and potential are both
// 100, so there is no gap to grow into, and 25 is too young for a decline. The uid also serves as
// idx. ASSERT_TRUE needs a void function, and when it fails it leaves this helper only, not the
// calling test.
void player(Connection& db, std::int64_t uid, std::int64_t age = 25, std::optional<std::int64_t> ca = 100,
            std::optional<std::int64_t> pa = 100) {
    auto done =
        db.execute("INSERT INTO player (uid, idx, age, dob_year, ca, pa) VALUES (?1, ?1, ?2, 2000, ?3, ?4)",
                   uid, age, ca, pa);
    ASSERT_TRUE(done) << done.error();
}

// A familiarity of 18 or more gives the full fit and 9 gives half of it, so 20 keeps familiarity
// out of a test's figures.
void position(Connection& db, std::int64_t uid, std::string_view slot, std::int64_t familiarity) {
    auto done = db.execute("INSERT INTO player_position (uid, slot, familiarity) VALUES (?1, ?2, ?3)", uid,
                           slot, familiarity);
    ASSERT_TRUE(done) << done.error();
}

// Rows go in one by one in the order given. Two calls for one uid with another player's call
// between them split that player's block in the table.
void attributes(Connection& db, std::int64_t uid, std::vector<std::pair<std::string, std::int64_t>> values) {
    for (const auto& [key, value] : values) {
        auto done = db.execute("INSERT INTO player_attribute (uid, attr_key, true_value) VALUES (?1, ?2, ?3)",
                               uid, key, value);
        ASSERT_TRUE(done) << done.error();
    }
}

// "ip|oop|ip_proj|oop_proj|attr|role" of a player.
std::string stored(Connection& db, std::int64_t uid) {
    auto rows =
        query_rows(db, fmt::format("SELECT top_ip_pct, top_oop_pct, top_ip_proj_pct, top_oop_proj_pct, "
                                   "top_ip_attr_pct, top_ip_role FROM player WHERE uid = {}",
                                   uid));
    // A uid without a row gives a word that no expected figure matches, instead of an access past
    // the end of rows.
    if (rows.size() != 1) return "missing";
    return fmt::format("{}", fmt::join(rows[0], "|"));
}

// Without uids everyone who has attribute rows is scored, while an empty list scores nobody. The
// result counts players scored, not rows written. EXPECT is used because ASSERT does not compile
// in a function that returns a value; a failure is recorded and reads as 0.
std::uint64_t run(Connection& db, const TopRoleCatalog& roles = catalog(),
                  std::optional<std::vector<std::int64_t>> uids = std::nullopt) {
    auto scored = top_role_precompute(db, roles, uids);
    EXPECT_TRUE(scored) << scored.error();
    return scored.value_or(0);
}

TEST(TopRoleFit, ScoresTheWorkedPlayerWithHisFamiliarity) {
    Connection db = db::testing::fresh_save();
    player(db, 1, 23, 120, 160);
    position(db, 1, "ST", 15);
    attributes(db, 1, {{"Finishing", 15}, {"Heading", 10}});
    // The projections add growth to the weighted figures: 7/13 of the 40-point gap times 0.28 is
    // 6.03, so 57.29 becomes 63.32 and 62.5 becomes 68.53. The attribute figure, 68.75, leaves
    // familiarity out.
    EXPECT_EQ(run(db), 1u);
    // S 55 over D 80: 68.75, times 15/18; the out-of-possession finisher 75 times 15/18.
    EXPECT_EQ(stored(db, 1), "57.29|62.5|63.32|68.53|68.75|Poacher");
}

// Growth is (30 - age) / 13 of the gap between ability and potential, times 0.28: at 18 that is
// 12/13 x 40 x 0.28 = 10.34, and at 30 nothing. Later a share of ability is taken off instead, at
// most a tenth: at 45 it is 150 x 0.1 x 0.28 = 4.2.
TEST(TopRoleFit, ProjectsByAgeAndPotential) {
    struct Case {
        double current;
        std::int64_t age, ca, pa;
        double projected;
    };
    const Case cases[] = {
        {60, 23, 120, 160, 66.03}, // seven thirteenths of the 40-point gap
        {70, 33, 150, 150, 67.73}, // 70 - 150 x 0.054 x 0.28 = 67.732
        {60, 17, 120, 160, 71.2},  // the whole gap
        {60, 18, 120, 160, 70.34}, // twelve thirteenths of it
        {60, 30, 120, 160, 60},    // no growth and no decline yet
        {60, 45, 150, 150, 55.8},  // decline held at a tenth of ca
        {60, 23, 0, 160, 60},      // unknown ability: no gap
        {60, 23, 160, 120, 60},    // potential below ability: no gap
        {99, 16, 100, 200, 100},   // capped at 100
        {1, 40, 200, 200, 0},      // raised to 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} at {} ({}/{})", c.current, c.age, c.ca, c.pa));
        // The doubles are compared exactly, so the function has to round to two decimals itself:
        // 60 + 6.0308 equals 66.03 only after rounding.
        EXPECT_EQ(project_role_fit(c.current, c.age, c.ca, c.pa), c.projected);
    }
    // Without a current fit there is nothing to project, whatever the age and the gap.
    EXPECT_EQ(project_role_fit(std::nullopt, 20, 100, 150), std::nullopt);
}

TEST(TopRoleFit, WeighsFamiliarityUpToNatural) {
    Connection db = db::testing::fresh_save();
    // Passing 16 of 20 is 80 before familiarity. 9/18 halves it to 40, 18 gives it whole, and 19
    // and 20 are held at the same figure. At 0 and 1 the slot does not count as playable, so no
    // figure is stored.
    const std::pair<std::int64_t, const char*> cases[] = {{9, "40.0"},  {18, "80.0"}, {19, "80.0"},
                                                          {20, "80.0"}, {1, "NULL"},  {0, "NULL"}};
    std::int64_t uid = 0;
    for (const auto& [familiarity, pct] : cases) {
        player(db, ++uid);
        position(db, uid, "AMC", familiarity);
        attributes(db, uid, {{"Passing", 16}});
    }
    run(db);
    // Counting starts again so that each case meets the uid it was given in the first loop.
    uid = 0;
    for (const auto& [familiarity, pct] : cases) {
        SCOPED_TRACE(familiarity);
        EXPECT_EQ(query_value(db, fmt::format("SELECT top_ip_pct FROM player WHERE uid = {}", ++uid)), pct);
    }
}

// Finishing and Heading stand at 20, Handling and Passing at 10, so the figure shows which kind of
// role won: an outfield finisher gives 100, a goalkeeper role 50. For OPGoalkeeper that is (2 x 10
// + 1 x 10) / 60.
TEST(TopRoleFit, KeepsGoalkeepersAndOutfieldPlayersToTheirOwnRoles) {
    Connection db = db::testing::fresh_save();
    player(db, 1); // goalkeeper only: the finisher listed under "GK" is not his
    position(db, 1, "GK", 20);
    player(db, 2); // both kinds of position: every role he reaches
    position(db, 2, "GK", 20);
    position(db, 2, "ST", 20);
    player(db, 3); // outfield only: the goalkeeper roles are not his even when reached
    position(db, 3, "ST", 20);
    position(db, 3, "XX", 20); // a slot the catalogue lacks reaches no role
    for (std::int64_t uid : {1, 2, 3})
        attributes(db, uid, {{"Finishing", 20}, {"Heading", 20}, {"Handling", 10}, {"Passing", 10}});
    run(db);
    EXPECT_EQ(stored(db, 1), "50.0|50.0|50.0|50.0|50.0|Goalkeeper");
    EXPECT_EQ(stored(db, 2), "100.0|100.0|100.0|100.0|100.0|Poacher");
    EXPECT_EQ(stored(db, 3), "100.0|100.0|100.0|100.0|100.0|Poacher");
}

TEST(TopRoleFit, BreaksTiesByTheSmallerIdAndNeverForAnEmptyOne) {
    struct Case {
        std::string name;
        std::vector<std::string> ids; // two in-possession roles of equal fit, in catalogue order
        std::string role;
    };
    // An empty id sorts before every other, so a plain smaller-id rule would let it win when it is
    // listed second. It keeps the place only when it comes first, and then the role is stored as
    // NULL while the figure stays.
    const Case cases[] = {
        {"smaller id later", {"Winger", "AdvancedPlaymaker"}, "AdvancedPlaymaker"},
        {"smaller id first", {"AdvancedPlaymaker", "Winger"}, "AdvancedPlaymaker"},
        {"proper prefix first", {"Winger2", "Winger"}, "Winger"},
        {"empty id first stays", {"", "Winger"}, "NULL"},
        {"empty id later never wins", {"Winger", ""}, "Winger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection db = db::testing::fresh_save();
        player(db, 1);
        position(db, 1, "AMC", 20);
        attributes(db, 1, {{"Passing", 12}});
        TopRoleCatalog roles;
        // The weights differ but the fit does not: 12/20 and 48/80 are both 60, so only the tie
        // rule can choose the name.
        roles.roles = {role(c.ids[0], "IP", false, {{"Passing", 1}}),
                       role(c.ids[1], "IP", false, {{"Passing", 4}})};
        roles.roles_by_slot = {{"AMC", {0, 1}}};
        run(db, roles);
        EXPECT_EQ(query_value(db, "SELECT top_ip_role FROM player WHERE uid = 1"), c.role);
        EXPECT_EQ(query_value(db, "SELECT top_ip_pct FROM player WHERE uid = 1"), "60.0");
    }
}

TEST(TopRoleFit, SkipsRolesWithoutWeightAndFloorsANegativeSumAtZero) {
    Connection db = db::testing::fresh_save();
    player(db, 1);
    position(db, 1, "AMC", 20);
    attributes(db, 1, {{"Passing", 12}, {"Dirty", 20}});
    TopRoleCatalog roles;
    // Empty and Zero have no weight to divide by, so the in-possession columns stay NULL. Negative
    // sums to 12 - 2 x 20 = -28 and is stored as 0.0: a very poor fit is still a fit.
    roles.roles = {role("Empty", "IP", false, {}), role("Zero", "IP", false, {{"Passing", 0}}),
                   role("Negative", "OOP", false, {{"Dirty", -2}, {"Passing", 1}})};
    roles.roles_by_slot = {{"AMC", {0, 1, 2, 7}}}; // an index past the catalogue is passed over
    run(db, roles);
    EXPECT_EQ(stored(db, 1), "NULL|0.0|NULL|0.0|NULL|NULL");
}

TEST(TopRoleFit, LeavesPlayersWithoutAttributesAndClearsThoseWithoutAPosition) {
    Connection db = db::testing::fresh_save();
    player(db, 1); // no attribute rows: not scored, keeps his figures
    position(db, 1, "ST", 20);
    player(db, 2); // attribute rows but no playable position: all six cleared
    position(db, 2, "ST", 1);
    attributes(db, 2, {{"Finishing", 10}});
    player(db, 3); // nothing stored and nothing to store: not written
    attributes(db, 3, {{"Finishing", 10}});
    exec(db, "UPDATE player SET top_ip_pct = 1, top_oop_pct = 2, top_ip_proj_pct = 3, top_oop_proj_pct = 4, "
             "top_ip_attr_pct = 5, top_ip_role = 'x' WHERE uid IN (1, 2)");
    // Made after the seeding update, so it records the writes of the run alone. SQLite fires
    // UPDATE OF for a column named in SET even when its value stays the same, so a needless
    // rewrite would show.
    exec(
        db,
        "CREATE TEMP TABLE writes (uid INTEGER); CREATE TEMP TRIGGER count_writes AFTER UPDATE OF top_ip_pct "
        "ON player BEGIN INSERT INTO writes VALUES (NEW.uid); END");
    // Players 2 and 3 have attribute rows and are counted, though only player 2 has stored figures
    // to clear.
    EXPECT_EQ(run(db), 2u);
    EXPECT_EQ(stored(db, 1), "1.0|2.0|3.0|4.0|5.0|x");
    EXPECT_EQ(stored(db, 2), "NULL|NULL|NULL|NULL|NULL|NULL");
    EXPECT_EQ(query_value(db, "SELECT group_concat(uid) FROM writes"), "2");
}

TEST(TopRolePrecompute, ASecondRunWritesNoRowAndCountsTheSame) {
    Connection db = db::testing::fresh_save();
    for (std::int64_t uid = 1; uid <= 4; ++uid) {
        // Differing ages, slots and familiarities (12 to 18) give figures with fractions, so the
        // second run has to match rounded stored values and not just whole numbers.
        player(db, uid, 20 + uid, 100, 140);
        position(db, uid, uid % 2 ? "ST" : "AMC", 10 + 2 * uid);
        attributes(db, uid, {{"Finishing", 5 + uid}, {"Heading", 9}, {"Passing", 3 * uid}});
    }
    EXPECT_EQ(run(db), 4u);
    const auto first = query_rows(db, "SELECT * FROM player ORDER BY uid");
    exec(db,
         "CREATE TEMP TABLE writes (uid INTEGER); CREATE TEMP TRIGGER count_writes AFTER UPDATE ON player "
         "BEGIN INSERT INTO writes VALUES (NEW.uid); END");
    // Still 4, because the count is of players scored and not of rows changed.
    EXPECT_EQ(run(db), 4u);
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM writes"), "0");
    EXPECT_EQ(query_rows(db, "SELECT * FROM player ORDER BY uid"), first);
}

TEST(TopRolePrecompute, ReStreamsInUidOrderWhenAPlayersRowsAreApart) {
    Connection db = db::testing::fresh_save();
    for (std::int64_t uid : {1, 2})
        player(db, uid), position(db, uid, "ST", 20);
    // Player 1's rows on either side of player 2's in the table's order.
    attributes(db, 1, {{"Finishing", 10}});
    attributes(db, 2, {{"Finishing", 20}, {"Heading", 20}});
    // Finishing alone would give the Poacher 30/80 = 37.5 and Heading alone 20/80 = 25; only the
    // joined block reaches 50/80 = 62.5. No role weighs the third attribute, so it must not move
    // the figures.
    attributes(db, 1, {{"Heading", 20}, {"Unweighted", 3}});
    testkit::LogCapture log;
    EXPECT_EQ(run(db), 2u); // the ordered stream counts afresh
    EXPECT_EQ(log.lines_containing("[perf] top role: attribute blocks not contiguous in table order — "
                                   "re-streaming in uid order")
                  .size(),
              1u);
    // One information line comes out although the stream was started twice.
    EXPECT_EQ(log.lines_containing("[INFO][app_lib::db::top_role]").size(), 1u);
    EXPECT_EQ(stored(db, 1), "62.5|50.0|62.5|50.0|62.5|Poacher"); // both of his rows in one block
    EXPECT_EQ(stored(db, 2), "100.0|100.0|100.0|100.0|100.0|Poacher");
}

TEST(TopRolePrecompute, ScopedRunScoresOnlyTheListedPlayers) {
    Connection db = db::testing::fresh_save();
    for (std::int64_t uid = 1; uid <= 3; ++uid) {
        player(db, uid);
        position(db, uid, "ST", 20);
        attributes(db, uid, {{"Finishing", 10}});
    }
    // The list repeats 3 and names 99, which has no row: a player is scored once however often he
    // is listed, and an unknown uid adds nothing to the count.
    EXPECT_EQ(run(db, catalog(), std::vector<std::int64_t>{3, 1, 3, 99}), 2u);
    EXPECT_EQ(query_rows(db, "SELECT uid FROM player WHERE top_oop_pct IS NOT NULL ORDER BY uid"),
              (db::testing::Rows{{"1"}, {"3"}}));
    // The scope table outlives the run and holds the distinct uids as given, 99 included. The next
    // scoped run therefore has to empty it first, which the empty list below checks.
    EXPECT_EQ(
        query_value(db, "SELECT group_concat(uid) FROM (SELECT uid FROM temp.precompute_scope ORDER BY uid)"),
        "1,3,99");
    EXPECT_EQ(run(db, catalog(), std::vector<std::int64_t>{}), 0u); // an empty list scores nobody
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM temp.precompute_scope"), "0");
}

TEST(TopRolePrecompute, FailsOnAValueOfAnotherTypeAndKeepsTheStoredFigures) {
    Connection db = db::testing::fresh_save();
    player(db, 1);
    position(db, 1, "ST", 20);
    attributes(db, 1, {{"Finishing", 10}});
    exec(db, "UPDATE player SET top_ip_pct = 7 WHERE uid = 1");
    // SQLite stores this word as text, so the insert succeeds and the fault appears only when the
    // run reads the value.
    exec(db, "INSERT INTO player_attribute (uid, attr_key, true_value) VALUES (1, 'Heading', 'tall')");
    auto scored = top_role_precompute(db, catalog(), std::nullopt);
    ASSERT_FALSE(scored);
    // The index counts from 0, so 2 is the third column of the query that is read.
    EXPECT_EQ(scored.error(), "Invalid column type Text at index: 2, name: true_value");
    EXPECT_EQ(query_value(db, "SELECT top_ip_pct FROM player WHERE uid = 1"), "7.0");
}

TEST(TopRolePrecompute, AFailedWriteLeavesEveryStoredFigure) {
    Connection db = db::testing::fresh_save();
    for (std::int64_t uid : {1, 2}) {
        player(db, uid);
        position(db, uid, "ST", 20);
        attributes(db, uid, {{"Finishing", 10}});
    }
    // RAISE(ABORT) undoes only the statement it stops and leaves the transaction open. That player
    // 1 has no figure either, and that the connection is back in autocommit, shows that the run
    // rolls back the whole write itself.
    exec(db, "CREATE TRIGGER refuse_two BEFORE UPDATE OF top_ip_pct ON player WHEN NEW.uid = 2 "
             "BEGIN SELECT RAISE(ABORT, 'figure refused'); END");
    auto scored = top_role_precompute(db, catalog(), std::nullopt);
    ASSERT_FALSE(scored);
    EXPECT_EQ(scored.error(), "figure refused");
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM player WHERE top_oop_pct IS NOT NULL"), "0");
    EXPECT_TRUE(db.is_autocommit());
}

} // namespace
} // namespace tessary::db
