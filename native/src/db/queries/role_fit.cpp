/*
 * Scores players against a weighted set of attributes and keeps the result in the table
 * role_fit_now, beside role_fit_meta, whose row holds the key the scores were built for.
 * ensure_role_fit_cache computes the key for a filter, returns when the stored one matches and
 * otherwise rebuilds, so it has to run before a query reads the scores. When the main database is
 * read-only, new tables go into the connection's temporary schema. The bounds clause turns the
 * filter's minimum and maximum into a condition on a score column.
 */
#include "db/queries/role_fit.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sqlite3.h>

#include "db/column_values.hpp"
#include "db/sqlite_error.hpp"

namespace tessary::db::queries {

namespace {

// Uses cur, age, ca and pa of the inner SELECT. The gap pa-ca counts fully up to age 17, fades to
// nothing at 30, and after that a share of ca is taken off, capped at 0.10 from age 36. With cur
// 60, ca 120 and pa 150, age 24 gives 60 + 6/13 * 30 * 0.28 = 63.88, and age 32 gives 60 - 0.036 *
// 120 * 0.28 = 58.79.
constexpr std::string_view PROJECTION =
    "ROUND(MAX(0.0, MIN(100.0, MIN( cur + (CASE WHEN pa>0 AND ca>0 AND pa>ca THEN (pa-ca) ELSE 0 END) * "
    "0.28, "
    "cur + (CASE WHEN age<=17 THEN 1.0 WHEN age>=30 THEN 0.0 ELSE (30.0-age)/13.0 END) * (CASE WHEN pa>0 AND "
    "ca>0 AND pa>ca THEN (pa-ca) ELSE 0 END) * 0.28 - (CASE WHEN age<=30 THEN 0.0 ELSE MIN(0.10, "
    "0.018*(age-30)) * ca * 0.28 END) ))), 2)";

// Weights 3 and 1 make the divisor 80, so values 15 and 10 give (45 + 10) * 100 / 80 = 68.75. An
// attribute the player has no row for adds nothing, while the divisor stays the same.
constexpr std::string_view BUILD_WITHOUT_SLOTS =
    "CREATE {}TABLE role_fit_now AS SELECT uid, ROUND(cur, 2) AS rfscore, {} AS proj_rfscore FROM ( SELECT "
    "a.uid AS uid, ROUND(MIN(100.0, MAX(0.0, (SUM(CASE a.attr_key{} ELSE 0 END) * 100.0) / {})), 2) AS cur, "
    "pl.age AS age, COALESCE(pl.ca,0) AS ca, COALESCE(pl.pa,0) AS pa FROM player_attribute a JOIN player pl "
    "ON pl.uid = a.uid WHERE a.attr_key IN ({}) GROUP BY a.uid)";

// Multiplies the score by the player's best familiarity in the wanted slots: 9 gives 9/18, half
// the score, and 18 or more the full score. The LEFT JOIN keeps players who fit none of the slots,
// with a score of 0. The slot marks come before the attribute marks, and the bound values depend
// on that.
constexpr std::string_view BUILD_WITH_SLOTS =
    "CREATE {}TABLE role_fit_now AS SELECT uid, ROUND(cur, 2) AS rfscore, {} AS proj_rfscore FROM ( SELECT "
    "a.uid AS uid, ROUND(MIN(100.0, MAX(0.0, (SUM(CASE a.attr_key{} ELSE 0 END) * 100.0) / {})), 2) * (CASE "
    "WHEN COALESCE(fm.bf,0) <= 1 THEN 0.0 WHEN COALESCE(fm.bf,0) >= 18 THEN 1.0 ELSE COALESCE(fm.bf,0) / "
    "18.0 END) AS cur, pl.age AS age, COALESCE(pl.ca,0) AS ca, COALESCE(pl.pa,0) AS pa FROM player_attribute "
    "a LEFT JOIN (SELECT uid, MAX(familiarity) AS bf FROM player_position WHERE familiarity >= 2 AND slot IN "
    "({}) GROUP BY uid) fm ON fm.uid = a.uid JOIN player pl ON pl.uid = a.uid WHERE a.attr_key IN ({}) GROUP "
    "BY a.uid)";

// std::unique removes only neighbouring duplicates, so the sort must come first. The key uses this
// form too, so the order or repetition of slots does not cause a rebuild.
std::vector<std::string> distinct_sorted_slots(const std::vector<std::string>& slots) {
    std::vector<std::string> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

std::string marks(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += i == 0 ? "?" : ",?";
    return text;
}

// The last full read's time, 0 when it cannot be read.
std::int64_t last_full_read(Connection& connection) {
    auto statement = connection.prepare_cached("SELECT COALESCE(MAX(last_read_at), 0) FROM save_meta");
    if (!statement) return 0;
    auto row = statement->step();
    if (!row || !*row) return 0;
    return statement->column_int64(0);
}

// Where the cache's tables live: the save's own schema, or the temporary one of a read-only connection.
enum class CacheSchema { Main, Temp };

// Whether role_fit_meta of the schema holds exactly this key; a missing table, row or failed read is no.
Result<bool> cache_is_valid(Connection& connection, const std::string& key, CacheSchema schema) {
    const bool temp = schema == CacheSchema::Temp;
    auto tables = TRY(connection.prepare_cached(
        temp ? "SELECT COUNT(*) FROM temp.sqlite_master WHERE type='table' AND name='role_fit_meta'"
             : "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='role_fit_meta'"));
    // COUNT(*) always yields a row, so a missing one is reported as an error and not taken as an
    // invalid cache.
    if (!TRY(tables.step())) return fail(error_to_string(DbError{.kind = DbErrorKind::QueryReturnedNoRows}));
    if (tables.column_int64(0) <= 0) return false;
    // For Main the table is named without a schema, and SQLite looks in temp first. A temporary
    // role_fit_meta would therefore answer in place of the save's own.
    auto stored = connection.prepare_cached(temp ? "SELECT k FROM temp.role_fit_meta LIMIT 1"
                                                 : "SELECT k FROM role_fit_meta LIMIT 1");
    if (!stored) return false;
    auto row = stored->step();
    if (!row || !*row || sqlite3_column_type(stored->handle(), 0) != SQLITE_TEXT) return false;
    // The size is asked for after the text, the order SQLite recommends, and the comparison runs
    // over the full length.
    const auto* bytes = sqlite3_column_text(stored->handle(), 0);
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stored->handle(), 0));
    return std::string_view(reinterpret_cast<const char*>(bytes), size) == key;
}

VoidResult drop_temp_cache(Connection& connection) {
    return connection.execute_batch(
        "DROP TABLE IF EXISTS temp.role_fit_now; DROP TABLE IF EXISTS temp.role_fit_meta;");
}

// The key is written last, after the old role_fit_meta is gone. A build that fails halfway
// therefore leaves no matching key, and the next call builds again.
VoidResult rebuild(Connection& connection, const PlayerFilter& filter, const std::string& key,
                   CacheSchema schema) {
    const bool temp = schema == CacheSchema::Temp;
    // Temporary tables have already been dropped by ensure_role_fit_cache; CREATE TABLE would fail
    // on one that still exists.
    if (!temp)
        TRY_VOID(connection.execute_batch(
            "DROP TABLE IF EXISTS role_fit_now; DROP TABLE IF EXISTS role_fit_meta;"));

    const auto& weights = filter.role_attr_weights;
    std::string branches;
    for (std::size_t i = 0; i < weights.size(); ++i)
        branches += " WHEN ? THEN ? * true_value";
    const auto slots = distinct_sorted_slots(filter.role_fit_slots);
    const std::int64_t divisor = role_fit_divisor(weights);
    const std::string_view kind = temp ? "TEMP " : "";
    std::string text = slots.empty() ? fmt::format(fmt::runtime(BUILD_WITHOUT_SLOTS), kind, PROJECTION,
                                                   branches, divisor, marks(weights.size()))
                                     : fmt::format(fmt::runtime(BUILD_WITH_SLOTS), kind, PROJECTION, branches,
                                                   divisor, marks(slots.size()), marks(weights.size()));

    // Plain ? marks are numbered from left to right, so the values must follow the text: key and
    // weight of each CASE branch, then the slots, then the keys of the IN list. Two weights and
    // one slot make k1, w1, k2, w2, slot, k1, k2.
    std::vector<BoundValue> values;
    for (const auto& weight : weights) {
        values.emplace_back(weight.key);
        values.emplace_back(weight.value);
    }
    for (const auto& slot : slots)
        values.emplace_back(slot);
    for (const auto& weight : weights)
        values.emplace_back(weight.key);

    {
        auto statement = TRY(prepare_bound(connection, text, values));
        TRY(statement.execute());
    }
    if (temp) {
        TRY(connection.execute("CREATE INDEX temp.role_fit_now_uid ON role_fit_now(uid)"));
        TRY(connection.execute("CREATE TEMP TABLE role_fit_meta (k TEXT)"));
        TRY(connection.execute("INSERT INTO temp.role_fit_meta(k) VALUES (?1)", key));
        return {};
    }
    TRY(connection.execute("CREATE INDEX role_fit_now_uid ON role_fit_now(uid)"));
    TRY(connection.execute("CREATE TABLE role_fit_meta (k TEXT)"));
    TRY(connection.execute("INSERT INTO role_fit_meta(k) VALUES (?1)", key));
    return {};
}

} // namespace

bool needs_role_fit(const PlayerFilter& filter) {
    return !filter.role_attr_weights.empty() && (filter.role_fit_min || filter.role_fit_max);
}

// Weights b:3 and a:1, slot s and a last read at 7 give "a:1,b:3|s|7". Sorting makes the order of
// the weights irrelevant, and a newer read time makes the old cache invalid.
std::string role_fit_cache_key(Connection& connection, const PlayerFilter& filter) {
    std::vector<std::string> weights;
    weights.reserve(filter.role_attr_weights.size());
    for (const auto& weight : filter.role_attr_weights)
        weights.push_back(fmt::format("{}:{}", weight.key, weight.value));
    std::sort(weights.begin(), weights.end());
    return fmt::format("{}|{}|{}", fmt::join(weights, ","),
                       fmt::join(distinct_sorted_slots(filter.role_fit_slots), ","),
                       last_full_read(connection));
}

// With positive weights, a value of 20 in each attribute gives exactly 100. A negative weight
// still enlarges the divisor through its absolute value. Empty or all-zero weights give 1, which
// keeps the SQL from dividing by zero.
std::int64_t role_fit_divisor(const std::vector<AttrPair>& weights) {
    std::int64_t sum = 0;
    for (const auto& weight : weights)
        sum += std::abs(static_cast<std::int64_t>(weight.value)) * 20;
    return sum == 0 ? 1 : sum;
}

VoidResult ensure_role_fit_cache(Connection& connection, const PlayerFilter& filter) {
    const std::string key = role_fit_cache_key(connection, filter);
    // sqlite3_db_readonly gives 1 only for a read-only database; otherwise the tables are built in
    // the save itself.
    if (sqlite3_db_readonly(connection.handle(), "main") != 1) {
        if (TRY(cache_is_valid(connection, key, CacheSchema::Main))) return {};
        return rebuild(connection, filter, key, CacheSchema::Main);
    }
    if (TRY(cache_is_valid(connection, key, CacheSchema::Temp))) return {};
    // A temporary table of an earlier role goes first, so that it hides neither the save's own tables,
    // when they hold this role, nor the new one.
    TRY_VOID(drop_temp_cache(connection));
    // A read-only connection can still use tables already stored in the save, if they hold the
    // same key.
    if (TRY(cache_is_valid(connection, key, CacheSchema::Main))) return {};
    return rebuild(connection, filter, key, CacheSchema::Temp);
}

// With both bounds the text is "column >= ? AND column <= ?", and the minimum is appended to
// `values` before the maximum. The caller must put the clause where its marks follow those of the
// values already in the list. Without bounds the text is empty and `values` is unchanged.
std::string role_fit_bounds_clause(const PlayerFilter& filter, std::string_view column,
                                   std::vector<BoundValue>& values) {
    std::string clause;
    if (filter.role_fit_min) {
        clause += fmt::format("{} >= ?", column);
        values.emplace_back(static_cast<double>(*filter.role_fit_min));
    }
    if (filter.role_fit_max) {
        if (!clause.empty()) clause += " AND ";
        clause += fmt::format("{} <= ?", column);
        values.emplace_back(static_cast<double>(*filter.role_fit_max));
    }
    return clause;
}

} // namespace tessary::db::queries
