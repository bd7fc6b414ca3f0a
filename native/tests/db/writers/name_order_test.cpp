/*
 * Tests two writers that derive data from stored players. apply_name_order samples the names the
 * game supplies for a nation and, if enough of them put the surname first, turns the names built
 * from components. stamp_intake_cohort records youth players of the managed club tree once, with
 * the year they came in. Both are run a second time to show that repeating them changes nothing.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "../db_test_support.hpp"
#include "db/migrations.hpp"
#include "db/writers/intake_cohort.hpp"
#include "db/writers/name_order.hpp"

namespace tessary::db {
namespace {

using testing::exec;
using testing::query_rows;
using testing::query_value;
using testing::Rows;

// The text "NULL" in a name field stands for a missing value and is stored as SQL NULL; see the
// lambda in add_named.
struct NamedPlayer {
    std::int64_t uid;
    std::string source;
    std::string first;
    std::string surname;
    std::string common;
    std::int64_t nation;
};

void add_named(Connection& db, const NamedPlayer& p) {
    auto text = [](const std::string& value) { return value == "NULL" ? value : "'" + value + "'"; };
    exec(db, fmt::format(
                 "INSERT INTO player (uid, idx, age, dob_year, name_source, native_first, native_surname, "
                 "common_name, native_nation_id) VALUES ({0}, {0}, 20, 2005, '{1}', {2}, {3}, {4}, {5})",
                 p.uid, p.source, text(p.first), text(p.surname), text(p.common), p.nation));
}

// `sampled` players of the nation with names the game supplies, `surname_first` of them written surname
// first, and one built name waiting to be turned.
void add_nation(Connection& db, std::int64_t nation, int sampled, int surname_first, std::int64_t first_uid) {
    // The first surname_first players get names such as "S0 F0", the rest names such as "F5 S5".
    for (int i = 0; i < sampled; ++i) {
        std::string first = fmt::format("F{}", i);
        std::string surname = fmt::format("S{}", i);
        add_named(db, {first_uid + i, "native_common", first, surname,
                       i < surname_first ? surname + " " + first : first + " " + surname, nation});
    }
    // The built name sits 1000 above the first uid, at 1001 for a start of 1, so sampled must not
    // exceed 1000 or the uids collide.
    add_named(db, {first_uid + 1000, "native_components", "Taro", "Yamada", "Taro Yamada", nation});
}

std::string built_name(Connection& db, std::int64_t uid) {
    return query_value(db, fmt::format("SELECT common_name FROM player WHERE uid = {}", uid));
}

TEST(ApplyNameOrder, TurnsBuiltNamesOfNationsThatWriteSurnameFirst) {
    struct Case {
        int sampled;
        int surname_first;
        bool turned;
    };
    // The first two cases fix the sample size: 29 names are too few even if all agree, 30 are
    // enough. The other two bracket the share needed: 2 of 40 (5%) turns the name, 1 of 40 (2.5%)
    // does not.
    const Case cases[] = {{29, 29, false}, {30, 30, true}, {40, 2, true}, {40, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} sampled, {} surname-first", c.sampled, c.surname_first));
        // A new database for each case keeps the samples of one from adding to the next, as all
        // use nation 81 and the same uids.
        Connection db = testing::fresh_save();
        add_nation(db, 81, c.sampled, c.surname_first, 1);
        auto turned = apply_name_order(db);
        ASSERT_TRUE(turned) << turned.error();
        EXPECT_EQ(*turned, c.turned ? 1 : 0);
        EXPECT_EQ(built_name(db, 1001), c.turned ? "Yamada Taro" : "Taro Yamada");
    }
}

TEST(ApplyNameOrder, LeavesNamesItCannotJudgeAndTurnsOnlyOnce) {
    Connection db = testing::fresh_save();
    // Nation 81 qualifies with 30 of 30, so its players below are left alone for reasons of their
    // own, not because of the nation.
    add_nation(db, 81, 30, 30, 1);
    // Equal parts and missing parts neither count towards a nation nor get turned.
    for (int i = 0; i < 40; ++i)
        add_named(db, {5000 + i, "native_common", "Kim", "Kim", "Kim Kim", 82});
    // Turning "Kim Kim" would give the same text, so only the count of 1 further down shows that
    // he was skipped.
    add_named(db, {6000, "native_components", "Kim", "Kim", "Kim Kim", 81});
    add_named(db, {6001, "native_components", "NULL", "Yamada", "Yamada", 81});
    add_named(db, {6002, "native_components", "Ken", "Sato", "Sato, Ken", 81}); // not first-name-first
    add_named(db, {6003, "native_common", "Ken", "Sato", "Ken Sato", 81});      // as the game gives it
    // This name could be turned, but nation 82 has only the 40 equal-part names, which do not
    // count as a sample.
    add_named(db, {6004, "native_components", "Ken", "Sato", "Ken Sato", 82});

    auto turned = apply_name_order(db);
    ASSERT_TRUE(turned) << turned.error();
    EXPECT_EQ(*turned, 1);
    // The uid ranges leave out the sampled players, 1 to 30 and 5000 to 5039, and keep the built
    // name 1001 and the special cases from 6000.
    EXPECT_EQ(
        query_rows(db, "SELECT uid, common_name FROM player WHERE uid >= 1000 AND uid < 5000 OR uid >= 6000 "
                       "ORDER BY uid"),
        (Rows{{"1001", "Yamada Taro"},
              {"6000", "Kim Kim"},
              {"6001", "Yamada"},
              {"6002", "Sato, Ken"},
              {"6003", "Ken Sato"},
              {"6004", "Ken Sato"}}));

    // "Yamada Taro" is no longer first name first, so the second run finds nothing to turn.
    // Without that condition the name would flip back on every run.
    auto again = apply_name_order(db);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, 0);
}

// The manager holds club 7; 12 is below it, 3 above it.
class StampIntakeCohort : public ::testing::Test {
protected:
    void SetUp() override {
        exec(db, "INSERT INTO club (id, name, parent_club_id) VALUES (3, 'Parent', NULL), (7, 'Managed', 3), "
                 "(12, 'Academy', 7), (40, 'Elsewhere', NULL)");
        // stamp_intake_cohort takes no club argument; it depends on managed_club_id in this row.
        exec(
            db,
            "INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count, "
            "reader_version, managed_club_id) VALUES ('s', 1, 2026, '26', 1, 1, 'r', 7)");
    }
    // Adds both the player and his managed row. The contract is quoted, but the signing date is
    // pasted in as it is, so it must be a number or "NULL".
    void add_youth(std::int64_t uid, std::int64_t club, std::string_view contract = "Youth",
                   std::string_view sign_date = "NULL") {
        exec(db, fmt::format("INSERT INTO player (uid, idx, age, dob_year, native_club_id, contract_type) "
                             "VALUES ({0}, {0}, 16, 2010, {1}, '{2}')",
                             uid, club, contract));
        exec(db, fmt::format("INSERT INTO player_managed (uid, sign_date_packed) VALUES ({}, {})", uid,
                             sign_date));
    }
    Rows cohort() {
        return query_rows(db,
                          "SELECT uid, club_id, year, first_seen_read_at FROM intake_cohort ORDER BY uid");
    }
    Connection db = testing::fresh_save();
};

TEST_F(StampIntakeCohort, StampsYouthPlayersOfTheManagedClubTreeWithTheirIntakeYear) {
    // The year sits from bit 17 upwards: (2025 << 17) + (200 << 8) = 265420800 + 51200 =
    // 265472000, and shifting that right by 17 gives 2025 again. The lower part stays below 131072
    // and cannot spill into the year.
    const std::int64_t signed_2025 = (2025LL << 17) | (200LL << 8);
    add_youth(1, 7, "Youth", std::to_string(signed_2025));
    add_youth(2, 12, "Youth", "0"); // unknown signing date: the game year
    add_youth(3, 3);                // the managed club's parent
    add_youth(4, 40);               // another club
    add_youth(5, 7, "Permanent");   // not a youth contract
    // Inserted directly, since add_youth would also create the managed row. Such a player must
    // still be stamped, with the game year in place of a signing date.
    exec(db, "INSERT INTO player (uid, idx, age, dob_year, native_club_id, contract_type) "
             "VALUES (6, 6, 15, 2011, 12, 'Youth')"); // no managed row

    auto stamped = stamp_intake_cohort(db, 1'700'000'000'000, 2026);
    ASSERT_TRUE(stamped) << stamped.error();
    EXPECT_EQ(*stamped, 3);
    // Player 1 gets 2025 from his signing date although the game year is 2026. The club stored is
    // the player's own, 12 for players 2 and 6, not the managed club at the top.
    EXPECT_EQ(cohort(), (Rows{{"1", "7", "2025", "1700000000000"},
                              {"2", "12", "2026", "1700000000000"},
                              {"6", "12", "2026", "1700000000000"}}));
}

TEST_F(StampIntakeCohort, WithoutGameYearOrSigningDateTheYearIsNull) {
    // The signing date 0 counts as unknown, and with no game year to fall back on the player is
    // still stamped, only without a year.
    add_youth(1, 7, "Youth", "0");
    auto stamped = stamp_intake_cohort(db, 5, std::nullopt);
    ASSERT_TRUE(stamped) << stamped.error();
    EXPECT_EQ(cohort(), (Rows{{"1", "7", "NULL", "5"}}));
}

TEST_F(StampIntakeCohort, KeepsTheFirstSightingForGood) {
    add_youth(1, 7);
    ASSERT_TRUE(stamp_intake_cohort(db, 5, 2026));
    // Club 12 is also in the managed tree, so the player still qualifies. Only his existing row
    // keeps the second run, with its new time and year, from stamping him again.
    exec(db, "UPDATE player SET native_club_id = 12 WHERE uid = 1");
    auto again = stamp_intake_cohort(db, 9, 2027);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, 0);
    EXPECT_EQ(cohort(), (Rows{{"1", "7", "2026", "5"}}));
}

TEST_F(StampIntakeCohort, WithoutAManagedClubStampsNobody) {
    exec(db, "UPDATE save_meta SET managed_club_id = NULL");
    // He would qualify by club and contract, so the result of 0 comes from the missing managed
    // club alone.
    add_youth(1, 7);
    auto stamped = stamp_intake_cohort(db, 5, 2026);
    ASSERT_TRUE(stamped);
    EXPECT_EQ(*stamped, 0);
}

} // namespace
} // namespace tessary::db
