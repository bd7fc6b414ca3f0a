/*
 * Exercises write_staff_all and mark_staff_in_save against a fresh save database in each test and
 * reads the outcome back with plain SQL. The helpers build records with fixed values, so a test
 * varies little more than the uid and the jobs, and expected rows can be written out as text. The
 * first group covers inserting, replacing and rolling back a batch. The second covers the in_save
 * flag, which a batch write sets and the marking then switches to match a list of uids.
 */
#include <gtest/gtest.h>

#include "../db_test_support.hpp"
#include "db/writers/staff.hpp"

namespace tessary::db {
namespace {

using testing::exec;
using testing::query_rows;
using testing::Rows;

// Fields not set here keep the record's defaults; the first test expects 0 for coach_defending on
// that ground.
reader::StaffRecord person(std::uint32_t uid, std::vector<reader::StaffJob> jobs = {}) {
    reader::StaffRecord s;
    s.uid = uid;
    s.name = "Person " + std::to_string(uid);
    s.age = 50;
    s.nation_id = 44;
    s.gender = 1;
    s.ca = 120;
    s.pa = -85;
    s.reputation = 3000;
    s.coaching_license = 2;
    s.coach_attacking = 11;
    s.scout_analysing_data = 19;
    s.adaptability = 5;
    // Stored as one byte per entry, which the first test reads back in hex: 1, 2, 20 become
    // 010214.
    s.preferred_jobs = {1, 2, 20};
    s.ethnicity = 3;
    s.skin_tone = 7;
    s.controversy = 9;
    s.jobs = std::move(jobs);
    return s;
}

reader::StaffJob club_job(std::int32_t club) {
    // The two shifted parts do not overlap: 180 << 8 is 46080, below 1 << 17 (131072), so the
    // packed value is simply their sum, 265860096.
    return {"full", "club", club, 25000, static_cast<std::uint32_t>((2028 << 17) | (180 << 8)), 3};
}
reader::StaffJob nation_job(std::int32_t nation) {
    return {"nation", "nation", nation, 1000, 0, 1};
}

TEST(StaffWriter, WritesEveryColumnAndOneRowPerJob) {
    Connection db = testing::fresh_save();
    ASSERT_EQ(write_staff_all(db, {person(1, {club_job(7), nation_job(44)})}), 1);
    EXPECT_EQ(query_rows(db,
                         "SELECT uid, name, age, nation_id, gender, ca, pa, reputation, coaching_license, "
                         "coach_attacking, coach_defending, scout_analysing_data, adaptability, "
                         "hex(preferred_jobs), ethnicity, skin_tone, controversy, in_save FROM staff"),
              (Rows{{"1", "Person 1", "50", "44", "1", "120", "-85", "3000", "2", "11", "0", "19", "5",
                     "010214", "3", "7", "9", "1"}}));
    EXPECT_EQ(query_rows(db,
                         "SELECT staff_uid, chain, job_byte, employer_id, employer_kind, wage, expiry_packed "
                         "FROM staff_appointment ORDER BY chain"),
              (Rows{{"1", "full", "3", "7", "club", "25000", std::to_string((2028 << 17) | (180 << 8))},
                    {"1", "nation", "1", "44", "nation", "1000", "0"}}));
}

TEST(StaffWriter, ReplacesAPersonsRowAndJobsAndTheLaterOfTwoRecordsWins) {
    Connection db = testing::fresh_save();
    ASSERT_TRUE(write_staff_all(db, {person(1, {club_job(7), nation_job(44)})}));
    // Clears the flag by hand, so the 1 read back below can only come from the second write.
    exec(db, "UPDATE staff SET in_save = 0");
    auto later = person(1);
    later.name = "Renamed";
    // Both records count towards the 2, although they share uid 1 and leave one row. The later one
    // has no jobs, so the appointment at club 9 goes as well.
    ASSERT_EQ(write_staff_all(db, {person(1, {club_job(9)}), later}), 2);
    EXPECT_EQ(query_rows(db, "SELECT name, in_save FROM staff"), (Rows{{"Renamed", "1"}}));
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*) FROM staff_appointment"), (Rows{{"0"}}));
}

TEST(StaffWriter, RollsBackEverythingOnTheFirstError) {
    Connection db = testing::fresh_save();
    ASSERT_TRUE(write_staff_all(db, {person(1, {club_job(7)})}));
    auto bad = person(3, {{"loan", "club", 1, 0, 0, 0}});
    // The refused record comes last, after two good ones. This person(1) has no jobs, so without
    // the rollback the appointment at club 7 would be lost and uid 2 would have a row.
    auto written = write_staff_all(db, {person(1), person(2), bad});
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("CHECK constraint failed"), std::string::npos) << written.error();
    EXPECT_EQ(query_rows(db, "SELECT uid, name FROM staff"), (Rows{{"1", "Person 1"}}));
    EXPECT_EQ(query_rows(db, "SELECT staff_uid, employer_id FROM staff_appointment"), (Rows{{"1", "7"}}));
    // The failed batch must not leave its transaction open on the connection.
    EXPECT_TRUE(db.is_autocommit());
}

TEST(StaffPresence, MarksThisReadsStaffAndCountsOnlyChangedRows) {
    Connection db = testing::fresh_save();
    ASSERT_TRUE(write_staff_all(db, {person(1, {club_job(7)}), person(2), person(3)}));
    exec(db, "UPDATE staff SET in_save = 0 WHERE uid = 3");
    const std::vector<std::uint32_t> uids{1, 3, 3, 4};
    // uid 3 is listed twice but counted once, uid 4 has no row and gets none, and uid 1 already
    // carries its flag.
    EXPECT_EQ(mark_staff_in_save(db, uids), 2); // 2 leaves, 3 comes back
    EXPECT_EQ(query_rows(db, "SELECT uid, in_save FROM staff ORDER BY uid"),
              (Rows{{"1", "1"}, {"2", "0"}, {"3", "1"}}));
    // A person absent from the read keeps his appointments.
    EXPECT_EQ(mark_staff_in_save(db, uids), 0);
    // An empty list changes nothing instead of clearing every flag: the count below is still 2.
    EXPECT_EQ(mark_staff_in_save(db, std::vector<std::uint32_t>{}), 0);
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*) FROM staff WHERE in_save = 1"), (Rows{{"2"}}));
}

TEST(StaffPresence, LeavesEveryFlagAsItWasOnAnError) {
    Connection db = testing::fresh_save();
    ASSERT_TRUE(write_staff_all(db, {person(1), person(2)}));
    exec(db, "CREATE TRIGGER refuse BEFORE UPDATE OF in_save ON staff WHEN NEW.uid = 2 "
             "BEGIN SELECT RAISE(ABORT, 'no'); END");
    // The list names neither person, so both flags would drop. The trigger refuses that for uid 2,
    // and uid 1 must then keep its flag too.
    EXPECT_FALSE(mark_staff_in_save(db, std::vector<std::uint32_t>{5}));
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*) FROM staff WHERE in_save = 1"), (Rows{{"2"}}));
}

} // namespace
} // namespace tessary::db
