/*
 * Two SQL conditions on player rows are checked, first as exact text and then by running them on a
 * migrated database. The caller passes the name its query uses for the player table, and every
 * player column in the condition is qualified with it.
 */
#include <gtest/gtest.h>

#include "../db_test_support.hpp"
#include "db/queries/staff_only.hpp"

namespace tessary::db::queries {
namespace {

using testing::exec;
using testing::query_rows;
using testing::Rows;

TEST(StaffOnlySql, ReadsTheCallersTableOrAlias) {
    EXPECT_EQ(is_staff_only_sql("player"),
              "(player.is_player_coach = 0 AND EXISTS (SELECT 1 FROM staff s WHERE s.uid = player.uid AND "
              "s.in_save = 1))");
    EXPECT_EQ(gone_or_staff_only_sql("player"),
              "(player.in_save = 0 OR (player.is_player_coach = 0 AND EXISTS (SELECT 1 FROM staff s WHERE "
              "s.uid = player.uid AND s.in_save = 1)))");
    EXPECT_EQ(
        gone_or_staff_only_sql("p"),
        "(p.in_save = 0 OR (p.is_player_coach = 0 AND EXISTS (SELECT 1 FROM staff s WHERE s.uid = p.uid "
        "AND s.in_save = 1)))");
}

TEST(StaffOnlySql, KeepsPlayerCoachesAndPlayersWhoseStaffRowIsGone) {
    // Applying all the migrations gives both tables their present columns.
    Connection db = testing::save_db_at(static_cast<std::uint32_t>(SAVE_MIGRATIONS.size()));
    // 1: a player; 2: staff only; 3: a player-coach; 4: his staff row gone from the save; 5: gone himself.
    exec(db,
         "INSERT INTO player (uid, idx, age, dob_year, is_player_coach, in_save) VALUES "
         "(1, 1, 20, 2006, 0, 1), (2, 2, 40, 1986, 0, 1), (3, 3, 35, 1991, 1, 1), (4, 4, 30, 1996, 0, 1), "
         "(5, 5, 30, 1996, 0, 0);"
         "INSERT INTO staff (uid, name, in_save) VALUES (2, 'a', 1), (3, 'b', 1), (4, 'c', 0)");
    // Only uid 2 passes: 1 and 5 have no staff row, 3 is a player-coach, and the staff row of 4
    // has in_save 0.
    EXPECT_EQ(query_rows(db, "SELECT uid FROM player WHERE " + is_staff_only_sql("player") + " ORDER BY uid"),
              (Rows{{"2"}}));
    // Uid 5 joins through the in_save = 0 branch alone, which needs no staff row.
    EXPECT_EQ(
        query_rows(db, "SELECT uid FROM player p WHERE " + gone_or_staff_only_sql("p") + " ORDER BY uid"),
        (Rows{{"2"}, {"5"}}));
}

} // namespace
} // namespace tessary::db::queries
