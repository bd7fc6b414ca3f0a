/*
 * Checks the role-fit cache through its tables and through the searches that use it. Each test
 * builds a small save from chosen ages, abilities and two attributes, has the cache built for a
 * JSON filter, then reads the scores and the key back as text. Some tests overwrite the stored
 * scores with -1 as a marker: a marker that survives the next run proves reuse, and one that
 * vanishes proves a rebuild. The later tests count and page through the cache, on a read-only
 * connection as well, where the answers must match those of a writing one.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/queries/player_query.hpp"
#include "db/queries/role_fit.hpp"
#include "search_fixture.hpp"

// The role-fit cache: its key, its scores, when it is rebuilt, and what a read-only connection does with it.
namespace tessary::db::queries {
namespace {

using db::testing::filter_from;
using db::testing::query_rows;
using db::testing::search_save;

struct Player {
    std::int32_t age;
    std::optional<std::int32_t> ca;
    std::optional<std::int32_t> pa;
    std::uint32_t pace;
    std::uint32_t tackling;
};

// One player per entry, uids ascending; attributes Pace and Tackling as given (0 leaves the row out).
Connection role_save(const std::vector<Player>& players) {
    return search_save(players.size(), [&](std::size_t i, reader::PlayerRow& row) {
        row.age = players[i].age;
        row.ca = players[i].ca;
        row.pa = players[i].pa;
        // Drops the attributes the fixture gave the row, so that the scores rest on Pace and
        // Tackling alone.
        row.attributes.clear();
        if (players[i].pace != 0) row.attributes.emplace_back("Pace", players[i].pace);
        if (players[i].tackling != 0) row.attributes.emplace_back("Tackling", players[i].tackling);
    });
}

// The order by uid makes all[i] the uid of players[i], so the tests need not know how the fixture
// numbers its players.
std::vector<std::int64_t> uids(Connection& db) {
    std::vector<std::int64_t> all;
    for (const auto& row : query_rows(db, "SELECT uid FROM player ORDER BY uid"))
        all.push_back(std::stoll(row[0]));
    return all;
}

// uid -> (rfscore, proj_rfscore) as text.
std::map<std::int64_t, std::pair<std::string, std::string>> scores(Connection& db) {
    // A player without a score row is missing from the map, which tells it apart from one whose
    // score is 0.0.
    std::map<std::int64_t, std::pair<std::string, std::string>> all;
    for (const auto& row : query_rows(db, "SELECT uid, rfscore, proj_rfscore FROM role_fit_now"))
        all[std::stoll(row[0])] = {row[1], row[2]};
    return all;
}

// A failed ASSERT_TRUE returns from this helper only, so the calling test goes on and may report
// further failures that follow from the first.
void ensure(Connection& db, std::string_view filter) {
    auto done = ensure_role_fit_cache(db, filter_from(filter));
    ASSERT_TRUE(done) << done.error();
}

// With weights 3 and 2 the divisor is 20 * (3 + 2) = 100, so the current score equals 3 * Pace + 2
// * Tackling. The bound is needed too: a search with weights but no bound leaves the cache alone.
constexpr std::string_view PACE_AND_TACKLING =
    R"({"role_attr_weights":[["Pace",3],["Tackling",2]],"role_fit_min":0})";

// The key has three parts split by bars: the weights sorted by name with repeats kept, the slots
// sorted with repeats dropped, and the time of the last full read, which is 0 until a read is
// recorded.
TEST(RoleFitCache, KeyIgnoresTheOrderOfWeightsAndKeepsSlotCodesAsGiven) {
    Connection db = role_save({{20, 100, 120, 10, 10}});
    EXPECT_EQ(role_fit_cache_key(db, filter_from(R"({"role_attr_weights":[["Tackling",2],["Pace",3]]})")),
              "Pace:3,Tackling:2||0");
    EXPECT_EQ(role_fit_cache_key(db, filter_from(R"({"role_attr_weights":[["Pace",3],["Pace",3]],
                                                    "role_fit_slots":["DCL","DC","DC"]})")),
              "Pace:3,Pace:3|DC,DCL|0");
    db::testing::record_read(db, "fm26_x", std::nullopt);
    EXPECT_EQ(role_fit_cache_key(db, filter_from(R"({"role_attr_weights":[["Pace",-3]]})")), "Pace:-3||1000");

    ensure(db, PACE_AND_TACKLING);
    // The marker is a score no build produces here, since scores stop at zero from below.
    ASSERT_TRUE(db.execute("UPDATE role_fit_now SET rfscore = -1"));
    // The bound changes along with the order of the weights, and the marker still has to survive:
    // the bounds are no part of the key.
    ensure(db, R"({"role_attr_weights":[["Tackling",2],["Pace",3]],"role_fit_max":90})");
    EXPECT_EQ(scores(db).begin()->second.first, "-1") << "the same role in another order reuses the cache";
    ensure(db, R"({"role_attr_weights":[["Tackling",2],["Pace",4]],"role_fit_max":90})");
    EXPECT_NE(scores(db).begin()->second.first, "-1") << "another role rebuilds it";
}

// Pins the scores by hand-made figures. The third player has 12 in both, so 3 * 12 + 2 * 12 = 60;
// the 60 points between ability and potential at age 17 add 16.8 and give 76.8. The fourth scores
// 70 and has no headroom at 33, so the projection falls to 67.73.
TEST(RoleFitCache, ScoresCurrentAndProjectedFit) {
    Connection db = role_save({
        {25, 100, 100, 20, 20}, // every weighted attribute 20
        {25, 100, 100, 10, 10}, // every one 10
        {17, 100, 160, 12, 12}, // cur 60 with 60 of headroom at 17
        {33, 150, 150, 14, 14}, // cur 70 in decline at 33
        {25, 100, 100, 0, 0},   // no weighted attribute: no row
        {25, std::nullopt, std::nullopt, 20, 0},
    });
    ensure(db, PACE_AND_TACKLING);
    const auto all = uids(db);
    const auto fit = scores(db);
    EXPECT_EQ(fit.at(all[0]).first, "100.0");
    EXPECT_EQ(fit.at(all[1]).first, "50.0");
    EXPECT_EQ(fit.at(all[2]), (std::pair<std::string, std::string>{"60.0", "76.8"}));
    EXPECT_EQ(fit.at(all[3]), (std::pair<std::string, std::string>{"70.0", "67.73"}));
    // Without either attribute there is no row at all, not a row of zero.
    EXPECT_FALSE(fit.contains(all[4]));
    // The missing attribute still counts in the divisor: 3 * 20 of 100 is 60, not 100. With
    // neither ability known the projection stays at the current score.
    EXPECT_EQ(fit.at(all[5]), (std::pair<std::string, std::string>{"60.0", "60.0"}))
        << "Tackling counts nothing";
}

// All weights at zero would divide by zero but for the divisor's floor of 1, and a negative sum is
// raised to 0.0.
TEST(RoleFitCache, ZeroAndNegativeWeightsClampAtZero) {
    Connection db = role_save({{25, 100, 100, 20, 20}});
    ensure(db, R"({"role_attr_weights":[["Pace",0],["Tackling",0]],"role_fit_min":0})");
    EXPECT_EQ(scores(db).begin()->second.first, "0.0");
    ensure(db, R"({"role_attr_weights":[["Pace",-1],["Tackling",0]],"role_fit_min":0})");
    EXPECT_EQ(scores(db).begin()->second.first, "0.0");
}

// The divisor is 20 times the sum of the absolute weights, at least 1: 3 and -2 give 20 * 5 = 100.
// The smallest 32-bit weight has no positive counterpart in 32 bits, so it must be widened before
// its sign is dropped: 20 * 2147483648 = 42949672960.
TEST(RoleFitCache, DivisorIsComputedInSixtyFourBits) {
    EXPECT_EQ(role_fit_divisor({}), 1);
    EXPECT_EQ(role_fit_divisor({{"Pace", 0}}), 1);
    EXPECT_EQ(role_fit_divisor({{"Pace", 3}, {"Tackling", -2}}), 100);
    EXPECT_EQ(role_fit_divisor({{"Pace", std::numeric_limits<std::int32_t>::min()}}), 42949672960);
    Connection db = role_save({{25, 100, 100, 20, 20}});
    ensure(db, R"({"role_attr_weights":[["Pace",-2147483648]],"role_fit_min":0})");
    EXPECT_EQ(scores(db).begin()->second.first, "0.0");
}

// The filter asks for DC or DCL. Familiarity 18 keeps the whole fit, 9 halves it and 1 leaves
// nothing. The second player's 20 at DL does not help, because that slot was not asked for, and
// the fourth has no asked slot and scores 0.0 instead of losing the row.
TEST(RoleFitCache, SlotsScaleTheFitByTheBestFamiliarity) {
    Connection db = role_save(
        {{25, 100, 100, 20, 20}, {25, 100, 100, 20, 20}, {25, 100, 100, 20, 20}, {25, 100, 100, 20, 20}});
    const auto all = uids(db);
    for (auto [which, slot, familiarity] : std::vector<std::tuple<int, std::string, int>>{
             {0, "DC", 18}, {1, "DC", 9}, {1, "DL", 20}, {2, "DCL", 1}, {3, "ST", 20}})
        ASSERT_TRUE(db.execute("INSERT INTO player_position (uid, slot, familiarity) VALUES (?1, ?2, ?3)",
                               all[static_cast<std::size_t>(which)], slot, familiarity));
    ensure(db, R"({"role_attr_weights":[["Pace",1]],"role_fit_slots":["DC","DCL"],"role_fit_min":0})");
    const auto fit = scores(db);
    EXPECT_EQ(fit.at(all[0]).first, "100.0");
    EXPECT_EQ(fit.at(all[1]).first, "50.0");
    EXPECT_EQ(fit.at(all[2]).first, "0.0");
    EXPECT_EQ(fit.at(all[3]).first, "0.0");
}

TEST(RoleFitCache, AFullReadRebuildsItAndAQuickRefreshKeepsIt) {
    Connection db = role_save({{25, 100, 100, 20, 20}});
    db::testing::record_read(db, "fm26_x", std::nullopt);
    ensure(db, PACE_AND_TACKLING);
    ASSERT_TRUE(db.execute("UPDATE role_fit_now SET rfscore = -1"));
    // A quick refresh moves only this time, which the key leaves out, so the marker stays.
    ASSERT_TRUE(db.execute("UPDATE save_meta SET last_fast_read_at = 5000"));
    ensure(db, PACE_AND_TACKLING);
    EXPECT_EQ(scores(db).begin()->second.first, "-1");
    // The time of the full read is in the key, so the stored key no longer matches and the scores
    // are computed afresh.
    ASSERT_TRUE(db.execute("UPDATE save_meta SET last_read_at = 2000"));
    ensure(db, PACE_AND_TACKLING);
    EXPECT_EQ(scores(db).begin()->second.first, "100.0");
    EXPECT_EQ(query_rows(db, "SELECT k FROM role_fit_meta"),
              (std::vector<std::vector<std::string>>{{"Pace:3,Tackling:2||2000"}}));
}

TEST(RoleFitCache, AReadOnlyConnectionCountsEveryRoleWithoutWritingTheSave) {
    db::testing::SaveFile file;
    constexpr std::string_view OTHER_ROLE = R"({"role_attr_weights":[["Pace",1]],"role_fit_min":30})";
    {
        // The writer lives in its own block, so it is closed before the read-only connection opens
        // the file.
        Connection writer = file.open();
        auto rows = db::testing::plausible_rows(30);
        BulkWriteStats stats;
        ASSERT_TRUE(write_players_bulk(writer, rows, false, stats));
        ensure(writer, PACE_AND_TACKLING);
    }
    auto ro = open_ro_connection(file.path());
    ASSERT_TRUE(ro) << ro.error();
    auto count_on = [](Connection& connection, std::string_view filter) {
        auto counted = count_players(connection, filter_from(filter));
        EXPECT_TRUE(counted) << counted.error();
        // A failed count becomes -1, which no real count equals.
        return counted.value_or(-1);
    };
    const std::int64_t saved_role = count_on(*ro, PACE_AND_TACKLING);
    // A role the save's tables do not hold, on its own temporary tables; then the saved role again, the
    // temporary tables of the other one out of its way; the keys the page sends in any case.
    const std::int64_t other_role = count_on(*ro, OTHER_ROLE);
    EXPECT_EQ(count_on(*ro, OTHER_ROLE), other_role);
    EXPECT_EQ(count_on(*ro, PACE_AND_TACKLING), saved_role);
    // The lower-case names match no stored attribute, so no player has a score and none reaches
    // the bound.
    EXPECT_EQ(count_on(*ro, R"({"role_attr_weights":[["pace",5],["finishing",3]],"role_fit_min":10})"), 0);
    auto page = query_players(*ro, filter_from(OTHER_ROLE), false, nullptr);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->total, other_role);

    Connection writer = file.open();
    // The key in the file is still that of the first role, which shows that the read-only counts
    // wrote nothing there.
    EXPECT_EQ(query_rows(writer, "SELECT k FROM role_fit_meta"),
              (std::vector<std::vector<std::string>>{{"Pace:3,Tackling:2||0"}}));
    EXPECT_EQ(count_on(writer, PACE_AND_TACKLING), saved_role);
    EXPECT_EQ(count_on(writer, OTHER_ROLE), other_role);
    // Keeps the comparisons above from passing on a bound that lets everybody or nobody through.
    EXPECT_GT(other_role, 0);
    EXPECT_LT(other_role, 30);
}

// A player passes when either the current or the projected score reaches 60: the second by 62.4,
// the third by 65, while 56.8 falls short. Counting current scores only leaves just the third.
TEST(RoleFitCache, TheSearchKeepsAPlayerWhoseProjectedFitMeetsTheBound) {
    Connection db = role_save({
        {17, 100, 160, 8, 8},   // cur 40, projected 56.8
        {17, 100, 180, 8, 8},   // cur 40, projected 62.4
        {25, 100, 100, 13, 13}, // cur 65
        {25, 100, 100, 0, 0},   // no row
    });
    const auto all = uids(db);
    auto page = db::testing::page_of(
        db, filter_from(R"({"role_attr_weights":[["Pace",3],["Tackling",2]],"role_fit_min":60,"sort_by":"age",
                            "sort_dir":"asc"})"));
    EXPECT_EQ(db::testing::uids_of(page.rows), (std::vector<std::int64_t>{all[1], all[2]}));
    auto current = count_players(db, filter_from(R"({"role_attr_weights":[["Pace",3],["Tackling",2]],
                                                   "role_fit_min":60,"role_fit_current_only":true})"));
    EXPECT_EQ(current.value_or(-1), 1);
    // A bound without weights, or weights without a bound, filters nobody; the key read at the end
    // shows that the weight of 99 built no cache either.
    auto no_weights = count_players(db, filter_from(R"({"role_fit_min":60})"));
    EXPECT_EQ(no_weights.value_or(-1), 4);
    auto no_bounds = count_players(db, filter_from(R"({"role_attr_weights":[["Pace",99]]})"));
    EXPECT_EQ(no_bounds.value_or(-1), 4);
    EXPECT_EQ(query_rows(db, "SELECT k FROM role_fit_meta"),
              (std::vector<std::vector<std::string>>{{"Pace:3,Tackling:2||0"}}));
}

} // namespace
} // namespace tessary::db::queries
