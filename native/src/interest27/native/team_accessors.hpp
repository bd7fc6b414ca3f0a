#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/game_date.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Small accessors that the club, team, contract and nation inputs of the club evaluator share: a team's
// competition of a given id, a competition's entry flag, the season check of a team (it answers no or
// stops at a game branch that is not ported), a date moved on by a number of days and today's date. They
// only read.
namespace tessary::interest27::native {

// The competition ids the callers ask team_competition_with_id for.
inline constexpr std::uint32_t TEAM_COMPETITION_ID_A = 129985;
inline constexpr std::uint32_t TEAM_COMPETITION_ID_B = 2000129935;

// `competition` when `check_current` is false and its id ("comp id", +0xc) is `id`; otherwise the team's
// second competition (+0x58, "team0 +0x58"), or `competition` when the team has none, when its id is `id`.
// None when neither holds.
Ported<std::optional<std::uint64_t>> team_competition_with_id(const reader::MemorySource& source,
                                                              bool check_current, std::uint64_t competition,
                                                              std::uint64_t team, std::uint32_t id);

// Whether bit 7 of byte +0x566 of the competition's current entry (the entry at +0x108 + 8 x the index at
// +0xf9 of the object at +0x60) is clear. A null +0x60 object is read like any other.
Ported<bool> competition_entry_flag_strict(const reader::MemorySource& source, std::uint64_t competition);

// The game's season check of a team. It never answers true: false, or the refusal of the branch of the
// game that decides a true answer.
Ported<bool> team_season_check(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t team);

// The date `days` days after day (day_word AND 0x1ff) of `year`, counted from day 0 as the game counts:
// the sum is kept in 16 bits, whole years are taken off by their lengths, and the answer's day is one
// more than what is left (low 9 bits). A negative sum moves no year.
GameDate date_add_days(std::uint16_t day_word, std::uint16_t year, std::int16_t days);

// Today's day of the year (low 9 bits of the word at G 0x57ca3b8, "today day") and year (G 0x57ca3ba,
// "today year"), read in that order.
Ported<GameDate> read_today_day_year(const reader::MemorySource& source, std::uint64_t module_base);

} // namespace tessary::interest27::native
