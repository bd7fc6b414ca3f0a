/*
 * Carries the player list from SQL to JSON text: it builds one SELECT, reads result rows into
 * PlayerListRow values and encodes them as an array of objects. Columns are matched by number
 * alone, so the order in build_select and the indexes in read_player_list_row must change
 * together. A statement prepared from player_list_select_sql, with any conditions appended, goes
 * to read_player_list_rows; members that have no column can be filled before the rows go to
 * respond_player_rows. The select text is the only state kept between calls. The first value with
 * a wrong type or range ends the whole read with an error.
 */
#include "db/queries/player_list_row.hpp"

#include <limits>

#include <nlohmann/json.hpp>

#include "db/column_values.hpp"
#include "db/queries/stat_metrics.hpp"
#include "db/sqlite_error.hpp"

namespace tessary::db::queries {

namespace {

// Left joins keep a player who has no matching row, and that alias then reads as NULL. The 'Loan'
// test stands in the ON clause for the same reason: in a WHERE clause it would drop every player
// not on loan, while here only oc is NULL for them. ol is joined through oc, so it has to come
// after it and is NULL whenever oc is.
constexpr std::string_view SOURCE_BLOCK =
    " FROM player p"
    " LEFT JOIN club c ON c.id = p.native_club_id"
    " LEFT JOIN nation n ON n.id = p.native_nation_id"
    " LEFT JOIN league l ON l.id = p.native_competition_id"
    " LEFT JOIN player_managed m ON m.uid = p.uid"
    " LEFT JOIN player_stats s ON s.uid = p.uid"
    " LEFT JOIN club oc ON oc.id = p.contract_owning_club_id AND p.contract_type = 'Loan'"
    " LEFT JOIN league ol ON ol.id = oc.league_id";

// Appends the columns one by one; the place in this sequence, counted from 0, is the index used by
// read_player_list_row. p.uid is 0, p.native_club_id is 5, and the last fixed column is 71. A
// column inserted in the middle moves every later index, those of the derived metrics included.
std::string build_select() {
    std::string text = "SELECT ";
    text += "p.uid";
    text += ", ";
    text += "p.common_name";
    text += ", ";
    text += "p.age";
    text += ", ";
    text += "p.ca";
    text += ", ";
    text += "p.value_native";
    text += ", ";
    text += "p.native_club_id";
    text += ", ";
    text += "c.name";
    text += ", ";
    text += "p.native_nation_id";
    text += ", ";
    text += "n.name";
    text += ", ";
    text += "p.is_ours";
    text += ", ";
    // The result is not NULL in any branch, which lets the reader demand a text. A player without
    // a club gives 'Free Agent'; club id 1234 with no club row, or with a row that has no name,
    // gives 'Club #1234'.
    text += "CASE WHEN p.native_club_id IS NULL THEN 'Free Agent' WHEN c.name IS NOT NULL THEN c.name ELSE "
            "'Club #' || p.native_club_id END";
    text += ", ";
    // Works like the club text, but a missing nation id gives an empty text and not a label. The
    // competition text below follows the same rule.
    text += "CASE WHEN p.native_nation_id IS NULL THEN '' WHEN n.name IS NOT NULL THEN n.name ELSE 'Nation "
            "#' || p.native_nation_id END";
    text += ", ";
    text += "p.native_competition_id";
    text += ", ";
    text += "l.name";
    text += ", ";
    text += "CASE WHEN p.native_competition_id IS NULL THEN '' WHEN l.name IS NOT NULL THEN l.name ELSE "
            "'Competition #' || p.native_competition_id END";
    text += ", ";
    text += "p.sex";
    text += ", ";
    text += "l.reputation";
    text += ", ";
    text += "l.tier";
    text += ", ";
    text += "l.nation_id";
    text += ", ";
    text += "p.agreed_playing_time";
    text += ", ";
    text += "p.pa";
    text += ", ";
    text += "p.wage_native";
    text += ", ";
    text += "m.best_position_short";
    text += ", ";
    text += "p.knowledge_level";
    text += ", ";
    text += "s.apps";
    text += ", ";
    text += "s.minutes";
    text += ", ";
    text += "s.goals";
    text += ", ";
    text += "s.assists";
    text += ", ";
    text += "s.avg_rating";
    text += ", ";
    text += "p.contract_type";
    text += ", ";
    text += "p.is_retiring";
    text += ", ";
    text += "p.transfer_listed";
    text += ", ";
    text += "p.loan_listed";
    text += ", ";
    text += "p.not_for_sale";
    text += ", ";
    text += "p.top_ip_pct";
    text += ", ";
    text += "p.top_oop_pct";
    text += ", ";
    text += "p.native_surname";
    text += ", ";
    text += "s.career_goals";
    text += ", ";
    text += "s.career_apps";
    text += ", ";
    text += "s.gk_xg_prevented";
    text += ", ";
    text += "s.finishing_delta";
    text += ", ";
    text += "s.player_of_match";
    text += ", ";
    text += "s.red_cards";
    text += ", ";
    text += "p.top_ip_proj_pct";
    text += ", ";
    text += "p.top_oop_proj_pct";
    text += ", ";
    text += "p.is_player_coach";
    text += ", ";
    text += "m.contract_expiry_packed";
    text += ", ";
    text += "p.rec_score";
    text += ", ";
    text += "p.rec_low_conf";
    text += ", ";
    // A player without a player_managed row has NULL in every m column. COALESCE turns that into
    // 0, so the flag is read as a plain yes or no; listed_by_request below does the same.
    text += "COALESCE(m.unavailable_for_loan, 0)";
    text += ", ";
    text += "p.release_clause_native";
    text += ", ";
    // The five oc and ol columns from here are filled only for a contract of type 'Loan' whose
    // owning club has a club row. For other players they are all NULL.
    text += "oc.id";
    text += ", ";
    text += "oc.reputation";
    text += ", ";
    text += "ol.reputation";
    text += ", ";
    text += "ol.tier";
    text += ", ";
    text += "ol.nation_id";
    text += ", ";
    text += "COALESCE(m.listed_by_request, 0)";
    text += ", ";
    text += "p.scout_percentile";
    text += ", ";
    text += "p.happiness";
    text += ", ";
    text += "p.future_transfer_club_id";
    text += ", ";
    text += "p.sell_on_pct";
    text += ", ";
    text += "s.xg";
    text += ", ";
    text += "s.xa";
    text += ", ";
    text += "s.key_passes";
    text += ", ";
    text += "s.tackles_won";
    text += ", ";
    text += "s.interceptions";
    text += ", ";
    // One expression from the metric code stands for a single column, index 66. It must stay a
    // single column, or everything after it shifts.
    text += save_pct_sql();
    text += ", ";
    // The raw id from the player row, whatever the contract type, unlike oc.id above, which passes
    // through the loan join.
    text += "p.contract_owning_club_id";
    text += ", ";
    text += "p.in_save";
    text += ", ";
    text += "m.morale";
    text += ", ";
    text += "m.wage_managed";
    text += ", ";
    // The same column as index 5, selected a second time so that own_club_id has a value separate
    // from club_id.
    text += "p.native_club_id";
    // This comma already announces the first derived metric, so the table has to hold at least one
    // entry for the SQL to be valid.
    text += ",\n                ";
    bool first = true;
    // Each table entry adds one column in table order, starting at index 72. The reader expects 18
    // of them, up to index 89, and assigns them by position, so reordering the table would put
    // figures into the wrong members without any error.
    for (const auto& metric : derived_metric_table()) {
        if (!first) text += ",\n                ";
        first = false;
        text += metric.sql;
    }
    // The text ends with the last join and no trailing space, so whatever is appended has to begin
    // with one, as " WHERE 1=1" does.
    text += SOURCE_BLOCK;
    return text;
}

// Gives an out-of-range value the shared database error wording, with the column index and the
// number that did not fit.
std::string range_text(std::int64_t value, int column) {
    return error_to_string(
        DbError{.kind = DbErrorKind::IntegralValueOutOfRange, .index = column, .number = value});
}

Result<std::int64_t> integer(const Statement& statement, int column) {
    return integer_column(statement, column);
}
Result<std::optional<std::int64_t>> optional_integer(const Statement& statement, int column) {
    return optional_integer_column(statement, column);
}
// SQLite integers have 64 bits, so the value is read at full width first and narrowed only after a
// check. NULL gives an empty optional and is not an error.
Result<std::optional<std::int32_t>> optional_int32(const Statement& statement, int column) {
    auto value = TRY(optional_integer_column(statement, column));
    if (!value) return std::nullopt;
    // Both limits themselves are accepted: 2147483647 passes and 2147483648 fails. Without the
    // test the cast below would quietly turn the latter into a negative number.
    if (*value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
        return fail(range_text(*value, column));
    return static_cast<std::int32_t>(*value);
}
// For a column that must have a value: NULL fails here with the column type error.
Result<std::int32_t> int32(const Statement& statement, int column) {
    if (statement.column_is_null(column)) return fail(invalid_column_type_text(statement, column));
    // The NULL case has already returned, so a successful result holds a number and can be
    // dereferenced below.
    auto value = TRY(optional_int32(statement, column));
    return *value;
}
// Reads a figure that may be absent. SQLite gives each value its own type, so an expression over
// whole numbers can arrive as an integer even where a real is expected; both are accepted and read
// as double. Text and blobs fail, because SQLite would otherwise convert them silently, giving 0
// for text that is not a number.
Result<std::optional<double>> optional_real(const Statement& statement, int column) {
    switch (statement.column_type(column)) {
    case ColumnType::Null:
        return std::nullopt;
    case ColumnType::Integer:
    case ColumnType::Real:
        return statement.column_double(column);
    default:
        return fail(invalid_column_type_text(statement, column));
    }
}
Result<std::string> text(const Statement& statement, int column) {
    return text_column(statement, column);
}
Result<std::optional<std::string>> optional_text(const Statement& statement, int column) {
    return optional_text_column(statement, column);
}

// Encodes the value by its static type and appends it under the key. The row encoder at the end of
// the file reaches it through a using declaration, which works because both stand in the same
// source file.
template <class T> void member(json::Value& out, std::string_view key, const T& value) {
    json::detail::append_member(out, key, json::Encoder<T>::encode(value));
}

} // namespace

// Built on the first call and kept until the program ends, so the reference stays valid for
// callers. Initialization of a local static is thread-safe, so simultaneous first calls build it
// once.
const std::string& player_list_select_sql() {
    static const std::string text = build_select();
    return text;
}

// Needs a statement that stands on a row, which means after a step that returned true. Each TRY
// leaves the function at the first failing column, so no partly filled row is returned. Members
// without a column, such as club_reputation, positions_short, eu_status, interest27 and the
// homegrown lists, stay as the row was constructed.
Result<PlayerListRow> read_player_list_row(const Statement& statement) {
    PlayerListRow row;
    row.uid = TRY(integer(statement, 0));
    row.common_name = TRY(optional_text(statement, 1));
    // Age is required: a NULL here fails the row, and with it the whole list. ca and pa go through
    // the optional reader and may be NULL.
    row.age = TRY(int32(statement, 2));
    row.ca = TRY(optional_int32(statement, 3));
    row.value_native = TRY(optional_integer(statement, 4));
    row.club_id = TRY(optional_integer(statement, 5));
    row.club_name = TRY(optional_text(statement, 6));
    row.nation_id = TRY(optional_integer(statement, 7));
    row.nation_name = TRY(optional_text(statement, 8));
    row.is_ours = TRY(int32_flag_column(statement, 9));
    // The three display texts can be read as required, since their CASE expressions always give a
    // text. The plain names next to them stay optional.
    row.club_display = TRY(text(statement, 10));
    row.nation_display = TRY(text(statement, 11));
    row.competition_id = TRY(optional_integer(statement, 12));
    row.competition_name = TRY(optional_text(statement, 13));
    row.competition_display = TRY(text(statement, 14));
    row.sex = TRY(optional_integer(statement, 15));
    row.league_reputation = TRY(optional_integer(statement, 16));
    row.league_tier = TRY(optional_int32(statement, 17));
    row.league_nation_id = TRY(optional_integer(statement, 18));
    row.agreed_playing_time = TRY(optional_int32(statement, 19));
    row.pa = TRY(optional_int32(statement, 20));
    row.wage_native = TRY(optional_integer(statement, 21));
    row.best_position_short = TRY(optional_text(statement, 22));
    row.knowledge_level = TRY(optional_integer(statement, 23));
    row.apps = TRY(optional_integer(statement, 24));
    row.minutes = TRY(optional_integer(statement, 25));
    row.goals = TRY(optional_integer(statement, 26));
    row.assists = TRY(optional_integer(statement, 27));
    row.avg_rating = TRY(optional_real(statement, 28));
    row.contract_type = TRY(optional_text(statement, 29));
    row.is_retiring = TRY(int32_flag_column(statement, 30));
    row.transfer_listed = TRY(int32_flag_column(statement, 31));
    row.loan_listed = TRY(int32_flag_column(statement, 32));
    row.not_for_sale = TRY(int32_flag_column(statement, 33));
    row.top_ip_pct = TRY(optional_real(statement, 34));
    row.top_oop_pct = TRY(optional_real(statement, 35));
    row.native_surname = TRY(optional_text(statement, 36));
    row.career_goals = TRY(optional_integer(statement, 37));
    row.career_apps = TRY(optional_integer(statement, 38));
    row.gk_xg_prevented = TRY(optional_real(statement, 39));
    row.finishing_delta = TRY(optional_real(statement, 40));
    row.player_of_match = TRY(optional_integer(statement, 41));
    row.red_cards = TRY(optional_integer(statement, 42));
    row.top_ip_proj_pct = TRY(optional_real(statement, 43));
    row.top_oop_proj_pct = TRY(optional_real(statement, 44));
    row.is_player_coach = TRY(int32_flag_column(statement, 45));
    row.contract_expiry_packed = TRY(optional_integer(statement, 46));
    row.rec_score = TRY(optional_real(statement, 47));
    row.rec_low_conf = TRY(optional_flag_column(statement, 48));
    row.unavailable_for_loan = TRY(flag_column(statement, 49));
    row.release_clause_native = TRY(optional_integer(statement, 50));
    // Empty unless the player is on loan from a club that has a club row; contract_owning_club_id
    // at index 67 can be set even when this is not.
    row.owner_club_id = TRY(optional_integer(statement, 51));
    row.owner_club_reputation = TRY(optional_integer(statement, 52));
    row.owner_league_reputation = TRY(optional_integer(statement, 53));
    row.owner_league_tier = TRY(optional_int32(statement, 54));
    row.owner_league_nation_id = TRY(optional_integer(statement, 55));
    row.listed_by_request = TRY(flag_column(statement, 56));
    row.scout_percentile = TRY(optional_integer(statement, 57));
    row.happiness = TRY(optional_integer(statement, 58));
    row.future_transfer_club_id = TRY(optional_integer(statement, 59));
    row.sell_on_pct = TRY(optional_integer(statement, 60));
    row.xg = TRY(optional_real(statement, 61));
    row.xa = TRY(optional_real(statement, 62));
    row.key_passes = TRY(optional_integer(statement, 63));
    row.tackles_won = TRY(optional_integer(statement, 64));
    row.interceptions = TRY(optional_integer(statement, 65));
    row.save_pct = TRY(optional_real(statement, 66));
    row.contract_owning_club_id = TRY(optional_integer(statement, 67));
    row.in_save = TRY(int32_flag_column(statement, 68));
    row.morale = TRY(optional_int32(statement, 69));
    row.wage_managed = TRY(optional_integer(statement, 70));
    // Equal to club_id when the row has just been read, as both come from the player's
    // native_club_id.
    row.own_club_id = TRY(optional_integer(statement, 71));
    // From here the indexes follow the order of derived_metric_table. All 18 are read as optional
    // reals, so a NULL metric leaves its member empty.
    row.derived.non_penalty_goals = TRY(optional_real(statement, 72));
    row.derived.non_penalty_goals_per90 = TRY(optional_real(statement, 73));
    row.derived.non_penalty_finishing_delta = TRY(optional_real(statement, 74));
    row.derived.penalty_conversion = TRY(optional_real(statement, 75));
    row.derived.penalties_missed = TRY(optional_real(statement, 76));
    row.derived.saves_parried_share = TRY(optional_real(statement, 77));
    row.derived.saves_tipped_share = TRY(optional_real(statement, 78));
    row.derived.clean_sheet_rate = TRY(optional_real(statement, 79));
    row.derived.op_cross_pct = TRY(optional_real(statement, 80));
    row.derived.progressive_pass_share = TRY(optional_real(statement, 81));
    row.derived.possession_win_share = TRY(optional_real(statement, 82));
    row.derived.assists_minus_xa = TRY(optional_real(statement, 83));
    row.derived.fouls_drawn_minus_committed = TRY(optional_real(statement, 84));
    row.derived.matches_win_rate = TRY(optional_real(statement, 85));
    row.derived.player_of_match_rate = TRY(optional_real(statement, 86));
    row.derived.career_goal_rate = TRY(optional_real(statement, 87));
    row.derived.intl_goal_rate = TRY(optional_real(statement, 88));
    row.derived.youth_goal_rate = TRY(optional_real(statement, 89));
    return row;
}

// Runs the statement to its end and keeps the order in which SQLite delivers the rows. No match
// gives an empty list, not an error. If a step or a row fails, the rows collected so far are
// dropped and only the error is returned.
Result<std::vector<PlayerListRow>> read_player_list_rows(Statement& statement) {
    std::vector<PlayerListRow> rows;
    while (TRY(statement.step()))
        rows.push_back(TRY(read_player_list_row(statement)));
    return rows;
}

// Encodes the rows in their given order; an empty list gives an empty array, not null.
json::Value player_rows_value(const std::vector<PlayerListRow>& rows) {
    json::Value out = json::Value::array();
    // The value was just created as an array, so the pointer is not null. Working on the inner
    // vector allows reserving room for all rows at once.
    auto& elements = *out.get_ptr<json::Value::array_t*>();
    elements.reserve(rows.size());
    for (const auto& row : rows)
        elements.push_back(json::encode(row));
    return out;
}

// Takes the rows by value so that it can empty them midway; a caller that needs them afterwards
// has to pass a copy, and others can move them in. An empty list gives the text "[]".
Result<std::string> respond_player_rows(std::vector<PlayerListRow> rows) {
    std::string text;
    text.reserve(128);
    try {
        json::Value value = player_rows_value(rows);
        // The JSON value holds its own copies by now. Destroying the rows before the dump means
        // that rows, JSON tree and output text are not all in memory together, which matters for
        // long lists.
        rows.clear();
        // dump throws when a string is not valid UTF-8, so a single bad name in the data ends up
        // in the handler below and fails the whole response.
        text += value.dump();
    } catch (const std::exception& error) {
        // Turns the exception into an ordinary failed Result, so callers have one way of handling
        // errors.
        return fail(error.what());
    }
    return text;
}

} // namespace tessary::db::queries

namespace tessary::json {

// Writes one row as a flat object. The order of the calls is independent of the column order in
// the SELECT: native_surname is written third but read from column 36. Members can therefore be
// moved here without touching the indexes, while a renamed key changes what the receiver sees.
Value Encoder<db::queries::PlayerListRow>::encode(const db::queries::PlayerListRow& row) {
    using db::queries::member;
    Value out = Value::object();
    // Reserving works because the object type stores its members in a vector. The constant affects
    // only the number of reallocations; a value too small would still give a complete object.
    out.get_ptr<Value::object_t*>()->reserve(db::queries::PLAYER_LIST_JSON_MEMBERS);
    member(out, "uid", row.uid);
    member(out, "common_name", row.common_name);
    member(out, "native_surname", row.native_surname);
    member(out, "age", row.age);
    member(out, "ca", row.ca);
    member(out, "value_native", row.value_native);
    member(out, "club_id", row.club_id);
    member(out, "club_name", row.club_name);
    member(out, "club_display", row.club_display);
    member(out, "nation_id", row.nation_id);
    member(out, "nation_name", row.nation_name);
    member(out, "nation_display", row.nation_display);
    member(out, "competition_id", row.competition_id);
    member(out, "competition_name", row.competition_name);
    member(out, "competition_display", row.competition_display);
    member(out, "is_ours", row.is_ours);
    member(out, "sex", row.sex);
    member(out, "league_reputation", row.league_reputation);
    member(out, "league_tier", row.league_tier);
    member(out, "league_nation_id", row.league_nation_id);
    member(out, "agreed_playing_time", row.agreed_playing_time);
    member(out, "release_clause_native", row.release_clause_native);
    // Not read from the SELECT, so it holds a value only if other code set it on the row
    // beforehand. The same goes for positions_short, the reputations, the realism and injury
    // members, and eu_status.
    member(out, "club_reputation", row.club_reputation);
    member(out, "pa", row.pa);
    member(out, "wage_native", row.wage_native);
    member(out, "best_position_short", row.best_position_short);
    member(out, "positions_short", row.positions_short);
    member(out, "positions_natural_short", row.positions_natural_short);
    member(out, "reputation_world", row.reputation_world);
    member(out, "reputation_current", row.reputation_current);
    member(out, "knowledge_level", row.knowledge_level);
    member(out, "scout_percentile", row.scout_percentile);
    member(out, "apps", row.apps);
    member(out, "minutes", row.minutes);
    member(out, "goals", row.goals);
    member(out, "assists", row.assists);
    member(out, "avg_rating", row.avg_rating);
    member(out, "contract_type", row.contract_type);
    member(out, "is_retiring", row.is_retiring);
    member(out, "is_player_coach", row.is_player_coach);
    member(out, "contract_expiry_packed", row.contract_expiry_packed);
    member(out, "transfer_listed", row.transfer_listed);
    member(out, "loan_listed", row.loan_listed);
    member(out, "not_for_sale", row.not_for_sale);
    member(out, "transfer_realism", row.transfer_realism);
    member(out, "loan_realism", row.loan_realism);
    member(out, "injury_type", row.injury_type);
    member(out, "injury_severity", row.injury_severity);
    member(out, "top_ip_pct", row.top_ip_pct);
    member(out, "top_oop_pct", row.top_oop_pct);
    member(out, "top_ip_proj_pct", row.top_ip_proj_pct);
    member(out, "top_oop_proj_pct", row.top_oop_proj_pct);
    member(out, "career_goals", row.career_goals);
    member(out, "career_apps", row.career_apps);
    member(out, "gk_xg_prevented", row.gk_xg_prevented);
    member(out, "finishing_delta", row.finishing_delta);
    member(out, "player_of_match", row.player_of_match);
    member(out, "red_cards", row.red_cards);
    member(out, "eu_status", row.eu_status);
    member(out, "rec_score", row.rec_score);
    member(out, "rec_low_conf", row.rec_low_conf);
    member(out, "unavailable_for_loan", row.unavailable_for_loan);
    member(out, "owner_club_id", row.owner_club_id);
    member(out, "owner_club_reputation", row.owner_club_reputation);
    member(out, "owner_league_reputation", row.owner_league_reputation);
    member(out, "owner_league_tier", row.owner_league_tier);
    member(out, "owner_league_nation_id", row.owner_league_nation_id);
    member(out, "listed_by_request", row.listed_by_request);
    member(out, "happiness", row.happiness);
    member(out, "future_transfer_club_id", row.future_transfer_club_id);
    member(out, "sell_on_pct", row.sell_on_pct);
    member(out, "xg", row.xg);
    member(out, "xa", row.xa);
    member(out, "key_passes", row.key_passes);
    member(out, "tackles_won", row.tackles_won);
    member(out, "interceptions", row.interceptions);
    member(out, "save_pct", row.save_pct);
    member(out, "contract_owning_club_id", row.contract_owning_club_id);
    member(out, "in_save", row.in_save);
    member(out, "morale", row.morale);
    // These four members, and the two homegrown lists below, have no column in the SELECT either
    // and are written as they stand in the row.
    member(out, "interest27", row.interest27);
    member(out, "interest27_reason", row.interest27_reason);
    member(out, "loan27", row.loan27);
    member(out, "loan27_reason", row.loan27_reason);
    member(out, "wage_managed", row.wage_managed);
    member(out, "own_club_id", row.own_club_id);
    member(out, "homegrown_club_ids", row.homegrown_club_ids);
    member(out, "homegrown_nation_ids", row.homegrown_nation_ids);
    // The derived metrics sit in a nested struct in C++ but are written at the top level of the
    // object, so their keys share one namespace with the members above and must not repeat any of
    // them.
    member(out, "non_penalty_goals", row.derived.non_penalty_goals);
    member(out, "non_penalty_goals_per90", row.derived.non_penalty_goals_per90);
    member(out, "non_penalty_finishing_delta", row.derived.non_penalty_finishing_delta);
    member(out, "penalty_conversion", row.derived.penalty_conversion);
    member(out, "penalties_missed", row.derived.penalties_missed);
    member(out, "saves_parried_share", row.derived.saves_parried_share);
    member(out, "saves_tipped_share", row.derived.saves_tipped_share);
    member(out, "clean_sheet_rate", row.derived.clean_sheet_rate);
    member(out, "op_cross_pct", row.derived.op_cross_pct);
    member(out, "progressive_pass_share", row.derived.progressive_pass_share);
    member(out, "possession_win_share", row.derived.possession_win_share);
    member(out, "assists_minus_xa", row.derived.assists_minus_xa);
    member(out, "fouls_drawn_minus_committed", row.derived.fouls_drawn_minus_committed);
    member(out, "matches_win_rate", row.derived.matches_win_rate);
    member(out, "player_of_match_rate", row.derived.player_of_match_rate);
    member(out, "career_goal_rate", row.derived.career_goal_rate);
    member(out, "intl_goal_rate", row.derived.intl_goal_rate);
    member(out, "youth_goal_rate", row.derived.youth_goal_rate);
    return out;
}

} // namespace tessary::json
