#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/record.hpp"

// The attributes and position familiarities of players the page already shows, for all of them at once.
namespace tessary::db::queries {

struct AttributeEntry {
    std::string attr_key;
    std::int32_t true_value = 0;
    // The stored text of the attribute's row, not the player's knowledge level.
    std::optional<std::string> knowledge;
    std::optional<std::int32_t> masked_min;
    std::optional<std::int32_t> masked_max;
    bool operator==(const AttributeEntry&) const = default;
};

struct PositionEntry {
    std::string slot;
    std::int32_t familiarity = 0;
    bool operator==(const PositionEntry&) const = default;
};

struct PlayerAttrs {
    std::int64_t uid = 0;
    std::vector<AttributeEntry> attributes; // by attr_key, byte order
    std::vector<PositionEntry> positions;   // most familiar first
    bool operator==(const PlayerAttrs&) const = default;
};

// One record per requested player with attribute rows, by ascending uid; asked in uid lists of at most
// SIDE_BATCH values. Reads only.
Result<std::vector<PlayerAttrs>> query_player_attrs(Connection& connection,
                                                    std::span<const std::int64_t> uids);

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::AttributeEntry> {
    using T = tessary::db::queries::AttributeEntry;
    static constexpr std::string_view name = "AttributeEntry";
    static constexpr auto fields = std::tuple{
        field("attr_key", &T::attr_key),     field("true_value", &T::true_value),
        field("knowledge", &T::knowledge),   field("masked_min", &T::masked_min),
        field("masked_max", &T::masked_max),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::PositionEntry> {
    using T = tessary::db::queries::PositionEntry;
    static constexpr std::string_view name = "PositionEntry";
    static constexpr auto fields = std::tuple{
        field("slot", &T::slot),
        field("familiarity", &T::familiarity),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::PlayerAttrs> {
    using T = tessary::db::queries::PlayerAttrs;
    static constexpr std::string_view name = "PlayerAttrs";
    static constexpr auto fields = std::tuple{
        field("uid", &T::uid),
        field("attributes", &T::attributes),
        field("positions", &T::positions),
    };
};
