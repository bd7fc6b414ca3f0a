/*
 * Runs a whole ingest over a synthetic game world and checks the tables, the timing output and the
 * log it leaves. A helper builds the world, optionally scans the staff beforehand, and returns the
 * result together with what was printed to stderr. The steps run as players, then names, then
 * statistics and staff, and the tests break a table to see which earlier rows survive. The save's
 * synchronous setting must be back in place after success and after failure.
 */
#include "reader/ingest/ingest_all.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../db/db_test_support.hpp"
#include "app_harness.hpp"
#include "db/migrations.hpp"
#include "perf_switch.hpp"
#include "reader/staff.hpp"
#include "synthetic/world.hpp"

// One finished read into a save: the players, names, statistics and staff, with durability relaxed only
// while it runs.
namespace tessary::ingest::ingest_all_test {
namespace {

using db::testing::exec;
using db::testing::query_value;

db::Connection fresh_save() {
    return db::testing::save_db_at(static_cast<std::uint32_t>(db::SAVE_MIGRATIONS.size()));
}

using testkit::PerfSwitch;

// Pairs the outcome with the stderr text, so a test can check both after the capture has ended.
struct Ingested {
    Result<PlayerIngestSummary> summary;
    std::string perf;
};

// The world's players are handed over unless `without_players`: a read of a game with no career loaded.
Ingested ingest_world(db::Connection& db, std::size_t players, bool merged, bool without_players = false) {
    // Each world holds 12 staff, the number the staff count and the log texts below rely on.
    auto world = testkit::synthetic::build_world({.players = players, .staff = 12});
    auto memory = testkit::synthetic::memory_of(world.image);
    std::optional<reader::StaffAnchors> staff;
    // Handing over anchors found earlier makes ingest_all report scan=merged; with the optional
    // left empty it reports scan=separate.
    if (merged) staff = reader::scan_staff_anchors(*memory);
    // Capturing starts after the world is built and the anchors are scanned, so the text comes
    // from ingest_all alone.
    testing::internal::CaptureStderr();
    // Only the list is emptied. The memory image was made before and still holds the world.
    if (without_players) world.players.clear();
    auto summary = ingest_all(db, *memory, world.players, std::move(staff), 1234,
                              [] { return std::optional<std::string>{}; });
    return {std::move(summary), testing::internal::GetCapturedStderr()};
}

TEST(IngestAll, WritesPlayersNamesStatisticsAndStaffAndRestoresDurability) {
    PerfSwitch perf(std::nullopt);
    auto db = fresh_save();
    auto done = ingest_world(db, 80, false);
    ASSERT_TRUE(done.summary) << done.summary.error();
    EXPECT_EQ(done.summary->players_touched, 80u);
    EXPECT_EQ(query_value(db, "SELECT count(*) FROM player"), "80");
    // 1234 is the duration passed in by the helper, stored unchanged beside the source.
    EXPECT_EQ(query_value(db, "SELECT source || ':' || duration_ms FROM read_log"), "native:1234");
    EXPECT_NE(query_value(db, "SELECT count(*) FROM league"), "0");
    EXPECT_EQ(query_value(db, "SELECT count(*) FROM staff"), "12");
    // In SQLite 1 means NORMAL, the level expected again once the read is over.
    EXPECT_EQ(query_value(db, "PRAGMA synchronous"), "1");
    EXPECT_EQ(done.perf.find("[perf]"), std::string::npos);
}

TEST(IngestAll, PrintsItsTimingLinesWithTheSwitchSetNamingTheStaffScan) {
    for (bool merged : {false, true}) {
        SCOPED_TRACE(merged);
        // Even the value "0" turns the timing lines on, so being set is what counts here, not the
        // number.
        PerfSwitch perf("0");
        auto db = fresh_save();
        auto done = ingest_world(db, 40, merged);
        ASSERT_TRUE(done.summary) << done.summary.error();
        for (std::string_view line :
             {"[perf] ingest_all: ingest_players=", "[perf] ingest_all: names(club+comp+nation)=",
              "[perf] ingest_all: player_stats="})
            EXPECT_NE(done.perf.find(line), std::string::npos) << line;
        EXPECT_NE(done.perf.find(merged ? "12 staff, scan=merged)" : "12 staff, scan=separate)"),
                  std::string::npos)
            << done.perf;
    }
}

TEST(IngestAll, AFailedNameStepKeepsThePlayersAndRestoresDurability) {
    PerfSwitch perf(std::nullopt);
    auto db = fresh_save();
    // Without the club table the name step fails after the players and the read log are already
    // stored. Those stay, while statistics and staff are never written.
    exec(db, "DROP TABLE club");
    auto done = ingest_world(db, 40, false);
    ASSERT_FALSE(done.summary);
    EXPECT_NE(done.summary.error().find("no such table: club"), std::string::npos) << done.summary.error();
    EXPECT_EQ(query_value(db, "SELECT count(*) FROM player"), "40");
    EXPECT_EQ(query_value(db, "SELECT count(*) FROM read_log"), "1");
    EXPECT_EQ(query_value(db, "SELECT count(*) FROM player_stats"), "0");
    EXPECT_EQ(query_value(db, "SELECT count(*) FROM staff"), "0");
    EXPECT_EQ(query_value(db, "PRAGMA synchronous"), "1");
}

TEST(IngestAll, AFailedStaffWriteKeepsThePreviousStaffAndStillMarks) {
    PerfSwitch perf(std::nullopt);
    testkit::LogCapture capture;
    auto db = fresh_save();
    // Dropping staff_appointment makes the staff write fail partway. The earlier coach must
    // survive, which needs the replacement of the staff to be undone as a whole.
    exec(db,
         "INSERT INTO staff (uid, name, age) VALUES (77, 'Earlier Coach', 50); DROP TABLE staff_appointment");
    auto done = ingest_world(db, 40, false);
    // A failed staff write is logged and does not fail the ingest, unlike the failed name step
    // above.
    ASSERT_TRUE(done.summary) << done.summary.error();
    EXPECT_EQ(capture.lines_containing("staff write failed (12 staff), previous staff kept: ").size(), 1u);
    EXPECT_TRUE(capture.lines_containing("in_save: staff marking failed").empty());
    EXPECT_EQ(query_value(db, "SELECT group_concat(uid || ':' || name) FROM staff"), "77:Earlier Coach");
}

TEST(IngestAll, AReadWithoutPlayersStillLogsTheRead) {
    PerfSwitch perf(std::nullopt);
    auto db = fresh_save();
    auto done = ingest_world(db, 20, false, true);
    ASSERT_TRUE(done.summary) << done.summary.error();
    // With no players handed over the save year stays 0, yet the read still gets its log row.
    EXPECT_EQ(done.summary->save_year, 0u);
    EXPECT_EQ(query_value(db, "SELECT count(*) FROM player"), "0");
    EXPECT_EQ(query_value(db, "SELECT players_touched FROM read_log"), "0");
    // The staff take their ages from save year 0.
    EXPECT_EQ(query_value(db, "SELECT count(*) FROM staff WHERE age <> 0"), "0");
}

} // namespace
} // namespace tessary::ingest::ingest_all_test
