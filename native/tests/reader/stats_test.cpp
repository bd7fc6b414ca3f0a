/*
 * Checks the native statistics reader against bytes built by hand: the plausibility test for one
 * row, the memory scan that collects rows, their fingerprint and sums, and the season block and
 * career counters of a single person. Row tests start from outfield() or keeper(), alter a few
 * figures and pass the layout through encode_stat_row, so the reader meets bytes rather than
 * fields. StatScan puts such rows into mapped memory for read_native_stats, whose result feeds
 * sum_native_stats in the last scan test. PerPlayer instead lays structures out around an anchor
 * address and reads them back through pointers.
 */
#include "reader/stats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "plausible_read.hpp"
#include "reader/fixed_width.hpp"
#include "synthetic/person_layout.hpp"
#include "synthetic/stats_layout.hpp"

namespace tessary::reader::stats_test {
namespace {

using testkit::SegmentMemory;
using testkit::synthetic::CareerArrayLayout;
using testkit::synthetic::encode_stat_row;
using testkit::synthetic::GameWriter;
using testkit::synthetic::StatRowLayout;

constexpr std::uint64_t HEAP = 0x2000'0000;

// An ordinary outfield row of ten matches.
StatRowLayout outfield(std::uint32_t index, std::uint32_t competition = 1) {
    StatRowLayout r;
    r.player_index = index;
    r.competition = competition;
    // Rating sums count tenths: 700 over 10 rated matches is 70 tenths, an average of 7.0. The
    // figures also agree with one another, with 15 of 20 tackles won and 12 key passes against 4
    // assists, so a test can spoil one of them and know what is refused.
    r.apps = 10;
    r.rated_apps = 10;
    r.rating_sum = 700;
    r.minutes = 900;
    r.goals = 3;
    r.yellow_cards = 1;
    r.xg = 2.5f;
    r.xa = 1.25f;
    r.xa_open = 1.0f;
    r.npxg = 2.0f;
    r.passes_att = 400;
    r.passes_comp = 350;
    r.tackles_att = 20;
    r.tackles_won = 15;
    r.dribbles = 10;
    r.shots = 20;
    r.shots_on_target = 10;
    r.fouls = 5;
    r.matches_won = 6;
    r.shots_blocked = 3;
    r.crosses_att = 10;
    r.crosses_comp = 4;
    r.key_passes = 12;
    r.interceptions = 8;
    r.headers_att = 15;
    r.headers_won = 9;
    r.chances_created = 7;
    r.blocks = 2;
    r.possession_won = 30;
    r.possession_lost = 40;
    r.clearances = 5;
    r.progressive_passes = 25;
    r.sprints = 60;
    r.offsides = 2;
    r.assists = 4;
    return r;
}

StatRowLayout keeper(std::uint32_t index, std::uint32_t competition = 1) {
    // The outfield figures stay in the layout beside the saves, which lets the sums test show that
    // shots, fouls or cards of such a row do not reach the player's totals.
    StatRowLayout r = outfield(index, competition);
    r.saves_held = 20;
    r.saves_parried = 5;
    r.saves_tipped = 2;
    r.goals_conceded = 9;
    return r;
}

NativeStatRow stat_row(const StatRowLayout& layout) {
    // Builds a row as the scan would hand it over, but without any memory behind it, so the
    // address is not set. The fingerprint is taken from the encoded bytes, the same way the scan
    // tests expect it.
    NativeStatRow row;
    row.bytes = encode_stat_row(layout);
    row.player_index = layout.player_index;
    row.competition_key = layout.competition;
    row.fingerprint = stat_row_fingerprint(row.bytes.data());
    return row;
}

TEST(StatRowTests, AcceptPlausibleRowsAndRejectEachImplausibleFigure) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(StatRowLayout&)> change;
        bool accepted;
    };
    // Pairs on either side of a limit fix where it lies: 6000 minutes pass and 6001 do not, 150
    // minutes in one appearance pass and 151 do not. Further changes within a case keep related
    // figures in step with the one it names.
    const Case cases[] = {
        {"ordinary row", [](auto&) {}, true},
        {"unknown index", [](auto& r) { r.player_index = 6; }, false},
        {"index above the largest", [](auto& r) { r.player_index = 200; }, false},
        {"index with the top bit", [](auto& r) { r.player_index = 0x8000'0005; }, false},
        {"no minutes", [](auto& r) { r.minutes = 0; }, false},
        {"6000 minutes",
         [](auto& r) {
             // 40 appearances at 150 minutes make 6000, so this row meets the total limit and the
             // limit per appearance at once. 2800 tenths over 40 rated matches keep the average at
             // 7.0.
             r.minutes = 6000;
             r.apps = 40;
             r.rated_apps = 40;
             r.rating_sum = 2800;
         },
         true},
        {"6001 minutes",
         [](auto& r) {
             // 41 appearances would allow 6150 minutes, which leaves the limit on the total as the
             // one that is broken.
             r.minutes = 6001;
             r.apps = 41;
         },
         false},
        {"301 key passes", [](auto& r) { r.key_passes = 301; }, false},
        {"negative xg", [](auto& r) { r.xg = -0.5f; }, false},
        {"xa not a number", [=](auto& r) { r.xa = nan; }, false},
        {"xg of 200",
         [](auto& r) {
             r.xg = 200.0f;
             r.npxg = 0;
         },
         false},
        {"crumb of xg", [](auto& r) { r.xg = 1e-7f; }, false},
        {"crumb of open-play xa", [](auto& r) { r.xa_open = 1e-7f; }, false},
        {"infinite npxg", [](auto& r) { r.npxg = std::numeric_limits<float>::infinity(); }, false},
        {"no appearance",
         [](auto& r) {
             // Lowered together with apps, or the row would also have more rated matches than
             // appearances.
             r.apps = 0;
             r.rated_apps = 0;
         },
         false},
        {"more rated than appearances",
         [](auto& r) {
             // 770 tenths over 11 matches is still 7.0, so the average gives no reason to refuse
             // the row; 11 rated out of 10 played does.
             r.rated_apps = 11;
             r.rating_sum = 770;
         },
         false},
        {"1 appearance, 150 minutes",
         [](auto& r) {
             r.apps = 1;
             r.rated_apps = 1;
             r.rating_sum = 70;
             r.minutes = 150;
         },
         true},
        {"1 appearance, 151 minutes",
         [](auto& r) {
             r.apps = 1;
             r.rated_apps = 1;
             r.rating_sum = 70;
             r.minutes = 151;
         },
         false},
        {"unrated, any rating sum",
         [](auto& r) {
             // Without a rated match there is no average to check, so the sum may hold anything.
             r.rated_apps = 0;
             r.rating_sum = 65000;
         },
         true},
        {"rating 0.9",
         [](auto& r) {
             // 9 tenths over one match is 0.9, just under the lowest average accepted. The two
             // cases after it take the ends of the range, 100 tenths for 10.0 and 10 tenths for
             // 1.0.
             r.rated_apps = 1;
             r.rating_sum = 9;
         },
         false},
        {"rating 10.0",
         [](auto& r) {
             r.rated_apps = 1;
             r.rating_sum = 100;
         },
         true},
        {"rating 1.0",
         [](auto& r) {
             r.rated_apps = 1;
             r.rating_sum = 10;
         },
         true},
        {"601 interceptions", [](auto& r) { r.interceptions = 601; }, false},
        {"601 saves tipped", [](auto& r) { r.saves_tipped = 601; }, false},
        {"more headers won than tried", [](auto& r) { r.headers_won = 16; }, false},
        {"more crosses completed than tried", [](auto& r) { r.crosses_comp = 11; }, false},
        {"more shots on target than shots", [](auto& r) { r.shots_on_target = 21; }, false},
        {"more tackles won than tried", [](auto& r) { r.tackles_won = 21; }, false},
        {"more passes completed than tried", [](auto& r) { r.passes_comp = 401; }, false},
        {"601 crosses", [](auto& r) { r.crosses_att = 601; }, false},
        {"6001 passes", [](auto& r) { r.passes_att = 6001; }, false},
        {"401 chances", [](auto& r) { r.chances_created = 401; }, false},
        {"81 assists",
         [](auto& r) {
             // Key passes may not be fewer than assists, so they rise to 90 to leave the 81
             // assists as the one implausible figure.
             r.assists = 81;
             r.key_passes = 90;
         },
         false},
        {"101 goals outfield", [](auto& r) { r.goals = 101; }, false},
        {"101 goals in a keeper row",
         [](auto& r) {
             // A single parried save makes this a keeper row, and there the goals figure that is
             // refused in an outfield row is no longer held against it.
             r.goals = 101;
             r.saves_parried = 1;
         },
         true},
        {"fewer key passes than assists", [](auto& r) { r.key_passes = 3; }, false},
    };
    // One bit per index in 64-bit words: 200 / 64 + 1 gives four words, and index 199 is bit 7 of
    // word 3. Index 200 still falls inside those words but above the highest index passed below,
    // while 0x8000'0005 would fall far outside them, so the bound matters before any lookup.
    std::vector<std::uint64_t> known(200 / 64 + 1, 0);
    for (std::uint32_t index : {5u, 199u})
        known[index / 64] |= 1ull << (index % 64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new layout for each case, so that no change carries over into the next one. Index 5 is
        // one of the two marked as known.
        StatRowLayout layout = outfield(5);
        c.change(layout);
        auto bytes = encode_stat_row(layout);
        EXPECT_EQ(is_plausible_stat_row(bytes.data(), known, 199), c.accepted);
    }
}

// Gives the scan tests an empty memory to map regions into and five known players, whose indices 1
// to 5 lead to the ids 101 to 105 by which the sums are keyed. A region has to be mapped before
// put() writes a row into it.
class StatScan : public testing::Test {
protected:
    SegmentMemory memory;
    PlayersByIndex players{{1, 101}, {2, 102}, {3, 103}, {4, 104}, {5, 105}};

    void put(std::uint64_t at, const StatRowLayout& row) {
        // The length is passed explicitly because an encoded row contains zero bytes, at which a
        // plain C string would end.
        auto bytes = encode_stat_row(row);
        memory.write_bytes(at, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
};

TEST_F(StatScan, FindNothingWithoutKnownPlayersOrInSmallRegions) {
    // One byte short of 4096, and the row inside is not found. The second region has exactly 4096
    // bytes and yields its row, so the single result further down comes from there.
    memory.map(HEAP, Bytes(4095, 0));
    put(HEAP + 16, outfield(1));
    EXPECT_TRUE(read_native_stats(memory, players).empty());
    memory.map(HEAP + 0x10000, Bytes(4096, 0));
    put(HEAP + 0x10000 + 16, outfield(1));
    EXPECT_EQ(read_native_stats(memory, players).size(), 1u);
    EXPECT_TRUE(read_native_stats(memory, {}).empty());
}

TEST_F(StatScan, KeepTheFirstOfSeveralCopiesOfARow) {
    // One copy in the overlap of the first two 4 MiB steps, one further on, one in a later region.
    constexpr std::uint64_t STEP = 4 * 1024 * 1024;
    // The region is 5 MiB long, so it takes a second step to cover it, and HEAP + STEP lies where
    // the two steps meet.
    memory.map(HEAP, Bytes(STEP + STEP / 4, 0));
    memory.map(HEAP + 2 * STEP, Bytes(8192, 0));
    // Written before the copies at lower addresses, which shows that the copy kept is decided by
    // address and not by the order of writing.
    put(HEAP + 2 * STEP + 64, outfield(2));
    put(HEAP + STEP, outfield(2));
    put(HEAP + STEP + 4096, outfield(2));
    // The same figures in another competition are the same row; other figures are another row.
    put(HEAP + STEP + 8192, outfield(2, 7));
    StatRowLayout other = outfield(2);
    // One minute more changes the fingerprint, so this row is kept beside the other although
    // player and competition are the same.
    other.minutes = 901;
    put(HEAP + 100, other);

    auto rows = read_native_stats(memory, players);
    ASSERT_EQ(rows.size(), 2u);
    // Sorted here so that the checks do not depend on the order in which the scan returns its
    // rows.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
    EXPECT_EQ(rows[0].address, HEAP + 100);
    EXPECT_EQ(rows[1].address, HEAP + STEP);
    EXPECT_EQ(rows[1].player_index, 2u);
    // Competition 1 belongs to the copy at the lowest address; the copy under competition 7 was
    // dropped as a duplicate and must not leave its key behind.
    EXPECT_EQ(rows[1].competition_key, 1u);
    EXPECT_EQ(rows[1].bytes, encode_stat_row(outfield(2)));
}

TEST_F(StatScan, FindRowsAtAnyFourByteOffset) {
    memory.map(HEAP, Bytes(8192, 0));
    // 1004 is a multiple of 4 but not of 8, so a scan that moved on by eight bytes would miss this
    // row.
    put(HEAP + 1004, outfield(3));
    auto rows = read_native_stats(memory, players);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].address, HEAP + 1004);
    EXPECT_EQ(rows[0].fingerprint, stat_row_fingerprint(encode_stat_row(outfield(3)).data()));
}

TEST_F(StatScan, GiveTheSameRowsWhenAGarbageIndexIsKnownWithoutSizingTheSetByIt) {
    memory.map(HEAP, Bytes(8192, 0));
    put(HEAP + 1004, outfield(3));
    auto sound = read_native_stats(memory, players);
    PlayersByIndex with_garbage = players;
    // A bit set reaching up to this index would need 67,108,864 words, or 512 MiB. The checks
    // below expect the highest index to stay at 5 and one word to be enough, as it covers indices
    // 0 to 63.
    with_garbage.emplace(4'294'967'288u, 999);

    KnownPlayerIndices known = mark_known_player_indices(with_garbage);
    EXPECT_EQ(known.highest, 5u);
    EXPECT_EQ(known.bits.size(), 1u);
    auto rows = read_native_stats(memory, with_garbage);
    ASSERT_EQ(rows.size(), sound.size());
    EXPECT_EQ(rows[0].address, sound[0].address);
    EXPECT_EQ(rows[0].player_index, 3u);
    // With the garbage index as the sole entry no usable player is left, and the result is the
    // same as for an empty map.
    EXPECT_TRUE(read_native_stats(memory, {{4'294'967'288u, 999}}).empty());
}

TEST(StatFingerprint, FollowsTheFnvHashOfTheIdentifyingFigures) {
    // FNV-1a of the fields in their fixed order, computed by hand for a row of zeros but minutes 1.
    StatRowLayout r;
    r.minutes = 1;
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Minutes come first and are hashed as four little-endian bytes, so the value 1 arrives as 1,
    // 0, 0, 0.
    for (std::uint8_t byte : {1, 0, 0, 0}) {
        h ^= byte;
        h *= 0x100000001b3ull;
    }
    // The terms are the byte widths of the fields after minutes, 23 in all. XOR with zero leaves
    // the hash as it is, so the multiplication is all that remains of each step. A field added to
    // the fingerprint or widened changes this count.
    for (int i = 0; i < 2 + 1 + 4 + 4 + 4 + 2 + 2 + 2 + 2; ++i)
        h *= 0x100000001b3ull; // zero bytes only multiply
    EXPECT_EQ(stat_row_fingerprint(encode_stat_row(r).data()), h);
    // Fields outside the fingerprint do not change it; those inside do.
    StatRowLayout fouls = r, passes = r;
    fouls.fouls = 9;
    passes.passes_att = 9;
    EXPECT_EQ(stat_row_fingerprint(encode_stat_row(fouls).data()), h);
    EXPECT_NE(stat_row_fingerprint(encode_stat_row(passes).data()), h);
}

TEST(StatSums, AddRowsOfCompetitionsInUseOnly) {
    PlayersByIndex players{{1, 101}, {2, 102}, {3, 103}, {5, 105}}; // index 4 plays but is not a known player
    StatRowLayout league2 = outfield(1);
    league2.minutes = 450;
    league2.apps = 5;
    league2.rated_apps = 4;
    league2.rating_sum = 300;
    league2.goals = 2;
    league2.xg = 0.5f;
    StatRowLayout goalkeeper = keeper(5);
    goalkeeper.goals = 150; // outfield bytes of a keeper row count for nothing
    // Competition 1 has rows of the indices 1, 2, 4 and 5, which makes four players, though index
    // 4 has no entry in the map. It helps the competition count as in use and still gets no total
    // of its own. Competition 9 stays at three.
    std::vector<NativeStatRow> rows{stat_row(outfield(1)), stat_row(league2), stat_row(outfield(2)),
                                    stat_row(outfield(4)), stat_row(goalkeeper),
                                    // a cup whose rows belong to three players only
                                    stat_row(outfield(1, 9)), stat_row(outfield(2, 9)),
                                    stat_row(outfield(3, 9))};
    auto totals = sum_native_stats(rows, players);
    ASSERT_EQ(totals.size(), 3u); // 101, 102, 105; 103 played only in the cup
    EXPECT_FALSE(totals.contains(103));

    const StatTotals& one = totals.at(101);
    EXPECT_TRUE(one.from_rows);
    // Both rows of index 1 are added: 10 + 5 appearances, 900 + 450 minutes, 700 + 300 rating
    // tenths. The cup row would have made it 25 appearances.
    EXPECT_EQ(one.apps, 15);
    EXPECT_EQ(one.minutes, 1350);
    EXPECT_EQ(one.rated_apps, 14);
    EXPECT_EQ(one.rating_sum, 1000);
    EXPECT_EQ(one.goals, 5);
    EXPECT_DOUBLE_EQ(one.xg, 3.0);
    EXPECT_DOUBLE_EQ(one.xa, 2.5);
    EXPECT_EQ(one.passes_att, 800);
    EXPECT_EQ(one.key_passes, 24);
    EXPECT_EQ(one.yellow_cards, 2);
    EXPECT_EQ(one.matches_won, 12);
    EXPECT_EQ(one.saves_held, 0);
    EXPECT_EQ(one.red_cards, 0);
    ASSERT_TRUE(one.average_rating());
    // 1000 tenths over 14 rated matches: dividing by 14 x 10 gives about 7.14.
    EXPECT_DOUBLE_EQ(*one.average_rating(), 1000.0 / 140.0);

    StatTotals gk = totals.at(105);
    EXPECT_EQ(gk.apps, 10);
    EXPECT_EQ(gk.minutes, 900);
    EXPECT_EQ(gk.passes_att, 400);
    EXPECT_EQ(gk.interceptions, 8);
    EXPECT_EQ(gk.sprints, 60);
    EXPECT_EQ(gk.saves_held, 20);
    EXPECT_EQ(gk.saves_parried, 5);
    EXPECT_EQ(gk.saves_tipped, 2);
    EXPECT_EQ(gk.goals_conceded, 9);
    // From here on the keeper's figures are zero although the layout had values for them, such as
    // 150 goals, 4 assists and 20 shots. Appearances, minutes, passes, interceptions and sprints
    // above count for both kinds of row.
    EXPECT_EQ(gk.goals, 0);
    EXPECT_EQ(gk.assists, 0);
    EXPECT_EQ(gk.xg, 0.0);
    EXPECT_EQ(gk.shots, 0);
    EXPECT_EQ(gk.tackles_att, 0);
    EXPECT_EQ(gk.crosses_att, 0);
    EXPECT_EQ(gk.headers_att, 0);
    EXPECT_EQ(gk.fouls, 0);
    EXPECT_EQ(gk.yellow_cards, 0);
    EXPECT_EQ(gk.matches_won, 0);
}

TEST(StatSums, GiveNothingWhenNoCompetitionHasFourPlayers) {
    PlayersByIndex players{{1, 101}, {2, 102}, {3, 103}};
    // Five rows, but three players in competition 1 and two in competition 2. Players are counted
    // per competition, so the rows do not add up to one that is in use.
    std::vector<NativeStatRow> rows{stat_row(outfield(1)), stat_row(outfield(2)), stat_row(outfield(3)),
                                    stat_row(outfield(1, 2)), stat_row(outfield(2, 2))};
    EXPECT_TRUE(sum_native_stats(rows, players).empty());
}

TEST_F(StatScan, ReadAndSumRowsFoundInMemory) {
    memory.map(HEAP, Bytes(1 << 16, 0));
    for (std::uint32_t index = 1; index <= 4; ++index)
        put(HEAP + 1000 * index, outfield(index));
    put(HEAP + 6000, outfield(1)); // a second copy
    auto totals = sum_native_stats(read_native_stats(memory, players), players);
    // Four players are just enough for the competition to count. Player 101 stays at 900 minutes
    // rather than 1800 because the scan has already dropped the second copy, which the sums rely
    // on.
    ASSERT_EQ(totals.size(), 4u);
    EXPECT_EQ(totals.at(101).minutes, 900);
    EXPECT_EQ(totals.at(104).goals, 3);
}

// A person whose ability sits at anchor - 0x2c, in a heap with room for its statistics structures.
class PerPlayer : public testing::Test {
protected:
    static constexpr std::uint64_t HEAP_SIZE = 1 << 16;
    SegmentMemory memory;
    // The members depend on their order: the writer needs the memory, and the anchor is allocated
    // through the writer. Placing it 608 bytes into its block leaves room for fields at negative
    // offsets, such as the pointer at anchor - 0x188.
    GameWriter writer = testkit::synthetic::segment_writer(memory, HEAP, HEAP_SIZE);
    std::uint64_t anchor = writer.allocate(1024) + 608;

    void ability(std::uint16_t ca) { writer.write_u16(anchor - 0x2c, ca); }
};

SeasonBlock full_block() {
    // 2120 tenths over 30 rated matches is about 7.07, and 26 starts with 4 substitute appearances
    // make the 30 in apps. The detail includes negative values, which have to survive being
    // written and read back.
    SeasonBlock s;
    s.rating_sum = 2120;
    s.minutes = 2400;
    s.starts = 26;
    s.sub_apps = 4;
    s.apps = 30;
    s.rated_apps = 30;
    s.goals = 14;
    s.assists = 6;
    s.goals_conceded = 0;
    s.pen_taken = 3;
    s.pen_scored = 2;
    s.player_of_match = 4;
    s.red_cards = 1;
    s.yellow_cards = 5;
    s.clean_sheets = 7;
    SeasonDetail d;
    d.passes_att = 900;
    d.passes_comp = 780;
    d.tackles_att = 40;
    d.tackles_won = 25;
    d.headers_att = 60;
    d.headers_won = 31;
    d.dribbles = 35;
    d.fouls = 22;
    d.fouls_drawn = 30;
    d.shots = 70;
    d.shots_on_target = 33;
    d.errors_to_goals = 1;
    d.distance_km = 310.7;
    d.offsides = 12;
    d.op_crosses_comp = 8;
    d.key_passes = 41;
    d.key_tackles = 3;
    d.interceptions = 18;
    d.chances_created = 20;
    d.blocks = 4;
    d.possession_lost = 210;
    d.possession_won = 80;
    d.xg = 12.37;
    d.xa = 4.05;
    d.clearances = 9;
    d.fk_shots = 6;
    d.goals_outside = 2;
    d.op_crosses_att = 30;
    d.shots_outside = 19;
    d.gk_xg_prevented = -1.5;
    d.sprints = 400;
    d.progressive_passes = 120;
    d.pressures_att = 300;
    d.pressures_comp = 110;
    d.op_key_passes = 33;
    d.npxg = 10.09;
    d.finishing_delta = -0.37;
    d.crosses_att = 45;
    d.crosses_comp = 12;
    d.shots_blocked = 14;
    s.detail = d;
    return s;
}

TEST_F(PerPlayer, DecodeASeasonBlockWithItsDetail) {
    ability(150);
    lay_out_season_block(writer, anchor, full_block());
    EXPECT_EQ(read_player_season_block(memory, anchor), full_block());
}

TEST_F(PerPlayer, RefuseImplausibleSeasonBlocks) {
    struct Case {
        const char* what;
        std::uint16_t ca;
        std::function<void(SeasonBlock&)> change;
        bool present;
    };
    // 12,000 minutes pass with 30 appearances, 400 for each, so the limit of 150 per appearance
    // that applies to stat rows does not hold here. Ability has to lie within its range as well,
    // with 200 accepted and 0 and 201 refused.
    const Case cases[] = {
        {"ordinary", 150, [](auto&) {}, true},
        {"ability 0", 0, [](auto&) {}, false},
        {"ability 201", 201, [](auto&) {}, false},
        {"ability 200", 200, [](auto&) {}, true},
        {"12,000 minutes", 150, [](auto& s) { s.minutes = 12000; }, true},
        {"12,001 minutes", 150, [](auto& s) { s.minutes = 12001; }, false},
        {"121 appearances", 150,
         [](auto& s) {
             // 100 + 21 makes 121, while apps itself stays at 30: it is starts and substitute
             // appearances together that are refused.
             s.starts = 100;
             s.sub_apps = 21;
         },
         false},
        {"121 rated", 150,
         [](auto& s) {
             // 8000 tenths over 121 matches is about 6.6, an ordinary average, so the rating is
             // not what refuses the block.
             s.rated_apps = 121;
             s.rating_sum = 8000;
         },
         false},
        {"201 goals", 150, [](auto& s) { s.goals = 201; }, false},
        {"rating over 10", 150,
         [](auto& s) {
             // 1001 tenths over 10 matches is 10.01, just past the highest rating.
             s.rated_apps = 10;
             s.rating_sum = 1001;
         },
         false},
        {"unrated, any sum", 150,
         [](auto& s) {
             s.rated_apps = 0;
             s.rating_sum = 60000;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own memory, so no structure laid out for an earlier case can be read
        // by mistake.
        SegmentMemory fresh;
        GameWriter w = testkit::synthetic::segment_writer(fresh, HEAP, HEAP_SIZE);
        std::uint64_t at = w.allocate(1024) + 608;
        w.write_u16(at - 0x2c, c.ca);
        SeasonBlock s = full_block();
        c.change(s);
        lay_out_season_block(w, at, s);
        EXPECT_EQ(read_player_season_block(fresh, at).has_value(), c.present);
    }
}

TEST_F(PerPlayer, ReturnTheSeasonBlockWithoutDetailWhenTheDetailCannotBeRead) {
    struct Case {
        const char* what;
        std::uint64_t detail;
    };
    // The last address is mapped, but 100 bytes before the end of the heap, so the read of the
    // detail starts in valid memory and runs out of it.
    const Case cases[] = {
        {"zero pointer", 0},
        {"unmapped", 0x5000'0000'0000},
        {"shorter than the block", HEAP + HEAP_SIZE - 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ability(120);
        lay_out_season_block(writer, anchor, full_block());
        // Follows the pointers as laid out: anchor - 0x188 leads to a structure whose field at
        // 0x48 points to the block. The first eight bytes of the block are the detail pointer,
        // which is then overwritten.
        std::uint64_t block =
            *read_le<std::uint64_t>(memory, *read_le<std::uint64_t>(memory, anchor - 0x188) + 0x48);
        writer.write_u64(block, c.detail);
        auto season = read_player_season_block(memory, anchor);
        ASSERT_TRUE(season);
        SeasonBlock want = full_block();
        want.detail.reset();
        EXPECT_EQ(*season, want);
    }
}

TEST_F(PerPlayer, GiveNoSeasonBlockOrCareerForAnAnchorOfZeroOrAMissingPointer) {
    // A valid ability, so that the missing season block is put down to the pointers and not to the
    // ability check.
    ability(150);
    EXPECT_FALSE(read_player_season_block(memory, 0));
    EXPECT_FALSE(read_career_totals(memory, 0));
    EXPECT_FALSE(read_player_season_block(memory, anchor));
    EXPECT_FALSE(read_career_totals(memory, anchor));
}

TEST_F(PerPlayer, ReadCareerCountersWithinTheirBounds) {
    struct Case {
        const char* what;
        CareerArrayLayout career;
        bool present;
    };
    // The values are league goals, all goals, the bound on appearances, and appearances. Two
    // comparisons allow an excess of one: 401 appearances pass against a bound of 400, and 121
    // league goals against 120. With 4000 and 4001 that allowance is met, so the case is refused
    // by a fixed limit; a bound of 4001 is refused even with 3000 appearances.
    const Case cases[] = {
        {"ordinary", {80, 120, 400, 399}, true},
        {"apps one above the bound", {80, 120, 400, 401}, true},
        {"apps two above the bound", {80, 120, 400, 402}, false},
        {"2000 goals", {80, 2000, 400, 399}, true},
        {"2001 goals", {80, 2001, 400, 399}, false},
        {"league goals one above all goals", {121, 120, 400, 399}, true},
        {"league goals two above all goals", {122, 120, 400, 399}, false},
        {"4001 apps", {0, 0, 4000, 4001}, false},
        {"bound of 4001", {0, 0, 4001, 3000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::synthetic::lay_out_career_array(writer, anchor, c.career);
        auto career = read_career_totals(memory, anchor);
        ASSERT_EQ(career.has_value(), c.present);
        if (!career) continue;
        EXPECT_EQ(career->career_goals, c.career.goals);
        EXPECT_EQ(career->career_apps, c.career.apps);
        EXPECT_EQ(career->career_league_goals, c.career.league_goals);
        // The layout has one appearance counter, and it is expected in both the overall and the
        // league figure. International and youth figures have no source here and must stay empty.
        EXPECT_EQ(career->career_league_apps, c.career.apps);
        EXPECT_FALSE(career->intl_caps || career->intl_goals || career->youth_apps || career->youth_goals);
    }
}

} // namespace
} // namespace tessary::reader::stats_test
