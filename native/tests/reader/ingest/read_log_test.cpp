/*
 * Checks the log of reads kept in a save database: how a time becomes the stored millisecond
 * stamp, which columns a write fills, and what happens when two reads share a stamp. Each database
 * case opens its own save, writes through log_read and looks at the result with plain SQL. Query
 * results come back as text, so numbers are compared as strings and an SQL null as the word NULL.
 */
#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "../../db/db_test_support.hpp"
#include "db/migrations.hpp"
#include "reader/ingest/read_log.hpp"

namespace read_log_test {

namespace db = tessary::db;
namespace ingest = tessary::ingest;
using db::testing::query_rows;
using db::testing::query_value;
using db::testing::Rows;
using std::chrono::system_clock;
using namespace std::chrono_literals;

namespace {

// The number of save migrations serves as the version to open, so the tests follow the schema when
// a migration is added.
db::Connection fresh_save() {
    return db::testing::save_db_at(static_cast<std::uint32_t>(db::SAVE_MIGRATIONS.size()));
}

// A failed ASSERT in here returns from this helper alone; the calling test is marked failed but
// runs on.
void log(db::Connection& save, std::string_view source, std::uint64_t players, std::uint64_t duration,
         system_clock::time_point at) {
    auto logged = ingest::log_read(save, source, players, duration, at);
    ASSERT_TRUE(logged) << logged.error();
}

// A whole millisecond, so microseconds added to it show whether the stamp drops them.
const system_clock::time_point NOON{1'767'268'800'000ms};

} // namespace

TEST(ReadLog, StampsEachReadInWholeMillisecondsSince1970AndNothingBeforeIt) {
    EXPECT_EQ(ingest::unix_millis(system_clock::time_point{1'999'999ns}), 1);
    EXPECT_EQ(ingest::unix_millis(system_clock::time_point{0ns}), 0);
    // Both times before the epoch give 0. Cutting off the fraction would explain that for -1 ns,
    // but -5 s needs a floor at 0.
    EXPECT_EQ(ingest::unix_millis(system_clock::time_point{-1ns}), 0);
    EXPECT_EQ(ingest::unix_millis(system_clock::time_point{-5s}), 0);
}

TEST(ReadLog, WritesTheFourColumnsAndLeavesTheOthersNull) {
    auto save = fresh_save();
    log(save, ingest::READ_SOURCE_NATIVE, 3000, 1234, NOON + 999us);
    EXPECT_EQ(query_rows(save, "SELECT * FROM read_log"),
              (Rows{{"1767268800000", "native", "3000", "1234", "NULL", "NULL", "NULL"}}));

    // Without a time argument the read is stamped with the current clock, so the check asks for a
    // stamp later than NOON instead of an exact one.
    auto now = ingest::log_read(save, ingest::READ_SOURCE_FAST, 12, 0);
    ASSERT_TRUE(now) << now.error();
    EXPECT_EQ(
        query_value(save, "SELECT COUNT(*) FROM read_log WHERE source = 'fast' AND read_at > 1767268800000"),
        "1");
}

TEST(ReadLog, ReadsInTheSameMillisecondLeaveTheLaterOne) {
    struct Case {
        const char* label;
        system_clock::time_point first;
        system_clock::time_point second;
        std::string read_at;
    };
    for (const auto& c : {
             // 100 and 900 microseconds past NOON cut down to the same stamp, and -10 s and -3 s
             // both become 0. One row remains, with the second call's 3100 players.
             Case{"within one millisecond", NOON + 100us, NOON + 900us, "1767268800000"},
             Case{"with the clock before 1970", system_clock::time_point{-10s}, system_clock::time_point{-3s},
                  "0"},
         }) {
        SCOPED_TRACE(c.label);
        auto save = fresh_save();
        log(save, "native", 3000, 0, c.first);
        log(save, "native", 3100, 0, c.second);
        EXPECT_EQ(query_rows(save, "SELECT read_at, players_touched FROM read_log"),
                  (Rows{{c.read_at, "3100"}}));
    }
}

TEST(ReadLog, AQuickRefreshLeavesTheFullReadTheNewestOfItsKind) {
    auto save = fresh_save();
    log(save, "native", 3000, 0, NOON);
    // This is now the newest row of all, yet the queries that leave out or bypass 'fast' still see
    // the read at NOON and its 3000 players.
    log(save, "fast", 20, 0, NOON + 5s);
    EXPECT_EQ(query_value(save, "SELECT MAX(read_at) FROM read_log WHERE source <> 'fast'"), "1767268800000");
    EXPECT_EQ(query_value(save, "SELECT MAX(players_touched) FROM read_log WHERE source = 'native'"), "3000");
    log(save, "native", 3050, 0, NOON + 10s);
    EXPECT_EQ(query_value(save, "SELECT MAX(read_at) FROM read_log WHERE source <> 'fast'"), "1767268810000");
    EXPECT_EQ(query_value(save, "SELECT COUNT(*) FROM read_log"), "3");
}

} // namespace read_log_test
