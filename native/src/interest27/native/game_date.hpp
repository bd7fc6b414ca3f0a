#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's dates and ages as its evaluators compute them. A game date is two unsigned 16-bit words, the
// day of the year then the year; only the low 9 bits of the day word count. Day 1 of 1900 is the game's
// "no date".
namespace tessary::interest27::native {

struct GameDate {
    std::uint16_t day = 0; // the stored day word, unmasked
    std::uint16_t year = 0;
    bool operator==(const GameDate&) const = default;
};

inline constexpr std::uint16_t GAME_DAY_MASK = 0x1ff;
inline constexpr std::uint16_t UNSET_DATE_YEAR = 1900;

// True for day 1 (after masking) of 1900.
constexpr bool is_unset_date(std::uint16_t day, std::uint16_t year) {
    return year == UNSET_DATE_YEAR && (day & GAME_DAY_MASK) == 1;
}

// The game's leap-year test: the year AND 15 (for a multiple of 25) or AND 3 (otherwise) is 0, which is the
// Gregorian rule.
constexpr bool is_game_leap_year(std::uint16_t year) {
    const std::uint16_t mask = year % 25 == 0 ? 15 : 3;
    return (year & mask) == 0;
}

// 366 for a leap year, else 365.
constexpr std::uint16_t game_year_length(std::uint16_t year) {
    return is_game_leap_year(year) ? 366 : 365;
}

// The date stored at `address`: the day word there ("date day"), the year two bytes on ("date year").
Ported<GameDate> read_game_date(const reader::MemorySource& source, std::uint64_t address);

// Today in the running game. When the date mode byte G 0x581c351 ("date mode") is 1 or 2, the date object
// at G 0x58262c0 ("date object"; null refuses alike) holds it at +0x164 and +0x166; otherwise the day is
// at G 0x57ca3b8 and the year two bytes after it ("date day", "date year").
Ported<GameDate> read_game_today(const reader::MemorySource& source, std::uint64_t module_base);

// The address of the birth date of a person sub-object. `layout_b` picks the second of the two person
// class families. Refusals "vtordisp", "dob vbtable", "dob vbtable[8]".
Ported<std::uint64_t> read_person_dob(const reader::MemorySource& source, std::uint64_t person,
                                      bool layout_b);

// The person's age in whole years on the given day, within 14..100; 0 when the birth date is unset.
// Refuses "year-1900 date" when today's year is 1900, else with the labels of its reads.
Ported<std::uint8_t> person_age_years(const reader::MemorySource& source, std::uint64_t person, bool layout_b,
                                      std::uint16_t today_day, std::uint16_t today_year);

// Whole years from (birth_day, birth_year) to (day, year) with the game's leap-year rule, within 14..100;
// nothing when `year` is 1900.
std::optional<std::uint16_t> whole_years_between(std::uint16_t birth_day, std::uint16_t birth_year,
                                                 std::uint16_t day, std::uint16_t year);

// Days from the date stored at `address` to today, in 365-day years (leap days are not counted). Today is
// read year first, at G 0x57ca3ba ("today year") then G 0x57ca3b8 ("today day"); when it is the unset
// date, today is the middle of the year at G 0x57e4130 ("G 0x57e4130 year"), at most 2026: its day 183 in
// a leap year, else 182. Then the stored date ("date day", "date year").
Ported<std::int32_t> days_to_today(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t address);

} // namespace tessary::interest27::native
