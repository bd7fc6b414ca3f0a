/*
 * Tests the guess of the game date from raw memory. Each test writes packed date words into a
 * zeroed block, maps it at HEAP and asks infer_native_game_date for a date that fits the save
 * year. The parameter table tries each acceptance limit on a single date, and the last test lets
 * two acceptable dates compete.
 */
#include "commands/native_read.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plausible_read.hpp"

// The game date of the read without a save, when the loading instruction cannot be found: the date word
// seen often enough, with enough different low bytes, within the save year and the two after it.
namespace tessary::commands {
namespace {

constexpr std::uint64_t HEAP = 0x2'0000'0000;

// The year starts at bit 17, the day takes the nine bits from 8 to 16, and the low byte is free.
// For 2026, day 222 and low byte 0 the word is 265551872 + 56832 = 265608704.
std::uint32_t packed_word(std::int32_t year, std::uint32_t day, std::uint8_t low) {
    return static_cast<std::uint32_t>(year) << 17 | day << 8 | low;
}

struct DateCase {
    std::string name;
    std::int32_t save_year;
    std::int32_t year;
    std::vector<std::uint8_t> lows; // one word per entry
    bool found;
};

// Lets GoogleTest print a failing case by its name instead of its raw bytes.
void PrintTo(const DateCase& c, std::ostream* out) {
    *out << c.name;
}

class NativeGameDate : public testing::TestWithParam<DateCase> {};

TEST_P(NativeGameDate, AcceptsOnlyAWellSeenDateOfTheSaveYears) {
    const auto& c = GetParam();
    testkit::SegmentMemory memory;
    reader::Bytes heap(64 * 1024, 0);
    // The words lie 64 bytes apart, each written with its lowest byte first. The rest of the block
    // stays zero.
    for (std::size_t i = 0; i < c.lows.size(); ++i) {
        std::uint32_t word = packed_word(c.year, 222, c.lows[i]);
        for (int b = 0; b < 4; ++b)
            heap[i * 64 + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    memory.map(HEAP, std::move(heap));
    auto date = infer_native_game_date(memory, c.save_year);
    if (c.found) {
        ASSERT_TRUE(date);
        // The date comes back with its low byte cleared, whichever low bytes were seen.
        EXPECT_EQ(*date, static_cast<std::int64_t>(packed_word(c.year, 222, 0)));
    } else {
        EXPECT_FALSE(date);
    }
}

// The first case just meets the limits: eight hits and three different low bytes, one of them 0.
// Each refused case breaks one condition: seven hits, no low byte 0, only two low bytes, or a year
// outside 2026 to 2028 for the save year 2026. A save year of 0 finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Commands, NativeGameDate,
    testing::Values(DateCase{"eight_hits_three_lows", 2026, 2026, {0, 1, 2, 0, 1, 2, 0, 1}, true},
                    DateCase{"seven_hits", 2026, 2026, {0, 1, 2, 0, 1, 2, 0}, false},
                    DateCase{"no_low_zero", 2026, 2026, {3, 1, 2, 3, 1, 2, 3, 1}, false},
                    DateCase{"two_lows", 2026, 2026, {0, 1, 0, 1, 0, 1, 0, 1}, false},
                    DateCase{"two_years_on", 2026, 2028, {0, 1, 2, 0, 1, 2, 0, 1}, true},
                    DateCase{"three_years_on", 2026, 2029, {0, 1, 2, 0, 1, 2, 0, 1}, false},
                    DateCase{"year_before", 2026, 2025, {0, 1, 2, 0, 1, 2, 0, 1}, false},
                    DateCase{"no_save_year", 0, 2026, {0, 1, 2, 0, 1, 2, 0, 1}, false}),
    [](const testing::TestParamInfo<DateCase>& info) { return info.param.name; });

TEST(NativeGameDate, PrefersMoreDistinctLowBytesThenMoreHits) {
    testkit::SegmentMemory memory;
    reader::Bytes heap(64 * 1024, 0);
    std::size_t at = 0;
    // Appends one word and moves on by 16 bytes, so the words follow each other in the order of
    // the calls.
    auto put = [&](std::uint32_t word) {
        for (int b = 0; b < 4; ++b)
            heap[at + b] = static_cast<std::uint8_t>(word >> (8 * b));
        at += 16;
    };
    // Day 100 is seen most often but with three low bytes; day 200 with four.
    for (int i = 0; i < 20; ++i)
        put(packed_word(2026, 100, static_cast<std::uint8_t>(i % 3)));
    // Eight hits with the low bytes 0 to 3 are enough to beat the twenty hits of day 100, because
    // the number of different low bytes is compared first.
    for (int i = 0; i < 8; ++i)
        put(packed_word(2026, 200, static_cast<std::uint8_t>(i % 4)));
    memory.map(HEAP, std::move(heap));
    EXPECT_EQ(infer_native_game_date(memory, 2026), static_cast<std::int64_t>(packed_word(2026, 200, 0)));
}

} // namespace
} // namespace tessary::commands
