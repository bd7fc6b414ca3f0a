#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/result.hpp"
#include "db/statement.hpp"

namespace tessary::db::queries {

// Binds a built query's values to its placeholders ?1, ?2, ... in order.
template <class Value> VoidResult bind_values(Statement& statement, const std::vector<Value>& values) {
    int index = 0;
    for (const auto& value : values) {
        ++index;
        TRY_VOID(std::visit([&](const auto& v) -> VoidResult { return statement.bind(index, v); }, value));
    }
    return {};
}

// The longest id list written as one mark per id. A statement takes a bounded number of marks (32,766 in
// SQLite's default build), so a longer list is bound as a single JSON array that json_each reads back: the
// same ids, the same matches, the same ordered pages. Lists that fit keep their marks, and with them the
// plans (and so the unordered uid lists) they have always had.
inline constexpr std::size_t INLINE_ID_LIST_MAX = 30'000;

// "{column} IN (...)" over the ids, their values appended to the query's values in mark order.
template <class Value>
std::string id_list_condition(std::string_view column, const std::vector<std::int64_t>& ids,
                              std::vector<Value>& values) {
    if (ids.size() <= INLINE_ID_LIST_MAX) {
        std::string marks;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            marks += i == 0 ? "?" : ",?";
            values.emplace_back(ids[i]);
        }
        return fmt::format("{} IN ({})", column, marks);
    }
    std::string array = "[";
    for (std::size_t i = 0; i < ids.size(); ++i)
        fmt::format_to(std::back_inserter(array), "{}{}", i == 0 ? "" : ",", ids[i]);
    array += "]";
    values.emplace_back(std::move(array));
    return fmt::format("{} IN (SELECT value FROM json_each(?))", column);
}

} // namespace tessary::db::queries
