/*
 * Stores season and career statistics per uid, using one binder for the two season statements. A
 * full read goes through write_season_stats, which replaces rows whole, while a quick refresh goes
 * through write_stats_fast, whose statement is derived from the same SQL text and merges into the
 * stored row. Both pass each entry through the plausibility filter and bind_stats_row inside one
 * transaction. Career columns have their own upsert. Because a whole-row replacement does not
 * carry them over, write_player_career_all has to run after write_season_stats for its values to
 * remain.
 */
#include "db/writers/player_stats.hpp"

#include <optional>
#include <vector>

#include <fmt/format.h>

#include "db/transaction.hpp"

namespace tessary::db {

// The column order here, the placeholders and the sequence of binds in bind_stats_row must change
// together. build_fast_stats_sql also parses this text: it takes the first parenthesised group as
// the column list, so that group must stay plain names separated by commas. The career columns are
// not listed, so a replaced row gets their defaults.
const std::string_view SQL_UPSERT_STATS =
    "INSERT OR REPLACE INTO player_stats (uid, apps, minutes, goals, assists, xg, xa, xa_open, npxg, shots, "
    "shots_on_target, shots_blocked, key_passes, chances_created, passes_att, passes_comp, tackles_att, "
    "tackles_won, interceptions, headers_att, headers_won, crosses_att, crosses_comp, dribbles, fouls, "
    "blocks, "
    "clearances, possession_won, possession_lost, progressive_passes, sprints, offsides, yellow_cards, "
    "matches_won, saves_held, saves_parried, saves_tipped, goals_conceded, avg_rating, clean_sheets, "
    "player_of_match, red_cards, gk_xg_prevented, finishing_delta, distance_km, errors_to_goals, "
    "pressures_att, "
    "pressures_comp, fouls_drawn, op_crosses_att, op_crosses_comp, op_key_passes, shots_outside, "
    "goals_outside, "
    "fk_shots, key_tackles, pen_taken, pen_scored, starts, sub_apps) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
    "?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, "
    "?30, ?31, ?32, ?33, ?34, ?35, ?36, ?37, ?38, ?39, ?40, ?41, ?42, ?43, ?44, ?45, ?46, ?47, ?48, ?49, "
    "?50, "
    "?51, ?52, ?53, ?54, ?55, ?56, ?57, ?58, ?59, ?60)";

namespace {

// Updating on conflict instead of replacing is what keeps the season columns. A uid without a
// stored row gets a new one that holds only career values.
constexpr std::string_view SQL_UPSERT_CAREER =
    "INSERT INTO player_stats (uid, career_goals, career_apps, career_league_goals, career_league_apps, "
    "intl_caps, intl_goals, youth_apps, youth_goals) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
    "ON CONFLICT(uid) DO UPDATE SET career_goals = excluded.career_goals, career_apps = "
    "excluded.career_apps, "
    "career_league_goals = excluded.career_league_goals, career_league_apps = excluded.career_league_apps, "
    "intl_caps = excluded.intl_caps, intl_goals = excluded.intl_goals, youth_apps = excluded.youth_apps, "
    "youth_goals = excluded.youth_goals";

// The four limits are inclusive, and exceeding one of them drops the whole entry: 120 appearances
// pass, 121 do not.
constexpr std::int64_t MAX_APPS = 120;
constexpr std::int64_t MAX_MINUTES = 12'000;
constexpr std::int64_t MAX_RATED_APPS = 120;
constexpr std::int64_t MAX_GOALS = 200;

// The average rating worth storing: ratings are summed in tenths; an average outside 0..10 is garbage.
std::optional<double> storable_average_rating(const reader::StatTotals& t) {
    // Without a rated match there is no average, and this return also keeps the division below
    // from dividing by zero.
    if (t.rated_apps <= 0) return std::nullopt;
    // The factor 10 turns tenths back into rating points: a sum of 137 over 2 rated matches gives
    // 137 / 20 = 6.85.
    double average = static_cast<double>(t.rating_sum) / (static_cast<double>(t.rated_apps) * 10.0);
    if (average < 0.0 || average > 10.0) return std::nullopt;
    return average;
}

// Turns a value whose source was not read into an empty optional, so that it is stored as NULL and
// not as a misleading zero.
template <class T> std::optional<T> when(bool known, T value) {
    return known ? std::optional<T>(value) : std::nullopt;
}

// The result is a view into the argument, so it is valid only as long as that text. Text made up
// of blanks alone gives an empty view.
std::string_view trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The caller's SQL must take the 60 parameters in the order of bind_stats_row. A failing bind or
// execute returns from the lambda with the error, which ends the transaction without keeping the
// earlier rows. Filtered entries are neither written nor counted.
Result<std::int64_t> write_filtered(Connection& connection, std::string_view sql,
                                    const reader::SeasonTotalsByUid& season) {
    return in_transaction(connection, [&]() -> Result<std::int64_t> {
        auto statement = TRY(connection.prepare_cached(sql));
        std::int64_t written = 0;
        for (const auto& [uid, totals] : season) {
            if (!passes_stats_filter(totals)) continue;
            TRY_VOID(bind_stats_row(statement, uid, totals));
            TRY(statement.execute());
            ++written;
        }
        return written;
    });
}

} // namespace

bool passes_stats_filter(const reader::StatTotals& t) {
    return t.apps <= MAX_APPS && t.minutes <= MAX_MINUTES && t.rated_apps <= MAX_RATED_APPS &&
           t.goals <= MAX_GOALS;
}

// Each parameter is bound on every call, absent ones as empty optionals, so a reused statement
// carries nothing over from the previous entry. Parameters are numbered by a running index, so
// moving one bind shifts the column of all those after it.
VoidResult bind_stats_row(Statement& s, std::uint32_t uid, const reader::StatTotals& t) {
    const bool native = t.from_rows;
    const bool block = t.has_season_block;
    const bool detail = t.has_season_detail;
    // These figures can come from either the summed rows or the detail part, so one of the two is
    // enough to make them known.
    const bool native_or_detail = native || detail;
    int index = 0;
    VoidResult bound;
    // After the first failure the remaining binds are skipped, so that error is the one returned.
    auto bind = [&](auto value) {
        if (bound) bound = s.bind(++index, value);
    };
    bind(uid);
    bind(t.apps);
    bind(t.minutes);
    bind(t.goals);
    bind(t.assists);
    bind(when(native_or_detail, t.xg));
    bind(when(native_or_detail, t.xa));
    bind(when(native, t.xa_open));
    bind(when(native_or_detail, t.npxg));
    // The elements of a braced list in a range-for must share one type, so a field of a different
    // type needs a bind of its own. These 23 counts fill ?10 to ?32.
    for (std::int64_t count : {t.shots,          t.shots_on_target, t.shots_blocked,
                               t.key_passes,     t.chances_created, t.passes_att,
                               t.passes_comp,    t.tackles_att,     t.tackles_won,
                               t.interceptions,  t.headers_att,     t.headers_won,
                               t.crosses_att,    t.crosses_comp,    t.dribbles,
                               t.fouls,          t.blocks,          t.clearances,
                               t.possession_won, t.possession_lost, t.progressive_passes,
                               t.sprints,        t.offsides}) {
        bind(when(native_or_detail, count));
    }
    bind(t.yellow_cards);
    for (std::int64_t count : {t.matches_won, t.saves_held, t.saves_parried, t.saves_tipped}) {
        bind(when(native, count));
    }
    bind(t.goals_conceded);
    // Parameter ?39. NULL here clears the stored average in the quick statement too, since that
    // column is not merged.
    bind(storable_average_rating(t));
    for (std::int64_t count : {t.clean_sheets, t.player_of_match, t.red_cards})
        bind(when(block, count));
    for (double real : {t.gk_xg_prevented, t.finishing_delta, t.distance_km})
        bind(when(detail, real));
    for (std::int64_t count :
         {t.errors_to_goals, t.pressures_att, t.pressures_comp, t.fouls_drawn, t.op_crosses_att,
          t.op_crosses_comp, t.op_key_passes, t.shots_outside, t.goals_outside, t.fk_shots, t.key_tackles}) {
        bind(when(detail, count));
    }
    // The last four land on ?57 to ?60, which completes the statement.
    for (std::int64_t count : {t.pen_taken, t.pen_scored, t.starts, t.sub_apps})
        bind(when(block, count));
    return bound;
}

// The count of rows written is dropped in favour of the map's size: 500 entries of which 3 are
// filtered out still give 500.
Result<std::int64_t> write_season_stats(Connection& connection, const reader::SeasonTotalsByUid& season) {
    TRY(write_filtered(connection, SQL_UPSERT_STATS, season));
    return static_cast<std::int64_t>(season.size());
}

// No plausibility filter applies here, so each entry of the map is written and the size equals the
// number of statements run.
Result<std::int64_t> write_player_career_all(Connection& connection,
                                             const reader::CareerTotalsByUid& career) {
    return in_transaction(connection, [&]() -> Result<std::int64_t> {
        auto statement = TRY(connection.prepare_cached(SQL_UPSERT_CAREER));
        for (const auto& [uid, totals] : career) {
            TRY_VOID(statement.bind_all(uid, totals.career_goals, totals.career_apps,
                                        totals.career_league_goals, totals.career_league_apps,
                                        totals.intl_caps, totals.intl_goals, totals.youth_apps,
                                        totals.youth_goals));
            TRY(statement.execute());
        }
        return static_cast<std::int64_t>(career.size());
    });
}

// Deriving the text from SQL_UPSERT_STATS keeps both statements on the same columns and parameter
// numbers, which is why bind_stats_row serves both. A column added there is picked up here without
// further work.
std::string build_fast_stats_sql() {
    constexpr std::string_view REPLACE = "INSERT OR REPLACE INTO";
    std::string sql(SQL_UPSERT_STATS);
    if (auto at = sql.find(REPLACE); at != std::string::npos) sql.replace(at, REPLACE.size(), "INSERT INTO");

    auto open = SQL_UPSERT_STATS.find('(');
    auto close = SQL_UPSERT_STATS.find(')', open);
    std::string_view columns = SQL_UPSERT_STATS.substr(open + 1, close - open - 1);
    std::string assignments;
    for (;;) {
        auto comma = columns.find(',');
        std::string_view column = trim(columns.substr(0, comma));
        // uid is the conflict key, so it is left out of the assignments.
        if (!column.empty() && column != "uid") {
            if (!assignments.empty()) assignments += ", ";
            if (column == "avg_rating") {
                assignments += fmt::format("{0} = excluded.{0}", column);
            } else {
                // excluded is the incoming row and player_stats the stored one. With a stored
                // distance_km of 85.3, an incoming NULL leaves 85.3 and an incoming 90.1 replaces
                // it.
                assignments += fmt::format("{0} = COALESCE(excluded.{0}, player_stats.{0})", column);
            }
        }
        // The last column has no comma after it; it has already been handled above when the loop
        // ends here.
        if (comma == std::string_view::npos) break;
        columns.remove_prefix(comma + 1);
    }
    return sql + "  ON CONFLICT(uid) DO UPDATE SET " + assignments;
}

Result<std::int64_t> write_stats_fast(Connection& connection, const reader::SeasonTotalsByUid& season) {
    return write_filtered(connection, build_fast_stats_sql(), season);
}

} // namespace tessary::db
