#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

// How records and enumerations are described to the JSON layer: once, declaratively, and used by both
// decode() (decode.hpp) and encode() (encode.hpp).
namespace tessary::json {

// A record: a struct read from and written as a JSON object under its declared field names.
// Specialise it once per record type, next to the type:
//
//     template <> struct tessary::json::Record<StatFilter> {
//         static constexpr std::string_view name = "StatFilter";           // the "struct StatFilter" of
//         errors static constexpr UnknownFields unknown_fields = UnknownFields::Deny; // optional; Ignore
//         when absent static constexpr auto fields = std::tuple{
//             field("metric", &StatFilter::metric),
//             field("min", &StatFilter::min),                // std::optional: absent key or null -> nullopt
//             field("per90", &StatFilter::per90, defaulted), // absent -> the value StatFilter{} gives it
//         };
//     };
//
// The struct must be default-constructible; fields are encoded in the order declared here.
template <class T> struct Record;

// An enumeration written as one of a fixed set of strings. Specialise it once per enum type:
//
//     template <> struct tessary::json::Enum<SweepKind> {
//         static constexpr std::array variants{
//             variant(SweepKind::Transfer, "transfer"), variant(SweepKind::Loan, "loan"),
//             variant(SweepKind::StaffReserves, "staffReserves"), variant(SweepKind::StaffYouth,
//             "staffYouth"),
//         };
//     };
template <class E> struct Enum;

// A map of text keys other than std::map that keeps its entries in the byte order of their keys (a sorted
// flat map, say): written and read exactly as std::map<std::string, T> is. Opt in once, next to the type:
//
//     template <> inline constexpr bool tessary::json::sorted_text_map<NamedBytes> = true;
//
// The type needs mapped_type, iteration over its (key, value) pairs in key order and insert_or_assign().
template <class M> inline constexpr bool sorted_text_map = false;

// A struct read as a tuple: a JSON array of exactly its members, in declared order. Specialise it once per
// type, next to the type:
//
//     template <> struct tessary::json::Tuple<AttrPair> {
//         static constexpr auto members = std::tuple{&AttrPair::key, &AttrPair::value};
//     };
template <class T> struct Tuple;

// What a record does with an object key that names none of its fields.
enum class UnknownFields { Ignore, Deny };

struct DefaultedTag {};
// Marks a field that may be left out (of an object or off the end of an array): it keeps the value the
// record's default construction gives it, instead of failing with "missing field".
inline constexpr DefaultedTag defaulted{};

template <class T, class M> struct Field {
    using record_type = T;
    using member_type = M;
    std::string_view name;
    M T::*member;
    bool defaulted;
};

template <class T, class M> constexpr Field<T, M> field(std::string_view name, M T::*member) {
    return {name, member, false};
}
template <class T, class M> constexpr Field<T, M> field(std::string_view name, M T::*member, DefaultedTag) {
    return {name, member, true};
}

template <class E> struct Variant {
    E value;
    std::string_view name;
};

template <class E> constexpr Variant<E> variant(E value, std::string_view name) {
    return {value, name};
}

template <class T>
concept RecordType = requires {
    { Record<T>::name } -> std::convertible_to<std::string_view>;
    Record<T>::fields;
};

template <class T>
concept TupleType = requires {
    Tuple<T>::members;
};

template <class M>
concept SortedTextMap = sorted_text_map<M>;

template <class E>
concept EnumType = std::is_enum_v<E> && requires {
    Enum<E>::variants;
};

// The declared field names of a record, in order.
template <RecordType T>
inline constexpr auto field_names = std::apply(
    [](const auto&... fields) { return std::array<std::string_view, sizeof...(fields)>{fields.name...}; },
    Record<T>::fields);

// The strings of an enumeration, in declared order.
template <EnumType E>
inline constexpr auto variant_names = [] {
    std::array<std::string_view, std::tuple_size_v<std::remove_cvref_t<decltype(Enum<E>::variants)>>> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = Enum<E>::variants[i].name;
    return names;
}();

namespace detail {
[[noreturn]] void panic_unlisted_variant(long long value);

template <std::size_t N> constexpr bool names_unique(const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (names[i] == names[j]) return false;
    return true;
}
} // namespace detail

// The string of an enumeration value (for answers and logs). A value missing from Enum<E> is a bug.
template <EnumType E> constexpr std::string_view variant_name(E value) {
    for (const auto& v : Enum<E>::variants)
        if (v.value == value) return v.name;
    detail::panic_unlisted_variant(static_cast<long long>(value));
}

} // namespace tessary::json
