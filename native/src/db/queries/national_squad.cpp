#include "db/queries/national_squad.hpp"

#include "db/column_values.hpp"
#include "db/queries/side_data.hpp"

namespace tessary::db::queries {

namespace {

// The 47 columns read by read_national_player_row, by position; new columns go at the end.
constexpr std::string_view SQL_SQUAD =
    "SELECT p.uid, p.common_name, p.age, p.ca, p.value_native, p.native_club_id, c.name, p.native_nation_id, "
    "n.name, p.is_ours, "
    "CASE WHEN p.native_club_id IS NULL THEN 'Free Agent' WHEN c.name IS NOT NULL THEN c.name ELSE 'Club #' "
    "|| p.native_club_id END, "
    "CASE WHEN p.native_nation_id IS NULL THEN '' WHEN n.name IS NOT NULL THEN n.name ELSE 'Nation #' || "
    "p.native_nation_id END, "
    "p.native_competition_id, l.name, "
    "CASE WHEN p.native_competition_id IS NULL THEN '' WHEN l.name IS NOT NULL THEN l.name ELSE "
    "'Competition #' || p.native_competition_id END, "
    "p.sex, l.reputation, l.tier, l.nation_id, p.agreed_playing_time, p.pa, p.wage_native, "
    "m.best_position_short, p.knowledge_level, s.apps, s.minutes, s.goals, s.assists, s.avg_rating, "
    "p.contract_type, p.is_retiring, p.transfer_listed, p.loan_listed, p.not_for_sale, p.is_player_coach, "
    "m.contract_expiry_packed, COALESCE(m.unavailable_for_loan, 0), p.rec_score, p.rec_low_conf, oc.id, "
    "oc.reputation, ol.reputation, ol.tier, ol.nation_id, COALESCE(m.listed_by_request, 0), "
    "p.scout_percentile, p.contract_owning_club_id "
    "FROM national_squad ns "
    "JOIN player p ON p.uid = ns.uid "
    "LEFT JOIN club c ON c.id = p.native_club_id "
    "LEFT JOIN nation n ON n.id = p.native_nation_id "
    "LEFT JOIN league l ON l.id = p.native_competition_id "
    "LEFT JOIN player_managed m ON m.uid = p.uid "
    "LEFT JOIN player_stats s ON s.uid = p.uid "
    "LEFT JOIN club oc ON oc.id = p.contract_owning_club_id AND p.contract_type = 'Loan' "
    "LEFT JOIN league ol ON ol.id = oc.league_id "
    "WHERE ns.nation_id = ?1 AND ns.level = ?2 AND (?3 IS NULL OR p.sex IS NULL OR p.sex = ?3) "
    "AND p.in_save = 1 "
    "ORDER BY COALESCE(ns.shirt, 999), p.uid";

} // namespace

Result<PlayerListRow> read_national_player_row(const Statement& statement) {
    PlayerListRow row;
    row.uid = TRY(integer_column(statement, 0));
    row.common_name = TRY(optional_text_column(statement, 1));
    row.age = TRY(int32_column(statement, 2));
    row.ca = TRY(optional_int32_column(statement, 3));
    row.value_native = TRY(optional_integer_column(statement, 4));
    row.club_id = TRY(optional_integer_column(statement, 5));
    row.club_name = TRY(optional_text_column(statement, 6));
    row.nation_id = TRY(optional_integer_column(statement, 7));
    row.nation_name = TRY(optional_text_column(statement, 8));
    row.is_ours = TRY(flag_column(statement, 9));
    row.club_display = TRY(text_column(statement, 10));
    row.nation_display = TRY(text_column(statement, 11));
    row.competition_id = TRY(optional_integer_column(statement, 12));
    row.competition_name = TRY(optional_text_column(statement, 13));
    row.competition_display = TRY(text_column(statement, 14));
    row.sex = TRY(optional_integer_column(statement, 15));
    row.league_reputation = TRY(optional_integer_column(statement, 16));
    row.league_tier = TRY(optional_int32_column(statement, 17));
    row.league_nation_id = TRY(optional_integer_column(statement, 18));
    row.agreed_playing_time = TRY(optional_int32_column(statement, 19));
    row.pa = TRY(optional_int32_column(statement, 20));
    row.wage_native = TRY(optional_integer_column(statement, 21));
    row.best_position_short = TRY(optional_text_column(statement, 22));
    row.knowledge_level = TRY(optional_integer_column(statement, 23));
    row.apps = TRY(optional_integer_column(statement, 24));
    row.minutes = TRY(optional_integer_column(statement, 25));
    row.goals = TRY(optional_integer_column(statement, 26));
    row.assists = TRY(optional_integer_column(statement, 27));
    row.avg_rating = TRY(optional_real_column(statement, 28));
    row.contract_type = TRY(optional_text_column(statement, 29));
    row.is_retiring = TRY(flag_column(statement, 30));
    row.transfer_listed = TRY(flag_column(statement, 31));
    row.loan_listed = TRY(flag_column(statement, 32));
    row.not_for_sale = TRY(flag_column(statement, 33));
    row.is_player_coach = TRY(flag_column(statement, 34));
    row.contract_expiry_packed = TRY(optional_integer_column(statement, 35));
    row.unavailable_for_loan = TRY(flag_column(statement, 36));
    row.rec_score = TRY(optional_real_column(statement, 37));
    row.rec_low_conf = TRY(optional_flag_column(statement, 38));
    row.owner_club_id = TRY(optional_integer_column(statement, 39));
    row.owner_club_reputation = TRY(optional_integer_column(statement, 40));
    row.owner_league_reputation = TRY(optional_integer_column(statement, 41));
    row.owner_league_tier = TRY(optional_int32_column(statement, 42));
    row.owner_league_nation_id = TRY(optional_integer_column(statement, 43));
    row.listed_by_request = TRY(flag_column(statement, 44));
    row.scout_percentile = TRY(optional_integer_column(statement, 45));
    row.contract_owning_club_id = TRY(optional_integer_column(statement, 46));
    row.in_save = true;
    return row;
}

Result<std::vector<PlayerListRow>> query_national_squad(Connection& connection, std::int64_t nation_id,
                                                        std::string_view level,
                                                        std::optional<std::int64_t> sex) {
    std::vector<PlayerListRow> rows;
    {
        auto statement = TRY(connection.prepare_cached(SQL_SQUAD));
        TRY_VOID(statement.bind_all(nation_id, level, sex));
        while (TRY(statement.step()))
            rows.push_back(TRY(read_national_player_row(statement)));
    }
    TRY_VOID(load_row_side_data(connection, rows));
    return rows;
}

} // namespace tessary::db::queries
