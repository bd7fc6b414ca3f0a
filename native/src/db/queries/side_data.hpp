#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/player_list_row.hpp"
#include "interest27/read_key.hpp"

// What a page of player rows needs beyond its one wide SELECT: positions, the parent club of an affiliate,
// reputations with the two reach verdicts, home-grown status, EU status and the stored FM27 verdicts. Each
// loader asks in uid (or club id) lists of at most SIDE_BATCH values and fills the rows in place; an empty
// page runs no statement.
namespace tessary::db::queries {

inline constexpr std::size_t SIDE_BATCH = 500;

enum class ReachKind { Transfer, Loan };

// The inputs of one reach verdict; every one may be absent.
struct ReachInputs {
    std::optional<std::int64_t> managed_rep;        // M
    std::optional<std::int64_t> managed_league_rep; // ML
    std::optional<std::int64_t> managed_tier;       // MT
    std::optional<std::int64_t> managed_nation;     // MN
    std::optional<std::int64_t> reputation_world;   // Pw
    std::optional<std::int64_t> reputation_current; // Pc
    std::optional<std::int64_t> club_rep;           // C
    std::optional<std::int64_t> league_rep;         // L
    std::optional<std::int64_t> tier;               // T
    std::optional<std::int64_t> nation;             // N
    bool has_club = false;
    std::optional<std::int64_t> value;        // V
    std::optional<std::int64_t> value_cap;    // VC
    std::optional<std::int64_t> wage;         // W
    std::optional<std::int64_t> wage_cap;     // WC
    std::optional<std::int64_t> playing_time; // A
};

inline constexpr std::string_view REALISTIC = "realistic";
inline constexpr std::string_view NOT_CONSIDERED = "not_considered";

// "realistic", "not_considered", or nothing when the managed club's reputation is unknown.
std::optional<std::string_view> within_reach_verdict(const ReachInputs& inputs, ReachKind kind);

// GK 0, DR 1, DC 2, DL 3, WBR 4, DM 5, WBL 6, MR 7, MC 8, ML 9, AMR 10, AMC 11, AML 12, ST 13, other 14.
int position_sort_key(std::string_view slot);

VoidResult load_positions_for(Connection& connection, std::span<PlayerListRow> rows);
VoidResult load_parent_clubs_for(Connection& connection, std::span<PlayerListRow> rows);
// Reputations, injury and club reputation from the stored player, then both verdicts per row against the
// managed club (all null when its reputation is none).
VoidResult load_reach_verdicts_for(Connection& connection, std::span<PlayerListRow> rows,
                                   std::optional<std::int64_t> managed_reputation);
VoidResult load_homegrown_for(Connection& connection, std::span<PlayerListRow> rows);

// The reach fields of a page against the managed club, whose reputation counts only where the save lets
// club reputations feed reach decisions.
VoidResult load_reach_context(Connection& connection, std::span<PlayerListRow> rows);

// What every list of player rows shows beside its SELECT: positions, parent clubs, the reach fields and
// home-grown status, in that order (EU status stays the caller's: national squads carry none).
VoidResult load_row_side_data(Connection& connection, std::span<PlayerListRow> rows);

// "EU" when a nationality the player holds (one he merely could take up does not count) is a nation
// that counts as EU, "Non-EU" when he holds nationalities but none does, "Unknown" when he holds none.
// No row changes when a statement fails.
VoidResult load_eu_status(Connection& connection, std::span<PlayerListRow> rows);

// The stored transfer and loan answers of the read `key`; rows without one (or, for loans, whose uid does
// not fit 32 bits unsigned) stay null. No row changes when the look-up fails.
VoidResult attach_interest27_verdicts(Connection& connection, const interest27::ReadKey& key,
                                      std::span<PlayerListRow> rows);
VoidResult attach_loan27_verdicts(Connection& connection, const interest27::ReadKey& key,
                                  std::span<PlayerListRow> rows);

} // namespace tessary::db::queries
