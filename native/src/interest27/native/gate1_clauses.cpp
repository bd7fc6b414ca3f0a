#include "interest27/native/gate1_clauses.hpp"

namespace tessary::interest27::native {

namespace {

inline constexpr Refusal DATE_ROLL_UNSETTLED{"G1 0xf9ff50: date roll did not settle"};

// The most whole years the roll takes off before it gives up on the date.
inline constexpr int MAX_ROLL_SUBTRACTIONS = 400;

// The game's year-length rule: a year divisible by 25 is a leap year when it is divisible by 16, any other
// when it is divisible by 4 (the Gregorian rule).
constexpr bool g1_leap_year(std::uint16_t year) {
    return year % 25 == 0 ? year % 16 == 0 : year % 4 == 0;
}

} // namespace

Ported<G1Date> g1_date_roll(std::uint16_t year, std::uint16_t day, std::int16_t add) {
    // The day counted from 0, in the game's 16-bit arithmetic.
    auto sum = static_cast<std::uint16_t>(day + static_cast<std::uint16_t>(add));
    auto d = static_cast<std::int16_t>(static_cast<std::uint16_t>(sum - 1));
    int subtractions = 0;
    while (true) {
        const bool leap = g1_leap_year(year);
        if (leap ? d < 366 : d <= 364) break;
        if (++subtractions == MAX_ROLL_SUBTRACTIONS) return refuse(DATE_ROLL_UNSETTLED);
        d = static_cast<std::int16_t>(d - (leap ? 366 : 365));
        year = static_cast<std::uint16_t>(year + 1);
    }
    return G1Date{.year = year, .day = static_cast<std::uint16_t>(static_cast<std::uint16_t>(d + 1) & 0x1ff)};
}

} // namespace tessary::interest27::native
