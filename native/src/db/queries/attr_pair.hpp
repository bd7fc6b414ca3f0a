#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "json/record.hpp"

namespace tessary::db::queries {

// [attribute key, integer]: a minimum, or a weight of a role; always a two-element array on the wire.
struct AttrPair {
    std::string key;
    std::int32_t value = 0;
    bool operator==(const AttrPair&) const = default;
};

} // namespace tessary::db::queries

template <> struct tessary::json::Tuple<tessary::db::queries::AttrPair> {
    static constexpr auto members =
        std::tuple{&tessary::db::queries::AttrPair::key, &tessary::db::queries::AttrPair::value};
};
