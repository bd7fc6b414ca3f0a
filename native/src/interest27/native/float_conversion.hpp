#pragma once

#include <cstdint>

// The float-to-integer conversion the game's code writes out by hand where a product may leave the 32-bit
// range: toward zero, with out-of-range values held at the nearest bound and NaN giving 0. (The processor's
// own conversion, which gives the lowest value for both, is `truncating_to_i32`.)
namespace tessary::interest27::native {

std::int32_t saturating_to_i32(float value);

// value x factor in single precision (the value converted to a float first), converted back saturating.
std::int32_t saturating_product(std::int32_t value, float factor);

} // namespace tessary::interest27::native
