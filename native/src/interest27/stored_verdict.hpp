#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "interest27/read_key.hpp"

// Stored "Will they join you?" answers of the current read. Each look-up runs one single-row query per
// uid against one prepared statement; a uid without an answer under the key is left out of the map.
namespace tessary::interest27 {

struct StoredVerdict {
    std::string verdict_class; // "interested", "notInterested" or "unknown"
    std::optional<std::string> reason;
    bool operator==(const StoredVerdict&) const = default;
};

inline constexpr std::string_view KIND_LOAN = "loan";
inline constexpr std::string_view KIND_STAFF_RESERVES = "staff_reserves";
inline constexpr std::string_view KIND_STAFF_YOUTH = "staff_youth";

// The stored transfer answers, class and reason as they are stored.
Result<std::unordered_map<std::int64_t, StoredVerdict>>
load_interest_verdict(db::Connection& connection, const ReadKey& key, std::span<const std::int64_t> uids);

// The stored answers of one kind ("loan", "staff_reserves", "staff_youth"), normalised: a class other
// than "interested" or "notInterested" reads "unknown", with its reason only when the reason is one this
// check gives ("budget", "protected", "cancelled", "truncated", "notCovered"), else "notRead".
Result<std::unordered_map<std::uint32_t, StoredVerdict>>
load_recruit_verdict(db::Connection& connection, std::string_view kind, const ReadKey& key,
                     std::span<const std::uint32_t> uids);

// Stores one transfer answer of the player under the read key, replacing whatever the player had;
// `checked_at` in Unix milliseconds.
VoidResult store_interest_verdict(db::Connection& connection, const ReadKey& key, std::int64_t uid,
                                  std::string_view verdict_class, std::optional<std::string_view> reason,
                                  std::int64_t checked_at);

// Forgets every stored transfer answer, of every read.
VoidResult clear_interest_verdicts(db::Connection& connection);

} // namespace tessary::interest27
