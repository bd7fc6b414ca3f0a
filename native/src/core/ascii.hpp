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

// The text without the ASCII white space (space, tab, line breaks, vertical tab, form feed) at either end.
constexpr std::string_view trim_ascii_space(std::string_view text) noexcept {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace tessary
