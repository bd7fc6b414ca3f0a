/*
 * Splits a season at a third and at two thirds of its span and tells which stretch today falls in.
 * Day numbers are masked first, then the marks are built from the start date, and the tests run
 * from the earliest stretch to the latest, so each may assume the earlier ones failed. Spans use
 * flat 365-day years, while moving a date steps by real year lengths.
 */
#include "interest27/native/season_phase.hpp"

#include "interest27/native/game_date.hpp"

namespace tessary::interest27::native {

namespace {
namespace season_phase {

struct DayDate {
    std::uint16_t day; // 1-based, masked
    std::uint16_t year;
};

std::int32_t span(DayDate from, DayDate to) {
    return 365 * (std::int32_t{to.year} - std::int32_t{from.year}) +
           (std::int32_t{to.day} - std::int32_t{from.day});
}

// `date` moved by `days`, stepping over the years by their lengths.
DayDate add_days(DayDate date, std::int32_t days) {
    // The index is zero-based so that it compares directly with the year length. Day 200 plus 210
    // gives 409, which in a 365-day year becomes 44, day 45 of the next.
    std::int32_t index = std::int32_t{date.day} - 1 + days;
    std::uint16_t year = date.year;
    while (index >= game_year_length(year)) {
        index -= game_year_length(year);
        ++year;
    }
    while (index < 0) {
        --year;
        index += game_year_length(year);
    }
    return {static_cast<std::uint16_t>(index + 1), year};
}

bool before(std::uint16_t year, std::uint16_t day, DayDate mark) {
    return year < mark.year || (year == mark.year && day < mark.day);
}

} // namespace season_phase
} // namespace

std::uint8_t date_year_day_math(std::uint16_t today_day, std::uint16_t today_year, std::uint16_t start_day,
                                std::uint16_t start_year, std::uint16_t end_day, std::uint16_t end_year,
                                bool after_flag, bool closing_flag) {
    using season_phase::DayDate;
    const DayDate start{static_cast<std::uint16_t>(start_day & GAME_DAY_MASK), start_year};
    const DayDate end{static_cast<std::uint16_t>(end_day & GAME_DAY_MASK), end_year};
    const DayDate today{static_cast<std::uint16_t>(today_day & GAME_DAY_MASK), today_year};

    // Division drops the remainder, and the second mark doubles this result: a span of 317 gives
    // marks at 105 and 210 days, not 211.
    const auto third = static_cast<std::int16_t>(season_phase::span(start, end) / 3);
    const DayDate first_mark = season_phase::add_days(start, third);
    const DayDate second_mark =
        season_phase::add_days(start, static_cast<std::int16_t>(static_cast<std::uint16_t>(2 * third)));
    // Three days before the start; a start day of 3 gives day 0 of its year.
    DayDate opening{static_cast<std::uint16_t>(start.day - 3), start.year};
    if (start.day < 3) {
        opening.year = static_cast<std::uint16_t>(start.year - 1);
        // Start day 1 after a 365-day year opens on day 363 of that year.
        opening.day = static_cast<std::uint16_t>(start.day - 3 + game_year_length(opening.year));
    }

    // The opening day itself still counts as before the season.
    if (today.year < opening.year || (today.year == opening.year && today.day <= opening.day))
        return SEASON_PHASE_BEFORE;
    if (season_phase::before(today.year, today.day, first_mark)) return SEASON_PHASE_FIRST_THIRD;
    if (season_phase::before(today.year, today.day, second_mark)) return SEASON_PHASE_SECOND_THIRD;
    if (after_flag) return SEASON_PHASE_BEFORE;
    if (!closing_flag) return SEASON_PHASE_LATE;
    // Exactly 48 days left is still late; a date past the end gives a negative span and so counts
    // as closing.
    return season_phase::span(today, end) < SEASON_CLOSING_DAYS ? SEASON_PHASE_CLOSING : SEASON_PHASE_LATE;
}

} // namespace tessary::interest27::native
