#include "interest27/native/season_phase.hpp"

#include <cstdint>

#include <gtest/gtest.h>

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::season_phase_test {
namespace {

struct Date {
    std::uint16_t day, year;
};

struct Case {
    const char* what;
    Date today, start, end;
    bool after, closing;
    std::uint8_t phase;
};

std::uint8_t phase_of(const Case& c) {
    return date_year_day_math(c.today.day, c.today.year, c.start.day, c.start.year, c.end.day, c.end.year,
                              c.after, c.closing);
}

// A season from day 200 of 2026 to day 200 of 2027: a third of 121 days puts the marks at (2026, 321) and
// (2027, 77); the opening mark is (2026, 197).
constexpr Date START{200, 2026}, END{200, 2027};

TEST(DateYearDayMath, PlacesTodayByTheSeasonsMarks) {
    const Case cases[] = {
        {"long before the season", {10, 2025}, START, END, false, false, 1},
        {"on the opening mark", {197, 2026}, START, END, false, false, 1},
        {"the day after the opening mark", {198, 2026}, START, END, false, false, 2},
        {"the day before the first mark", {320, 2026}, START, END, false, false, 2},
        {"on the first mark", {321, 2026}, START, END, false, false, 3},
        {"the first mark's year, past it", {365, 2026}, START, END, false, false, 3},
        {"the day before the second mark", {76, 2027}, START, END, false, false, 3},
        {"on the second mark", {77, 2027}, START, END, false, false, 4},
        {"a year past the season", {10, 2028}, START, END, false, false, 4},
        {"the after flag past the second mark", {77, 2027}, START, END, true, false, 1},
        {"the after flag wins over the closing weeks", {190, 2027}, START, END, true, true, 1},
        {"the after flag before the second mark", {76, 2027}, START, END, true, true, 3},
        {"48 days before the end", {152, 2027}, START, END, false, true, 4},
        {"47 days before the end", {153, 2027}, START, END, false, true, 5},
        {"past the end, closing", {250, 2027}, START, END, false, true, 5},
        {"47 days before the end without the closing flag", {153, 2027}, START, END, false, false, 4},
        {"days compare by their low 9 bits",
         {197 | 0xfe00, 2026},
         {200 | 0x200, 2026},
         {200 | 0x400, 2027},
         false,
         false,
         1},
        {"upper bits of every day word, on the first mark",
         {321 | 0x200, 2026},
         {200 | 0xfe00, 2026},
         {200 | 0x200, 2027},
         false,
         false,
         3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(phase_of(c), c.phase) << c.what;
}

TEST(DateYearDayMath, StepsTheOpeningMarkIntoThePreviousYearByItsLength) {
    const Case cases[] = {
        // Start on day 1 of 2025: the opening mark is (2024, 364), 2024 being a leap year.
        {"2025: on the opening mark", {364, 2024}, {1, 2025}, {1, 2026}, false, false, 1},
        {"2025: after it", {365, 2024}, {1, 2025}, {1, 2026}, false, false, 2},
        // Start on day 1 of 2026: (2025, 363).
        {"2026: on the opening mark", {363, 2025}, {1, 2026}, {1, 2027}, false, false, 1},
        {"2026: after it", {364, 2025}, {1, 2026}, {1, 2027}, false, false, 2},
        // Start on day 2 of 2026: (2025, 364).
        {"day 2: on the opening mark", {364, 2025}, {2, 2026}, {2, 2027}, false, false, 1},
        // Start on day 3: day 0 of its own year.
        {"day 3: the last day of the year before", {365, 2025}, {3, 2026}, {3, 2027}, false, false, 1},
        {"day 3: day 1 is after the mark", {1, 2026}, {3, 2026}, {3, 2027}, false, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(phase_of(c), c.phase) << c.what;
}

TEST(DateYearDayMath, StepsTheMarksOverYearsByTheirLengths) {
    // From day 300 of 2027 to day 300 of 2028: the third is 121 days, so the first mark is (2028, 56), past
    // the 365 days of 2027, and the second 242 days on, (2028, 177). From day 300 of leap 2028 the first
    // mark is a day earlier, (2029, 55).
    const Case cases[] = {
        {"the day before the first mark", {55, 2028}, {300, 2027}, {300, 2028}, false, false, 2},
        {"on the first mark", {56, 2028}, {300, 2027}, {300, 2028}, false, false, 3},
        {"the day before the second mark", {176, 2028}, {300, 2027}, {300, 2028}, false, false, 3},
        {"on the second mark", {177, 2028}, {300, 2027}, {300, 2028}, false, false, 4},
        {"a leap year's length", {54, 2029}, {300, 2028}, {300, 2029}, false, false, 2},
        {"a leap year's length, on the mark", {55, 2029}, {300, 2028}, {300, 2029}, false, false, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(phase_of(c), c.phase) << c.what;
}

TEST(DateYearDayMath, PlacesTheMarksOfAnEndBeforeTheStartBeforeTheStart) {
    // From day 200 of 2026 back to day 200 of 2025: the third is -121 days, the marks (2026, 79) and
    // (2025, 323); the opening mark stays (2026, 197).
    const Case cases[] = {
        {"before the opening mark", {197, 2026}, START, {200, 2025}, false, false, 1},
        // Past the opening mark, today is past both marks.
        {"past the opening mark", {198, 2026}, START, {200, 2025}, false, false, 4},
        {"past it, closing: far past the end", {198, 2026}, START, {200, 2025}, false, true, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(phase_of(c), c.phase) << c.what;
}

} // namespace
} // namespace tessary::interest27::native::season_phase_test
