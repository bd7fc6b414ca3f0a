/*
 * These tests drive staff_write_gate on a fresh save that already holds one earlier staff member,
 * then check both the log lines and the rows left behind. The gate judges the read staff and logs
 * the verdict, then either keeps the old data or writes the new and marks who is still in the
 * save. Its first flag is the strict one, which turns an inconclusive verdict into a refusal; its
 * last picks the scan name in the log. The number of staff passed in steers the verdict.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../db/db_test_support.hpp"
#include "app_harness.hpp"
#include "db/writers/staff.hpp"
#include "loadgame/staff_gate.hpp"
#include "plausible_read.hpp"

namespace tessary::loadgame {
namespace {

using db::testing::exec;
using db::testing::query_rows;
using db::testing::Rows;

// The one member has a uid far above those from plausible_staff, so a later write neither replaces
// it nor counts it as present. It starts with in_save 1 and one appointment.
db::Connection save_with_earlier_staff() {
    auto db = db::testing::fresh_save();
    reader::StaffRecord earlier;
    earlier.uid = 900000001;
    earlier.name = "Earlier";
    earlier.jobs = {{"full", "club", 7, 100, 0, 1}};
    EXPECT_TRUE(db::write_staff_all(db, {earlier}));
    return db;
}

// Uids are renumbered from 200000 upwards, so 150 staff take 200000 to 200149: distinct, and clear
// of the earlier member's.
std::vector<reader::StaffRecord> plausible_staff(std::size_t count) {
    auto staff = testkit::make_plausible_read({.players = 100, .staff = count}).staff;
    for (std::size_t i = 0; i < staff.size(); ++i)
        staff[i].uid = static_cast<std::uint32_t>(200000 + i);
    return staff;
}

// Keeps only the lines that mention staff, in logged order, so the tests can address them by index
// whatever else is logged.
std::vector<std::string> gate_lines(const testkit::LogCapture& capture) {
    std::vector<std::string> lines;
    for (const auto& record : capture.records())
        if (record.line.find("staff") != std::string::npos) lines.push_back(record.line);
    return lines;
}

// Comparing the tail leaves out the date and time at the start of a line, which differ on each
// run.
bool ends_with(const std::string& line, const std::string& tail) {
    return line.ends_with(tail);
}

// The strict flag is off here, so a failed check blocks the write by itself. There is no third
// line, since a refused read does not reach the presence marking.
TEST(StaffWriteGate, RefusesAReadWithoutStaffAndTouchesNothing) {
    auto db = save_with_earlier_staff();
    testkit::LogCapture capture;
    staff_write_gate(db, {}, false, std::chrono::steady_clock::now(), true);
    auto lines = gate_lines(capture);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[INFO][app_lib::loadgame] load_game: staff data contract FAILED on 0 staff: "
                            "staff_population FAILED"),
              std::string::npos)
        << lines[0];
    EXPECT_TRUE(ends_with(lines[1],
                          "[WARN][app_lib::loadgame] load_game: staff NOT written \u2014 this read's staff "
                          "did not pass their checks; the previous staff data is kept"))
        << lines[1];
    // The earlier member must still count as present: a read that found nobody is no proof that
    // anyone left.
    EXPECT_EQ(query_rows(db, "SELECT uid, in_save FROM staff"), (Rows{{"900000001", "1"}}));
}

TEST(StaffWriteGate, WritesAnInconclusiveReadOnlyWithoutTheStrictFlag) {
    // 150 staff are too few for a clear verdict, while the 400 of the next test pass.
    const auto staff = plausible_staff(150);
    {
        auto db = save_with_earlier_staff();
        testkit::LogCapture capture;
        staff_write_gate(db, staff, true, std::chrono::steady_clock::now(), false);
        auto lines = gate_lines(capture);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("load_game: staff data contract INCONCLUSIVE on 150 staff"),
                  std::string::npos)
            << lines[0];
        EXPECT_NE(lines[1].find("load_game: staff NOT written"), std::string::npos) << lines[1];
        EXPECT_EQ(query_rows(db, "SELECT COUNT(*), SUM(in_save) FROM staff"), (Rows{{"1", "1"}}));
    }
    auto db = save_with_earlier_staff();
    testkit::LogCapture capture;
    // The start is set 1.5 seconds back so that the logged duration begins with the 1 expected
    // below, such as 1503 ms. This holds while the gate itself takes less than half a second.
    staff_write_gate(db, staff, false, std::chrono::steady_clock::now() - std::chrono::milliseconds(1500),
                     false);
    auto lines = gate_lines(capture);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("[INFO][app_lib::loadgame] load_game: wrote 150 staff (of 150 read) in 1"),
              std::string::npos)
        << lines[1];
    EXPECT_TRUE(ends_with(lines[1], "ms [scan=separate]")) << lines[1];
    // Only the earlier member changes, from present to absent. The 150 new rows do not count as
    // changes.
    EXPECT_TRUE(ends_with(lines[2], "[INFO][app_lib::loadgame] in_save: 1 staff rows changed presence state"))
        << lines[2];
    // The absent member's row is kept: 151 rows, of which 150 are present.
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*), SUM(in_save) FROM staff"), (Rows{{"151", "150"}}));
}

TEST(StaffWriteGate, WritesAPassingReadAndNamesAMergedScan) {
    auto db = save_with_earlier_staff();
    const auto staff = plausible_staff(400);
    testkit::LogCapture capture;
    // Strict is on and the staff are still written, because the flag matters only for an
    // inconclusive verdict.
    staff_write_gate(db, staff, true, std::chrono::steady_clock::now(), true);
    auto lines = gate_lines(capture);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("load_game: staff data contract PASSED on 400 staff"), std::string::npos)
        << lines[0];
    EXPECT_TRUE(ends_with(lines[1], "ms [scan=merged]")) << lines[1];
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*) FROM staff WHERE in_save = 1"), (Rows{{"400"}}));
}

TEST(StaffWriteGate, KeepsThePreviousStaffWhenTheWriteFailsAndStillMarks) {
    auto db = save_with_earlier_staff();
    // The trigger lets the earlier uid through and aborts the insert of any other, which makes the
    // write fail midway. Its message is the reason expected at the end of the warning.
    exec(db, "CREATE TRIGGER refuse_new BEFORE INSERT ON staff WHEN NEW.uid <> 900000001 "
             "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const auto staff = plausible_staff(150);
    testkit::LogCapture capture;
    staff_write_gate(db, staff, false, std::chrono::steady_clock::now(), true);
    auto lines = gate_lines(capture);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(ends_with(lines[1],
                          "[WARN][app_lib::loadgame] load_game: staff write failed (150 staff), previous "
                          "staff kept: disk full"))
        << lines[1];
    EXPECT_TRUE(ends_with(lines[2], "in_save: 1 staff rows changed presence state")) << lines[2];
    // The old row and its name survive the failed write, but in_save drops to 0: presence is
    // marked from the uids that were read, and the earlier member is not among them.
    EXPECT_EQ(query_rows(db, "SELECT uid, name, in_save FROM staff"), (Rows{{"900000001", "Earlier", "0"}}));
    // The one appointment is the earlier member's, so nothing of the failed write is left in this
    // table either.
    EXPECT_EQ(query_rows(db, "SELECT COUNT(*) FROM staff_appointment"), (Rows{{"1"}}));
}

} // namespace
} // namespace tessary::loadgame
