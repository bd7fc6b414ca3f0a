#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessary::loadgame {

// The game's order of position familiarities.
inline constexpr std::array<std::string_view, 15> POSITION_LABELS{
    "GK", "SW", "DL", "DC", "DR", "DM", "ML", "MC", "MR", "AML", "AMC", "AMR", "ST", "WBL", "WBR"};

// The positions a player can play, with their familiarity: one entry per non-zero byte among the first
// 15, in the game's order; the sweeper (SW) is never listed, whatever its byte holds.
std::vector<std::pair<std::string, std::uint32_t>> position_label(std::span<const std::uint8_t> positions);

} // namespace tessary::loadgame
