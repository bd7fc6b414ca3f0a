#pragma once

#include <algorithm>
#include <cstddef>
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

#include "interest27/native/eval_context.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// What memory_probe's port lines share: the words of a line, its numbers, the reading of a routine's
// arguments, the scope a routine runs in, the readers of the common forms of arguments and the printing of
// its answer (see memory_probe_script.hpp).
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
// A decimal number (such as -1.5 or 3.0e9) or nan, in single or double precision; `type` names the
// precision in the error of a value out of its range.
Parsed<float> parse_single(std::string_view word, std::string_view type);
Parsed<double> parse_double(std::string_view word, std::string_view type);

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
    // A single float as parse_single reads it.
    float f32(std::string_view what);
    // A record: the next word, exactly `fields` fields joined by commas, which the next `fields` readers
    // take in order, each field as that reader reads a word.
    void record(std::string_view what, std::size_t fields);
    // One word, kept for the whole run so that a refusal may refer to it.
    interest27::native::Refusal label();
    // The next word as written (empty when it is missing), for a form the caller reads itself.
    std::string_view word(std::string_view what);
    // Records the caller's error of an argument, unless one stands already.
    void fail(std::string error);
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

// What a port line runs against: the script's memory and the context of the last ctx line (all 0 before
// the first), whose module base is that of the module in force.
struct PortScope {
    const reader::MemorySource* source = nullptr;
    interest27::native::EvalContext context;
};

// Reads a routine's arguments from `args` and answers the run that prints its answer.
using PortReader = PortRun (*)(PortArguments& args, const PortScope& scope);

// What an argument is, as its error names it ("g1_person_team needs a person sub-object").
template <std::size_t N> struct What {
    char text[N];
    constexpr What(const char (&given)[N]) { std::copy_n(given, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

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
inline std::string hex_or_none(std::optional<std::uint64_t> value) {
    return value ? hex(*value) : nothing();
}
std::string single(float value);
std::string double_text(double value);
// A game date: its day word, then its year.
inline std::string game_date(interest27::native::GameDate date) {
    return decimal(date.day) + ' ' + decimal(date.year);
}

// `value` and the value as `print` prints it, or `refusal` and the refusal's text.
template <class T, class Print>
std::string port_answer(const interest27::native::Ported<T>& result, Print print) {
    if (!result) return fmt::format("refusal {}", result.error().text());
    if constexpr (std::is_void_v<T>)
        return "value " + print();
    else
        return "value " + print(*result);
}

// The readers of the routines whose arguments are object pointers, by the routine's form.
// Call(source, object, module base).
template <auto Call, auto Print, What Object = "a person sub-object">
PortRun on_object(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64(Object.view());
    return [scope, object] {
        return port_answer(Call(*scope.source, object, scope.context.module_base), Print);
    };
}

// Call(source, object): the routines that take no module base.
template <auto Call, auto Print, What Object>
PortRun on_plain_object(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64(Object.view());
    return [scope, object] { return port_answer(Call(*scope.source, object), Print); };
}

// Call(source, module base, object).
template <auto Call, auto Print, What Object>
PortRun on_based_object(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64(Object.view());
    return [scope, object] {
        return port_answer(Call(*scope.source, scope.context.module_base, object), Print);
    };
}

// Call(source, module base, first, second).
template <auto Call, What First, What Second, auto Print = boolean>
PortRun on_pair(PortArguments& args, const PortScope& scope) {
    std::uint64_t first = args.u64(First.view());
    std::uint64_t second = args.u64(Second.view());
    return [scope, first, second] {
        return port_answer(Call(*scope.source, scope.context.module_base, first, second), Print);
    };
}

// Call(source, context, object).
template <auto Call, auto Print, What Object>
PortRun on_context_object(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64(Object.view());
    return [scope, object] { return port_answer(Call(*scope.source, scope.context, object), Print); };
}

// Call(source, context, score): the routines of the running score.
template <auto Call> PortRun on_score(PortArguments& args, const PortScope& scope) {
    std::int32_t score = args.i32("a score");
    return [scope, score] { return port_answer(Call(*scope.source, scope.context, score), signed_decimal); };
}

} // namespace tessary::testkit::probe
