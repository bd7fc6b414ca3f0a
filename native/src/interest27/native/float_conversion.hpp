#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// The game's float-to-integer conversion of its rater routines, and the single-precision steps they build
// on. Each step is one IEEE single operation in the order the game's code performs it, so no step is
// merged with the next or widened.
namespace tessary::interest27::native {

// Toward zero, saturating: NaN gives 0, values beyond the signed 32-bit range the nearest bound.
constexpr std::int32_t saturating_to_i32(float value) {
    constexpr float LIMIT = 2147483648.0F;
    if (std::isnan(value)) return 0;
    if (value >= LIMIT) return std::numeric_limits<std::int32_t>::max();
    if (value < -LIMIT) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// a + (b − a) × k in single precision: the difference, then the product, then the sum.
inline float single_blend(std::int32_t a, std::int32_t b, float k) {
    const float difference = static_cast<float>(b - a);
    const float product = difference * k;
    return static_cast<float>(a) + product;
}

// a × b in single precision.
inline float single_product(float a, float b) {
    return a * b;
}

} // namespace tessary::interest27::native
