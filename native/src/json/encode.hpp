#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/record.hpp"
#include "json/value.hpp"

// Values as answers: records become objects in declared field order (nullopt -> null), enumerations their
// strings, vectors arrays, maps objects, integers JSON integers, non-finite floats null.
namespace tessary::json {

// Encodes one kind of value; specialise it to teach encode() a new type.
template <class T> struct Encoder;

template <class T> Value encode(const T& value) {
    return Encoder<T>::encode(value);
}

namespace detail {
using ObjectMembers = std::vector<std::pair<const std::string, Value>>;

// Appends a member without the key search of Value::emplace; callers guarantee distinct keys. The key is
// made in its place: g++ 12 takes the move of a key string whose length it knows (a field name) for a copy
// out of bounds of the short-string buffer.
inline void append_member(Value& object, std::string_view key, Value value) {
    static_cast<ObjectMembers&>(*object.get_ptr<Value::object_t*>())
        .emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                      std::forward_as_tuple(std::move(value)));
}

// A float as the decimal it prints as (0.1f -> 0.1, not 0.10000000149011612).
double widen_float(float value);

// An object of the members of a map whose iteration yields its keys in order, and each key once.
template <class Map> Value encode_sorted_map(const Map& values) {
    Value out = Value::object();
    for (const auto& [key, value] : values)
        append_member(out, key, Encoder<typename Map::mapped_type>::encode(value));
    return out;
}
} // namespace detail

template <> struct Encoder<Value> {
    static Value encode(const Value& value) { return value; }
};
template <> struct Encoder<bool> {
    static Value encode(bool value) { return Value(value); }
};
template <> struct Encoder<std::string> {
    static Value encode(const std::string& value) { return Value(value); }
};
template <> struct Encoder<std::string_view> {
    static Value encode(std::string_view value) { return Value(std::string(value)); }
};

template <std::integral T>
requires(!std::same_as<T, bool>) struct Encoder<T> {
    static Value encode(T value) {
        if constexpr (std::is_signed_v<T>)
            return Value(static_cast<std::int64_t>(value));
        else
            return Value(static_cast<std::uint64_t>(value));
    }
};

template <> struct Encoder<double> {
    static Value encode(double value) { return std::isfinite(value) ? Value(value) : Value(nullptr); }
};
template <> struct Encoder<float> {
    static Value encode(float value) {
        return std::isfinite(value) ? Value(detail::widen_float(value)) : Value(nullptr);
    }
};

template <class T> struct Encoder<std::optional<T>> {
    static Value encode(const std::optional<T>& value) {
        return value ? Encoder<T>::encode(*value) : Value(nullptr);
    }
};

template <class T> struct Encoder<std::vector<T>> {
    static Value encode(const std::vector<T>& values) {
        Value out = Value::array();
        auto& elements = *out.get_ptr<Value::array_t*>();
        elements.reserve(values.size());
        for (const auto& value : values)
            elements.push_back(Encoder<T>::encode(value));
        return out;
    }
};

template <class T> struct Encoder<std::map<std::string, T>> {
    static Value encode(const std::map<std::string, T>& values) { return detail::encode_sorted_map(values); }
};
template <SortedTextMap M> struct Encoder<M> {
    static Value encode(const M& values) { return detail::encode_sorted_map(values); }
};

// Keys in sorted order, so that an answer does not change with the hash table's layout.
template <class T> struct Encoder<std::unordered_map<std::string, T>> {
    static Value encode(const std::unordered_map<std::string, T>& values) {
        std::vector<const typename std::unordered_map<std::string, T>::value_type*> items;
        items.reserve(values.size());
        for (const auto& item : values)
            items.push_back(&item);
        std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->first < b->first; });
        Value out = Value::object();
        for (const auto* item : items)
            detail::append_member(out, item->first, Encoder<T>::encode(item->second));
        return out;
    }
};

template <RecordType T> struct Encoder<T> {
    static_assert(detail::names_unique(field_names<T>), "a record declares a field name twice");

    static Value encode(const T& record) {
        Value out = Value::object();
        std::apply(
            [&](const auto&... fields) {
                (detail::append_member(out, fields.name, encode_member(record.*(fields.member))), ...);
            },
            Record<T>::fields);
        return out;
    }

private:
    template <class M> static Value encode_member(const M& member) { return Encoder<M>::encode(member); }
};

template <EnumType E> struct Encoder<E> {
    static Value encode(E value) { return Value(std::string(variant_name(value))); }
};

} // namespace tessary::json
