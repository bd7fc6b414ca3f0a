/*
 * Turns decoder failures into message strings. invalid_type() and invalid_value() pass the
 * offending value through describe_unexpected(), which hands floats to format_float() and strings
 * to debug_quote(); unknown_variant() and unknown_field() list the accepted names through
 * one_of(). Nothing is kept between calls, so their order is free. A change to one helper's output
 * shows in each message built on it.
 */
#include "json/describe.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/panic.hpp"
#include "core/utf8.hpp"
#include "json/unicode_escapes.hpp"

namespace tessary::json {

std::string describe_unexpected(const Value& value) {
    switch (value.type()) {
    case Value::value_t::null:
        return "null";
    case Value::value_t::boolean:
        return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // Unsigned and signed integers are read through separate types because neither range covers
    // the other: 18446744073709551615 needs uint64_t, -5 needs int64_t.
    case Value::value_t::number_unsigned:
        return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case Value::value_t::number_integer:
        return fmt::format("integer `{}`", value.get<std::int64_t>());
    case Value::value_t::number_float:
        return fmt::format("floating point `{}`", format_float(value.get<double>()));
    case Value::value_t::string:
        return "string " + debug_quote(value.get_ref<const std::string&>());
    case Value::value_t::array:
        return "sequence";
    case Value::value_t::object:
        return "map";
    case Value::value_t::binary:
        return "byte array";
    case Value::value_t::discarded:
        // Leaves the switch for the panic; the other cases return. With no default label, a
        // compiler that checks enum switches can point out a kind added later.
        break;
    }
    PANIC("a discarded JSON value reached the decoder");
}

std::string format_float(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // signbit() also sees the sign of -0.0, which `value < 0` would miss, so negative zero comes
    // out as "-0.0".
    std::string out = std::signbit(value) ? "-" : "";
    value = std::fabs(value);
    if (value == 0) return out + "0.0";

    // The shortest round-trip digits, read back out of scientific notation: d.ddde±x.
    char buffer[32];
    // The longest result has 17 digits, a point and an exponent like e-308, 23 characters in all,
    // so 32 bytes are enough. to_chars writes no terminating zero; the returned pointer marks the
    // end.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    auto e = scientific.find('e');
    std::string digits(scientific.substr(0, 1));
    // A single digit comes without a point: in "2e+01" the e is at index 1. In "1.5e-07" it is at
    // 3, and the digits become "15".
    if (e > 1) digits.append(scientific.substr(2, e - 2));
    int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());

    // value = 0.digits × 10^point; the layout thresholds are those of the original's float printer.
    int length = static_cast<int>(digits.size());
    int point = exponent + 1;
    int trailing = point - length; // power of ten after the last digit
    // Whole numbers: 1500 has digits "15" and point 4, so trailing is 2 and the result "1500.0".
    // 1e15 has point 16 and is still written out; 1e16 has point 17 and becomes "1e16".
    if (trailing >= 0 && point <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(trailing), '0');
        out += ".0";
    } else if (point > 0 && point <= 16) {
        // The point falls inside the digits: 123.45 has digits "12345" and point 3.
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        // Small fractions: 0.001 has point -2, so two zeros go before the "1". 1e-5 (point -4)
        // still lands here, while 1e-6 (point -5) takes the exponent form.
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        // One digit stands before the decimal point here, so the exponent is one less than point:
        // 1.5e-7 has point -6.
        out += fmt::format("e{}", point - 1);
    }
    return out;
}

std::string debug_quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for_each_code_point(text, [&](char32_t code, std::string_view bytes) {
        switch (code) {
        case U'\0':
            out += "\\0";
            return;
        case U'\t':
            out += "\\t";
            return;
        case U'\r':
            out += "\\r";
            return;
        case U'\n':
            out += "\\n";
            return;
        case U'\\':
            out += "\\\\";
            return;
        case U'"':
            out += "\\\"";
            return;
        default:
            break;
        }
        // UTF-8 needs at least two bytes for a code of 0x80 or more, so a single byte reported
        // with such a code is malformed input.
        if (bytes.size() == 1 && code >= 0x80) {
            out += "\uFFFD"; // not UTF-8; a Rust string cannot hold it, so show what a lossy read would
        } else if (needs_unicode_escape(code)) {
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code));
        } else {
            out += bytes;
        }
    });
    out += '"';
    return out;
}

// An empty list panics instead of giving a half sentence, so callers with a possibly empty list
// must test for that first.
std::string one_of(std::span<const std::string_view> names) {
    switch (names.size()) {
    case 0:
        PANIC("one_of needs at least one name");
    case 1:
        return fmt::format("`{}`", names[0]);
    case 2:
        return fmt::format("`{}` or `{}`", names[0], names[1]);
    default:
        break;
    }
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("`{}`", names[i]);
    }
    return out;
}

std::string invalid_type(const Value& unexpected, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe_unexpected(unexpected), expected);
}

std::string invalid_value(const Value& unexpected, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", describe_unexpected(unexpected), expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
    // Must come before one_of(), which panics on an empty list.
    if (expected.empty()) return fmt::format("unknown variant `{}`, there are no variants", variant);
    return fmt::format("unknown variant `{}`, expected {}", variant, one_of(expected));
}

std::string unknown_field(std::string_view field, std::span<const std::string_view> expected) {
    if (expected.empty()) return fmt::format("unknown field `{}`, there are no fields", field);
    return fmt::format("unknown field `{}`, expected {}", field, one_of(expected));
}

std::string missing_field(std::string_view field) {
    return fmt::format("missing field `{}`", field);
}

std::string duplicate_field(std::string_view field) {
    return fmt::format("duplicate field `{}`", field);
}

} // namespace tessary::json
