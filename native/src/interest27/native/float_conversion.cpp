#include "interest27/native/float_conversion.hpp"

#include <cmath>
#include <limits>

namespace tessary::interest27::native {

std::int32_t saturating_to_i32(float value) {
    // 2^31: the first float above the signed 32-bit range; -2^31 itself is in range.
    constexpr float LIMIT = 2147483648.0F;
    if (std::isnan(value)) return 0;
    if (value >= LIMIT) return std::numeric_limits<std::int32_t>::max();
    if (value < -LIMIT) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int32_t saturating_product(std::int32_t value, float factor) {
    const float product = static_cast<float>(value) * factor;
    return saturating_to_i32(product);
}

} // namespace tessary::interest27::native
