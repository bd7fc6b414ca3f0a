#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Windows compares file, module and registry names without regard to ASCII letter case; other bytes
// compare as they stand.
namespace tessary {

constexpr char ascii_lower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string to_lower_ascii(std::string_view text) {
    std::string lowered(text);
    std::ranges::transform(lowered, lowered.begin(), ascii_lower);
    return lowered;
}

constexpr bool equals_ascii_ci(std::string_view a, std::string_view b) noexcept {
    return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

} // namespace tessary
