#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../db_test_support.hpp"
#include "app/managed_states.hpp"
#include "command_test.hpp"
#include "db/commands/progression.hpp"
#include "db/queries/intake_cohorts.hpp"
#include "poisoned_lock.hpp"

// What became of each youth intake, counted by where the stamped players are now.
namespace tessary::db::queries {
namespace {

using testing::exec;

// Clubs: 100 managed, 101 its feeder, 102 the feeder's own, 200 another. Players 1..5 stamped by the first
// read (year 2030): at the club, at the feeder, sold, gone from the save, without a club; 6 (stamped later)
// and 7 (first read) of 2031 at the feeder's feeder and at the club; 8 without a year; 9 without a player
// row.
Connection stamped_save(const char* managed_club) {
    Connection db = testing::save_db_at(static_cast<std::uint32_t>(SAVE_MIGRATIONS.size()));
    exec(
        db,
        std::string("PRAGMA foreign_keys = OFF;"
                    "INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, "
                    "native_count, reader_version, managed_club_id) VALUES ('s', 1, 2026, 'v', 5, 5, 'r', ") +
            managed_club +
            ");"
            "INSERT INTO club (id, name, parent_club_id) VALUES (100, 'Club', NULL), (101, 'Feeder', 100), "
            "(102, 'Feeder B', 101), (200, 'Other', NULL);"
            "INSERT INTO player (uid, idx, age, dob_year, native_club_id, in_save) VALUES "
            "(1, 1, 17, 2009, 100, 1), (2, 2, 17, 2009, 101, 1), (3, 3, 17, 2009, 200, 1), "
            "(4, 4, 17, 2009, 100, 0), (5, 5, 17, 2009, NULL, 1), (6, 6, 16, 2010, 102, 1), "
            "(7, 7, 16, 2010, 100, 1), (8, 8, 16, 2010, 100, 1);"
            "INSERT INTO intake_cohort (uid, club_id, year, first_seen_read_at) VALUES "
            "(1, 100, 2030, 1000), (2, 100, 2030, 1000), (3, 100, 2030, 1000), (4, 101, 2030, 1000), "
            "(5, 100, 2030, 1000), (6, 100, 2031, 2000), (7, 100, 2031, 1000), (8, 100, NULL, 1000), "
            "(9, 100, 2030, 500)");
    return db;
}

TEST(IntakeCohorts, CountsEachYearByWhereItsPlayersAreNow) {
    Connection db = stamped_save("100");
    auto rows = query_intake_cohorts(db);
    ASSERT_TRUE(rows) << rows.error();
    // The earliest stamping read is 500 (a uid without a player row): no counted row matches it.
    EXPECT_EQ(*rows,
              (std::vector<IntakeCohortRow>{{2031, 2, 2, 0, 0, 0, 1000}, {2030, 5, 2, 2, 1, 0, 1000}}));

    exec(db, "DELETE FROM intake_cohort WHERE uid = 9");
    rows = query_intake_cohorts(db);
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(*rows,
              (std::vector<IntakeCohortRow>{{2031, 2, 2, 0, 0, 1, 1000}, {2030, 5, 2, 2, 1, 5, 1000}}));
}

TEST(IntakeCohorts, WithoutAManagedClubEveryoneStillInTheSaveHasLeft) {
    Connection db = stamped_save("NULL");
    auto rows = query_intake_cohorts(db);
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(*rows,
              (std::vector<IntakeCohortRow>{{2031, 2, 0, 2, 0, 0, 1000}, {2030, 5, 0, 4, 1, 0, 1000}}));
}

class IntakeCohortsCommand : public testkit::CommandTest {
protected:
    IntakeCohortsCommand() : CommandTest(progression_commands()) {}
};

TEST_F(IntakeCohortsCommand, AnswersKeysInRecordOrderAndNothingWithoutASave) {
    EXPECT_EQ(call("db_query_intake_cohorts"), "[]");
    open(stamped_save("100"));
    EXPECT_EQ(call("db_query_intake_cohorts"),
              R"([{"year":2031,"total":2,"still_here":2,"left_club":0,"gone":0,"baseline":0,)"
              R"("first_seen_read_at":1000},{"year":2030,"total":5,"still_here":2,"left_club":2,"gone":1,)"
              R"("baseline":0,"first_seen_read_at":1000}])");
    testkit::poison_lock(harness.states().get<app::SaveDb>());
    EXPECT_EQ(error("db_query_intake_cohorts", "{}"), "poisoned lock: another task failed inside");
}

} // namespace
} // namespace tessary::db::queries
