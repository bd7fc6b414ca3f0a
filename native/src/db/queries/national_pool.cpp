#include "db/queries/national_pool.hpp"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "db/column_values.hpp"
#include "db/queries/side_data.hpp"

namespace tessary::db::queries {

namespace {

// The 46 columns read by read_pool_row, by position; new columns go at the end.
constexpr std::string_view SQL_POOL =
    "SELECT DISTINCT p.uid, p.common_name, p.age, p.ca, p.value_native, p.native_club_id, c.name, "
    "p.native_nation_id, n.name, p.native_competition_id, l.name, p.is_ours, "
    "CASE WHEN p.native_club_id IS NULL THEN 'Free Agent' WHEN c.name IS NOT NULL THEN c.name ELSE 'Club #' "
    "|| p.native_club_id END, "
    "CASE WHEN p.native_nation_id IS NULL THEN '' WHEN n.name IS NOT NULL THEN n.name ELSE 'Nation #' || "
    "p.native_nation_id END, "
    "CASE WHEN p.native_competition_id IS NULL THEN '' WHEN l.name IS NOT NULL THEN l.name ELSE "
    "'Competition #' || p.native_competition_id END, "
    "p.sex, l.reputation, p.pa, p.wage_native, m.best_position_short, p.knowledge_level, s.apps, s.minutes, "
    "s.goals, s.assists, s.avg_rating, p.contract_type, p.is_retiring, p.transfer_listed, p.loan_listed, "
    "p.not_for_sale, p.is_player_coach, COALESCE(m.unavailable_for_loan, 0), p.rec_score, p.rec_low_conf, "
    "l.tier, l.nation_id, p.agreed_playing_time, oc.id, oc.reputation, ol.reputation, ol.tier, ol.nation_id, "
    "COALESCE(m.listed_by_request, 0), p.scout_percentile, p.contract_owning_club_id "
    "FROM player p "
    "INNER JOIN player_nationality pn ON pn.uid = p.uid AND pn.nation_id = ?1 "
    "LEFT JOIN club c ON c.id = p.native_club_id "
    "LEFT JOIN nation n ON n.id = p.native_nation_id "
    "LEFT JOIN league l ON l.id = p.native_competition_id "
    "LEFT JOIN player_managed m ON m.uid = p.uid "
    "LEFT JOIN player_stats s ON s.uid = p.uid "
    "LEFT JOIN club oc ON oc.id = p.contract_owning_club_id AND p.contract_type = 'Loan' "
    "LEFT JOIN league ol ON ol.id = oc.league_id "
    "WHERE (?2 IS NULL OR p.age <= ?2) AND p.in_save = 1 "
    "ORDER BY p.ca DESC LIMIT 3000";

Result<PlayerListRow> read_pool_row(const Statement& statement) {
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
    row.competition_id = TRY(optional_integer_column(statement, 9));
    row.competition_name = TRY(optional_text_column(statement, 10));
    row.is_ours = TRY(flag_column(statement, 11));
    row.club_display = TRY(text_column(statement, 12));
    row.nation_display = TRY(text_column(statement, 13));
    row.competition_display = TRY(text_column(statement, 14));
    row.sex = TRY(optional_integer_column(statement, 15));
    row.league_reputation = TRY(optional_integer_column(statement, 16));
    row.pa = TRY(optional_int32_column(statement, 17));
    row.wage_native = TRY(optional_integer_column(statement, 18));
    row.best_position_short = TRY(optional_text_column(statement, 19));
    row.knowledge_level = TRY(optional_integer_column(statement, 20));
    row.apps = TRY(optional_integer_column(statement, 21));
    row.minutes = TRY(optional_integer_column(statement, 22));
    row.goals = TRY(optional_integer_column(statement, 23));
    row.assists = TRY(optional_integer_column(statement, 24));
    row.avg_rating = TRY(optional_real_column(statement, 25));
    row.contract_type = TRY(optional_text_column(statement, 26));
    row.is_retiring = TRY(flag_column(statement, 27));
    row.transfer_listed = TRY(flag_column(statement, 28));
    row.loan_listed = TRY(flag_column(statement, 29));
    row.not_for_sale = TRY(flag_column(statement, 30));
    row.is_player_coach = TRY(flag_column(statement, 31));
    row.unavailable_for_loan = TRY(flag_column(statement, 32));
    row.rec_score = TRY(optional_real_column(statement, 33));
    row.rec_low_conf = TRY(optional_flag_column(statement, 34));
    row.league_tier = TRY(optional_int32_column(statement, 35));
    row.league_nation_id = TRY(optional_integer_column(statement, 36));
    row.agreed_playing_time = TRY(optional_int32_column(statement, 37));
    row.owner_club_id = TRY(optional_integer_column(statement, 38));
    row.owner_club_reputation = TRY(optional_integer_column(statement, 39));
    row.owner_league_reputation = TRY(optional_integer_column(statement, 40));
    row.owner_league_tier = TRY(optional_int32_column(statement, 41));
    row.owner_league_nation_id = TRY(optional_integer_column(statement, 42));
    row.listed_by_request = TRY(flag_column(statement, 43));
    row.scout_percentile = TRY(optional_integer_column(statement, 44));
    row.contract_owning_club_id = TRY(optional_integer_column(statement, 45));
    row.in_save = true;
    return row;
}

// Every stored nationality of the candidates, grouped by uid in the order the database gives them: one
// statement with one placeholder per candidate.
Result<std::unordered_map<std::int64_t, std::vector<NationalityRecord>>>
load_candidate_nationalities(Connection& connection, const std::vector<PlayerListRow>& rows) {
    std::string sql =
        fmt::format("SELECT pn.uid, {} FROM {} WHERE pn.uid IN (", NATIONALITY_COLUMNS, NATIONALITY_SOURCE);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) sql += ',';
        sql += '?';
    }
    sql += ')';
    auto statement = TRY(connection.prepare_cached(sql));
    for (std::size_t i = 0; i < rows.size(); ++i)
        TRY_VOID(statement.bind(static_cast<int>(i + 1), rows[i].uid));
    std::unordered_map<std::int64_t, std::vector<NationalityRecord>> records;
    records.reserve(rows.size());
    while (TRY(statement.step())) {
        auto uid = TRY(integer_column(statement, 0));
        records[uid].push_back(TRY(read_nationality_row(statement, 1)));
    }
    return records;
}

} // namespace

std::vector<std::string> kept_verdicts(const NationalPoolFilter& filter) {
    if (filter.caps_declared_only) return {"EligibleNow"};
    if (!filter.verdicts.empty()) return filter.verdicts;
    return {"EligibleNow", "PotentiallyEligible", "Unverified"};
}

Result<std::vector<NationalPoolRow>> query_national_pool_with_eligibility(Connection& connection,
                                                                          const NationalPoolFilter& filter) {
    const auto kept = kept_verdicts(filter);
    std::vector<PlayerListRow> rows;
    {
        auto statement = TRY(connection.prepare_cached(SQL_POOL));
        TRY_VOID(statement.bind_all(filter.target_nation_id, filter.max_age));
        while (TRY(statement.step()))
            rows.push_back(TRY(read_pool_row(statement)));
    }
    TRY_VOID(load_row_side_data(connection, rows));
    TRY_VOID(load_eu_status(connection, rows));
    if (rows.empty()) return std::vector<NationalPoolRow>{};

    auto nationalities = TRY(load_candidate_nationalities(connection, rows));
    std::vector<NationalPoolRow> pool;
    for (auto& row : rows) {
        auto found = nationalities.find(row.uid);
        if (found == nationalities.end()) continue;
        auto answers = eligibility_verdicts(found->second);
        auto target = std::ranges::find(answers, filter.target_nation_id, &EligibleNation::nation_id);
        if (target == answers.end()) continue;
        auto name = json::variant_name(target->verdict);
        if (std::ranges::find(kept, name) == kept.end()) continue;
        pool.push_back(NationalPoolRow{.row = std::move(row), .target = std::move(*target)});
    }
    return pool;
}

} // namespace tessary::db::queries
