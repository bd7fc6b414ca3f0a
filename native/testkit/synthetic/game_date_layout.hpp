#pragma once

#include <cstdint>
#include <optional>

#include "synthetic/image.hpp"

namespace tessary::testkit::synthetic {

// The day of the year the world's calendar shows, in its season.
inline constexpr std::uint16_t WORLD_GAME_DAY = 183;

// The day word the game stores for a day of the year: the day in its low 9 bits, beside flags the game keeps
// in the bits above them (which every reader of the date masks off).
constexpr std::uint16_t game_date_day_word(std::uint16_t day) {
    return static_cast<std::uint16_t>(0xA000 | (day & 0x1FF));
}

// The game's current date where the game keeps it: a 4-byte date in the module's data, loaded by the
// game's instruction (movzx eax, word [rip+disp32]; xor ax, [r15+...]) placed in the module as well.
// Gives the packed date, (year << 17) | (day << 8); `address`, when given, receives where the date lies.
// The date lies at `at` when given (a module address the builder can write), else in the read-only data.
std::int64_t lay_out_game_date(ImageBuilder& builder, std::uint16_t year, std::uint16_t day,
                               std::uint64_t* address = nullptr,
                               std::optional<std::uint64_t> at = std::nullopt);

} // namespace tessary::testkit::synthetic
