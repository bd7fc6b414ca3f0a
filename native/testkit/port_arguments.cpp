/*
 * Turns the words of a port line into typed values. The parse functions judge one word and return
 * either a number or an error text, while PortArguments walks the line and passes each word to
 * them. Every reader draws through next, which yields nothing once error_ is set, so the first
 * failure stands and later readers answer 0 or an empty word without moving on. Callers therefore
 * read all the arguments first and ask error() before they use any of them.
 */
#include "port_arguments.hpp"

#include <charconv>
#include <cstdio>
#include <limits>
#include <utility>

namespace tessary::testkit::probe {

// The sign and the 0x prefix are alternatives: "-0x10" drops its minus, is read in base 10, stops
// at the x and is refused. "0x" alone leaves no digits and is refused too.
Parsed<Number> parse_number(std::string_view word) {
    Number number;
    std::string_view digits = word;
    int base = 10;
    if (digits.starts_with("0x")) {
        digits.remove_prefix(2);
        base = 16;
    } else if (digits.starts_with('-')) {
        digits.remove_prefix(1);
        number.negative = true;
    }
    auto fail = [&] { return std::unexpected(fmt::format("\"{}\" is not a number", word)); };
    // from_chars would take a sign of its own.
    if (digits.empty() || digits.front() == '-' || digits.front() == '+') return fail();
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number.magnitude, base);
    if (error == std::errc::result_out_of_range)
        return std::unexpected(fmt::format("{} does not fit in 64 bits", word));
    // Parsing stops quietly at the first character that is no digit, so "12ab" would pass as 12
    // without the check that the whole word was used.
    if (error != std::errc() || end != digits.data() + digits.size()) return fail();
    return number;
}

Parsed<std::uint64_t> parse_unsigned(std::string_view word, std::string_view what) {
    auto number = parse_number(word);
    if (!number) return std::unexpected(number.error());
    // "-0" passes as 0; only a negative number other than zero is refused.
    if (number->negative && number->magnitude != 0)
        return std::unexpected(fmt::format("{} cannot be negative ({})", what, word));
    return number->magnitude;
}

namespace {
namespace floats {

template <class Float> Parsed<Float> parse_float(std::string_view word, std::string_view type) {
    if (word == "nan") return std::numeric_limits<Float>::quiet_NaN();
    Float value;
    // Digits, a point, an exponent and a leading minus only: no inf, no hexadecimal, no plus in front.
    bool decimal = !word.empty() && word.front() != '+' &&
                   word.find_first_not_of("0123456789.eE+-") == std::string_view::npos;
    // The character check alone is not enough: "1-2" passes it, but parsing stops at the minus and
    // the unread rest refuses the word. "inf" is the opposite case, parsed without error yet
    // refused because its letters are not allowed.
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (!decimal || (error == std::errc() && end != word.data() + word.size()) ||
        error == std::errc::invalid_argument)
        return std::unexpected(fmt::format("\"{}\" is not a decimal number or nan", word));
    if (error == std::errc::result_out_of_range)
        return std::unexpected(fmt::format("{} is out of range for {}", word, type));
    return value;
}

} // namespace floats
} // namespace

Parsed<float> parse_single(std::string_view word, std::string_view type) {
    return floats::parse_float<float>(word, type);
}

Parsed<double> parse_double(std::string_view word, std::string_view type) {
    return floats::parse_float<double>(word, type);
}

float PortArguments::f32(std::string_view what) {
    auto word = next(what);
    if (!word) return 0;
    auto value = parse_single(*word, what);
    if (!value) {
        error_ = value.error();
        return 0;
    }
    return *value;
}

interest27::native::Refusal PortArguments::label() {
    auto word = next("a label");
    if (!word) return interest27::native::Refusal{"no label"};
    // A repeated label yields the string already in the set. Set elements stay where they are as
    // others are added, so a refusal made earlier keeps a valid text.
    auto kept = labels_.emplace(*word).first;
    return interest27::native::Refusal::lasting(*kept);
}

std::string_view PortArguments::word(std::string_view what) {
    return next(what).value_or(std::string_view{});
}

void PortArguments::fail(std::string error) {
    if (!error_) error_ = std::move(error);
}

std::optional<std::string> PortArguments::error() const {
    if (error_) return error_;
    // Words 0 and 1 come before the arguments, word 1 being the routine's name, so at_ starts at 2
    // and anything left from at_ on is surplus.
    if (at_ < words_.size())
        return fmt::format("unexpected word \"{}\" after the arguments of {}", words_[at_], words_[1]);
    return std::nullopt;
}

void PortArguments::record(std::string_view what, std::size_t fields) {
    auto word = next(what);
    if (!word) return;
    Words split;
    for (std::string_view rest = *word;;) {
        std::size_t comma = rest.find(',');
        // Empty fields count: "1,,2" splits into three with the middle one empty, and an empty
        // word into one. After the last comma, substr with npos takes the whole rest.
        split.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (split.size() != fields) {
        error_ =
            fmt::format("{} is {} fields joined by commas, not {} ({})", what, fields, split.size(), *word);
        return;
    }
    fields_ = std::move(split);
    field_at_ = 0;
}

std::optional<std::string_view> PortArguments::next(std::string_view what) {
    if (error_) return std::nullopt;
    // Fields of the current record come before further words, which lets the same readers serve
    // both. When the fields run out, reading goes on with the word after the record.
    if (field_at_ < fields_.size()) return fields_[field_at_++];
    if (at_ >= words_.size()) {
        error_ = fmt::format("{} needs {}", words_[1], what);
        return std::nullopt;
    }
    return words_[at_++];
}

std::uint64_t PortArguments::bounded(std::string_view what, std::uint64_t bound) {
    auto word = next(what);
    if (!word) return 0;
    auto value = parse_unsigned(*word, what);
    if (!value) {
        error_ = value.error();
        return 0;
    }
    if (*value > bound) {
        error_ = fmt::format("{} is out of range ({})", what, *word);
        return 0;
    }
    return *value;
}

std::int64_t PortArguments::signed_bounded(std::string_view what, unsigned bits) {
    auto word = next(what);
    if (!word) return 0;
    auto number = parse_number(*word);
    if (!number) {
        error_ = number.error();
        return 0;
    }
    // The negative side reaches one further than the positive: with 15 bits the bound is 32768, so
    // -32768 is accepted and 32768 refused. The magnitude is at most 2^31 for the widths used
    // here, so negating it as 64 bits cannot overflow.
    std::uint64_t bound = std::uint64_t{1} << bits;
    if (number->negative ? number->magnitude > bound : number->magnitude >= bound) {
        error_ = fmt::format("{} is out of range ({})", what, *word);
        return 0;
    }
    auto magnitude = static_cast<std::int64_t>(number->magnitude);
    return number->negative ? -magnitude : magnitude;
}

// Nine significant digits are enough for any finite float to read back as the same value;
// double_text needs seventeen for a double.
std::string single(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string double_text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace tessary::testkit::probe
