#pragma once

#include <cstdint>

#include "interest27/native/game_date.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The contract and date accessors of the contract terms: today's date as the game stores it, the days
// from a date to today, the contract's byte +0x56, its date in the form whose read of today is labelled
// "date dword", and the game's test (0x1ab1850) whether a contract's date lies less than 400 days after
// today.
namespace tessary::interest27::native {

// The horizon of the expiry test, the cap of its day count, and the most whole years it counts.
inline constexpr std::int32_t EXPIRY_HORIZON_DAYS = 400;
inline constexpr std::int32_t EXPIRY_DAY_CAP = 30'000;
inline constexpr std::uint16_t EXPIRY_COUNTED_YEARS = 7;

// The byte +0x56 behind slot 0x100 (0x319ae0, "contract vt+0x100: untranscribed class").
Ported<std::uint8_t> contract_byte_56(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t contract);

// contract_date with today's word read as "date dword".
Ported<GameDate> contract_date_dword(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t contract);

// Whether the contract's date lies less than 400 days after today, counting the years between with their
// lengths. Refuses the contract kinds 2, 4 and 16, a contract year of 1900 (but for the day-2 date, which
// answers true), a contract year before today's and one 8 or more years after it.
Ported<bool> contract_expiry_near(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t contract);

// Today's date at G 0x57ca3b8 ("date day", "date year"): the rater's read_today.
Ported<GameDate> read_today_date(const reader::MemorySource& source, std::uint64_t module_base);

// 365 days a year from (day, year) to today; an unset today stands for the middle of the year at
// G 0x57e4130 ("G 0x57e4130"), at most 2026: day 183 of a leap year, else 182.
Ported<std::int32_t> days_since_game_date(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint16_t day, std::uint16_t year);

} // namespace tessary::interest27::native
