#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "db/statement.hpp"
#include "json/encode.hpp"

// One player of a player list: the 90 columns of the search's page statement, read by position, and the
// members the search's side loads fill afterwards. Written as one JSON object of 106 members.
namespace tessary::db::queries {

// The derived season metrics, the last 18 columns of the page statement.
struct DerivedMetrics {
    std::optional<double> non_penalty_goals;
    std::optional<double> non_penalty_goals_per90;
    std::optional<double> non_penalty_finishing_delta;
    std::optional<double> penalty_conversion;
    std::optional<double> penalties_missed;
    std::optional<double> saves_parried_share;
    std::optional<double> saves_tipped_share;
    std::optional<double> clean_sheet_rate;
    std::optional<double> op_cross_pct;
    std::optional<double> progressive_pass_share;
    std::optional<double> possession_win_share;
    std::optional<double> assists_minus_xa;
    std::optional<double> fouls_drawn_minus_committed;
    std::optional<double> matches_win_rate;
    std::optional<double> player_of_match_rate;
    std::optional<double> career_goal_rate;
    std::optional<double> intl_goal_rate;
    std::optional<double> youth_goal_rate;
    bool operator==(const DerivedMetrics&) const = default;
};

struct PlayerListRow {
    std::int64_t uid = 0;
    std::optional<std::string> common_name;
    std::int32_t age = 0;
    std::optional<std::int32_t> ca;
    std::optional<std::int64_t> value_native;
    std::optional<std::int64_t> club_id;
    std::optional<std::string> club_name;
    std::optional<std::int64_t> nation_id;
    std::optional<std::string> nation_name;
    bool is_ours = false;
    std::string club_display;
    std::string nation_display;
    std::optional<std::int64_t> competition_id;
    std::optional<std::string> competition_name;
    std::string competition_display;
    std::optional<std::int64_t> sex;
    std::optional<std::int64_t> league_reputation;
    std::optional<std::int32_t> league_tier;
    std::optional<std::int64_t> league_nation_id;
    std::optional<std::int32_t> agreed_playing_time;
    std::optional<std::int32_t> pa;
    std::optional<std::int64_t> wage_native;
    std::optional<std::string> best_position_short;
    std::optional<std::int64_t> knowledge_level;
    std::optional<std::int64_t> apps;
    std::optional<std::int64_t> minutes;
    std::optional<std::int64_t> goals;
    std::optional<std::int64_t> assists;
    std::optional<double> avg_rating;
    std::optional<std::string> contract_type;
    bool is_retiring = false;
    bool transfer_listed = false;
    bool loan_listed = false;
    bool not_for_sale = false;
    std::optional<double> top_ip_pct;
    std::optional<double> top_oop_pct;
    std::optional<std::string> native_surname;
    std::optional<std::int64_t> career_goals;
    std::optional<std::int64_t> career_apps;
    std::optional<double> gk_xg_prevented;
    std::optional<double> finishing_delta;
    std::optional<std::int64_t> player_of_match;
    std::optional<std::int64_t> red_cards;
    std::optional<double> top_ip_proj_pct;
    std::optional<double> top_oop_proj_pct;
    bool is_player_coach = false;
    std::optional<std::int64_t> contract_expiry_packed;
    std::optional<double> rec_score;
    std::optional<bool> rec_low_conf;
    bool unavailable_for_loan = false;
    std::optional<std::int64_t> release_clause_native;
    std::optional<std::int64_t> owner_club_id;
    std::optional<std::int64_t> owner_club_reputation;
    std::optional<std::int64_t> owner_league_reputation;
    std::optional<std::int32_t> owner_league_tier;
    std::optional<std::int64_t> owner_league_nation_id;
    bool listed_by_request = false;
    std::optional<std::int64_t> scout_percentile;
    std::optional<std::int64_t> happiness;
    std::optional<std::int64_t> future_transfer_club_id;
    std::optional<std::int64_t> sell_on_pct;
    std::optional<double> xg;
    std::optional<double> xa;
    std::optional<std::int64_t> key_passes;
    std::optional<std::int64_t> tackles_won;
    std::optional<std::int64_t> interceptions;
    std::optional<double> save_pct;
    std::optional<std::int64_t> contract_owning_club_id;
    bool in_save = false;
    std::optional<std::int32_t> morale;
    std::optional<std::int64_t> wage_managed;
    std::optional<std::int64_t> own_club_id;
    // Filled after reading, by the side loads of the search.
    std::optional<std::int64_t> club_reputation;
    std::optional<std::string> positions_short;
    std::optional<std::string> positions_natural_short;
    std::optional<std::int64_t> reputation_world;
    std::optional<std::int64_t> reputation_current;
    std::optional<std::string> transfer_realism;
    std::optional<std::string> loan_realism;
    std::optional<std::string> injury_type;
    std::optional<std::int32_t> injury_severity;
    std::optional<std::string> eu_status;
    std::optional<std::string> interest27;
    std::optional<std::string> interest27_reason;
    std::optional<std::string> loan27;
    std::optional<std::string> loan27_reason;
    std::vector<std::int64_t> homegrown_club_ids;
    std::vector<std::int64_t> homegrown_nation_ids;
    DerivedMetrics derived;
    bool operator==(const PlayerListRow&) const = default;
};

inline constexpr int PLAYER_LIST_COLUMNS = 90;
inline constexpr std::size_t PLAYER_LIST_JSON_MEMBERS = 106;

// "SELECT {the 90 columns} FROM player p LEFT JOIN ...": the page statement up to its conditions. The
// text holds " FROM " exactly once, where its source block begins.
const std::string& player_list_select_sql();

// One result row of the page statement, or the error of the first column that fails.
Result<PlayerListRow> read_player_list_row(const Statement& statement);
// Every row of a stepped statement; the first failure drops the rows read before it.
Result<std::vector<PlayerListRow>> read_player_list_rows(Statement& statement);

// The answer of a list of rows: its JSON text, an array of row objects. The rows are released.
Result<std::string> respond_player_rows(std::vector<PlayerListRow> rows);
// The rows as one JSON array value.
json::Value player_rows_value(const std::vector<PlayerListRow>& rows);

} // namespace tessary::db::queries

template <> struct tessary::json::Encoder<tessary::db::queries::PlayerListRow> {
    static Value encode(const tessary::db::queries::PlayerListRow& row);
};
