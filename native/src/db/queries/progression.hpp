#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/record.hpp"

// The recorded development history of the tracked players, as the upkeep after each read writes it: one
// player's whole history, and the managed squad's changes in a window of game dates. Reads only.
namespace tessary::db::queries {

// One player_history row: the five values seen by the read of that game date.
struct ProgressionPoint {
    std::int64_t date_packed = 0;
    std::optional<std::int64_t> ca;
    std::optional<std::int64_t> pa;
    std::optional<std::int64_t> value_native;
    std::optional<std::int64_t> reputation_world;
    std::optional<std::int64_t> reputation_current;
    bool operator==(const ProgressionPoint&) const = default;
};

// One attr_history row: an attribute's value before and after the read of that game date.
struct AttrChange {
    std::int64_t date_packed = 0;
    std::string attr_key;
    std::int64_t old_value = 0;
    std::int64_t new_value = 0;
    bool operator==(const AttrChange&) const = default;
};

struct PlayerProgression {
    bool tracked = false;
    std::optional<std::int64_t> tracked_since;
    std::vector<ProgressionPoint> scalars; // ascending by date
    std::vector<AttrChange> attrs;         // ascending by date, then by key
    bool operator==(const PlayerProgression&) const = default;
};

struct SquadProgressionPlayer {
    std::int64_t uid = 0;
    std::optional<std::string> common_name;
    std::int64_t age = 0;
    std::optional<std::int64_t> club_id;
    std::optional<std::string> club_name;
    bool operator==(const SquadProgressionPlayer&) const = default;
};

// An AttrChange with the player it belongs to.
struct SquadAttrChange {
    std::int64_t uid = 0;
    std::int64_t date_packed = 0;
    std::string attr_key;
    std::int64_t old_value = 0;
    std::int64_t new_value = 0;
    bool operator==(const SquadAttrChange&) const = default;
};

// A ProgressionPoint with the player it belongs to.
struct SquadProgressionPoint {
    std::int64_t uid = 0;
    std::int64_t date_packed = 0;
    std::optional<std::int64_t> ca;
    std::optional<std::int64_t> pa;
    std::optional<std::int64_t> value_native;
    std::optional<std::int64_t> reputation_world;
    std::optional<std::int64_t> reputation_current;
    bool operator==(const SquadProgressionPoint&) const = default;
};

struct SquadProgression {
    std::vector<SquadProgressionPlayer> players;
    std::vector<SquadAttrChange> attrs;
    std::vector<SquadProgressionPoint> scalars;
    bool operator==(const SquadProgression&) const = default;
};

// Whether the player is tracked and since when, with every snapshot and attribute change recorded for
// him; a player without any row answers untracked with empty lists. The first error drops everything.
Result<PlayerProgression> query_player_progression(Connection& connection, std::int64_t uid);

// The players now marked as the managed squad who have history in the window, their attribute changes
// and their snapshots. With `since` none the window is the whole history; with a packed game date it is
// what was recorded strictly after it, and each player's snapshots then include his last one at or
// before it (the baseline to compare against). Rows come in the database's order.
Result<SquadProgression> query_squad_progression(Connection& connection, std::optional<std::int64_t> since);

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::ProgressionPoint> {
    using R = tessary::db::queries::ProgressionPoint;
    static constexpr std::string_view name = "ProgressionPoint";
    static constexpr auto fields = std::tuple{
        field("date_packed", &R::date_packed),
        field("ca", &R::ca),
        field("pa", &R::pa),
        field("value_native", &R::value_native),
        field("reputation_world", &R::reputation_world),
        field("reputation_current", &R::reputation_current),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::AttrChange> {
    using R = tessary::db::queries::AttrChange;
    static constexpr std::string_view name = "AttrChange";
    static constexpr auto fields = std::tuple{
        field("date_packed", &R::date_packed),
        field("attr_key", &R::attr_key),
        field("old_value", &R::old_value),
        field("new_value", &R::new_value),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::PlayerProgression> {
    using R = tessary::db::queries::PlayerProgression;
    static constexpr std::string_view name = "PlayerProgression";
    static constexpr auto fields = std::tuple{
        field("tracked", &R::tracked),
        field("tracked_since", &R::tracked_since),
        field("scalars", &R::scalars),
        field("attrs", &R::attrs),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::SquadProgressionPlayer> {
    using R = tessary::db::queries::SquadProgressionPlayer;
    static constexpr std::string_view name = "SquadProgressionPlayer";
    static constexpr auto fields = std::tuple{
        field("uid", &R::uid),         field("common_name", &R::common_name), field("age", &R::age),
        field("club_id", &R::club_id), field("club_name", &R::club_name),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::SquadAttrChange> {
    using R = tessary::db::queries::SquadAttrChange;
    static constexpr std::string_view name = "SquadAttrChange";
    static constexpr auto fields = std::tuple{
        field("uid", &R::uid),
        field("date_packed", &R::date_packed),
        field("attr_key", &R::attr_key),
        field("old_value", &R::old_value),
        field("new_value", &R::new_value),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::SquadProgressionPoint> {
    using R = tessary::db::queries::SquadProgressionPoint;
    static constexpr std::string_view name = "SquadProgressionPoint";
    static constexpr auto fields = std::tuple{
        field("uid", &R::uid),
        field("date_packed", &R::date_packed),
        field("ca", &R::ca),
        field("pa", &R::pa),
        field("value_native", &R::value_native),
        field("reputation_world", &R::reputation_world),
        field("reputation_current", &R::reputation_current),
    };
};

template <> struct tessary::json::Record<tessary::db::queries::SquadProgression> {
    using R = tessary::db::queries::SquadProgression;
    static constexpr std::string_view name = "SquadProgression";
    static constexpr auto fields = std::tuple{
        field("players", &R::players),
        field("attrs", &R::attrs),
        field("scalars", &R::scalars),
    };
};
