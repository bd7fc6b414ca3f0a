/*
 * Pins how squad entries are summarised for the log and how they are written to the national_squad
 * table of a freshly migrated save. Synthetic entries go through either the write that replaces
 * the whole table or the one that replaces only the nations it is given, and the table is then
 * read back as counts per nation and level. The last test makes the inserts of one nation fail to
 * show that both writes are all or nothing.
 */
#include "reader/ingest/national_squads.hpp"

#include <gtest/gtest.h>

#include "../../db/db_test_support.hpp"
#include "db/migrations.hpp"
#include "plausible_read.hpp"

namespace tessary::ingest::national_squads_test {
namespace {

using db::testing::exec;
using db::testing::LogCapture;
using db::testing::query_rows;
using db::testing::Rows;

db::Connection fresh_save() {
    return db::testing::save_db_at(static_cast<std::uint32_t>(db::SAVE_MIGRATIONS.size()));
}

// Uids are nation * 1000 + i and shirts are i, counted from 1, so squad(7, 2) holds 7001 and 7002
// with shirts 1 and 2. The level is not part of the uid, so two squads of one nation share uids.
std::vector<reader::NationalSquadEntry> squad(std::uint32_t nation, std::size_t size,
                                              std::string level = "Senior") {
    std::vector<reader::NationalSquadEntry> entries;
    for (std::uint32_t i = 1; i <= size; ++i)
        entries.push_back({level, nation, nation * 1000 + i, i});
    return entries;
}

std::vector<reader::NationalSquadEntry>
joined(std::initializer_list<std::vector<reader::NationalSquadEntry>> parts) {
    std::vector<reader::NationalSquadEntry> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Rows squads_by_nation(db::Connection& db) {
    return query_rows(db, "SELECT nation_id, level, COUNT(*) FROM national_squad GROUP BY nation_id, level "
                          "ORDER BY nation_id, level");
}

// Equal sizes are ordered by the lower nation id: 12 comes before 40 at 23 entries each, although
// 40 was passed in first.
TEST(LargestSquadsSummary, ListsTheFiveLargestNationsLargestFirst) {
    EXPECT_EQ(largest_squads_summary(joined({squad(40, 23), squad(12, 23), squad(7, 26)})),
              "7:26 12:23 40:23");
    EXPECT_EQ(largest_squads_summary({}), "");
    // Six nations of 2 to 7 entries, plus one U21 entry for nation 6. Levels are added together,
    // giving 6:8, and nation 1 with its 2 entries falls outside the five.
    EXPECT_EQ(largest_squads_summary(joined({squad(1, 2), squad(2, 3), squad(3, 4), squad(4, 5), squad(5, 6),
                                             squad(6, 7), squad(6, 1, "U21")})),
              "6:8 5:6 4:5 3:4 2:3");
}

TEST(IngestNationalSquads, AReadWithoutSquadsLogsAnEmptySummaryAndEmptiesTheTable) {
    db::Connection db = fresh_save();
    // Rows are stored first, so the empty table at the end proves a delete and not just a table
    // that was never filled.
    ASSERT_TRUE(replace_national_squads(db, squad(7, 3)));
    testkit::SegmentMemory memory;
    LogCapture log;
    auto read = ingest_national_squads(db, memory, {});
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, 0);
    auto lines = log.lines_with("national_squad:");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("[INFO][app_lib::reader::ingest] national_squad: read 0 entries across 0 "
                                   "nations (largest )"))
        << lines[0];
    EXPECT_TRUE(squads_by_nation(db).empty());
}

TEST(ReplaceNationalSquads, ReplacesTheWholeTableAndTheLaterOfTwoEqualEntriesWins) {
    db::Connection db = fresh_save();
    ASSERT_TRUE(replace_national_squads(db, joined({squad(40, 3), squad(7, 2, "U21")})));
    auto entries = squad(7, 2);
    entries.push_back({"Senior", 7, 7001, 10}); // 7001 again, now with shirt 10
    ASSERT_TRUE(replace_national_squads(db, entries));
    // The repeated 7001 overwrites its earlier entry, so the count is 2 and not 3. Nation 40 and
    // the U21 rows are gone because the second write did not hold them.
    EXPECT_EQ(squads_by_nation(db), (Rows{{"7", "Senior", "2"}}));
    EXPECT_EQ(query_rows(db, "SELECT shirt FROM national_squad WHERE uid = 7001"), (Rows{{"10"}}));
}

TEST(ReplaceNationalSquad, ReplacesOnlyTheNationsOfTheReadAtEveryLevel) {
    db::Connection db = fresh_save();
    ASSERT_TRUE(
        replace_national_squads(db, joined({squad(40, 3), squad(7, 2, "U21"), squad(7, 4), squad(12, 5)})));
    // Nation 7 loses its U21 rows although the read holds only a Senior one for it, and nation 12
    // loses its five Senior rows. Nation 40 is not in the read and keeps its 3.
    ASSERT_TRUE(replace_national_squad(db, joined({squad(7, 1), squad(12, 2, "U19")})));
    EXPECT_EQ(squads_by_nation(db), (Rows{{"7", "Senior", "1"}, {"12", "U19", "2"}, {"40", "Senior", "3"}}));
    // An empty read names no nation, so nothing is deleted, unlike an empty read through
    // ingest_national_squads.
    ASSERT_TRUE(replace_national_squad(db, {}));
    EXPECT_EQ(squads_by_nation(db).size(), 3u);
}

TEST(ReplaceNationalSquads, AFailureKeepsThePreviousSquads) {
    db::Connection db = fresh_save();
    ASSERT_TRUE(replace_national_squads(db, squad(40, 3)));
    // Only rows of nation 12 are refused, so the entries of the other nation in each write are
    // valid and would stay behind if the write were not undone as a whole.
    exec(db, "CREATE TEMP TRIGGER refuse BEFORE INSERT ON national_squad WHEN NEW.nation_id = 12 "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(replace_national_squads(db, joined({squad(7, 2), squad(12, 2)})));
    EXPECT_FALSE(replace_national_squad(db, joined({squad(40, 1), squad(12, 2)})));
    EXPECT_EQ(squads_by_nation(db), (Rows{{"40", "Senior", "3"}}));
    // SQLite is in autocommit mode only while no transaction is open, so this shows that the
    // failed writes closed theirs and the connection can be used again.
    EXPECT_TRUE(db.is_autocommit());
}

} // namespace
} // namespace tessary::ingest::national_squads_test
