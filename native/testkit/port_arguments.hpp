#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "interest27/native/refusal.hpp"

// What memory_probe's port lines share: the words of a line, its numbers, the reading of a routine's
// arguments and the printing of its answer (see memory_probe_script.hpp).
namespace tessary::testkit::probe {

using Words = std::vector<std::string_view>;
template <class T> using Parsed = std::expected<T, std::string>;

// A number as written: its sign and magnitude, so that each use judges its own range.
struct Number {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

// Decimal (a leading `-` allowed) or 0x hexadecimal.
Parsed<Number> parse_number(std::string_view word);
Parsed<std::uint64_t> parse_unsigned(std::string_view word, std::string_view what);

// A port line's arguments (the words after the routine's name), read in order; the first error stands.
// A reader that fails answers 0 (or "no label"): the caller asks error() before it runs anything.
class PortArguments {
public:
    PortArguments(const Words& words, std::set<std::string, std::less<>>& labels)
        : words_(words), labels_(labels) {}

    std::uint64_t u64(std::string_view what) { return bounded(what, ~std::uint64_t{0}); }
    std::uint32_t u32(std::string_view what) { return static_cast<std::uint32_t>(bounded(what, 0xffffffff)); }
    std::uint16_t u16(std::string_view what) { return static_cast<std::uint16_t>(bounded(what, 0xffff)); }
    std::uint8_t u8(std::string_view what) { return static_cast<std::uint8_t>(bounded(what, 0xff)); }
    std::int16_t i16(std::string_view what) { return static_cast<std::int16_t>(signed_bounded(what, 15)); }
    std::int32_t i32(std::string_view what) { return static_cast<std::int32_t>(signed_bounded(what, 31)); }
    // 0 or 1.
    bool boolean(std::string_view what) { return bounded(what, 1) != 0; }
    // A record: the next word, exactly `fields` fields joined by commas, which the next `fields` readers
    // take in order, each field as that reader reads a word.
    void record(std::string_view what, std::size_t fields);
    // One word, kept for the whole run so that a refusal may refer to it.
    interest27::native::Refusal label();
    // The error of the first argument that failed, else one about words left over.
    std::optional<std::string> error() const;

private:
    std::optional<std::string_view> next(std::string_view what);
    std::uint64_t bounded(std::string_view what, std::uint64_t bound);
    // A signed value of `bits` bits and a sign: -2^bits up to 2^bits - 1.
    std::int64_t signed_bounded(std::string_view what, unsigned bits);

    const Words& words_;
    std::set<std::string, std::less<>>& labels_;
    std::size_t at_ = 2;
    // The fields of the record being read, and the next one.
    Words fields_;
    std::size_t field_at_ = 0;
    std::optional<std::string> error_;
};

// A port line's run, once its arguments are read: the answer line without its newline.
using PortRun = std::function<std::string()>;

// The printers of a routine's value.
inline std::string hex(std::uint64_t value) {
    return fmt::format("{:#x}", value);
}
inline std::string decimal(std::uint64_t value) {
    return fmt::format("{}", value);
}
inline std::string signed_decimal(std::int64_t value) {
    return fmt::format("{}", value);
}
inline std::string boolean(bool value) {
    return value ? "true" : "false";
}
inline std::string nothing() {
    return "none";
}
std::string single(float value);

// `value` and the value as `print` prints it, or `refusal` and the refusal's text.
template <class T, class Print>
std::string port_answer(const interest27::native::Ported<T>& result, Print print) {
    if (!result) return fmt::format("refusal {}", result.error().text());
    if constexpr (std::is_void_v<T>)
        return "value " + print();
    else
        return "value " + print(*result);
}

} // namespace tessary::testkit::probe
