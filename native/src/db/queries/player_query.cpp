#include "db/queries/player_query.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <span>
#include <unordered_map>
#include <variant>

#include <fmt/format.h>
#include <sqlite3.h>

#include "db/column_values.hpp"
#include "db/managed_reach.hpp"
#include "db/queries/role_fit.hpp"
#include "db/queries/search_text.hpp"
#include "db/queries/side_data.hpp"
#include "db/queries/stat_metrics.hpp"
#include "db/sqlite_error.hpp"

namespace tessary::db::queries {

namespace {

constexpr std::array<std::string_view, 21> PUBLIC_SORT_KEYS{
    "xg",       "xa",        "age",        "sex",        "pos",         "wage",          "name",
    "apps",     "value",     "goals",      "gender",     "surname",     "minutes",       "assists",
    "save_pct", "eff_score", "avg_rating", "key_passes", "tackles_won", "interceptions", "release_clause"};

constexpr std::string_view POSITION_ORDER =
    "(CASE m.best_position_short WHEN 'GK' THEN 0 WHEN 'DR' THEN 1 WHEN 'DC' THEN 2 WHEN 'DL' THEN 3 "
    "WHEN 'WBR' THEN 4 WHEN 'DM' THEN 5 WHEN 'WBL' THEN 6 WHEN 'MR' THEN 7 WHEN 'MC' THEN 8 WHEN 'ML' THEN 9 "
    "WHEN 'AMR' THEN 10 WHEN 'AMC' THEN 11 WHEN 'AML' THEN 12 WHEN 'ST' THEN 13 ELSE 99 END)";
constexpr std::string_view ATTRIBUTE_SORT =
    "(SELECT pa2.true_value FROM player_attribute pa2 WHERE pa2.uid = p.uid AND pa2.attr_key = ?)";
constexpr std::string_view SCORE_BANDS =
    "(CASE WHEN p.rec_score >= 95 THEN 95 WHEN p.rec_score >= 85 THEN 85     WHEN p.rec_score >= 75 THEN 75 "
    "WHEN p.rec_score >= 60 THEN 60 WHEN p.rec_score >= 45 THEN 45     WHEN p.rec_score >= 30 THEN 30 "
    "WHEN p.rec_score >= 15 THEN 15 WHEN p.rec_score IS NOT NULL THEN 0 END)";

constexpr std::string_view INTEREST_SORT =
    "(SELECT CASE fi.class WHEN 'interested' THEN 2 WHEN 'notInterested' THEN 0 END FROM fm27_interest fi    "
    "   "
    "            WHERE fi.uid = p.uid AND fi.read_at = ? AND fi.game_date_packed = ? AND fi.club_id = ?)";

constexpr std::string_view VALUE_ORDER =
    "(CASE WHEN p.value_native = 300000000 THEN NULL ELSE p.value_native END)";

struct SortColumn {
    std::string_view key;
    std::string_view sql;
};

constexpr std::array<SortColumn, 28> SORT_TABLE{{
    {"ca", "p.ca"},
    {"pa", "p.pa"},
    {"xg", "s.xg"},
    {"xa", "s.xa"},
    {"age", "p.age"},
    {"sex", "p.sex"},
    {"gender", "p.sex"},
    {"pos", POSITION_ORDER},
    {"wage", "p.wage_native"},
    {"name", "p.common_name"},
    {"surname", "p.native_surname"},
    {"apps", "s.apps"},
    {"minutes", "s.minutes"},
    {"goals", "s.goals"},
    {"assists", "s.assists"},
    {"value", VALUE_ORDER},
    {"save_pct", ""}, // the save percentage expression
    {"eff_score", "p.eff_score"},
    {"rec_score", "p.rec_score"},
    {"avg_rating", "s.avg_rating"},
    {"key_passes", "s.key_passes"},
    {"tackles_won", "s.tackles_won"},
    {"interceptions", "s.interceptions"},
    {"release_clause", "p.release_clause_native"},
    {"top_ip_pct", "p.top_ip_pct"},
    {"top_oop_pct", "p.top_oop_pct"},
    {"top_ip_proj_pct", "p.top_ip_proj_pct"},
    {"top_oop_proj_pct", "p.top_oop_proj_pct"},
}};

// A sort the player table gives in the order of one of its indexes: the sort expression, the column whose
// known values the index orders, the index, and which values are known. Every other value sorts after the
// known ones (NULLS LAST in either direction), by uid among themselves.
struct IndexedOrder {
    std::string_view expression;
    std::string_view column;
    std::string_view index;
    std::string_view known;
    std::string_view unknown;
};

constexpr std::array<IndexedOrder, 14> INDEXED_ORDERS{{
    {"p.ca", "p.ca", "idx_player_ca", "p.ca IS NOT NULL", "p.ca IS NULL"},
    {"p.pa", "p.pa", "idx_player_pa", "p.pa IS NOT NULL", "p.pa IS NULL"},
    {"p.age", "p.age", "idx_player_age", "p.age IS NOT NULL", "p.age IS NULL"},
    {"p.wage_native", "p.wage_native", "idx_player_wage", "p.wage_native IS NOT NULL",
     "p.wage_native IS NULL"},
    {"p.common_name", "p.common_name", "idx_player_name", "p.common_name IS NOT NULL",
     "p.common_name IS NULL"},
    {"p.native_surname", "p.native_surname", "idx_player_surname", "p.native_surname IS NOT NULL",
     "p.native_surname IS NULL"},
    {"p.eff_score", "p.eff_score", "idx_player_eff_score", "p.eff_score IS NOT NULL", "p.eff_score IS NULL"},
    {"p.rec_score", "p.rec_score", "idx_player_rec_score", "p.rec_score IS NOT NULL", "p.rec_score IS NULL"},
    {"p.release_clause_native", "p.release_clause_native", "idx_player_release_clause",
     "p.release_clause_native IS NOT NULL", "p.release_clause_native IS NULL"},
    {"p.top_ip_pct", "p.top_ip_pct", "idx_player_top_ip", "p.top_ip_pct IS NOT NULL", "p.top_ip_pct IS NULL"},
    {"p.top_oop_pct", "p.top_oop_pct", "idx_player_top_oop", "p.top_oop_pct IS NOT NULL",
     "p.top_oop_pct IS NULL"},
    {"p.top_ip_proj_pct", "p.top_ip_proj_pct", "idx_player_top_ip_proj", "p.top_ip_proj_pct IS NOT NULL",
     "p.top_ip_proj_pct IS NULL"},
    {"p.top_oop_proj_pct", "p.top_oop_proj_pct", "idx_player_top_oop_proj", "p.top_oop_proj_pct IS NOT NULL",
     "p.top_oop_proj_pct IS NULL"},
    // A value is known unless missing or the not-for-sale mark, which the sort expression reads as NULL.
    {VALUE_ORDER, "p.value_native", "idx_player_value",
     "p.value_native IS NOT NULL AND p.value_native <> 300000000",
     "(p.value_native IS NULL OR p.value_native = 300000000)"},
}};

const IndexedOrder* indexed_order(std::string_view expression) {
    for (const auto& order : INDEXED_ORDERS)
        if (order.expression == expression) return &order;
    return nullptr;
}

// How many rows an index walk may read, on average, to fill a page, before sorting every match is the
// cheaper way to it.
constexpr std::int64_t WALK_ROWS = 10'000;

// The number of player rows the planner's statistics counted (the bulk write takes them), if any.
std::optional<std::int64_t> counted_players(Connection& connection) {
    auto statement = connection.prepare_cached(
        "SELECT stat FROM sqlite_stat1 WHERE tbl = 'player' AND stat IS NOT NULL LIMIT 1");
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row) return std::nullopt;
    auto stat = text_column(*statement, 0);
    if (!stat) return std::nullopt;
    std::int64_t rows = 0;
    auto [end, error] = std::from_chars(stat->data(), stat->data() + stat->size(), rows);
    if (error != std::errc{} || rows <= 0) return std::nullopt;
    return rows;
}

// The sort expression of a key, binding what it needs.
std::string sort_expression(const std::optional<std::string>& sort_by,
                            const std::optional<interest27::ReadKey>& read_key, SqlText& sql) {
    if (!sort_by) return "p.ca";
    const std::string& key = *sort_by;
    if (key.starts_with("attr:")) {
        sql.values.emplace_back(key.substr(5));
        return std::string(ATTRIBUTE_SORT);
    }
    if (key == "interest27") {
        if (!read_key) return "NULL";
        sql.values.emplace_back(read_key->read_at);
        sql.values.emplace_back(read_key->game_date_packed);
        sql.values.emplace_back(read_key->club_id);
        return std::string(INTEREST_SORT);
    }
    for (const auto& column : SORT_TABLE) {
        if (column.key != key) continue;
        if (column.key == "save_pct") return std::string(save_pct_sql());
        return std::string(column.sql);
    }
    return "p.ca";
}

// The list's rows of these players, in the order given.
Result<std::vector<PlayerListRow>> read_rows_in_order(Connection& connection,
                                                      const std::vector<std::int64_t>& uids) {
    std::vector<PlayerListRow> rows;
    rows.reserve(uids.size());
    for (std::size_t start = 0; start < uids.size(); start += SIDE_BATCH) {
        const std::size_t count = std::min(SIDE_BATCH, uids.size() - start);
        std::string text = player_list_select_sql() + " WHERE p.uid IN (";
        std::vector<BoundValue> values;
        values.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            text += i == 0 ? "?" : ",?";
            values.emplace_back(uids[start + i]);
        }
        text += ")";
        auto statement = TRY(prepare_bound(connection, text, values));
        auto batch = TRY(read_player_list_rows(statement));
        std::move(batch.begin(), batch.end(), std::back_inserter(rows));
    }
    std::unordered_map<std::int64_t, std::size_t> position;
    position.reserve(uids.size());
    for (std::size_t i = 0; i < uids.size(); ++i)
        position.emplace(uids[i], i);
    std::sort(rows.begin(), rows.end(), [&](const PlayerListRow& a, const PlayerListRow& b) {
        return position[a.uid] < position[b.uid];
    });
    return rows;
}

std::uint32_t page_size(const PlayerFilter& filter) {
    return filter.limit == 0 ? DEFAULT_PAGE_SIZE : std::min(filter.limit, MAX_PAGE_SIZE);
}

Result<std::vector<std::int64_t>> read_uids(Statement& statement) {
    std::vector<std::int64_t> uids;
    while (TRY(statement.step()))
        uids.push_back(TRY(integer_column(statement, 0)));
    return uids;
}

// A statement's source block and its conditions ("FROM ... WHERE 1=1 ...").
struct Pass {
    std::string source;
    std::string where;
};

// The highest known value of an indexed order over all players, read from the end of its index.
Result<std::optional<BoundValue>> highest_known(Connection& connection, const IndexedOrder& order) {
    auto statement = TRY(connection.prepare_cached(
        fmt::format("SELECT MAX({}) FROM player p WHERE {}", order.column, order.known)));
    if (!TRY(statement.step())) return std::optional<BoundValue>{};
    switch (statement.column_type(0)) {
    case ColumnType::Integer:
        return std::optional<BoundValue>{statement.column_int64(0)};
    case ColumnType::Real:
        return std::optional<BoundValue>{statement.column_double(0)};
    case ColumnType::Text:
        return std::optional<BoundValue>{statement.column_text(0)};
    default:
        return std::optional<BoundValue>{};
    }
}

Result<std::int64_t> count_of(Connection& connection, const std::string& text,
                              const std::vector<BoundValue>& values) {
    auto count = TRY(prepare_bound(connection, text, values));
    if (!TRY(count.step())) return fail(error_to_string(DbError{.kind = DbErrorKind::QueryReturnedNoRows}));
    return integer_column(count, 0);
}

// A page in an indexed order is read in two parts that each walk an index instead of sorting every match:
// the players with a known value in the index's order (a known value is the sort expression's own value),
// then, where the page reaches past them, the others by uid, which is their order among themselves. The
// first part reads `known`'s statement, the count and the rest read `rest`'s: both select the same players.
// Walking down an index meets the players of one value by uid from the highest, where the page wants them
// from the lowest: the players of the highest value (often many, as at a capped ability) are read first,
// up the index within that value, so that only the values below it need their players sorted.
Result<std::vector<std::int64_t>> indexed_page_uids(Connection& connection, const IndexedOrder& order,
                                                    const Pass& known, const Pass& rest,
                                                    std::vector<BoundValue> values,
                                                    std::string_view direction, std::uint32_t limit,
                                                    std::uint32_t offset, bool walked) {
    const std::vector<BoundValue> conditions = values;
    std::vector<std::int64_t> uids;
    // The known matches before the first part's statement: those of the highest value.
    std::int64_t passed = 0;
    std::string below;
    std::optional<BoundValue> top;
    if (walked && direction == "DESC") top = TRY(highest_known(connection, order));
    if (top) {
        values.push_back(*top);
        values.emplace_back(limit);
        values.emplace_back(offset);
        auto block =
            TRY(prepare_bound(connection,
                              fmt::format("SELECT p.uid {}{} AND {} = ? ORDER BY p.uid LIMIT ? OFFSET ?",
                                          known.source, known.where, order.column),
                              values));
        uids = TRY(read_uids(block));
        if (uids.size() >= limit) return uids;
        if (!uids.empty() || offset == 0) {
            passed = static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(uids.size());
        } else {
            values.resize(conditions.size() + 1);
            passed = TRY(count_of(
                connection,
                fmt::format("SELECT COUNT(*) {}{} AND {} = ?", rest.source, rest.where, order.column),
                values));
        }
        below = fmt::format(" AND {} < ?", order.column);
    }
    values = conditions;
    if (top) values.push_back(*top);
    const std::int64_t first_offset = std::max<std::int64_t>(static_cast<std::int64_t>(offset) - passed, 0);
    values.emplace_back(static_cast<std::int64_t>(limit - uids.size()));
    values.emplace_back(first_offset);
    auto first =
        TRY(prepare_bound(connection,
                          fmt::format("SELECT p.uid {}{} AND {}{} ORDER BY {} {}, p.uid LIMIT ? OFFSET ?",
                                      known.source, known.where, order.known, below, order.column, direction),
                          values));
    auto more = TRY(read_uids(first));
    const bool reached_known = !more.empty() || first_offset == 0;
    uids.insert(uids.end(), more.begin(), more.end());
    if (uids.size() >= limit) return uids;

    // The known values end inside this page, or before it: then their number says where the rest starts.
    std::int64_t known_count = passed + first_offset + static_cast<std::int64_t>(more.size());
    if (!reached_known)
        known_count = TRY(count_of(
            connection, fmt::format("SELECT COUNT(*) {}{} AND {}", rest.source, rest.where, order.known),
            conditions));
    values = conditions;
    values.emplace_back(static_cast<std::int64_t>(limit - uids.size()));
    values.emplace_back(std::max<std::int64_t>(static_cast<std::int64_t>(offset) - known_count, 0));
    auto others = TRY(prepare_bound(connection,
                                    fmt::format("SELECT p.uid {}{} AND {} ORDER BY p.uid LIMIT ? OFFSET ?",
                                                rest.source, rest.where, order.unknown),
                                    values));
    auto rest_uids = TRY(read_uids(others));
    uids.insert(uids.end(), rest_uids.begin(), rest_uids.end());
    return uids;
}

// Whether walking the sort's index, testing each player's conditions on the way, reaches the page's end
// within WALK_ROWS rows on average: the matches are spread over the player rows the statistics counted.
bool walk_pays(Connection& connection, std::int64_t total, std::uint32_t limit, std::uint32_t offset) {
    const auto players = counted_players(connection);
    if (!players || total <= 0) return false;
    const __int128 reach = static_cast<__int128>(offset) + limit;
    return reach * *players <= static_cast<__int128>(WALK_ROWS) * total;
}

// Whether so many players match that reading the whole player table in order costs less than reaching each
// match through an index and a lookup of its row (about three times a row read in order).
bool matches_dense(Connection& connection, std::int64_t total) {
    const auto players = counted_players(connection);
    return players && total > 0 && static_cast<__int128>(total) * 3 >= *players;
}

// Whether fewer than a third of the players have a known value of the order, counted through its index no
// further: then reaching them through the index costs less than reading every player row.
Result<bool> few_known(Connection& connection, const IndexedOrder& order) {
    const auto players = counted_players(connection);
    if (!players) return false;
    const std::int64_t third = *players / 3;
    auto count = TRY(prepare_bound(
        connection,
        fmt::format("SELECT COUNT(*) FROM (SELECT 1 FROM player p INDEXED BY {} WHERE {} LIMIT ?)",
                    order.index, order.known),
        {BoundValue{third}}));
    if (!TRY(count.step())) return fail(error_to_string(DbError{.kind = DbErrorKind::QueryReturnedNoRows}));
    return TRY(integer_column(count, 0)) < third;
}

// The statement's source block reading the player table in order, without any of its indexes.
std::string without_indexes(const std::string& source) {
    constexpr std::string_view PLAYER = "player p";
    std::string text = source;
    text.insert(text.find(PLAYER) + PLAYER.size(), " NOT INDEXED");
    return text;
}

// The statement's source block reading the slot's position rows first, each joined to its player's row
// (or, given an index led by uid, to the player's entry in it).
std::string slot_rows_first(const std::string& source, std::string_view player_index = {}) {
    constexpr std::string_view PLAYER = "FROM player p";
    std::string text = source;
    text.replace(
        text.find(PLAYER), PLAYER.size(),
        player_index.empty()
            ? std::string("FROM player_position pp CROSS JOIN player p ON p.uid = pp.uid")
            : fmt::format("FROM player_position pp CROSS JOIN player p INDEXED BY {} ON p.uid = pp.uid",
                          player_index));
    return text;
}

// Whether the filter names players by a field that finds a few of them through an index of their own.
bool names_few_players(const PlayerFilter& filter) {
    return !filter.uids.empty() || filter.club_id || filter.nation_id || !filter.nation_ids.empty() ||
           !filter.competition_ids.empty();
}

// Whether a statement's text reads a column of the player's row other than these.
bool reads_player_columns_beyond(std::string_view text, std::span<const std::string_view> columns) {
    for (auto at = text.find("p."); at != std::string_view::npos; at = text.find("p.", at + 2)) {
        if (at > 0) {
            const char before = text[at - 1];
            if ((before >= 'a' && before <= 'z') || (before >= 'A' && before <= 'Z') ||
                (before >= '0' && before <= '9') || before == '_')
                continue;
        }
        auto end = at + 2;
        while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '_'))
            ++end;
        const auto column = text.substr(at + 2, end - at - 2);
        if (std::find(columns.begin(), columns.end(), column) == columns.end()) return true;
    }
    return false;
}

// Whether the conditions read a column of the player's row that no index of the count holds (anything but
// its uid and the two flags of the usual list).
bool reads_player_row(std::string_view conditions) {
    static constexpr std::array<std::string_view, 3> COUNT_INDEX_COLUMNS{"uid", "in_save", "is_retiring"};
    return reads_player_columns_beyond(conditions, COUNT_INDEX_COLUMNS);
}

// The narrow copy of the player columns searches read most, led by uid (so in the table's order): a
// statement that reads no other player column and joins nothing to the player reads it in place of the
// table's wide rows, both when it visits every player and when it looks players up by uid.
constexpr std::string_view SEARCH_INDEX = "idx_player_search";
constexpr std::array<std::string_view, 11> SEARCH_INDEX_COLUMNS{
    "uid",     "in_save",         "is_retiring",      "sex",        "age", "pa", "ca",
    "is_ours", "knowledge_level", "scout_percentile", "common_name"};

bool search_index_holds(unsigned joins, std::string_view text) {
    return joins == 0 && !reads_player_columns_beyond(text, SEARCH_INDEX_COLUMNS);
}

// A bound the filter sets on an indexed player column, as its condition reads it.
struct ColumnRange {
    std::string_view column;
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
};

// Whether at least `players` players lie in the range, counted through the column's index no further.
Result<bool> range_holds(Connection& connection, const ColumnRange& range, std::int64_t players) {
    std::string text =
        fmt::format("SELECT COUNT(*) FROM (SELECT 1 FROM player WHERE {} IS NOT NULL", range.column);
    std::vector<BoundValue> values;
    if (range.min) {
        text += fmt::format(" AND {} >= ?", range.column);
        values.emplace_back(*range.min);
    }
    if (range.max) {
        text += fmt::format(" AND {} <= ?", range.column);
        values.emplace_back(*range.max);
    }
    text += " LIMIT ?)";
    values.emplace_back(players);
    auto count = TRY(prepare_bound(connection, text, values));
    if (!TRY(count.step())) return fail(error_to_string(DbError{.kind = DbErrorKind::QueryReturnedNoRows}));
    return TRY(integer_column(count, 0)) >= players;
}

// Whether the matches are counted cheaper by reading the whole player table in order than through an index
// and a lookup of each player's row: the conditions read that row, no field names a few players or a
// rare kind of them, and every range the filter sets on an indexed column holds a third of the players or
// more (so that no index narrows the rows to look up enough to pay for the lookups).
Result<bool> count_reads_in_order(Connection& connection, const PlayerFilter& filter,
                                  std::string_view conditions) {
    if (names_few_players(filter) || (filter.contract_type && !filter.contract_type->empty()) ||
        filter.is_ours_only.value_or(false) || !reads_player_row(conditions))
        return false;
    const auto players = counted_players(connection);
    if (!players) return false;
    auto to64 = [](const auto& value) -> std::optional<std::int64_t> {
        if (!value) return std::nullopt;
        return static_cast<std::int64_t>(*value);
    };
    const std::array<ColumnRange, 6> ranges{{
        {"age", to64(filter.age_min), to64(filter.age_max)},
        {"pa", to64(filter.pa_min), to64(filter.pa_max)},
        {"ca", to64(filter.ca_min), to64(filter.ca_max)},
        {"value_native", filter.value_min, filter.value_max},
        {"wage_native", std::nullopt, filter.wage_max},
        {"release_clause_native", std::nullopt, filter.release_clause_max},
    }};
    for (const auto& range : ranges) {
        if (!range.min && !range.max) continue;
        if (!TRY(range_holds(connection, range, *players / 3))) return false;
    }
    return true;
}

// Whether the conditions read more than the player's own row (besides the staff list that the page's base
// filter reads): testing them then costs about as much as the pass that sorts a page, so that pass counts.
bool conditions_reach_beyond_player(const std::string& conditions, unsigned joins, bool role_fit,
                                    bool staff_hidden) {
    if (joins != 0 || role_fit) return true;
    std::size_t subqueries = 0;
    for (auto at = conditions.find("(SELECT "); at != std::string::npos;
         at = conditions.find("(SELECT ", at + 1))
        ++subqueries;
    return subqueries > (staff_hidden ? 1u : 0u);
}

void clear_reach_inputs(PlayerFilter& filter) {
    filter.reach_managed_club_rep.reset();
    filter.reach_managed_league_rep.reset();
    filter.reach_threshold_x100.reset();
    filter.reach_managed_league_tier.reset();
    filter.reach_managed_league_nation_id.reset();
    filter.reach_value_cap.reset();
    filter.reach_wage_cap.reset();
}

} // namespace

bool sort_key_reveals_hidden(const std::optional<std::string>& sort_by) {
    if (!sort_by) return true;
    for (auto key : PUBLIC_SORT_KEYS)
        if (key == *sort_by) return false;
    return true;
}

Result<PlayerPage> query_players(Connection& connection, const PlayerFilter& given, bool count_only,
                                 std::vector<UidPair>* uid_sink, StatementForm form, PageRoute route) {
    TRY_VOID(check_search_text(given.q));
    PlayerFilter filter = given.ability_fog ? strip_ability_criteria(given) : given;
    if (filter.reach_managed_club_rep && !club_reputation_probe(connection)) clear_reach_inputs(filter);

    const bool role_fit = needs_role_fit(filter);
    if (role_fit) TRY_VOID(ensure_role_fit_cache(connection, filter));

    const bool literal = form == StatementForm::Literal;
    Conditions conditions = build_conditions(connection, filter, role_fit,
                                             literal ? ConditionForm::Exists : ConditionForm::Membership);
    SqlText sql = std::move(conditions.sql);
    // The plain texts join the role-fit table; the program's conditions name its players as a membership,
    // and only the correlated tests of a walk read it through the join.
    const std::string_view role_fit_join = role_fit ? ROLE_FIT_JOIN : "";
    const std::string where = fmt::format("{} WHERE 1=1{}", literal ? role_fit_join : "", sql.text);
    // The program's statements join only what their conditions (and, for a page, its order) read: every
    // left join of the list is on a unique key, so leaving one out changes no count and no order.
    const unsigned condition_joins = literal ? JOIN_ALL : joins_read(sql.text);
    // Every match is visited to count them. Where most players match, from the player table read in order
    // (never for a role fit, whose membership names its few players first).
    std::string matches_text = source_block(condition_joins) + where;
    if (!role_fit && !literal && TRY(count_reads_in_order(connection, filter, sql.text))) {
        // Where a slot is asked for, its position rows come first and each names its player by uid: that
        // visits the players the slot's index lists without gathering and sorting their uids first.
        // Where the conditions read only the columns of the narrow player index, that index is read
        // instead of the player rows.
        if (auto joined = slot_row_joined(filter, where))
            matches_text = slot_rows_first(source_block(condition_joins),
                                           search_index_holds(condition_joins, *joined) ? SEARCH_INDEX : "") +
                           *joined;
        else if (search_index_holds(condition_joins, where))
            matches_text = source_block(condition_joins, SEARCH_INDEX) + where;
        else
            matches_text = without_indexes(source_block(condition_joins)) + where;
    }
    const std::string count_text = "SELECT COUNT(*) " + matches_text;

    auto count_matches = [&]() -> Result<std::int64_t> {
        auto count = TRY(prepare_bound(connection, count_text, sql.values));
        if (!TRY(count.step()))
            return fail(error_to_string(DbError{.kind = DbErrorKind::QueryReturnedNoRows}));
        return integer_column(count, 0);
    };

    PlayerPage page;
    const bool page_mode = !count_only && uid_sink == nullptr;
    if (!page_mode) {
        page.total = TRY(count_matches());
    }
    if (count_only) return page;
    if (uid_sink != nullptr) {
        auto uids = TRY(prepare_bound(connection, "SELECT p.uid, p.common_name " + matches_text, sql.values));
        while (TRY(uids.step())) {
            UidPair pair;
            pair.uid = TRY(integer_column(uids, 0));
            pair.common_name = TRY(optional_text_column(uids, 1));
            uid_sink->push_back(std::move(pair));
        }
        return page;
    }

    SqlText sort;
    std::string expression = sort_expression(filter.sort_by, conditions.read_key, sort);
    const std::string unhidden = expression;
    if (filter.scout_fog) {
        if (filter.sort_by == "rec_score")
            expression =
                fmt::format("(CASE WHEN {} THEN p.rec_score ELSE {} END)", KNOWLEDGE_TEST, SCORE_BANDS);
        else if (sort_key_reveals_hidden(filter.sort_by))
            expression = fmt::format("(CASE WHEN {} THEN {} END)", KNOWLEDGE_TEST, expression);
    }
    const std::string_view direction = filter.sort_dir == "asc" ? "ASC" : "DESC";
    const std::string order =
        fmt::format(" ORDER BY {} {} NULLS LAST, p.uid LIMIT ? OFFSET ?", expression, direction);
    const std::uint32_t limit = page_size(filter);
    std::vector<BoundValue> values = sql.values;
    values.insert(values.end(), sort.values.begin(), sort.values.end());
    values.emplace_back(limit);
    values.emplace_back(filter.offset);

    if (literal) {
        page.total = TRY(count_matches());
        auto statement = TRY(prepare_bound(connection, player_list_select_sql() + where + order, values));
        page.rows = TRY(read_player_list_rows(statement));
    } else {
        // The page's uids in order first, then the list's columns for those players alone.
        std::vector<std::int64_t> uids;
        const std::string source = source_block(condition_joins | joins_read(expression));
        if (const IndexedOrder* indexed = indexed_order(expression)) {
            page.total = TRY(count_matches());
            if (filter.offset < page.total) {
                const Pass sorted{source, where};
                // Where matches are common, the first players down the sort's index fill the page: each is
                // tested by lookups of its own rows elsewhere rather than by gathering every match first.
                const bool walk =
                    route == PageRoute::Walk ||
                    (route == PageRoute::Chosen && walk_pays(connection, page.total, limit, filter.offset));
                Pass walked = sorted;
                if (walk) {
                    // The correlated forms may read joins the memberships did not.
                    const std::string tests =
                        condition_sql(filter, role_fit, ConditionForm::Exists, conditions.read_key).text;
                    walked = {source_block(joins_read(tests), indexed->index),
                              fmt::format("{} WHERE 1=1{}", role_fit_join, tests)};
                }
                uids = TRY(indexed_page_uids(connection, *indexed, walked, sorted, sql.values, direction,
                                             limit, filter.offset, walk));
            }
        } else if (route == PageRoute::OnePass ||
                   (route == PageRoute::Chosen &&
                    conditions_reach_beyond_player(sql.text, condition_joins, role_fit,
                                                   filter.hide_staff_employed))) {
            // Every match is sorted for such an order, so the same pass counts them.
            auto statement = TRY(prepare_bound(
                connection, "SELECT p.uid, COUNT(*) OVER () " + source + where + order, values));
            while (TRY(statement.step())) {
                uids.push_back(TRY(integer_column(statement, 0)));
                page.total = TRY(integer_column(statement, 1));
            }
            if (uids.empty() && filter.offset > 0) {
                page.total = TRY(count_matches());
            }
        } else {
            page.total = TRY(count_matches());
            if (filter.offset < page.total && sort.values.empty()) {
                // The players whose sort value is known are sorted apart from the rest, which follow by uid:
                // where most values are unknown (a lens that hides them), only the known ones are sorted.
                // A lens shows a value only where the player has one: where few players have the value it
                // hides, its index finds them.
                const IndexedOrder* hidden = expression != unhidden ? indexed_order(unhidden) : nullptr;
                std::string known_test = fmt::format("({}) IS NOT NULL", expression);
                if (hidden) known_test = fmt::format("{} AND {}", hidden->known, known_test);
                const std::string unknown_test = fmt::format("({}) IS NULL", expression);
                const IndexedOrder split{expression, expression, "", known_test, unknown_test};
                const Pass sorted{source, where};
                // The known test leads the conditions, so a player whose value is unknown costs no more.
                const std::string known_first = fmt::format(" WHERE {} AND 1=1{}", known_test, sql.text);
                const bool few_shown =
                    hidden && (route == PageRoute::SortShown ||
                               (route == PageRoute::Chosen && TRY(few_known(connection, *hidden))));
                const unsigned known_joins = condition_joins | joins_read(expression);
                Pass known{matches_dense(connection, page.total) ? without_indexes(source) : source,
                           known_first};
                if (few_shown)
                    known.source = source_block(known_joins, hidden->index);
                else if (search_index_holds(known_joins, known_first))
                    known.source = source_block(known_joins, SEARCH_INDEX);
                uids = TRY(indexed_page_uids(connection, split, known, sorted, sql.values, direction, limit,
                                             filter.offset, false));
            } else if (filter.offset < page.total) {
                auto statement =
                    TRY(prepare_bound(connection, "SELECT p.uid " + source + where + order, values));
                uids = TRY(read_uids(statement));
            }
        }
        page.rows = TRY(read_rows_in_order(connection, uids));
    }
    if (filter.ability_fog) {
        for (auto& row : page.rows) {
            row.rec_score.reset();
            row.rec_low_conf.reset();
        }
    }
    TRY_VOID(load_row_side_data(connection, page.rows));
    TRY_VOID(load_eu_status(connection, page.rows));
    // Stored verdicts show only for the current read of an FM27 career, and never under a fog flag: the
    // conditions asked for the read key under exactly those terms.
    if (conditions.read_key) {
        TRY_VOID(attach_interest27_verdicts(connection, *conditions.read_key, page.rows));
        TRY_VOID(attach_loan27_verdicts(connection, *conditions.read_key, page.rows));
    }
    return page;
}

} // namespace tessary::db::queries

namespace tessary::db::queries {

Result<std::int64_t> count_players(Connection& connection, const PlayerFilter& filter) {
    return TRY(query_players(connection, filter, true, nullptr)).total;
}

Result<std::vector<UidPair>> matching_player_uids(Connection& connection, const PlayerFilter& filter) {
    std::vector<UidPair> pairs;
    TRY_VOID(query_players(connection, filter, false, &pairs));
    return pairs;
}

} // namespace tessary::db::queries
