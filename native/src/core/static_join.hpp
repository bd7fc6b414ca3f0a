#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

// Compile-time concatenation of text constants, for SQL fragments built from other fragments so that each
// piece is written once. The parts are references to string_view constants with static storage.
namespace tessary {

namespace detail {
template <const std::string_view&... Parts>
inline constexpr auto joined_storage = [] {
    std::array<char, (Parts.size() + ... + 0)> out{};
    std::size_t at = 0;
    ((std::copy(Parts.begin(), Parts.end(), out.begin() + at), at += Parts.size()), ...);
    return out;
}();
} // namespace detail

// The parts written one after the other, as one constant.
template <const std::string_view&... Parts>
inline constexpr std::string_view static_join{detail::joined_storage<Parts...>.data(),
                                              detail::joined_storage<Parts...>.size()};

} // namespace tessary
