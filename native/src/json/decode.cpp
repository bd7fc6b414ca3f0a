/*
 * Turns parsed JSON values into scalars and gives the record, tuple, map and enumeration decoders
 * their view of a value. The integer decoders share one range-checking template, and the two
 * floating-point ones share decode_number. Objects are treated as a flat list of members in which
 * repeated keys survive, so find_member and distinct_members each settle which occurrence counts.
 * Apart from kind_of and size_of, the accessors in detail check nothing: callers establish the
 * kind and the index first.
 */
#include "json/decode.hpp"

#include <limits>
#include <unordered_map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tessary::json {
namespace {

using Members = std::vector<std::pair<const std::string, Value>>;

// Exposes the object's storage as a vector of pairs, which gives access by index. The value must
// be an object, since get_ptr returns null for any other type and the result is dereferenced at
// once.
const Members& members_of(const Value& object) noexcept {
    return static_cast<const Members&>(*object.get_ptr<const Value::object_t*>());
}

// An integer type's checks: floats are refused outright, integers must fit. The expected text is the
// type's own name ("i64", "u8").
template <class Int> Result<Int> decode_integer(const Value& value, std::string_view expected) {
    using Limits = std::numeric_limits<Int>;
    // The nlohmann parser stores non-negative integers as unsigned and negative ones as signed,
    // but a value built in code can hold a positive signed number, so the signed case handles both
    // signs.
    switch (value.type()) {
    case Value::value_t::number_unsigned: {
        auto number = value.get<std::uint64_t>();
        // Comparing as 64-bit unsigned keeps large numbers from wrapping before the test: for u8,
        // 300 is above 255 and is refused.
        if (number > static_cast<std::uint64_t>(Limits::max())) return fail(invalid_value(value, expected));
        return static_cast<Int>(number);
    }
    case Value::value_t::number_integer: {
        auto number = value.get<std::int64_t>();
        // The sign decides which limit applies. For i8, -128 fits and -129 does not; for u8, -1 is
        // refused by is_signed before any lower limit is compared.
        bool fits = number >= 0
                        ? static_cast<std::uint64_t>(number) <= static_cast<std::uint64_t>(Limits::max())
                        : Limits::is_signed && number >= static_cast<std::int64_t>(Limits::min());
        if (!fits) return fail(invalid_value(value, expected));
        return static_cast<Int>(number);
    }
    default:
        return fail(invalid_type(value, expected));
    }
}

// Integers beyond 2^53 may lose their lowest digits in the conversion; this is accepted without an
// error.
Result<double> decode_number(const Value& value, std::string_view expected) {
    switch (value.type()) {
    case Value::value_t::number_unsigned:
        return static_cast<double>(value.get<std::uint64_t>());
    case Value::value_t::number_integer:
        return static_cast<double>(value.get<std::int64_t>());
    case Value::value_t::number_float:
        return value.get<double>();
    default:
        return fail(invalid_type(value, expected));
    }
}

} // namespace

// Searching from the back makes the first hit the last occurrence. The pointer leads into the
// object and is good only while that object lives unchanged.
const Value* find_member(const Value& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const Members& members = members_of(object);
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

namespace detail {

// Both integer storage forms become one kind, so callers need not know how a number was stored.
// Other takes what is left, such as nlohmann's binary values.
Kind kind_of(const Value& value) noexcept {
    switch (value.type()) {
    case Value::value_t::null:
        return Kind::Null;
    case Value::value_t::boolean:
        return Kind::Boolean;
    case Value::value_t::number_unsigned:
    case Value::value_t::number_integer:
        return Kind::Integer;
    case Value::value_t::number_float:
        return Kind::Float;
    case Value::value_t::string:
        return Kind::String;
    case Value::value_t::array:
        return Kind::Array;
    case Value::value_t::object:
        return Kind::Object;
    default:
        return Kind::Other;
    }
}

// Scalars and null give 0, so this one may be called on a value of any kind.
std::size_t size_of(const Value& value) noexcept {
    if (value.is_array()) return value.get_ptr<const Value::array_t*>()->size();
    if (value.is_object()) return members_of(value).size();
    return 0;
}

// The index must be below size_of(array); the vector is not bounds-checked.
const Value& element_at(const Value& array, std::size_t index) noexcept {
    return (*array.get_ptr<const Value::array_t*>())[index];
}

// The view points at the key inside the object, so it must not outlive it.
std::string_view member_key(const Value& object, std::size_t index) noexcept {
    return members_of(object)[index].first;
}

const Value& member_value(const Value& object, std::size_t index) noexcept {
    return members_of(object)[index].second;
}

// Requires a string value, and the view borrows that value's own text.
std::string_view string_of(const Value& string) noexcept {
    return *string.get_ptr<const std::string*>();
}

// For the keys a, b, a the loop first builds [0, 1]; the second a then overwrites the entry at
// place 0 with its own index, giving [2, 1].
std::vector<std::size_t> distinct_members(const Value& object) {
    const Members& members = members_of(object);
    std::vector<std::size_t> out;
    out.reserve(members.size());
    // The views borrow the members' keys, which stay put because the object is not changed here.
    std::unordered_map<std::string_view, std::size_t> slot_of_key; // key -> its entry in out
    for (std::size_t i = 0; i < members.size(); ++i) {
        // out.size() is the place a new key is about to take; for a known key try_emplace ignores
        // it and returns the earlier place.
        auto [it, inserted] = slot_of_key.try_emplace(members[i].first, out.size());
        if (inserted)
            out.push_back(i);
        else
            out[it->second] = i;
    }
    return out;
}

std::string record_expectation(std::string_view name) {
    return fmt::format("struct {}", name);
}

// Only a count of 1 takes the singular, so 0 reads "with 0 elements".
std::string record_length_expectation(std::string_view name, std::size_t count) {
    if (count == 1) return fmt::format("struct {} with 1 element", name);
    return fmt::format("struct {} with {} elements", name, count);
}

std::string tuple_expectation(std::size_t count) {
    return fmt::format("a tuple of size {}", count);
}

} // namespace detail

Result<std::string> Decoder<std::string>::decode(const Value& value) {
    if (!value.is_string()) return fail(invalid_type(value, "a string"));
    return value.get_ref<const std::string&>();
}

Result<bool> Decoder<bool>::decode(const Value& value) {
    if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
    return value.get<bool>();
}

Result<std::int8_t> Decoder<std::int8_t>::decode(const Value& value) {
    return decode_integer<std::int8_t>(value, "i8");
}
Result<std::int16_t> Decoder<std::int16_t>::decode(const Value& value) {
    return decode_integer<std::int16_t>(value, "i16");
}
Result<std::int32_t> Decoder<std::int32_t>::decode(const Value& value) {
    return decode_integer<std::int32_t>(value, "i32");
}
Result<std::int64_t> Decoder<std::int64_t>::decode(const Value& value) {
    return decode_integer<std::int64_t>(value, "i64");
}
Result<std::uint8_t> Decoder<std::uint8_t>::decode(const Value& value) {
    return decode_integer<std::uint8_t>(value, "u8");
}
Result<std::uint16_t> Decoder<std::uint16_t>::decode(const Value& value) {
    return decode_integer<std::uint16_t>(value, "u16");
}
Result<std::uint32_t> Decoder<std::uint32_t>::decode(const Value& value) {
    return decode_integer<std::uint32_t>(value, "u32");
}
Result<std::uint64_t> Decoder<std::uint64_t>::decode(const Value& value) {
    return decode_integer<std::uint64_t>(value, "u64");
}

Result<double> Decoder<double>::decode(const Value& value) {
    return decode_number(value, "f64");
}

// The number is read as a double first, but a wrong type is still reported against "f32".
Result<float> Decoder<float>::decode(const Value& value) {
    // Narrowed as the original narrows: rounded, out-of-range values becoming infinite.
    return static_cast<float>(TRY(decode_number(value, "f32")));
}

// Returns a copy, so the result does not depend on the source value, and null is accepted like
// anything else.
Result<Value> Decoder<Value>::decode(const Value& value) {
    return value;
}

} // namespace tessary::json
