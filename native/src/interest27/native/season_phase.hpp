#pragma once

#include <cstdint>

// Where a game date lies within a season, as the game's date routine places it: before the season
// (counting from three days ahead of its start), in its first third, its second third, past the two-thirds
// point, or in its last weeks. Days count by their low 9 bits; spans count 365-day years. Reads nothing.
namespace tessary::interest27::native {

inline constexpr std::uint8_t SEASON_PHASE_BEFORE = 1;
inline constexpr std::uint8_t SEASON_PHASE_FIRST_THIRD = 2;
inline constexpr std::uint8_t SEASON_PHASE_SECOND_THIRD = 3;
inline constexpr std::uint8_t SEASON_PHASE_LATE = 4;
inline constexpr std::uint8_t SEASON_PHASE_CLOSING = 5;
// Fewer days than these before the end are the closing weeks.
inline constexpr std::int32_t SEASON_CLOSING_DAYS = 48;

// The phase of today within the season from start to end. Past the two-thirds point, `after_flag` gives
// the phase before the season, and `closing_flag` tells the closing weeks from the late phase.
std::uint8_t date_year_day_math(std::uint16_t today_day, std::uint16_t today_year, std::uint16_t start_day,
                                std::uint16_t start_year, std::uint16_t end_day, std::uint16_t end_year,
                                bool after_flag, bool closing_flag);

} // namespace tessary::interest27::native
