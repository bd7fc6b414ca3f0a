/*
 * Tests how season and career figures read from a player's memory are merged with sums taken from
 * competition rows, and how the result reaches the player_stats table. The fixture writes the
 * structures into a synthetic heap and keeps the matching player list; merge_season_blocks then
 * takes both, along with the row sums keyed by uid. A structure must be laid out at a player's
 * anchor before the merge runs, because the merge reads the memory at that moment.
 */
#include "reader/ingest/statistics.hpp"

#include <gtest/gtest.h>

#include "../../db/db_test_support.hpp"
#include "db/migrations.hpp"
#include "plausible_read.hpp"
#include "synthetic/person_layout.hpp"
#include "synthetic/stats_layout.hpp"

namespace tessary::ingest::statistics_test {
namespace {

using db::testing::query_rows;
using db::testing::Rows;
using testkit::SegmentMemory;
using testkit::synthetic::CareerArrayLayout;
using testkit::synthetic::GameWriter;

constexpr std::uint64_t HEAP = 0x2000'0000;

// Minutes and rating sum grow with apps, so 12 appearances give 1020 minutes and a sum of 840.
// Pass at least 1: starts is apps - 1 in unsigned arithmetic, and the one substitute appearance
// makes up the total.
reader::SeasonBlock block_of(std::uint32_t apps, bool with_detail) {
    reader::SeasonBlock b;
    b.starts = apps - 1, b.sub_apps = 1, b.apps = apps, b.rated_apps = apps, b.rating_sum = 70 * apps;
    b.minutes = 85 * apps, b.goals = 4, b.assists = 2, b.yellow_cards = 3, b.clean_sheets = 1;
    b.player_of_match = 1, b.pen_taken = 1, b.pen_scored = 1;
    if (with_detail) {
        reader::SeasonDetail d;
        d.passes_att = 500, d.passes_comp = 400, d.shots = 30, d.shots_on_target = 12, d.key_passes = 9;
        d.xg = 4.5, d.xa = 1.5, d.npxg = 4.0, d.distance_km = 120.5;
        b.detail = d;
    }
    return b;
}

// Native sums with every figure the competition rows give.
reader::StatTotals native_sum() {
    // The figures that block_of also gives have other values here (9 apps against 12, 3 goals
    // against 4), so an assertion can tell which source won. The open-play xa, matches won and
    // saves have no counterpart in the block.
    reader::StatTotals t;
    t.from_rows = true;
    t.apps = 9, t.minutes = 700, t.goals = 3, t.assists = 1, t.xg = 2.5, t.xa = 1.25, t.xa_open = 1.0;
    t.npxg = 2.0, t.shots = 20, t.passes_att = 400, t.matches_won = 6, t.saves_held = 2, t.saves_parried = 1;
    t.saves_tipped = 1, t.yellow_cards = 1, t.rating_sum = 630, t.rated_apps = 9;
    return t;
}

// Players laid out in one heap, each with the statistics structures the case gives him.
class SeasonMerge : public ::testing::Test {
protected:
    // Room for 16 players is set aside up front; a seventeenth would move the vector's storage and
    // leave the earlier references dangling.
    SeasonMerge() { players.reserve(16); } // add_player hands out references
    reader::NativePlayer& add_player(std::uint32_t uid) {
        reader::NativePlayer& p = players.emplace_back();
        p.uid = uid;
        p.index = uid;
        // The anchor lies 608 bytes into its own allocation, because fields such as the one at
        // -0x2c sit before it.
        p.anchor_addr = writer.allocate(1024) + 608;
        writer.write_u16(p.anchor_addr - 0x2c, 120); // the ability the season block is checked against
        return p;
    }
    SegmentMemory memory;
    // The writer is built on memory, so memory has to be declared first.
    GameWriter writer = testkit::synthetic::segment_writer(memory, HEAP, 1 << 18);
    std::vector<reader::NativePlayer> players;
};

TEST_F(SeasonMerge, TakesTheBlockFieldByFieldAndKeepsTheNativeOnlyFigures) {
    reader::NativePlayer& both = add_player(1);
    testkit::synthetic::lay_out_season_block(writer, both.anchor_addr, block_of(12, true));
    reader::NativePlayer& block_only = add_player(2);
    testkit::synthetic::lay_out_season_block(writer, block_only.anchor_addr, block_of(5, false));
    add_player(3); // native rows, no readable block
    reader::NativePlayer& unknown = add_player(4);
    unknown.anchor_addr = 0; // no record address: native sums only

    // Uid 2 has no row sums, which leaves the block as his one source. Uids 3 and 4 have sums but
    // no block to merge, one for want of a block and one for want of an anchor.
    auto merged =
        merge_season_blocks(memory, players, {{1, native_sum()}, {3, native_sum()}, {4, native_sum()}});
    ASSERT_EQ(merged.season.size(), 4u);

    const reader::StatTotals& a = merged.season.at(1);
    // With both sources present the block wins wherever it has a figure: 12 apps replace the 9
    // from the rows, and the detail's 30 shots replace 20.
    EXPECT_TRUE(a.from_rows && a.has_season_block && a.has_season_detail);
    EXPECT_EQ(a.apps, 12);
    EXPECT_EQ(a.minutes, 85 * 12);
    EXPECT_EQ(a.rated_apps, 12);
    EXPECT_EQ(a.yellow_cards, 3);
    EXPECT_EQ(a.shots, 30);
    EXPECT_DOUBLE_EQ(a.xg, 4.5);
    EXPECT_DOUBLE_EQ(a.xa_open, 1.0); // from the rows only
    EXPECT_EQ(a.matches_won, 6);
    EXPECT_EQ(a.saves_held + a.saves_parried + a.saves_tipped, 4);

    const reader::StatTotals& b = merged.season.at(2);
    EXPECT_TRUE(!b.from_rows && b.has_season_block && !b.has_season_detail);
    EXPECT_EQ(b.apps, 5);
    // Shots belong to the optional detail. This block has none and there are no rows to fall back
    // on, so the total stays 0.
    EXPECT_EQ(b.shots, 0);

    EXPECT_EQ(merged.season.at(3), native_sum());
    EXPECT_EQ(merged.season.at(4), native_sum());
}

TEST_F(SeasonMerge, MakesACareerEntryOnlyForPlayersWhoPlayed) {
    struct Case {
        const char* what;
        CareerArrayLayout career;
        // An empty optional means the figure is unknown, which the cases keep apart from a known
        // 0.
        std::optional<std::uint16_t> caps, intl_goals;
        std::optional<std::uint8_t> u21_apps;
        bool entry;
    };
    // Appearances, caps or under-21 appearances each suffice for an entry, while goals alone do
    // not. The last case shows that an unreadable array rules the entry out even with 3 caps and 4
    // under-21 appearances.
    const Case cases[] = {
        {"appearances", {1, 2, 10, 10}, std::nullopt, std::nullopt, std::nullopt, true},
        {"goals without appearances or caps", {1, 2, 0, 0}, 0, 0, 0, false},
        {"caps alone", {0, 0, 0, 0}, 3, 0, std::nullopt, true},
        {"under-21 appearances alone", {0, 0, 0, 0}, std::nullopt, std::nullopt, 4, true},
        {"an unreadable career array", {0, 5000, 0, 0}, 3, 1, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the list lets uid 9 be used again. The heap is not cleared, but add_player
        // gives him a new anchor, so the previous case's array is out of reach.
        players.clear();
        reader::NativePlayer& p = add_player(9);
        p.native_caps = c.caps, p.native_intl_goals = c.intl_goals, p.native_u21_apps = c.u21_apps;
        testkit::synthetic::lay_out_career_array(writer, p.anchor_addr, c.career);
        auto merged = merge_season_blocks(memory, players, {});
        EXPECT_TRUE(merged.season.empty());
        // The ASSERT also guards the at(9) below, which would throw if the entry were missing.
        ASSERT_EQ(merged.career.contains(9), c.entry);
        if (!c.entry) continue;
        const reader::CareerTotals& career = merged.career.at(9);
        EXPECT_EQ(career.career_apps, c.career.apps);
        EXPECT_EQ(career.intl_caps,
                  c.caps && *c.caps > 0 ? std::optional<std::uint32_t>(*c.caps) : std::nullopt);
        EXPECT_EQ(career.intl_goals, std::nullopt); // 0 or unknown: absent
        EXPECT_EQ(career.youth_apps,
                  c.u21_apps && *c.u21_apps > 0 ? std::optional<std::uint32_t>(*c.u21_apps) : std::nullopt);
    }
}

TEST_F(SeasonMerge, IngestsWhatItReadsIntoPlayerStats) {
    db::Connection db = db::testing::save_db_at(static_cast<std::uint32_t>(db::SAVE_MIGRATIONS.size()));
    reader::NativePlayer& p = add_player(7);
    p.native_caps = 3;
    testkit::synthetic::lay_out_season_block(writer, p.anchor_addr, block_of(6, false));
    testkit::synthetic::lay_out_career_array(writer, p.anchor_addr, {10, 20, 100, 100});
    add_player(8); // nothing to read

    // The result counts players stored, not players passed in: uid 8 has nothing to read and gets
    // no row. For uid 7 the block has no detail, so xg is stored as NULL and not as 0.
    auto ingested = ingest_stats(db, memory, players);
    ASSERT_TRUE(ingested) << ingested.error();
    EXPECT_EQ(*ingested, 1);
    EXPECT_EQ(query_rows(db, "SELECT uid, apps, xg, career_goals, career_apps, intl_caps FROM player_stats"),
              (Rows{{"7", "6", "NULL", "20", "100", "3"}}));
}

} // namespace
} // namespace tessary::ingest::statistics_test
