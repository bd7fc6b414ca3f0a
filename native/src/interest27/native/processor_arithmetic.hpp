#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// The processor's arithmetic as the game's code meets it, written without undefined behaviour: 32-bit
// integer sums and products that wrap, and the truncating float to 32-bit conversion.
namespace tessary::interest27::native {

// The low 32 bits of the sum, difference and product, as the processor's 32-bit add, sub and imul give
// them.
constexpr std::int32_t wrapping_add_i32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_sub_i32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_mul_i32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// The processor's truncating float to 32-bit conversion: toward zero, and the lowest value for NaN and for
// every value outside the signed 32-bit range.
inline std::int32_t truncating_to_i32(float value) {
    constexpr float LIMIT = 2147483648.0F;
    if (std::isnan(value) || value >= LIMIT || value < -LIMIT)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace tessary::interest27::native
