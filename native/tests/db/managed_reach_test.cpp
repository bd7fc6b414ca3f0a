/*
 * Checks the figures worked out from the managed club's players: a wage cap, a value cap and a
 * club reputation. The functions are called directly on small save databases, without the server.
 * Tables of cases give squad the players to store, and the result is compared with the expected
 * figure or with none. The last test covers the probe that decides from the save id whether a
 * career's club reputation can be used.
 */
#include <gtest/gtest.h>

#include "db/managed_reach.hpp"
#include "db/migrations.hpp"
#include "db_test_support.hpp"

namespace tessary::db::managed_reach_test {
namespace {

using testing::exec;

// One row of the player table. An empty optional is stored as NULL, which the figures must treat
// as unknown.
struct Player {
    std::int64_t club;
    std::optional<std::int64_t> wage;
    std::optional<std::int64_t> value;
    std::optional<std::int64_t> reputation;
};

std::string sql_value(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : "NULL";
}

// A save managing club 1 (or none), with the given players.
Connection squad(const std::vector<Player>& players, std::string_view managed_club = "1",
                 std::string_view save_id = "career") {
    Connection db = testing::fresh_save();
    // The club goes in without quotes, so the text "NULL" becomes a real SQL NULL and means no
    // managed club. The save id is quoted.
    exec(db, fmt::format("INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, "
                         "native_count, reader_version, managed_club_id) "
                         "VALUES ('{}', 1, 2026, 'v', 1, 1, 'r', {})",
                         save_id, managed_club));
    int uid = 1;
    for (const auto& p : players) {
        exec(db,
             fmt::format("INSERT INTO player (uid, idx, age, dob_year, native_club_id, wage_native, "
                         "value_native, club_reputation) VALUES ({}, {}, 20, 2006, {}, {}, {}, {})",
                         uid, uid, p.club, sql_value(p.wage), sql_value(p.value), sql_value(p.reputation)));
        ++uid;
    }
    return db;
}

using Optional = std::optional<std::int64_t>;

TEST(ManagedReach, WageCapIsFiveTimesTheTopWageAtLeastFiftyThousand) {
    struct Case {
        std::string name;
        std::vector<Player> players;
        Optional cap;
    };
    // 8000 times five is 40000, which the floor lifts to 50000; 12000 gives 60000, and the 99000
    // at club 2 is ignored. The floor needs at least one positive wage, otherwise there is no cap
    // at all. A product past the 64-bit range stops at INT64_MAX instead of overflowing.
    for (const auto& c : std::vector<Case>{
             {"top 8000", {{1, 8000, {}, {}}, {1, 100, {}, {}}}, 50'000},
             {"top 12000", {{1, 12000, {}, {}}, {2, 99'000, {}, {}}}, 60'000},
             {"exactly 10000", {{1, 10000, {}, {}}}, 50'000},
             {"only zero or null", {{1, 0, {}, {}}, {1, {}, {}, {}}}, std::nullopt},
             {"another club's only", {{2, 12000, {}, {}}}, std::nullopt},
             {"too large to multiply", {{1, INT64_MAX / 4, {}, {}}}, INT64_MAX},
         }) {
        SCOPED_TRACE(c.name);
        Connection db = squad(c.players);
        EXPECT_EQ(managed_wage_cap(db), c.cap);
    }
}

TEST(ManagedReach, ValueCapIsTwentyFiveTimesTheTopPricedValueAtLeastFifteenMillion) {
    struct Case {
        std::string name;
        std::vector<Player> players;
        Optional cap;
    };
    // 400000 times 25 is 10000000, lifted to 15000000. A value of 300000000 means not for sale and
    // is left out, so 2000000 sets the cap in the second case. It is not an upper limit: INT64_MAX
    // still counts as a price.
    for (const auto& c : std::vector<Case>{
             {"top 400000", {{1, {}, 400'000, {}}}, 15'000'000},
             {"top 2000000", {{1, {}, 2'000'000, {}}, {1, {}, 300'000'000, {}}}, 50'000'000},
             {"only not for sale", {{1, {}, 300'000'000, {}}}, std::nullopt},
             {"only zero", {{1, {}, 0, {}}, {1, {}, {}, {}}}, std::nullopt},
             {"too large to multiply", {{1, {}, INT64_MAX, {}}}, INT64_MAX},
         }) {
        SCOPED_TRACE(c.name);
        Connection db = squad(c.players);
        EXPECT_EQ(managed_value_cap(db), c.cap);
    }
}

TEST(ManagedReach, ReputationIsTheMostCommonTiesToTheHigherWithinRange) {
    // Turns pairs of count and reputation into players of club 1, so {3, 5000} gives three players
    // with 5000.
    auto reps = [](std::vector<std::pair<int, std::optional<std::int64_t>>> counts) {
        std::vector<Player> players;
        for (auto [n, rep] : counts)
            for (int i = 0; i < n; ++i)
                players.push_back({1, {}, {}, rep});
        return players;
    };
    struct Case {
        std::string name;
        std::vector<Player> players;
        std::optional<std::int32_t> reputation;
    };
    // Nulls do not vote, so a single 4000 beats five of them. Zeros do vote: three zeros win over
    // one 4000, and the winner is then rejected as out of range, without falling back to the
    // runner-up. 10000 is the highest value accepted.
    for (const auto& c : std::vector<Case>{
             {"tie goes higher", reps({{3, 5000}, {3, 6000}, {1, 4000}}), 6000},
             {"nulls left out", reps({{5, std::nullopt}, {1, 4000}}), 4000},
             {"mostly zero", reps({{3, 0}, {1, 4000}}), std::nullopt},
             {"above range", reps({{2, 10'001}}), std::nullopt},
             {"top of range", reps({{2, 10'000}}), 10'000},
             {"no players", {}, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        Connection db = squad(c.players);
        EXPECT_EQ(managed_club_reputation(db), c.reputation);
    }
}

TEST(ManagedReach, NoManagedClubGivesNoFigures) {
    // The player has usable figures and belongs to club 1, so the empty results come only from the
    // missing managed club.
    Connection db = squad({{1, 9000, 900'000, 5000}}, "NULL");
    EXPECT_EQ(managed_wage_cap(db), std::nullopt);
    EXPECT_EQ(managed_value_cap(db), std::nullopt);
    EXPECT_EQ(managed_club_reputation(db), std::nullopt);
    // This database has no save tables, so the query itself fails, and the failure comes back as
    // an empty result.
    Connection bare = testing::open_memory();
    EXPECT_EQ(managed_wage_cap(bare), std::nullopt) << "a database error gives nothing";
}

TEST(ClubReputationProbe, RefusesOnlyFm27Careers) {
    struct Case {
        std::string save_id;
        bool usable;
    };
    // The prefix must match exactly, with its underscore and in lower case; nothing has to follow
    // it.
    for (const auto& c : std::vector<Case>{
             {"fm27_123", false},
             {"fm27_", false},
             {"fm27", true},
             {"FM27_1", true},
             {"fm26_1", true},
             {"123", true},
         }) {
        SCOPED_TRACE(c.save_id);
        Connection db = squad({}, "1", c.save_id);
        EXPECT_EQ(club_reputation_probe(db), c.usable);
    }
    // With no save_meta row, or no table at all as below, the probe answers true: only a save id
    // that was read and has the prefix refuses.
    Connection no_row = testing::fresh_save();
    EXPECT_TRUE(club_reputation_probe(no_row));
    Connection bare = testing::open_memory();
    EXPECT_TRUE(club_reputation_probe(bare));
}

} // namespace
} // namespace tessary::db::managed_reach_test
