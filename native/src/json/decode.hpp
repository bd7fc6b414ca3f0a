#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "json/describe.hpp"
#include "json/record.hpp"
#include "json/value.hpp"

// Strict decoding of JSON values into typed arguments and records. Every failure is the one text the
// system reports for it ("invalid type: floating point `1.5`, expected i64", "missing field `uid`", ...);
// errors inside nested values pass through unchanged, with no path added.
//
// This header needs only the forward declaration of Value: the value is inspected through the small
// out-of-line accessors of `detail`, so command files can include it cheaply.
namespace tessary::json {

// Decodes one kind of value; specialise it to teach decode() a new type.
template <class T> struct Decoder;

template <class T> Result<T> decode(const Value& value) {
    return Decoder<T>::decode(value);
}

// The value of the last member named key (a map read from text keeps the last of repeated keys), or
// nullptr when there is none or when object is not an object.
const Value* find_member(const Value& object, std::string_view key);

namespace detail {

enum class Kind : unsigned char { Null, Boolean, Integer, Float, String, Array, Object, Other };

Kind kind_of(const Value& value) noexcept;
// The number of elements of an array or members of an object (repeated keys counted each time).
std::size_t size_of(const Value& value) noexcept;
const Value& element_at(const Value& array, std::size_t index) noexcept;
std::string_view member_key(const Value& object, std::size_t index) noexcept;
const Value& member_value(const Value& object, std::size_t index) noexcept;
std::string_view string_of(const Value& string) noexcept;

// The members of an object as a map read from text sees them: one entry per distinct key, at the place
// of its first occurrence, holding the index of its last occurrence (whose value counts).
std::vector<std::size_t> distinct_members(const Value& object);

// "struct {name}" and "struct {name} with {count} elements" (or "with 1 element").
std::string record_expectation(std::string_view name);
std::string record_length_expectation(std::string_view name, std::size_t count);

template <class M> inline constexpr bool is_optional = false;
template <class M> inline constexpr bool is_optional<std::optional<M>> = true;

template <class T>
inline constexpr std::size_t field_count =
    std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

template <class T> constexpr bool denies_unknown_fields() {
    if constexpr (requires { Record<T>::unknown_fields; })
        return Record<T>::unknown_fields == UnknownFields::Deny;
    else
        return false;
}

template <class T, std::size_t I> VoidResult decode_field(T& out, const Value& value) {
    constexpr const auto& field = std::get<I>(Record<T>::fields);
    using Member = typename std::remove_cvref_t<decltype(field)>::member_type;
    out.*(field.member) = TRY(Decoder<Member>::decode(value));
    return {};
}

template <class T, std::size_t... I>
VoidResult decode_field_at([[maybe_unused]] T& out, [[maybe_unused]] std::size_t index,
                           [[maybe_unused]] const Value& value, std::index_sequence<I...>) {
    VoidResult result;
    (void)((index == I ? (result = decode_field<T, I>(out, value), true) : false) || ...);
    return result;
}

// A field the object did not name: nullopt for an optional, the default for a defaulted field.
template <class T, std::size_t I> VoidResult fill_missing_field(T& out) {
    constexpr const auto& field = std::get<I>(Record<T>::fields);
    using Member = typename std::remove_cvref_t<decltype(field)>::member_type;
    if constexpr (is_optional<Member>) {
        if (!field.defaulted) out.*(field.member) = std::nullopt;
        return {};
    } else {
        if (field.defaulted) return {};
        return fail(missing_field(field.name));
    }
}

template <class T, std::size_t... I>
VoidResult fill_missing_fields([[maybe_unused]] T& out, [[maybe_unused]] const bool* seen,
                               std::index_sequence<I...>) {
    VoidResult result;
    (void)((seen[I] || (result = fill_missing_field<T, I>(out)).has_value()) && ...);
    return result;
}

// Element I of the array form: fields take the elements in declared order.
template <class T, std::size_t I>
VoidResult decode_array_field(T& out, const Value& array, std::size_t given) {
    constexpr const auto& field = std::get<I>(Record<T>::fields);
    if (I < given) return decode_field<T, I>(out, element_at(array, I));
    if (field.defaulted) return {};
    return fail(invalid_length(I, record_length_expectation(Record<T>::name, field_count<T>)));
}

template <class T, std::size_t... I>
VoidResult decode_array_fields([[maybe_unused]] T& out, [[maybe_unused]] const Value& array,
                               [[maybe_unused]] std::size_t given, std::index_sequence<I...>) {
    VoidResult result;
    (void)((result = decode_array_field<T, I>(out, array, given)).has_value() && ...);
    return result;
}

template <class T> std::size_t field_index(std::string_view key) {
    const auto& names = field_names<T>;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == key) return i;
    return names.size();
}

template <class T>
inline constexpr std::size_t tuple_size_of =
    std::tuple_size_v<std::remove_cvref_t<decltype(Tuple<T>::members)>>;

// "a tuple of size {count}".
std::string tuple_expectation(std::size_t count);

template <class T, std::size_t I>
VoidResult decode_tuple_member(T& out, const Value& array, std::size_t given) {
    if (I >= given) return fail(invalid_length(I, tuple_expectation(tuple_size_of<T>)));
    constexpr auto member = std::get<I>(Tuple<T>::members);
    using Member = std::remove_cvref_t<decltype(out.*member)>;
    out.*member = TRY(Decoder<Member>::decode(element_at(array, I)));
    return {};
}

template <class T, std::size_t... I>
VoidResult decode_tuple_members(T& out, const Value& array, std::size_t given, std::index_sequence<I...>) {
    VoidResult result;
    (void)((result = decode_tuple_member<T, I>(out, array, given)).has_value() && ...);
    return result;
}

template <class Map> Result<Map> decode_string_map(const Value& value) {
    if (kind_of(value) != Kind::Object) return fail(invalid_type(value, "a map"));
    Map out;
    for (std::size_t at : distinct_members(value)) {
        auto item = TRY(Decoder<typename Map::mapped_type>::decode(member_value(value, at)));
        out.insert_or_assign(std::string(member_key(value, at)), std::move(item));
    }
    return out;
}

} // namespace detail

// Scalars. Integers take JSON integers within their range and refuse every float, even 2.0.
template <> struct Decoder<std::string> { static Result<std::string> decode(const Value& value); };
template <> struct Decoder<bool> { static Result<bool> decode(const Value& value); };
template <> struct Decoder<std::int8_t> { static Result<std::int8_t> decode(const Value& value); };
template <> struct Decoder<std::int16_t> { static Result<std::int16_t> decode(const Value& value); };
template <> struct Decoder<std::int32_t> { static Result<std::int32_t> decode(const Value& value); };
template <> struct Decoder<std::int64_t> { static Result<std::int64_t> decode(const Value& value); };
template <> struct Decoder<std::uint8_t> { static Result<std::uint8_t> decode(const Value& value); };
template <> struct Decoder<std::uint16_t> { static Result<std::uint16_t> decode(const Value& value); };
template <> struct Decoder<std::uint32_t> { static Result<std::uint32_t> decode(const Value& value); };
template <> struct Decoder<std::uint64_t> { static Result<std::uint64_t> decode(const Value& value); };
// Floats take integers too.
template <> struct Decoder<double> { static Result<double> decode(const Value& value); };
template <> struct Decoder<float> { static Result<float> decode(const Value& value); };
// Any value, as it stands (the caller needs <nlohmann/json.hpp> to use it).
template <> struct Decoder<Value> { static Result<Value> decode(const Value& value); };

// null -> nullopt; anything else decodes as T.
template <class T> struct Decoder<std::optional<T>> {
    static Result<std::optional<T>> decode(const Value& value) {
        if (detail::kind_of(value) == detail::Kind::Null) return std::optional<T>();
        return std::optional<T>(TRY(Decoder<T>::decode(value)));
    }
};

template <class T> struct Decoder<std::vector<T>> {
    static Result<std::vector<T>> decode(const Value& value) {
        if (detail::kind_of(value) != detail::Kind::Array) return fail(invalid_type(value, "a sequence"));
        std::size_t count = detail::size_of(value);
        std::vector<T> out;
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(TRY(Decoder<T>::decode(detail::element_at(value, i))));
        return out;
    }
};

// Maps of text keys: a repeated key counts once, with its last value.
template <class T> struct Decoder<std::map<std::string, T>> {
    static Result<std::map<std::string, T>> decode(const Value& value) {
        return detail::decode_string_map<std::map<std::string, T>>(value);
    }
};
template <class T> struct Decoder<std::unordered_map<std::string, T>> {
    static Result<std::unordered_map<std::string, T>> decode(const Value& value) {
        return detail::decode_string_map<std::unordered_map<std::string, T>>(value);
    }
};
template <SortedTextMap M> struct Decoder<M> {
    static Result<M> decode(const Value& value) { return detail::decode_string_map<M>(value); }
};

// Records: an object under the declared field names, or an array of the fields in declared order.
//  - object: members in order; a field named twice fails with "duplicate field"; an unknown key is skipped
//    (or, with UnknownFields::Deny, fails with "unknown field"); then each field not named, in declared
//    order: an optional is nullopt, a defaulted field keeps its default, any other fails "missing field";
//  - array: too few elements fail with "invalid length" at the first missing field that is not defaulted
//    (optionals included), too many with "invalid length {n}, expected fewer elements in array".
template <RecordType T> struct Decoder<T> {
    static_assert(detail::names_unique(field_names<T>), "a record declares a field name twice");

    static Result<T> decode(const Value& value) {
        switch (detail::kind_of(value)) {
        case detail::Kind::Object:
            return decode_object(value);
        case detail::Kind::Array:
            return decode_array(value);
        default:
            return fail(invalid_type(value, detail::record_expectation(Record<T>::name)));
        }
    }

private:
    static constexpr std::size_t count = detail::field_count<T>;
    using Indices = std::make_index_sequence<count>;

    static Result<T> decode_object(const Value& object) {
        T out{};
        bool seen[count + 1] = {};
        std::size_t members = detail::size_of(object);
        for (std::size_t i = 0; i < members; ++i) {
            std::string_view key = detail::member_key(object, i);
            std::size_t index = detail::field_index<T>(key);
            if (index == count) {
                if constexpr (detail::denies_unknown_fields<T>())
                    return fail(unknown_field(key, field_names<T>));
                continue;
            }
            if (seen[index]) return fail(duplicate_field(field_names<T>[index]));
            seen[index] = true;
            TRY_VOID(detail::decode_field_at(out, index, detail::member_value(object, i), Indices{}));
        }
        TRY_VOID(detail::fill_missing_fields(out, seen, Indices{}));
        return out;
    }

    static Result<T> decode_array(const Value& array) {
        T out{};
        std::size_t given = detail::size_of(array);
        TRY_VOID(detail::decode_array_fields(out, array, given, Indices{}));
        if (given > count) return fail(invalid_length(given, "fewer elements in array"));
        return out;
    }
};

// Tuples: an array of exactly the declared members. Elements decode in order, so a bad element is reported
// before a missing one; too few elements fail with "invalid length {n}, expected a tuple of size {count}",
// too many with "invalid length {n}, expected fewer elements in array".
template <TupleType T> struct Decoder<T> {
    static Result<T> decode(const Value& value) {
        constexpr std::size_t count = detail::tuple_size_of<T>;
        if (detail::kind_of(value) != detail::Kind::Array)
            return fail(invalid_type(value, detail::tuple_expectation(count)));
        T out{};
        std::size_t given = detail::size_of(value);
        TRY_VOID(detail::decode_tuple_members(out, value, given, std::make_index_sequence<count>{}));
        if (given > count) return fail(invalid_length(given, "fewer elements in array"));
        return out;
    }
};

// Enumerations: the variant's string; or an object with a single key, the variant, whose value is null.
template <EnumType E> struct Decoder<E> {
    static_assert(detail::names_unique(variant_names<E>), "an enumeration declares a string twice");

    static Result<E> decode(const Value& value) {
        std::string_view name;
        const Value* payload = nullptr;
        switch (detail::kind_of(value)) {
        case detail::Kind::String:
            name = detail::string_of(value);
            break;
        case detail::Kind::Object: {
            auto members = detail::distinct_members(value);
            if (members.size() != 1) return fail(invalid_value(value, "map with a single key"));
            name = detail::member_key(value, members[0]);
            payload = &detail::member_value(value, members[0]);
            break;
        }
        default:
            return fail(invalid_type(value, "string or map"));
        }
        for (const auto& v : Enum<E>::variants) {
            if (v.name != name) continue;
            if (payload != nullptr && detail::kind_of(*payload) != detail::Kind::Null)
                return fail(invalid_type(*payload, "unit"));
            return v.value;
        }
        return fail(unknown_variant(name, variant_names<E>));
    }
};

} // namespace tessary::json
