#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/player_list_row.hpp"

// The squad of one nation at one level ("Senior", "U23", "U21", "U19", "U17") as rows of the player list.
namespace tessary::db::queries {

inline constexpr std::string_view SENIOR_LEVEL = "Senior";

// Players of the save called up, by shirt number (none counting as 999), then uid; a sex filter lets a
// player of unknown sex pass. Completed like a page of the player search, without EU status.
Result<std::vector<PlayerListRow>> query_national_squad(Connection& connection, std::int64_t nation_id,
                                                        std::string_view level,
                                                        std::optional<std::int64_t> sex);

// The 46 columns read_national_player_row reads, by position, of a stored player `p` with the tables of
// NATIONAL_PLAYER_JOINS; a statement adds its own columns after them.
inline constexpr std::string_view NATIONAL_PLAYER_COLUMNS =
    "p.uid, p.common_name, p.age, p.ca, p.value_native, p.native_club_id, c.name, p.native_nation_id, "
    "n.name, p.is_ours, "
    "CASE WHEN p.native_club_id IS NULL THEN 'Free Agent' WHEN c.name IS NOT NULL THEN c.name ELSE 'Club #' "
    "|| p.native_club_id END, "
    "CASE WHEN p.native_nation_id IS NULL THEN '' WHEN n.name IS NOT NULL THEN n.name ELSE 'Nation #' || "
    "p.native_nation_id END, "
    "p.native_competition_id, l.name, "
    "CASE WHEN p.native_competition_id IS NULL THEN '' WHEN l.name IS NOT NULL THEN l.name ELSE 'Competition "
    "#' || p.native_competition_id END, "
    "p.sex, l.reputation, l.tier, l.nation_id, p.agreed_playing_time, p.pa, p.wage_native, "
    "m.best_position_short, p.knowledge_level, s.apps, s.minutes, s.goals, s.assists, s.avg_rating, "
    "p.contract_type, p.is_retiring, p.transfer_listed, p.loan_listed, p.not_for_sale, "
    "p.is_player_coach, COALESCE(m.unavailable_for_loan, 0), p.rec_score, p.rec_low_conf, oc.id, "
    "oc.reputation, ol.reputation, ol.tier, ol.nation_id, COALESCE(m.listed_by_request, 0), "
    "p.scout_percentile, p.contract_owning_club_id";

// The player's club c, nation n and league l, his managed record m and statistics s, and for a loanee the
// owning club oc with its league ol.
inline constexpr std::string_view NATIONAL_PLAYER_JOINS =
    "LEFT JOIN club c ON c.id = p.native_club_id "
    "LEFT JOIN nation n ON n.id = p.native_nation_id "
    "LEFT JOIN league l ON l.id = p.native_competition_id "
    "LEFT JOIN player_managed m ON m.uid = p.uid "
    "LEFT JOIN player_stats s ON s.uid = p.uid "
    "LEFT JOIN club oc ON oc.id = p.contract_owning_club_id AND p.contract_type = 'Loan' "
    "LEFT JOIN league ol ON ol.id = oc.league_id";

// The first 46 columns (NATIONAL_PLAYER_COLUMNS) of a row of the national squad or pool statement.
Result<PlayerListRow> read_national_player_row(const Statement& statement);

} // namespace tessary::db::queries
