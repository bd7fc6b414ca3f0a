#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interest27/native/gate1_clauses.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::gate1_clauses_test {
namespace {

std::string outcome(const Ported<G1Date>& result) {
    if (!result) return std::string(result.error().text());
    return std::to_string(result->year) + " " + std::to_string(result->day);
}

struct RollCase {
    const char* name;
    std::uint16_t year, day;
    std::int16_t add;
    std::string expected;
};

TEST(G1DateRoll, AddsDaysByTheGamesYearLengths) {
    const RollCase cases[] = {
        {"the last day of a common year rolls into the next", 2023, 365, 1, "2024 1"},
        {"a leap year has a day 366", 2024, 365, 1, "2024 366"},
        {"1900 is no leap year but has a day 60", 1900, 59, 1, "1900 60"},
        {"1900's day 365 is its last", 1900, 365, 1, "1901 1"},
        {"2000 is a leap year", 2000, 365, 1, "2000 366"},
        {"2100 is not", 2100, 365, 1, "2101 1"},
        {"1600 is", 1600, 365, 1, "1600 366"},
        {"nothing added", 2031, 10, 0, "2031 10"},
        {"day 0 with nothing added stays day 0", 2031, 0, 0, "2031 0"},
        {"a year and a leap day on", 1999, 365, 366, "2000 366"},
        {"a negative add going below day 1 wraps within the year's 9 bits", 2024, 10, -20, "2024 502"},
        {"a negative add within the year", 2024, 10, -9, "2024 1"},
        {"the largest day word the 16-bit count holds", 2000, 32767, 0, "2089 259"},
        {"a sum past 32767 turns negative and settles at once", 2000, 400, 32767, "2000 399"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(g1_date_roll(c.year, c.day, c.add)), c.expected) << c.name;
}

// The count of days is a signed 16-bit number, so at most 89 whole years come off it: the guard against a
// roll that does not settle is never reached by any day word and addition.
TEST(G1DateRoll, EverySixteenBitSumSettles) {
    for (std::uint32_t day = 0; day <= 0xffff; ++day) {
        for (std::uint16_t year : {std::uint16_t{1900}, std::uint16_t{2000}, std::uint16_t{0xffff}}) {
            auto rolled = g1_date_roll(year, static_cast<std::uint16_t>(day), 0);
            ASSERT_TRUE(rolled.has_value()) << year << " " << day;
            ASSERT_LT(rolled->day, 512);
        }
    }
}

} // namespace
} // namespace tessary::interest27::native::gate1_clauses_test
