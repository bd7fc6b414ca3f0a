/*
 * Reads stored players as player-list rows, purely by column position. One reader maps the 46
 * shared columns and also serves the national pool statement; the squad statement puts one column
 * of its own behind them and reads it afterwards. The SELECT list, the reader's indexes and the
 * index of that extra column therefore have to change together. Side data is loaded for the whole
 * list at once, after the statement has gone out of scope.
 */
#include "db/queries/national_squad.hpp"

#include <string>

#include <fmt/format.h>

#include "db/column_values.hpp"
#include "db/queries/side_data.hpp"

namespace tessary::db::queries {

namespace {

// The shared columns, then the squad's own contract expiry (column 46).
const std::string& squad_sql() {
    // The shared joins refer to p, so they must follow the player join. Players without a shirt
    // all share the key 999, and the uid gives them a repeatable order.
    static const std::string text = fmt::format(
        "SELECT {}, m.contract_expiry_packed "
        "FROM national_squad ns "
        "JOIN player p ON p.uid = ns.uid {} "
        "WHERE ns.nation_id = ?1 AND ns.level = ?2 AND (?3 IS NULL OR p.sex IS NULL OR p.sex = ?3) "
        "AND p.in_save = 1 "
        "ORDER BY COALESCE(ns.shirt, 999), p.uid",
        NATIONAL_PLAYER_COLUMNS, NATIONAL_PLAYER_JOINS);
    return text;
}

} // namespace

// The statement must stand on a row. The first column that cannot be converted ends the read with
// its error, so a half-filled row is never returned.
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
    // The three display texts come from CASE expressions with a fallback, hence no optional: club
    // id 12 without a club row gives "Club #12", and no club id gives "Free Agent".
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
    // This flag and listed_by_request come from the managed record; COALESCE in the SELECT turns a
    // missing record into 0, so they can be read as plain flags.
    row.unavailable_for_loan = TRY(flag_column(statement, 35));
    row.rec_score = TRY(optional_real_column(statement, 36));
    row.rec_low_conf = TRY(optional_flag_column(statement, 37));
    // Columns 38 to 42 hang on the owning club, which is joined only for the contract type 'Loan';
    // for any other player all five are none. Column 45 is the player's own stored id and can be
    // set without a loan.
    row.owner_club_id = TRY(optional_integer_column(statement, 38));
    row.owner_club_reputation = TRY(optional_integer_column(statement, 39));
    row.owner_league_reputation = TRY(optional_integer_column(statement, 40));
    row.owner_league_tier = TRY(optional_int32_column(statement, 41));
    row.owner_league_nation_id = TRY(optional_integer_column(statement, 42));
    row.listed_by_request = TRY(flag_column(statement, 43));
    row.scout_percentile = TRY(optional_integer_column(statement, 44));
    row.contract_owning_club_id = TRY(optional_integer_column(statement, 45));
    // No column carries this: the squad and pool statements both filter on p.in_save = 1, and any
    // other statement using this reader must do so too.
    row.in_save = true;
    return row;
}

Result<std::vector<PlayerListRow>> query_national_squad(Connection& connection, std::int64_t nation_id,
                                                        std::string_view level,
                                                        std::optional<std::int64_t> sex) {
    std::vector<PlayerListRow> rows;
    {
        auto statement = TRY(connection.prepare_cached(squad_sql()));
        TRY_VOID(statement.bind_all(nation_id, level, sex));
        while (TRY(statement.step())) {
            auto row = TRY(read_national_player_row(statement));
            // The first index behind the shared columns 0 to 45; a new shared column moves it to
            // 47.
            row.contract_expiry_packed = TRY(optional_integer_column(statement, 46));
            rows.push_back(std::move(row));
        }
    }
    TRY_VOID(load_row_side_data(connection, rows));
    return rows;
}

} // namespace tessary::db::queries
