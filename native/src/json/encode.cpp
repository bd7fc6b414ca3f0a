#include "json/encode.hpp"

#include <charconv>

namespace tessary::json::detail {

double widen_float(float value) {
    // Through the float's shortest decimal form; from_chars, unlike strtod, ignores the locale.
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    double wide = 0;
    std::from_chars(buffer, end, wide);
    return wide;
}

} // namespace tessary::json::detail
