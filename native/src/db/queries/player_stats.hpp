#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "json/record.hpp"

// One player's statistics as player_stats holds them: this season's totals, a few goalkeeping and
// discipline figures, and his career totals. Readers address the columns by position, so a statistic is
// only ever appended, to the table, to STATS_COLUMNS and to PlayerStatsRow together.
namespace tessary::db::queries {

// The 69 columns of player_stats in table order, spliced into every SELECT that maps a statistics row.
inline constexpr std::string_view STATS_COLUMNS =
    "uid, apps, minutes, goals, assists, xg, xa, xa_open, npxg, shots, shots_on_target, shots_blocked, "
    "key_passes, chances_created, passes_att, passes_comp, tackles_att, tackles_won, interceptions, "
    "headers_att, headers_won, crosses_att, crosses_comp, dribbles, fouls, blocks, clearances, "
    "possession_won, possession_lost, progressive_passes, sprints, offsides, yellow_cards, matches_won, "
    "saves_held, saves_parried, saves_tipped, goals_conceded, avg_rating, form_json, clean_sheets, "
    "player_of_match, red_cards, gk_xg_prevented, finishing_delta, distance_km, errors_to_goals, "
    "pressures_att, pressures_comp, fouls_drawn, op_crosses_att, op_crosses_comp, op_key_passes, "
    "shots_outside, goals_outside, fk_shots, key_tackles, pen_taken, pen_scored, career_goals, career_apps, "
    "career_league_goals, career_league_apps, intl_caps, intl_goals, youth_apps, youth_goals, starts, "
    "sub_apps";

inline constexpr std::size_t STATS_COLUMN_COUNT = 69;

// Statement chunks of the bulk read bind at most this many uids.
inline constexpr std::size_t STATS_CHUNK = 500;

struct PlayerStatsRow {
    using Count = std::optional<std::int64_t>;
    using Real = std::optional<double>;

    std::int64_t uid = 0;
    Count apps, minutes, goals, assists;
    Real xg, xa, xa_open, npxg;
    Count shots, shots_on_target, shots_blocked, key_passes, chances_created, passes_att, passes_comp,
        tackles_att, tackles_won, interceptions, headers_att, headers_won, crosses_att, crosses_comp,
        dribbles, fouls, blocks, clearances, possession_won, possession_lost, progressive_passes, sprints,
        offsides, yellow_cards, matches_won, saves_held, saves_parried, saves_tipped, goals_conceded;
    Real avg_rating;
    std::optional<std::string> form_json;
    Count clean_sheets, player_of_match, red_cards;
    Real gk_xg_prevented, finishing_delta, distance_km;
    Count errors_to_goals, pressures_att, pressures_comp, fouls_drawn, op_crosses_att, op_crosses_comp,
        op_key_passes, shots_outside, goals_outside, fk_shots, key_tackles, pen_taken, pen_scored,
        career_goals, career_apps, career_league_goals, career_league_apps, intl_caps, intl_goals, youth_apps,
        youth_goals, starts, sub_apps;

    bool operator==(const PlayerStatsRow&) const = default;
};

// Columns 0 to 68 of the current row as a statistics row; further columns are left alone. An integer
// field takes INTEGER or NULL, a real one REAL, INTEGER or NULL, form_json TEXT or NULL, uid INTEGER only;
// any other value fails with the column-type error naming the column.
Result<PlayerStatsRow> map_player_stats_row(const Statement& statement);

// The rows of the given players, read in chunks of STATS_CHUNK uids taken in the order given; each chunk's
// rows come ascending by uid. A uid without a row is left out. The first failure drops every row.
Result<std::vector<PlayerStatsRow>> query_player_stats_for(Connection& connection,
                                                           std::span<const std::int64_t> uids);

} // namespace tessary::db::queries

template <> struct tessary::json::Record<tessary::db::queries::PlayerStatsRow> {
    using R = tessary::db::queries::PlayerStatsRow;
    static constexpr std::string_view name = "PlayerStatsRow";
    static constexpr auto fields = std::tuple{
        field("uid", &R::uid),
        field("apps", &R::apps),
        field("minutes", &R::minutes),
        field("goals", &R::goals),
        field("assists", &R::assists),
        field("xg", &R::xg),
        field("xa", &R::xa),
        field("xa_open", &R::xa_open),
        field("npxg", &R::npxg),
        field("shots", &R::shots),
        field("shots_on_target", &R::shots_on_target),
        field("shots_blocked", &R::shots_blocked),
        field("key_passes", &R::key_passes),
        field("chances_created", &R::chances_created),
        field("passes_att", &R::passes_att),
        field("passes_comp", &R::passes_comp),
        field("tackles_att", &R::tackles_att),
        field("tackles_won", &R::tackles_won),
        field("interceptions", &R::interceptions),
        field("headers_att", &R::headers_att),
        field("headers_won", &R::headers_won),
        field("crosses_att", &R::crosses_att),
        field("crosses_comp", &R::crosses_comp),
        field("dribbles", &R::dribbles),
        field("fouls", &R::fouls),
        field("blocks", &R::blocks),
        field("clearances", &R::clearances),
        field("possession_won", &R::possession_won),
        field("possession_lost", &R::possession_lost),
        field("progressive_passes", &R::progressive_passes),
        field("sprints", &R::sprints),
        field("offsides", &R::offsides),
        field("yellow_cards", &R::yellow_cards),
        field("matches_won", &R::matches_won),
        field("saves_held", &R::saves_held),
        field("saves_parried", &R::saves_parried),
        field("saves_tipped", &R::saves_tipped),
        field("goals_conceded", &R::goals_conceded),
        field("avg_rating", &R::avg_rating),
        field("form_json", &R::form_json),
        field("clean_sheets", &R::clean_sheets),
        field("player_of_match", &R::player_of_match),
        field("red_cards", &R::red_cards),
        field("gk_xg_prevented", &R::gk_xg_prevented),
        field("finishing_delta", &R::finishing_delta),
        field("distance_km", &R::distance_km),
        field("errors_to_goals", &R::errors_to_goals),
        field("pressures_att", &R::pressures_att),
        field("pressures_comp", &R::pressures_comp),
        field("fouls_drawn", &R::fouls_drawn),
        field("op_crosses_att", &R::op_crosses_att),
        field("op_crosses_comp", &R::op_crosses_comp),
        field("op_key_passes", &R::op_key_passes),
        field("shots_outside", &R::shots_outside),
        field("goals_outside", &R::goals_outside),
        field("fk_shots", &R::fk_shots),
        field("key_tackles", &R::key_tackles),
        field("pen_taken", &R::pen_taken),
        field("pen_scored", &R::pen_scored),
        field("career_goals", &R::career_goals),
        field("career_apps", &R::career_apps),
        field("career_league_goals", &R::career_league_goals),
        field("career_league_apps", &R::career_league_apps),
        field("intl_caps", &R::intl_caps),
        field("intl_goals", &R::intl_goals),
        field("youth_apps", &R::youth_apps),
        field("youth_goals", &R::youth_goals),
        field("starts", &R::starts),
        field("sub_apps", &R::sub_apps),
    };
};
