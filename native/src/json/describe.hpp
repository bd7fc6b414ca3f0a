#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "json/value.hpp"

// The decoder's error texts. They are the texts of the system's original JSON layer (serde with
// serde_json values), reproduced byte for byte because the page and its users see them.
namespace tessary::json {

// How a value the decoder did not expect is named: "null", "boolean `true`", "integer `-5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_unexpected(const Value& value);

// A double in the shortest form that reads back to the same value, always with a decimal point or an
// exponent: 2.0 -> "2.0", 0.001 -> "0.001", 1e20 -> "1e20", 1.5e-7 -> "1.5e-7", NaN -> "NaN", "inf", "-inf".
std::string format_float(double value);

// Text quoted as Rust's `{:?}` quotes a string: \" \\ \n \r \t \0 as short escapes, control, invisible and
// combining characters as \u{1b}-style escapes, every other character as it stands.
std::string debug_quote(std::string_view text);

// The list of accepted names: "`a`", "`a` or `b`", "one of `a`, `b`, `c`". At least one name.
std::string one_of(std::span<const std::string_view> names);

// "invalid type: {unexpected}, expected {expected}"
std::string invalid_type(const Value& unexpected, std::string_view expected);
// "invalid value: {unexpected}, expected {expected}"
std::string invalid_value(const Value& unexpected, std::string_view expected);
// "invalid length {length}, expected {expected}"
std::string invalid_length(std::size_t length, std::string_view expected);
// "unknown variant `{variant}`, expected {one_of}" or "..., there are no variants"
std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected);
// "unknown field `{field}`, expected {one_of}" or "..., there are no fields"
std::string unknown_field(std::string_view field, std::span<const std::string_view> expected);
// "missing field `{field}`"
std::string missing_field(std::string_view field);
// "duplicate field `{field}`"
std::string duplicate_field(std::string_view field);

} // namespace tessary::json
