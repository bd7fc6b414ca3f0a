#include "memory_probe_script.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "native_exec/machine.hpp"
#include "plausible_read.hpp"

namespace tessary::testkit {

namespace {

using Words = std::vector<std::string_view>;
template <class T> using Parsed = std::expected<T, std::string>;

Words split(std::string_view line) {
    constexpr std::string_view blanks = " \t\r\v\f";
    Words words;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(blanks, at)) != std::string_view::npos) {
        std::size_t end = line.find_first_of(blanks, at);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// A number as written: its sign and magnitude, so that each use judges its own range.
struct Number {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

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
    if (error != std::errc() || end != digits.data() + digits.size()) return fail();
    return number;
}

Parsed<std::uint64_t> parse_unsigned(std::string_view word, std::string_view what) {
    auto number = parse_number(word);
    if (!number) return std::unexpected(number.error());
    if (number->negative && number->magnitude != 0)
        return std::unexpected(fmt::format("{} cannot be negative ({})", what, word));
    return number->magnitude;
}

// A 64-bit argument: any unsigned value, or a negative one down to -2^63 (two's complement).
Parsed<std::uint64_t> parse_argument(std::string_view word) {
    auto number = parse_number(word);
    if (!number) return std::unexpected(number.error());
    if (!number->negative) return number->magnitude;
    if (number->magnitude > (std::uint64_t{1} << 63))
        return std::unexpected(fmt::format("{} does not fit in 64 bits", word));
    return ~number->magnitude + 1;
}

// A number, or base+N: the module base in force plus N.
Parsed<std::uint64_t> parse_address(std::string_view word, std::uint64_t module_base) {
    if (word.starts_with("base+")) {
        auto offset = parse_unsigned(word.substr(5), "an offset from the base");
        if (!offset) return std::unexpected(offset.error());
        if (*offset > std::numeric_limits<std::uint64_t>::max() - module_base)
            return std::unexpected(fmt::format("{} passes the top of the address space", word));
        return module_base + *offset;
    }
    return parse_unsigned(word, "an address");
}

struct IntegerType {
    std::string_view name;
    unsigned bytes;
    bool is_signed;
};

constexpr IntegerType INTEGER_TYPES[] = {
    {"u8", 1, false}, {"u16", 2, false}, {"u32", 4, false}, {"u64", 8, false},
    {"i8", 1, true},  {"i16", 2, true},  {"i32", 4, true},  {"i64", 8, true},
};

// The value's low bytes, little-endian, when it lies in the type's range.
Parsed<std::vector<std::uint8_t>> integer_bytes(const IntegerType& type, std::string_view word) {
    auto number = parse_number(word);
    if (!number) return std::unexpected(number.error());
    unsigned bits = type.bytes * 8;
    std::uint64_t unsigned_max = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    std::uint64_t positive_max = type.is_signed ? unsigned_max >> 1 : unsigned_max;
    std::uint64_t negative_max = type.is_signed ? positive_max + 1 : 0;
    bool in_range = number->negative ? number->magnitude <= negative_max : number->magnitude <= positive_max;
    if (!in_range) return std::unexpected(fmt::format("{} is out of range for {}", word, type.name));
    std::uint64_t value = number->negative ? ~number->magnitude + 1 : number->magnitude;
    std::vector<std::uint8_t> bytes(type.bytes);
    for (unsigned i = 0; i < type.bytes; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

// A decimal number (such as -1.5 or 3.0e9) or nan, as the type's little-endian bytes.
template <class Float>
Parsed<std::vector<std::uint8_t>> float_bytes(std::string_view type, std::string_view word) {
    Float value;
    if (word == "nan") {
        value = std::numeric_limits<Float>::quiet_NaN();
    } else {
        // Digits, a point, an exponent and a leading minus only: no inf, no hexadecimal, no plus in front.
        bool decimal = !word.empty() && word.front() != '+' &&
                       word.find_first_not_of("0123456789.eE+-") == std::string_view::npos;
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (!decimal || (error == std::errc() && end != word.data() + word.size()) ||
            error == std::errc::invalid_argument)
            return std::unexpected(fmt::format("\"{}\" is not a decimal number or nan", word));
        if (error == std::errc::result_out_of_range)
            return std::unexpected(fmt::format("{} is out of range for {}", word, type));
    }
    auto bits = std::bit_cast<std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>>(value);
    std::vector<std::uint8_t> bytes(sizeof(Float));
    for (std::size_t i = 0; i < sizeof(Float); ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return bytes;
}

// An even number of hexadecimal digits without 0x: the bytes in order.
Parsed<std::vector<std::uint8_t>> hex_bytes(std::string_view word) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    bool hex =
        word.size() % 2 == 0 && std::all_of(word.begin(), word.end(), [&](char c) { return digit(c) >= 0; });
    if (!hex) return std::unexpected(fmt::format("\"{}\" is not an even number of hexadecimal digits", word));
    std::vector<std::uint8_t> bytes(word.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(digit(word[2 * i]) << 4 | digit(word[2 * i + 1]));
    return bytes;
}

// The bytes a memory line stores, or nothing when its first word names no memory type.
std::optional<Parsed<std::vector<std::uint8_t>>> value_bytes(std::string_view type, std::string_view word) {
    for (const auto& integer : INTEGER_TYPES)
        if (integer.name == type) return integer_bytes(integer, word);
    if (type == "f32") return float_bytes<float>(type, word);
    if (type == "f64") return float_bytes<double>(type, word);
    if (type == "bytes") return hex_bytes(word);
    return std::nullopt;
}

bool is_memory_type(std::string_view word) {
    if (word == "f32" || word == "f64" || word == "bytes") return true;
    return std::any_of(std::begin(INTEGER_TYPES), std::end(INTEGER_TYPES),
                       [&](const IntegerType& type) { return type.name == word; });
}

constexpr std::uint64_t PROBE_MODULE_BASE = 0x180000000;
constexpr std::uint64_t PROBE_MODULE_SIZE = 0x6000000;

// A script's run: its memory and the module in force.
class MemoryProbe {
public:
    int run(std::istream& script, std::ostream& out, std::ostream& err);

private:
    using Words = std::vector<std::string_view>;
    // Each runs one line; its error, if it has one.
    std::optional<std::string> line(const Words& words, std::ostream& out);
    std::optional<std::string> memory_line(const Words& words);
    std::optional<std::string> module_line(const Words& words);
    std::optional<std::string> call_line(const Words& words, std::ostream& out);

    SegmentMemory memory_;
    std::uint64_t module_base_ = PROBE_MODULE_BASE;
    std::uint64_t module_size_ = PROBE_MODULE_SIZE;
};

} // namespace

std::optional<std::string> MemoryProbe::line(const Words& words, std::ostream& out) {
    std::string_view kind = words[0];
    if (is_memory_type(kind)) return memory_line(words);
    if (kind == "module") return module_line(words);
    if (kind == "call") return call_line(words, out);
    return fmt::format("unknown line type \"{}\"", kind);
}

std::optional<std::string> MemoryProbe::memory_line(const Words& words) {
    if (words.size() < 3) return fmt::format("{} needs an address and a value", words[0]);
    if (words.size() > 3) return fmt::format("unexpected word \"{}\" after the value", words[3]);
    auto address = parse_address(words[1], module_base_);
    if (!address) return address.error();
    auto bytes = *value_bytes(words[0], words[2]);
    if (!bytes) return bytes.error();
    if (bytes->size() - 1 > ~*address)
        return fmt::format("{} bytes at {} pass the top of the address space", bytes->size(), words[1]);
    memory_.write(*address, *bytes);
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::module_line(const Words& words) {
    if (words.size() < 3) return "module needs a base and a size";
    if (words.size() > 3) return fmt::format("unexpected word \"{}\" after the module's size", words[3]);
    auto base = parse_unsigned(words[1], "the module's base");
    if (!base) return base.error();
    auto size = parse_unsigned(words[2], "the module's size");
    if (!size) return size.error();
    if (*size > std::numeric_limits<std::uint64_t>::max() - *base)
        return "the module's end passes the top of the address space";
    module_base_ = *base;
    module_size_ = *size;
    return std::nullopt;
}

std::optional<std::string> MemoryProbe::call_line(const Words& words, std::ostream& out) {
    if (words.size() < 2) return "call needs an address";
    auto entry = parse_address(words[1], module_base_);
    if (!entry) return entry.error();
    std::vector<std::uint64_t> arguments;
    for (std::size_t i = 2; i < words.size(); ++i) {
        auto argument = parse_argument(words[i]);
        if (!argument) return argument.error();
        arguments.push_back(*argument);
    }
    // A fresh machine over a fresh page source of the memory as it stands: nothing carries over from one
    // call to the next. An empty wall, hooks that decline every address.
    native_exec::PageSource pages(memory_, module_base_, module_base_ + module_size_);
    native_exec::Machine machine(pages, 0, 0, native_exec::DEFAULT_BUDGET);
    native_exec::NoHooks hooks;
    auto result = machine.call(*entry, arguments, hooks);
    if (result)
        out << fmt::format("rax {:#x}\n", *result);
    else
        out << "stop " << result.error().to_string() << '\n';
    return std::nullopt;
}

int MemoryProbe::run(std::istream& script, std::ostream& out, std::ostream& err) {
    std::string text;
    for (std::uint64_t number = 1; std::getline(script, text); ++number) {
        Words words = split(text);
        if (words.empty() || words[0].starts_with('#')) continue;
        if (auto error = line(words, out)) {
            out.flush();
            err << "error " << number << ": " << *error << '\n';
            return 2;
        }
    }
    return 0;
}

int run_memory_probe_script(std::istream& script, std::ostream& out, std::ostream& err) {
    MemoryProbe probe;
    return probe.run(script, out, err);
}

} // namespace tessary::testkit
