#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// The game's float-to-integer conversion of its rater routines, and the single-precision and 32-bit integer
// steps they build on. Each floating step is one IEEE single operation in the order the game's code
// performs it, never merged with the next or widened; each integer step wraps as the processor's does.
namespace tessary::interest27::native {

// Toward zero, saturating: NaN gives 0, values beyond the signed 32-bit range the nearest bound.
constexpr std::int32_t saturating_to_i32(float value) {
    constexpr float LIMIT = 2147483648.0F;
    if (std::isnan(value)) return 0;
    if (value >= LIMIT) return std::numeric_limits<std::int32_t>::max();
    if (value < -LIMIT) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// The same for a double: toward zero, NaN giving 0, values beyond the signed 32-bit range the nearest bound.
constexpr std::int32_t saturating_to_i32(double value) {
    constexpr double LIMIT = 2147483648.0;
    if (std::isnan(value)) return 0;
    if (value >= LIMIT) return std::numeric_limits<std::int32_t>::max();
    if (value <= -LIMIT - 1.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// a + (b − a) × k: the integer difference, then the single-precision product, then the sum, converted.
inline std::int32_t single_blend(std::int32_t a, std::int32_t b, float k) {
    const auto difference = static_cast<float>(static_cast<std::int64_t>(b) - a);
    const float product = difference * k;
    const float sum = static_cast<float>(a) + product;
    return saturating_to_i32(sum);
}

// (f × (value × k)) converted: the product value × k first, then f times it, both in single precision.
inline std::int32_t scaled_share(std::int32_t f, std::int32_t value, float k) {
    const float product = static_cast<float>(value) * k;
    const float share = static_cast<float>(f) * product;
    return saturating_to_i32(share);
}

// (value × k) converted, in single precision.
inline std::int32_t single_scaled(std::int32_t value, float k) {
    const float product = static_cast<float>(value) * k;
    return saturating_to_i32(product);
}

// The game's 32-bit integer sum, difference and product, wrapping on overflow.
constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

} // namespace tessary::interest27::native
