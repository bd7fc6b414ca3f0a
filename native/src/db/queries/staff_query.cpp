/*
 * Turns a staff filter into one SQL statement with bound values and runs it in one of two ways.
 * With a role, all matches are read, scored and handed to the in-memory ordering, because the fit
 * does not exist in the database. Without one, SQL counts, sorts and pages. Both ways share the
 * same WHERE clause, and the reach condition is first dropped where club reputations cannot be
 * used. Conditions append their text and values together, so the order of the blocks is also the
 * order of binding.
 */
#include "db/queries/staff_query.hpp"

#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/panic.hpp"
#include "db/column_values.hpp"
#include "db/fold.hpp"
#include "db/managed_reach.hpp"
#include "db/queries/bound_values.hpp"
#include "db/queries/search_text.hpp"
#include "db/queries/staff_role_fit.hpp"
#include "db/save_meta.hpp"
#include "interest27/read_key.hpp"

namespace tessary::db::queries {

namespace {

using BoundValue = std::variant<std::string, std::int32_t, std::int64_t, std::uint32_t>;

// The statement text and its values, kept in step: every "?" appended appends one value.
struct SqlBuilder {
    std::string text;
    std::vector<BoundValue> values;
};

// The count statement keeps the select's text from here on, so this must be its first occurrence
// there, and no "?" may stand before it or the values would no longer line up.
constexpr std::string_view COUNT_MARKER = " FROM staff s";

// The rating at 1-based position p of the preferred-job bytes: the byte's value for 0..20, else -1.
std::string rating_at(std::string_view staff, std::int64_t position) {
    // The blob lists the bytes 0 to 20 in order, so instr finds byte 10 at place 11 and the result
    // is 10; byte 21 is not found, which gives 0 - 1 = -1. Null bytes give null.
    return fmt::format(
        "(instr(x'000102030405060708090a0b0c0d0e0f1011121314', substr({}.preferred_jobs, {}, 1)) - 1)", staff,
        position);
}

// Shows as a column the same test that `hireable_only` applies as a filter; the two must change
// together.
std::string hireable_case() {
    return fmt::format(
        "CASE WHEN (ap.job_byte IS NULL OR ap.job_byte NOT IN ({})) AND NOT {} THEN 1 ELSE 0 END",
        UNSIGNABLE_JOB_BYTES, preferred_job_rating_sql("s", "ap"));
}

// The numbers go into the text as literals, {3, 7} becoming "3,7".
std::string join_integers(const std::vector<std::int32_t>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ",";
        out += fmt::format("{}", values[i]);
    }
    return out;
}

struct SortColumn {
    std::string_view key;
    std::string_view sql;
};

// The caller's sort text is only compared with these keys and never pasted into the statement. The
// expressions rely on the aliases `s`, `ap`, `c`, `pc` and `n` of the staff select.
constexpr SortColumn SORT_COLUMNS[] = {
    {"ca", "s.ca"},
    {"pa", "s.pa"},
    {"age", "s.age"},
    {"rep", "s.reputation"},
    {"reputation", "s.reputation"},
    {"nat", "n.name"},
    {"job", "ap.job_byte"},
    {"name", "s.name"},
    {"club", "COALESCE(CASE WHEN c.name NOT LIKE 'Club #%' THEN c.name END, pc.name)"},
    {"wage", "ap.wage"},
    {"expiry", "ap.expiry_packed"},
    {"license", "s.coaching_license"},
};

// An unknown key or attribute falls back to the reputation; so does a sort by fit, which SQL
// cannot see.
std::string order_expression(const std::optional<std::string>& sort_by) {
    if (!sort_by) return "s.reputation";
    std::string_view key = *sort_by;
    if (key.starts_with("attr:")) {
        auto attribute = staff_attr_key(key.substr(5));
        return attribute ? fmt::format("s.{}", *attribute) : "s.reputation";
    }
    for (const auto& column : SORT_COLUMNS)
        if (column.key == key) return std::string(column.sql);
    return "s.reputation";
}

// Any other text makes the caller skip the condition instead of matching nothing.
bool is_verdict_class(const std::optional<std::string>& value) {
    return value == "interested" || value == "notInterested" || value == "unknown";
}

// The stored "Will they join you?" conditions: only in the Full lens, only on an FM27 career with a current
// read, and only verdicts stamped with that read's key. Anything missing adds nothing, and no error.
void append_fm27_verdicts(Connection& connection, const StaffFilter& filter, SqlBuilder& sql) {
    // The filter is checked before the database, so an ordinary search costs no look-ups here.
    if (filter.fm27_full != true) return;
    if (!filter.staff27_reserves && !filter.staff27_youth && filter.within_reach27 != true) return;
    auto save_id = latest_save_meta(connection);
    if (!save_id || !save_id->starts_with("fm27_")) return;
    auto key = interest27::current_read_key(connection);
    if (!key) return;
    constexpr std::string_view READ_KEY = "fr.read_at = ? AND fr.game_date_packed = ? AND fr.club_id = ?";
    // The values follow the order of the three "?" in READ_KEY and must be added once for each use
    // of it.
    auto bind_key = [&] {
        sql.values.emplace_back(key->read_at);
        sql.values.emplace_back(key->game_date_packed);
        sql.values.emplace_back(key->club_id);
    };
    const std::pair<std::string_view, const std::optional<std::string>*> scopes[] = {
        {"staff_reserves", &filter.staff27_reserves},
        {"staff_youth", &filter.staff27_youth},
    };
    // With both scopes set, a person must satisfy both, each with its own class.
    for (const auto& [scope, value] : scopes) {
        if (!is_verdict_class(*value)) continue;
        sql.text +=
            fmt::format(" AND EXISTS (SELECT 1 FROM fm27_recruit fr WHERE fr.kind = '{}' AND fr.uid = s.uid "
                        "AND fr.class = ? AND {})",
                        scope, READ_KEY);
        // The class comes before the key because its "?" stands first in the text.
        sql.values.emplace_back(**value);
        bind_key();
    }
    // One verdict of "interested" is enough here, from either scope.
    if (filter.within_reach27 == true) {
        sql.text +=
            fmt::format(" AND EXISTS (SELECT 1 FROM fm27_recruit fr WHERE fr.kind IN ('staff_reserves', "
                        "'staff_youth') AND fr.uid = s.uid AND fr.class = 'interested' AND {})",
                        READ_KEY);
        bind_key();
    }
}

// The WHERE clause the filter asks for, appended to the canonical select.
SqlBuilder build_statement(Connection& connection, const StaffFilter& filter) {
    SqlBuilder sql;
    sql.text = staff_select_sql();
    // The always-true condition lets each block below start with " AND ", whichever of them are
    // used.
    sql.text += " WHERE 1=1";

    if (filter.q) {
        sql.text += " AND fmt_fold(s.name) LIKE ?";
        sql.values.emplace_back("%" + fold_text(*filter.q) + "%");
    }
    // People without a job drop out here, as null equals nothing, while the job list below keeps
    // them.
    if (filter.job) {
        sql.text += " AND ap.job_byte = ?";
        sql.values.emplace_back(*filter.job);
    }
    if (!filter.job_in.empty())
        sql.text +=
            fmt::format(" AND (ap.job_byte IS NULL OR ap.job_byte IN ({}))", join_integers(filter.job_in));
    // Both fields are needed. Ordinal 3 with minimum 15 looks at position 4 and keeps a person
    // whose rating there is 15 or more, but also one whose rating is unknown: no bytes, 3 bytes or
    // fewer, or a byte above 20.
    if (filter.preferred_job_ordinal && filter.preferred_job_min) {
        const std::int64_t ordinal = *filter.preferred_job_ordinal;
        const std::string rating = rating_at("s", ordinal + 1);
        sql.text += fmt::format(
            " AND (s.preferred_jobs IS NULL OR length(s.preferred_jobs) <= {} OR {} < 0 OR {} >= {})",
            ordinal, rating, rating, *filter.preferred_job_min);
    }
    if (filter.hireable_only == true) {
        sql.text +=
            fmt::format(" AND (ap.job_byte IS NULL OR ap.job_byte NOT IN ({}))", UNSIGNABLE_JOB_BYTES);
        sql.text += " AND NOT " + preferred_job_rating_sql("s", "ap");
    }
    if (filter.hide_managers == true)
        sql.text += fmt::format(" AND (ap.job_byte IS NULL OR ap.job_byte != {})", MANAGER_JOB_BYTE);
    append_fm27_verdicts(connection, filter, sql);
    if (filter.club_id) {
        sql.text += " AND ap.employer_id = ?";
        sql.values.emplace_back(*filter.club_id);
    }
    if (filter.nation_id) {
        sql.text += " AND s.nation_id = ?";
        sql.values.emplace_back(*filter.nation_id);
    }
    // The given number is the upper bound: 3 keeps the stored values 1 to 3, while 0 and null drop
    // out.
    if (filter.coaching_license_min) {
        sql.text += " AND s.coaching_license >= 1 AND s.coaching_license <= ?";
        sql.values.emplace_back(*filter.coaching_license_min);
    }
    if (filter.age_min) {
        sql.text += " AND s.age >= ?";
        sql.values.emplace_back(*filter.age_min);
    }
    if (filter.age_max) {
        sql.text += " AND s.age <= ?";
        sql.values.emplace_back(*filter.age_max);
    }
    // Column names cannot be bound, so the name is pasted in, but only as staff_attr_key returns
    // it. Several minimums must all hold.
    for (const auto& pair : filter.attr_minimums) {
        auto key = staff_attr_key(pair.key);
        if (!key) continue;
        sql.text += fmt::format(" AND s.{} >= ?", *key);
        sql.values.emplace_back(pair.value);
    }
    if (!filter.uids.empty()) {
        sql.text += " AND " + id_list_condition("s.uid", filter.uids, sql.values);
    }
    if (!filter.competition_ids.empty()) {
        sql.text += " AND " + id_list_condition("c.league_id", filter.competition_ids, sql.values);
    }
    if (filter.league_reputation_min) {
        sql.text += " AND EXISTS (SELECT 1 FROM league lg WHERE lg.id = c.league_id AND lg.reputation >= ?)";
        sql.values.emplace_back(*filter.league_reputation_min);
    }
    // Keeps reputations up to one and a half times the club's, in whole numbers: for 4000 the
    // limit is 6000, as 6000 * 100 = 150 * 4000. A club reputation below 1 counts as 1, and an
    // unknown staff reputation passes.
    if (filter.reach_managed_club_rep) {
        sql.text += " AND (s.reputation IS NULL OR s.reputation * 100 <= 150 * ?)";
        sql.values.emplace_back(std::max<std::int64_t>(*filter.reach_managed_club_rep, 1));
    }
    return sql;
}

// A fresh statement (never the cache) with every value bound.
Result<Statement> prepare_bound(Connection& connection, const std::string& text,
                                const std::vector<BoundValue>& values) {
    auto statement = TRY(connection.prepare(text));
    TRY_VOID(bind_values(statement, values));
    return statement;
}

Result<std::vector<StaffRow>> read_rows(Statement& statement) {
    std::vector<StaffRow> rows;
    while (TRY(statement.step()))
        rows.push_back(TRY(read_staff_row(statement)));
    return rows;
}

// A reach filter works only where club reputations can be trusted; the caller's filter stays as it is.
StaffFilter gated(Connection& connection, const StaffFilter& filter) {
    // Both public entry points pass their filter through here before building the statement, so
    // the text one reports matches the search the other runs.
    StaffFilter copy = filter;
    if (copy.reach_managed_club_rep && !club_reputation_probe(connection))
        copy.reach_managed_club_rep.reset();
    return copy;
}

} // namespace

const std::string& staff_select_sql() {
    // Built on the first call and shared afterwards. The select must contain the placeholder,
    // since replacing at a position not found would throw.
    static const std::string text = [] {
        std::string select(SQL_STAFF_SELECT);
        auto at = select.find(HIREABLE_PLACEHOLDER);
        select.replace(at, HIREABLE_PLACEHOLDER.size(), hireable_case());
        return select;
    }();
    return text;
}

// True for someone without a job whose position 9 is rated at least 10 while the other 14 of the
// first 15 are 0 or 1. A single 5 among those fails it, and so does an unreadable byte, which
// counts as -1. The null test on the bytes makes the result false instead of null, so that NOT in
// front of it gives true.
std::string preferred_job_rating_sql(std::string_view staff, std::string_view appointment) {
    std::string others;
    for (std::int64_t position = 1; position <= 15; ++position) {
        if (position == 9) continue;
        if (!others.empty()) others += ", ";
        others += rating_at(staff, position);
    }
    return fmt::format("({}.job_byte IS NULL AND {}.preferred_jobs IS NOT NULL AND length({}.preferred_jobs) "
                       "> 14 AND {} >= 10 AND min({}) >= 0 AND max({}) <= 1)",
                       appointment, staff, staff, rating_at(staff, 9), others, others);
}

StaffStatement staff_search_statement(Connection& connection, const StaffFilter& filter) {
    SqlBuilder sql = build_statement(connection, gated(connection, filter));
    return StaffStatement{std::move(sql.text), sql.values.size()};
}

Result<StaffPage> query_staff(Connection& connection, const StaffFilter& given, bool count_only) {
    TRY_VOID(check_search_text(given.q));
    const StaffFilter filter = gated(connection, given);
    SqlBuilder sql = build_statement(connection, filter);

    // No ORDER BY or LIMIT is added on this path: the best fit could be in any matching row, so
    // all are read. This is also the only path that applies `fit_min`.
    if (filter.role && !filter.role->empty()) {
        std::vector<StaffRow> rows;
        {
            auto statement = TRY(prepare_bound(connection, sql.text, sql.values));
            rows = TRY(read_rows(statement));
        }
        // A role without weights is no error; the rows keep the fit they were read with.
        if (const json::Value* weights = staff_role_weights(*filter.role)) {
            for (auto& row : rows)
                row.fit = staff_role_fit(*weights, row);
        }
        return order_and_page_staff(std::move(rows), filter, count_only);
    }

    StaffPage page;
    {
        auto from = sql.text.find(COUNT_MARKER);
        if (from == std::string::npos) panic("SQL_STAFF_SELECT has a FROM staff s");
        // Must run before ORDER BY and LIMIT are appended below, so that the total covers all
        // matches and the values fit the "?" exactly.
        auto count = TRY(prepare_bound(connection, "SELECT COUNT(*)" + sql.text.substr(from), sql.values));
        if (!TRY(count.step())) return fail("Query returned no rows");
        page.total = TRY(integer_column(count, 0));
    }
    if (count_only) return page;

    const std::string_view direction = filter.sort_dir == "asc" ? "ASC" : "DESC";
    // The uid breaks ties, without which equal rows could repeat or vanish between pages. The
    // limit and offset are bound last, as their "?" end the text.
    sql.text += fmt::format(" ORDER BY {} {} NULLS LAST, s.uid ASC LIMIT ? OFFSET ?",
                            order_expression(filter.sort_by), direction);
    sql.values.emplace_back(staff_page_limit(filter));
    sql.values.emplace_back(filter.offset);
    auto statement = TRY(prepare_bound(connection, sql.text, sql.values));
    page.rows = TRY(read_rows(statement));
    return page;
}

Result<std::int64_t> count_staff(Connection& connection, const StaffFilter& filter) {
    // With a role this still reads and scores all matches, so that `fit_min` counts.
    return TRY(query_staff(connection, filter, true)).total;
}

} // namespace tessary::db::queries
