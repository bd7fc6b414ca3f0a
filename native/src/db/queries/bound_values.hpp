#pragma once

#include <variant>
#include <vector>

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

} // namespace tessary::db::queries
