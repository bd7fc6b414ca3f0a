/*
 * Checks the step that copies the players' knowledge entries from memory into the save database,
 * and the UTC timestamps stored with the result. The memory is synthetic: person records and an
 * array of entries pointing at them are laid out through one writer, and ingest_knowledge has to
 * find the array there and match its entries to player rows by uid.
 */
#include "scout/knowledge.hpp"

#include <gtest/gtest.h>

#include "../db/db_test_support.hpp"
#include "db/migrations.hpp"
#include "plausible_read.hpp"
#include "synthetic/knowledge_layout.hpp"
#include "synthetic/person_layout.hpp"

namespace tessary::scout {
namespace {

using db::testing::exec;
using db::testing::query_rows;
using db::testing::Rows;
using testkit::synthetic::KnowledgeEntryLayout;

constexpr std::uint64_t HEAP = 0x2000'0000;

TEST(UtcIso8601, WritesTheCivilDateAndTimeToTheSecond) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // Negative seconds are clamped to the epoch. 2000 is a leap year, being divisible by 400, but
    // 2100 is not, so one second after the end of 28 February comes 1 March.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {-5, "1970-01-01T00:00:00Z"},
        {1'769'850'300, "2026-01-31T09:05:00Z"},
        {951'782'400, "2000-02-29T00:00:00Z"},
        {4'107'542'399, "2100-02-28T23:59:59Z"},
        {4'107'542'400, "2100-03-01T00:00:00Z"},
        {253'402'300'799, "9999-12-31T23:59:59Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_utc_iso8601(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(utc_now_iso8601().size(), std::string_view("2026-01-31T09:05:00Z").size());
}

TEST(IngestKnowledge, StoresTheListedPlayersTheSaveHoldsAndCountsThem) {
    db::Connection db = db::testing::fresh_save();
    for (int uid : {1, 2, 3, 4, 5, 6, 7, 8, 20}) {
        exec(db,
             fmt::format("INSERT INTO player (uid, idx, age, dob_year) VALUES ({0}, {0}, 20, 2005)", uid));
    }
    exec(db, "UPDATE player SET knowledge_level = 2, scout_percentile = 40 WHERE uid = 20");

    testkit::SegmentMemory memory;
    auto writer = testkit::synthetic::segment_writer(memory, HEAP, 1 << 20);
    std::vector<KnowledgeEntryLayout> entries;
    for (std::uint32_t uid = 1; uid <= 9; ++uid) { // 9 is not in the save
        std::uint64_t person = writer.allocate(32);
        writer.write_u32(person + 8, uid);
        writer.write_u32(person + 12, uid);
        writer.write_u32(person + 16, uid);
        // The percentile differs for each player, which would show a mix-up: uid 8 gets level 1 +
        // 8 % 5 = 4 and percentile 10 * 8 = 80.
        entries.push_back(
            {person, static_cast<std::uint8_t>(1 + uid % 5), static_cast<std::uint8_t>(10 * uid)});
    }
    writer.allocate(16);
    testkit::synthetic::lay_out_knowledge_array(writer, entries);

    auto stored = ingest_knowledge(db, memory);
    ASSERT_TRUE(stored) << stored.error();
    // Nine entries are listed, but uid 9 has no row and is not counted. Uid 20 is not listed and
    // keeps its values.
    EXPECT_EQ(*stored, 8);
    EXPECT_EQ(query_rows(db,
                         "SELECT uid, knowledge_level, scout_percentile FROM player WHERE uid IN (1, 8, 20) "
                         "ORDER BY uid"),
              (Rows{{"1", "2", "10"}, {"8", "4", "80"}, {"20", "2", "40"}}));

    ASSERT_TRUE(stamp_scout_meta(db, *stored, "2026-01-31T09:05:00Z"));
    // The second stamp replaces the only row, and a count of 0 still leaves populated at 1.
    ASSERT_TRUE(stamp_scout_meta(db, 0, "2026-02-01T10:00:00Z"));
    EXPECT_EQ(query_rows(db, "SELECT id, populated, player_count, populated_at FROM scout_meta"),
              (Rows{{"1", "1", "0", "2026-02-01T10:00:00Z"}}));
}

} // namespace
} // namespace tessary::scout
