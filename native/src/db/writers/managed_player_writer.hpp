#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/result.hpp"
#include "db/connection.hpp"

namespace tessary::db {

// One player's detail row of `player_managed`: condition, injury, contract terms, international record,
// personality, traits and best position. Absent values are written as NULL.
struct ManagedPlayerRow {
    std::int64_t uid = 0;
    std::optional<std::int32_t> condition;
    // Injured, fit, or not known.
    std::optional<bool> is_injured;
    std::optional<std::string> best_position_short;
    std::optional<std::int64_t> wage_managed;
    std::optional<std::string> personality;
    std::optional<std::string> traits_json;
    std::optional<std::int32_t> match_sharpness;
    std::optional<std::int32_t> fatigue;
    std::optional<std::int32_t> caps;
    std::optional<std::int64_t> contract_expiry_packed;
    std::optional<std::int32_t> contract_length_days;
    std::optional<std::int64_t> contract_start_packed;
    std::optional<std::int32_t> squad_number;
    std::optional<std::string> injury_type;
    std::optional<std::int32_t> injury_severity;
    std::optional<std::int32_t> agreed_playing_time;
    std::optional<std::int64_t> sign_date_packed;
    std::optional<std::int64_t> loyalty_bonus;
    std::optional<std::int64_t> agent_fees;
    bool listed_by_request = false;
    bool set_for_release = false;
    bool unavailable_for_loan = false;
    std::optional<std::int32_t> intl_goals;
    std::optional<std::int32_t> u21_apps;
    std::optional<std::int32_t> u21_goals;
    std::optional<std::int32_t> morale;
    bool operator==(const ManagedPlayerRow&) const = default;
};

// Writes the rows (sorted by uid) in one transaction and answers their number; on the first error the
// transaction is rolled back and `player_managed` holds what it held before.
//
// A full read overwrites what it read, except contract and international values it could not read, which
// keep the stored ones. A partial read (the quick refresh, whose record window sees only part of a player)
// never touches the wage, traits, agreed playing time, signing, bonus, fee and listing columns, and keeps
// the stored injury detail unless it saw the player fit.
Result<std::uint64_t> write_player_managed(Connection& connection, std::span<const ManagedPlayerRow> rows,
                                           bool partial);

} // namespace tessary::db
