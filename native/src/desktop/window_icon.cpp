#include "desktop/window_icon.hpp"

#include <algorithm>
#include <cmath>

namespace tessary::desktop {

namespace {

// Distance from the centre in the hexagon's own measure: 1 on the edge of a regular hexagon whose
// flat sides are `apothem` away from the centre.
double hexagon_distance(double x, double y, double apothem) {
    constexpr double SIN60 = 0.8660254037844386;
    double ax = std::abs(x), ay = std::abs(y);
    return std::max(ay, ax * SIN60 + ay * 0.5) / apothem;
}

} // namespace

IconPixels default_window_icon() {
    IconPixels pixels{};
    constexpr double CENTRE = (ICON_SIZE - 1) / 2.0;
    constexpr double GROUND[3] = {14, 20, 24};
    constexpr double MARK[3] = {46, 204, 113};
    for (int row = 0; row < ICON_SIZE; ++row) {
        for (int column = 0; column < ICON_SIZE; ++column) {
            double d = hexagon_distance(column - CENTRE, row - CENTRE, 11.0);
            // A solid ring for the mark, a soft glow around it, the dark ground elsewhere.
            double ring = std::clamp(1.0 - std::abs(d - 0.85) / 0.16, 0.0, 1.0);
            double glow = std::clamp(1.0 - std::abs(d - 0.85) / 0.6, 0.0, 1.0) * 0.35;
            double core = d < 0.45 ? 0.8 : 0.0;
            double amount = std::min(1.0, std::max({ring, glow, core}));
            std::uint8_t* pixel = &pixels[(row * ICON_SIZE + column) * 4];
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = static_cast<std::uint8_t>(
                    std::lround(GROUND[channel] + (MARK[channel] - GROUND[channel]) * amount));
            pixel[3] = 255;
        }
    }
    return pixels;
}

} // namespace tessary::desktop
