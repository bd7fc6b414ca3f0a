#pragma once

#include <array>
#include <cstdint>

// The program's default window icon: the green hexagonal mark glowing on a dark ground, 32 by 32
// pixels, 8-bit RGBA, fully opaque. Drawn in code, so the program carries no picture file.
namespace tessary::desktop {

inline constexpr int ICON_SIZE = 32;
using IconPixels = std::array<std::uint8_t, ICON_SIZE * ICON_SIZE * 4>;

IconPixels default_window_icon();

} // namespace tessary::desktop
