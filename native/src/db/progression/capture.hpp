#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"

// The tracked players' stored state as it stood before a read writes anything: the values and attributes
// a read is compared against to find what changed for the squad and the shortlisted players.
namespace tessary::db {

// The five values of a tracked player whose changes make a history row; absent where the column is NULL.
struct TrackedValues {
    std::optional<std::int64_t> ca;
    std::optional<std::int64_t> pa;
    std::optional<std::int64_t> value_native;
    std::optional<std::int64_t> reputation_world;
    std::optional<std::int64_t> reputation_current;
    bool operator==(const TrackedValues&) const = default;
};

struct TrackedAttribute {
    std::int64_t uid = 0;
    std::string attr_key;
    std::int64_t true_value = 0;
    bool operator==(const TrackedAttribute&) const = default;
};

// The key of one attribute of one player.
struct UidAttrKey {
    std::int64_t uid = 0;
    std::string attr_key;
    bool operator==(const UidAttrKey&) const = default;
};
struct UidAttrKeyHash {
    std::size_t operator()(const UidAttrKey& key) const noexcept {
        return std::hash<std::int64_t>{}(key.uid) * 31 ^ std::hash<std::string>{}(key.attr_key);
    }
};

// Taken before a read's ingest, handed back to the history upkeep after it.
struct ProgressionCapture {
    // The game date of the save's previous read; none on its first read.
    std::optional<std::int64_t> prev_game_date;
    std::set<std::int64_t> tracked_uids;
    std::unordered_map<std::int64_t, TrackedValues> values_by_uid;
    std::unordered_map<UidAttrKey, std::int64_t, UidAttrKeyHash> attrs_by_key;
};

// The newest save_meta row's game date; none for no row, NULL or any error.
std::optional<std::int64_t> latest_game_date_packed(Connection& connection);
// The five values of every tracked player that has a player row.
Result<std::unordered_map<std::int64_t, TrackedValues>> read_tracked_values(Connection& connection);
// Every attribute row of the tracked players.
Result<std::vector<TrackedAttribute>> read_tracked_attributes(Connection& connection);

// The capture; fails with the first error of its reads.
Result<ProgressionCapture> snapshot_tracked_players(Connection& connection);

} // namespace tessary::db
