/*
 * Checks how an array of fixed-stride player records is located in memory, using fake segments
 * with records laid at known addresses. find_player_list tries the seed record first and may turn
 * to a blind scan for long runs when the seed gives no span or one shorter than 1000 records. The
 * walk, the blind scan and the distinct-uid check are also tested on their own. Segments start
 * zero-filled, which matters because a record with uid zero ends an array, so the gaps around laid
 * records act as borders. Segments must be mapped before records are written into them.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plausible_read.hpp"
#include "reader/scan.hpp"

namespace batched_scan_test {

namespace reader = tessary::reader;
using reader::PLAYER_LIST_SEED;
using reader::PLAYER_STRIDE;
using reader::PlayerSpan;
using tessary::testkit::SegmentMemory;

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

// One record's identity fields as they lie at its anchor.
struct Identity {
    // Rises along a laid array; the walk tests treat 300,001 or a repeat of the neighbour's index
    // as the end of the array.
    std::uint32_t index = 0;
    std::uint32_t uid = 0;
    // Holds the same value as uid in a valid record; a difference ends the walk.
    std::uint32_t copy = 0;
};

// Writes only the twelve bytes at anchor + 0, + 4 and + 8; the rest of the record keeps what the
// segment held.
void write_identity(SegmentMemory& memory, std::uint64_t anchor, const Identity& id) {
    memory.write_u32(anchor, id.index);
    memory.write_u32(anchor + 4, id.uid);
    memory.write_u32(anchor + 8, id.copy);
}

// `count` records from `first` with rising indexes from `first_index` and distinct uids from `first_uid`.
void lay_array(SegmentMemory& memory, std::uint64_t first, std::uint64_t count, std::uint32_t first_index,
               std::uint32_t first_uid) {
    for (std::uint64_t k = 0; k < count; ++k) {
        auto index = static_cast<std::uint32_t>(first_index + k);
        // Steps of 7 keep the uids distinct: first_uid 40 gives 40, 47, 54 and so on.
        auto uid = static_cast<std::uint32_t>(first_uid + 7 * k);
        write_identity(memory, first + k * PLAYER_STRIDE, {index, uid, uid});
    }
}

// The second member is the anchor of the last record, not an end past it: three records give first
// + 2 * PLAYER_STRIDE. count must be at least 1, since 0 would put the last anchor one stride
// before the first.
PlayerSpan span_of(std::uint64_t first, std::uint64_t count) {
    return PlayerSpan{first, first + (count - 1) * PLAYER_STRIDE, count};
}

// A zero-filled segment big enough for `records` records from its start plus some slack.
void map_for(SegmentMemory& memory, std::uint64_t base, std::uint64_t records) {
    // With two spare strides, an array that starts up to one stride into the segment is still
    // followed by a zero record, so it ends on a readable record that breaks it and not at the
    // edge of the segment.
    memory.map(base, reader::Bytes((records + 2) * PLAYER_STRIDE, 0));
}

// The seed's array: `count` records with the seed at position `seed_at`.
void lay_seed_array(SegmentMemory& memory, std::uint64_t first, std::uint64_t count, std::uint64_t seed_at) {
    // Counting back from the seed's index makes the indexes rise into it. With seed_at 350 the
    // array starts at the seed's index - 350, so position 350 already has the right index and the
    // write below changes only its uid and copy.
    lay_array(memory, first, count, PLAYER_LIST_SEED.index - static_cast<std::uint32_t>(seed_at), 1000);
    std::uint64_t seed = first + seed_at * PLAYER_STRIDE;
    write_identity(memory, seed, {PLAYER_LIST_SEED.index, PLAYER_LIST_SEED.uid, PLAYER_LIST_SEED.uid});
}

// The two bases lie 0x20000000 bytes (512 MiB) apart, so a test can map both without the segments
// meeting.
constexpr std::uint64_t SEED_REGION = 0x10000000;
constexpr std::uint64_t BLIND_REGION = 0x30000000;

} // namespace

TEST(PlayerListSearch, FindsTheSeedPlayersArrayThroughTheSeed) {
    SegmentMemory memory;
    map_for(memory, SEED_REGION, 1200);
    // The seed has 350 records before it and 849 after it, so the full span comes out only if the
    // search extends in both directions.
    lay_seed_array(memory, SEED_REGION + 968, 1200, 350);

    auto span = reader::find_player_list(memory, PLAYER_LIST_SEED);
    ASSERT_TRUE(span);
    EXPECT_EQ(*span, span_of(SEED_REGION + 968, 1200));
}

TEST(PlayerListSearch, FindsTheArrayThroughABlindRunWhenTheSeedIsAbsent) {
    SegmentMemory memory;
    map_for(memory, BLIND_REGION, 1200);
    lay_array(memory, BLIND_REGION + 4 * 968, 1100, 5, 40);

    // A seed that is given but not present in memory must lead to the same span as no seed at all.
    for (std::optional<reader::PlayerSeed> seed :
         {std::optional(PLAYER_LIST_SEED), std::optional<reader::PlayerSeed>()}) {
        SCOPED_TRACE(seed ? "with the seed" : "without a seed");
        auto span = reader::find_player_list(memory, seed);
        ASSERT_TRUE(span);
        EXPECT_EQ(*span, span_of(BLIND_REGION + 4 * 968, 1100));
    }
}

TEST(PlayerListSearch, ASeedSpanOfAThousandSkipsTheBlindScanEvenWhenItFailsTheCheck) {
    struct Case {
        const char* name;
        bool seed_span_distinct;
        std::optional<PlayerSpan> expected;
    };
    // Both cases have a seed span of exactly 1000, the smallest length that rules the blind scan
    // out. The blind run of 1500 is longer and has distinct uids, so it would be returned in
    // either case if the scan ran.
    const std::vector<Case> cases = {
        {"a valid seed span beats a longer blind run", true, span_of(SEED_REGION, 1000)},
        {"a seed span failing the check gives nothing", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentMemory memory;
        map_for(memory, SEED_REGION, 1000);
        lay_seed_array(memory, SEED_REGION, 1000, 10);
        if (!c.seed_span_distinct) {
            // Only uid and copy change, and they stay equal and non-zero, while the indexes still
            // rise. The walk therefore still covers 1000 records, and it is the distinct-uid check
            // that turns the span down.
            for (std::uint64_t k = 0; k < 1000; ++k) {
                std::uint64_t anchor = SEED_REGION + k * PLAYER_STRIDE;
                memory.write_u32(anchor + 4, PLAYER_LIST_SEED.uid);
                memory.write_u32(anchor + 8, PLAYER_LIST_SEED.uid);
            }
        }
        map_for(memory, BLIND_REGION, 1500);
        lay_array(memory, BLIND_REGION, 1500, 1, 90'000);

        EXPECT_EQ(reader::find_player_list(memory, PLAYER_LIST_SEED), c.expected);
    }
}

TEST(PlayerListSearch, TheBlindSpanReplacesAShortSeedSpanOnlyWhenStrictlyLonger) {
    struct Case {
        std::uint64_t seed_count;
        std::uint64_t blind_count;
        bool blind_wins;
    };
    // All seed spans are under 1000, so the blind scan runs in each case. A tie at 999 keeps the
    // seed span, one record more replaces it, and one record fewer (39 against 40) does not.
    for (const Case& c : std::vector<Case>{{999, 999, false}, {999, 1000, true}, {40, 39, false}}) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed_count << ", blind " << c.blind_count);
        SegmentMemory memory;
        // The seed span starts off a multiple of 4, where the blind scan never looks.
        map_for(memory, SEED_REGION, c.seed_count + 1);
        lay_seed_array(memory, SEED_REGION + 2, c.seed_count, 3);
        map_for(memory, BLIND_REGION, c.blind_count);
        lay_array(memory, BLIND_REGION, c.blind_count, 1, 90'000);

        auto span = reader::find_player_list(memory, PLAYER_LIST_SEED);
        ASSERT_TRUE(span);
        EXPECT_EQ(*span, c.blind_wins ? span_of(BLIND_REGION, c.blind_count)
                                      : span_of(SEED_REGION + 2, c.seed_count));
    }
}

TEST(PlayerListSearch, TheSeedPatternIsFoundUnalignedAndAcrossTheBorderOfTwoReadSteps) {
    // The seed's twelve identity bytes straddle the 4 MiB mark: split 6 and 6, then 1 and 11, then
    // 11 and 1. None of these addresses is a multiple of 4.
    for (std::uint64_t before_border : {6, 1, 11}) {
        SCOPED_TRACE(testing::Message() << before_border << " bytes before the border");
        SegmentMemory memory;
        memory.map(SEED_REGION, reader::Bytes(5 * MiB, 0));
        std::uint64_t seed = SEED_REGION + 4 * MiB - before_border;
        // Twenty records are fewer than the 32 a blind run needs, so this array can be found only
        // through the seed.
        lay_seed_array(memory, seed - 5 * PLAYER_STRIDE, 20, 5);

        auto span = reader::find_player_list(memory, PLAYER_LIST_SEED);
        ASSERT_TRUE(span);
        EXPECT_EQ(*span, span_of(seed - 5 * PLAYER_STRIDE, 20));
    }
}

TEST(PlayerListSearch, FindsNothingWithoutAnArray) {
    SegmentMemory memory;
    memory.map(SEED_REGION, reader::Bytes(64 * 1024, 0));
    // The seed's record with too few neighbours to show ten distinct uids is no array.
    write_identity(memory, SEED_REGION + 100,
                   {PLAYER_LIST_SEED.index, PLAYER_LIST_SEED.uid, PLAYER_LIST_SEED.uid});
    // Together with the seed this makes four records in a row, so at most four distinct uids where
    // ten are needed.
    lay_array(memory, SEED_REGION + 100 + PLAYER_STRIDE, 3, PLAYER_LIST_SEED.index + 1, 5);
    EXPECT_EQ(reader::find_player_list(memory, PLAYER_LIST_SEED), std::nullopt);
    // Memory with no segments must give an empty result too.
    EXPECT_EQ(reader::find_player_list(SegmentMemory{}, PLAYER_LIST_SEED), std::nullopt);
}

TEST(BlindRunScan, NeedsThirtyTwoRecordsInARow) {
    for (std::uint64_t count : {31, 32}) {
        SCOPED_TRACE(count);
        SegmentMemory memory;
        map_for(memory, BLIND_REGION, 40);
        // An offset of 8 keeps the start on a multiple of 4, where the blind scan looks, without
        // placing it at the start of the segment.
        lay_array(memory, BLIND_REGION + 8, count, 100, 500);
        auto span = reader::scan_player_runs(memory);
        if (count == 31)
            EXPECT_EQ(span, std::nullopt);
        else
            EXPECT_EQ(span, span_of(BLIND_REGION + 8, 32));
    }
}

TEST(BlindRunScan, KeepsTheLongestRunAndTheFirstMetOnEqualLength) {
    struct Case {
        const char* name;
        std::uint64_t first_count;
        std::uint64_t second_count;
        bool second_in_other_region;
        bool second_wins;
    };
    // The equal pairs show that a later run needs strictly more records to replace the one held,
    // within a region and across regions alike.
    const std::vector<Case> cases = {
        {"equal runs in one region", 40, 40, false, false},
        {"equal runs in two regions", 40, 40, true, false},
        {"a longer later run", 40, 41, false, true},
        {"a shorter later run", 50, 40, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentMemory memory;
        map_for(memory, BLIND_REGION, 200);
        // In one region the second run starts 60 strides after the first, which has 40 records
        // there, so 20 empty records lie between them.
        std::uint64_t first = BLIND_REGION + 16;
        // A zero gap keeps the two runs apart.
        std::uint64_t second =
            c.second_in_other_region ? BLIND_REGION + 0x1000000 : first + 60 * PLAYER_STRIDE;
        if (c.second_in_other_region) map_for(memory, BLIND_REGION + 0x1000000, 100);
        lay_array(memory, first, c.first_count, 1, 10);
        lay_array(memory, second, c.second_count, 1, 10'000);

        auto span = reader::scan_player_runs(memory);
        ASSERT_TRUE(span);
        EXPECT_EQ(*span, c.second_wins ? span_of(second, c.second_count) : span_of(first, c.first_count));
    }
}

TEST(BlindRunScan, SkipsRunsThatFailTheSamplingCheck) {
    SegmentMemory memory;
    map_for(memory, BLIND_REGION, 200);
    std::uint64_t repeated = BLIND_REGION;
    // Indexes rise from 1 to 80 but the uid is 77 throughout. The run is well formed, comes first
    // and is twice as long as the good one, so it would win if length alone decided.
    for (std::uint64_t k = 0; k < 80; ++k)
        write_identity(memory, repeated + k * PLAYER_STRIDE, {static_cast<std::uint32_t>(k + 1), 77, 77});
    // Records 80 to 89 stay zero and end the repeated run before the good one begins.
    std::uint64_t good = repeated + 90 * PLAYER_STRIDE;
    lay_array(memory, good, 40, 1, 300);

    EXPECT_EQ(reader::scan_player_runs(memory), span_of(good, 40));
}

TEST(PlayerListWalk, StopsAtTheFirstRecordThatBreaksTheArray) {
    // The breaking record, made from the index it would have in the array and its neighbour's index on
    // the side the walk comes from.
    struct Case {
        const char* name;
        Identity (*breaker)(std::uint32_t own_index, std::uint32_t neighbour_index);
    };
    // Each breaker violates one rule and keeps the others, so a failing case points at a single
    // condition. The zero uid, for example, comes with a zero copy, so the two still match.
    const std::vector<Case> cases = {
        {"index above 300,000",
         [](std::uint32_t, std::uint32_t) {
             return Identity{300'001, 5, 5};
         }},
        {"uid zero",
         [](std::uint32_t own, std::uint32_t) {
             return Identity{own, 0, 0};
         }},
        {"copy differing from the uid",
         [](std::uint32_t own, std::uint32_t) {
             return Identity{own, 5, 6};
         }},
        {"index equal to its neighbour's",
         [](std::uint32_t, std::uint32_t n) {
             return Identity{n, 5, 5};
         }},
    };
    constexpr std::uint64_t records = 50;
    constexpr std::uint64_t start = 25; // the walk's starting record
    constexpr std::uint32_t first_index = 1000;
    for (const Case& c : cases) {
        for (bool after : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (after ? " after" : " before") << " the start");
            SegmentMemory memory;
            map_for(memory, SEED_REGION, records);
            // Starting one stride in leaves a zero record on both sides of the array, which ends
            // the walk on the side that has no breaking record.
            std::uint64_t first = SEED_REGION + PLAYER_STRIDE;
            lay_array(memory, first, records, first_index, 1);
            std::uint64_t broken = after ? 40 : 10;
            std::uint64_t neighbour = after ? broken - 1 : broken + 1;
            write_identity(memory, first + broken * PLAYER_STRIDE,
                           c.breaker(static_cast<std::uint32_t>(first_index + broken),
                                     static_cast<std::uint32_t>(first_index + neighbour)));

            PlayerSpan span = reader::walk_player_list(memory, first + start * PLAYER_STRIDE);
            // Breaking record 40 leaves records 0 to 39, a count of 40. Breaking record 10 leaves
            // 11 to 49, a count of 50 - 10 - 1 = 39.
            PlayerSpan expected = after ? span_of(first, broken)
                                        : span_of(first + (broken + 1) * PLAYER_STRIDE, records - broken - 1);
            EXPECT_EQ(span, expected);
        }
    }
}

TEST(PlayerListWalk, AnUnreadableStartIsASpanOfItselfAndNoWalkGoesBeyondEightyThousandSteps) {
    SegmentMemory empty;
    // The start is counted without being readable, so a count of 1 does not prove that a record
    // exists there.
    EXPECT_EQ(reader::walk_player_list(empty, 0x5000), (PlayerSpan{0x5000, 0x5000, 1}));

    // Walking back from the last record, MAX_WALK_STEPS steps reach MAX_WALK_STEPS + 1 records.
    // The two lowest valid records stay outside the span, which shows that the limit stopped the
    // walk and not the end of the array.
    constexpr std::uint64_t records = reader::MAX_WALK_STEPS + 3;
    SegmentMemory memory;
    map_for(memory, SEED_REGION, records);
    lay_array(memory, SEED_REGION, records, 1, 1);
    std::uint64_t last = SEED_REGION + (records - 1) * PLAYER_STRIDE;
    PlayerSpan span = reader::walk_player_list(memory, last);
    EXPECT_EQ(span,
              (PlayerSpan{last - reader::MAX_WALK_STEPS * PLAYER_STRIDE, last, reader::MAX_WALK_STEPS + 1}));
}

TEST(PlayerListCheck, WantsTenDistinctUidsAmongTheSampledRecords) {
    // uid_at(k) gives the uid of record k.
    struct Case {
        const char* name;
        std::uint64_t count;
        std::uint32_t (*uid_at)(std::uint64_t);
        bool passes;
    };
    // The filler uid 4 cannot equal a varying one, which is either odd or at least 10, so it adds
    // just one distinct value. With 250 records varying at odd places, the samples at 0, 2, 4 and
    // so on all see 4 and the check fails.
    const std::vector<Case> cases = {
        {"every record the same uid", 500, [](std::uint64_t) { return 9u; }, false},
        {"nine records, all distinct", 9, [](std::uint64_t k) { return static_cast<std::uint32_t>(k + 1); },
         false},
        {"ten records, all distinct", 10, [](std::uint64_t k) { return static_cast<std::uint32_t>(k + 1); },
         true},
        // Under 200 records every record is sampled.
        {"150 records, distinct only at odd places", 150,
         [](std::uint64_t k) { return k % 2 ? static_cast<std::uint32_t>(k) : 4u; }, true},
        // From 200 to 299 records every second record is sampled.
        {"250 records, distinct only at odd places", 250,
         [](std::uint64_t k) { return k % 2 ? static_cast<std::uint32_t>(k) : 4u; }, false},
        {"250 records, distinct only at even places", 250,
         [](std::uint64_t k) { return k % 2 ? 4u : static_cast<std::uint32_t>(k + 10); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentMemory memory;
        map_for(memory, SEED_REGION, c.count);
        // Indexes start at 1 and uid and copy match, so the cases differ only in record count and
        // uid variety.
        for (std::uint64_t k = 0; k < c.count; ++k) {
            std::uint32_t uid = c.uid_at(k);
            write_identity(memory, SEED_REGION + k * PLAYER_STRIDE,
                           {static_cast<std::uint32_t>(k + 1), uid, uid});
        }
        EXPECT_EQ(
            reader::validate_player_list(memory, SEED_REGION, SEED_REGION + (c.count - 1) * PLAYER_STRIDE),
            c.passes);
    }
    SegmentMemory memory;
    // Here the last anchor lies before the first; such a reversed range must be refused.
    EXPECT_FALSE(reader::validate_player_list(memory, 2 * PLAYER_STRIDE, PLAYER_STRIDE));
}

} // namespace batched_scan_test
