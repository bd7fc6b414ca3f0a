/*
 * Builds the club search as one SQL text and turns its result into a page. Each condition adds its
 * plain ? mark and its value in the same step, so the order of the values is the order of the
 * marks. The same text serves twice: first wrapped in a count when one is asked for, then with
 * ORDER BY and LIMIT added to fetch the rows. The rows are read by column position, so the SELECT
 * list and read_club_dir_row must change together.
 */
#include "db/queries/club_directory.hpp"

#include <array>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "db/column_values.hpp"
#include "db/queries/club_sanity.hpp"
#include "db/queries/search_text.hpp"
#include "db/utf8.hpp"

namespace tessary::db::queries {

namespace {

using Bound = std::variant<std::int64_t, std::string>;

// Ties a filter field to the SQL expression it limits, so a single loop can write every money
// condition.
struct Limit {
    std::optional<std::int64_t> ClubDirFilter::*value;
    std::string_view expression;
    std::string_view op;
};

// The limits in the order their conditions are written.
const std::array<Limit, 8> MONEY_LIMITS{{
    {&ClubDirFilter::balance_min, "c.balance", ">="},
    {&ClubDirFilter::balance_max, "c.balance", "<="},
    {&ClubDirFilter::transfer_budget_min, TRANSFER_BUDGET_CASE, ">="},
    {&ClubDirFilter::transfer_budget_max, TRANSFER_BUDGET_CASE, "<="},
    {&ClubDirFilter::wage_budget_min, "c.wage_budget", ">="},
    {&ClubDirFilter::wage_budget_max, "c.wage_budget", "<="},
    {&ClubDirFilter::max_wage_min, MAX_WAGE_CASE, ">="},
    {&ClubDirFilter::max_wage_max, MAX_WAGE_CASE, "<="},
}};

// Separate from Limit because these fields are 32-bit; the comparison is >= for each of them.
struct FacilityMinimum {
    std::optional<std::int32_t> ClubDirFilter::*value;
    std::string_view expression;
};

const std::array<FacilityMinimum, 3> FACILITY_MINIMUMS{{
    {&ClubDirFilter::training_facilities_min, TRAINING_FACILITIES_CASE},
    {&ClubDirFilter::youth_facilities_min, YOUTH_FACILITIES_CASE},
    {&ClubDirFilter::corporate_facilities_min, CORPORATE_FACILITIES_CASE},
}};

struct SortKey {
    std::string_view key;
    std::string_view expression;
};

// The requested sort key only picks an entry here, so its text never enters the SQL. A key that is
// not listed leaves the default order in place.
const std::array<SortKey, 7> SORT_KEYS{{
    {"balance", "c.balance"},
    {"transfer_budget", TRANSFER_BUDGET_CASE},
    {"wage_budget", "c.wage_budget"},
    {"max_wage", MAX_WAGE_CASE},
    {"training_facilities", TRAINING_FACILITIES_CASE},
    {"youth_facilities", YOUTH_FACILITIES_CASE},
    {"corporate_facilities", CORPORATE_FACILITIES_CASE},
}};

// Blank text counts as absent, so a search of spaces adds no condition.
std::optional<std::string> trimmed_text(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view trimmed = utf8::trim_white_space(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// SQLite numbers its marks from 1, so values[0] goes to mark 1. The first failing bind ends the
// loop.
VoidResult bind_values(Statement& statement, const std::vector<Bound>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        int index = static_cast<int>(i) + 1;
        TRY_VOID(std::visit([&](const auto& value) { return statement.bind(index, value); }, values[i]));
    }
    return {};
}

} // namespace

Result<ClubDirRow> read_club_dir_row(const Statement& statement) {
    ClubDirRow row;
    row.id = TRY(integer_column(statement, 0));
    row.name = TRY(text_column(statement, 1));
    row.league_name = TRY(optional_text_column(statement, 2));
    row.players = TRY(integer_column(statement, 3));
    row.avg_ca = TRY(optional_real_column(statement, 4));
    row.total_value = TRY(optional_integer_column(statement, 5));
    row.balance = TRY(optional_integer_column(statement, 6));
    row.transfer_budget = TRY(optional_integer_column(statement, 7));
    row.wage_budget = TRY(optional_integer_column(statement, 8));
    row.max_wage = TRY(optional_integer_column(statement, 9));
    // The facility CASEs yield only 0..20 or NULL.
    std::optional<std::int32_t> ClubDirRow::*facilities[] = {
        &ClubDirRow::training_facilities, &ClubDirRow::youth_facilities, &ClubDirRow::corporate_facilities};
    // Columns 10, 11 and 12 are the training, youth and corporate levels, in the order of
    // CLUB_FINANCE_COLUMNS; NULL leaves the member empty.
    for (int i = 0; i < 3; ++i) {
        auto level = TRY(optional_integer_column(statement, 10 + i));
        if (level) row.*facilities[i] = static_cast<std::int32_t>(*level);
    }
    return row;
}

Result<ClubDirPage> query_club_directory(Connection& connection, const ClubDirQuery& query) {
    TRY_VOID(check_search_text(query.q));
    // Under scout fog the column stays in the SELECT as a literal NULL, so the later columns keep
    // their positions and avg_ca comes back empty.
    std::string average = query.scout_fog ? "NULL" : "AVG(p.ca)";
    std::string p2_sex, p3_sex;
    // The two subqueries read player under their own aliases, which the condition on p.sex does
    // not reach. The number is written into the text rather than bound, so the p2 fragment, which
    // stands before every other condition, does not shift the order of the marks.
    if (query.sex) {
        p2_sex = fmt::format(" AND {}.sex = {}", "p2", *query.sex);
        p3_sex = fmt::format(" AND {}.sex = {}", "p3", *query.sex);
    }
    // The subquery names the league most of the club's players belong to: with 20 players in one
    // and 5 in another, the first is shown. The inner join leaves out clubs without players.
    std::string sql = fmt::format(
        "SELECT c.id, c.name, (SELECT l2.name FROM player p2 JOIN league l2 ON l2.id = "
        "p2.native_competition_id WHERE p2.native_club_id = c.id{} GROUP BY l2.name ORDER BY COUNT(*) DESC "
        "LIMIT 1), COUNT(p.uid), {}, {}, {} FROM club c JOIN player p ON p.native_club_id = c.id WHERE "
        "c.parent_club_id IS NULL",
        p2_sex, average, SQUAD_VALUE_SUM, CLUB_FINANCE_COLUMNS);
    std::vector<Bound> values;

    if (auto q = trimmed_text(query.q)) {
        sql += " AND c.name LIKE ?";
        values.emplace_back("%" + *q + "%");
    }
    if (query.sex) {
        sql += " AND p.sex = ?";
        values.emplace_back(*query.sex);
    }
    auto competition = trimmed_text(query.competition);
    if (competition) {
        // EXISTS tests the club without narrowing the joined players, so the count, average and
        // squad value still cover them all. One matching player is enough, so the league shown may
        // differ from the one searched for.
        sql += fmt::format(" AND EXISTS (SELECT 1 FROM player p3 JOIN league l3 ON l3.id = "
                           "p3.native_competition_id WHERE p3.native_club_id = c.id{} AND l3.name = ?)",
                           p3_sex);
        values.emplace_back(*competition);
    }
    auto add_limit = [&](std::string_view expression, std::string_view op, std::int64_t value) {
        sql += fmt::format(" AND {0} IS NOT NULL AND {0} {1} ?", expression, op);
        values.emplace_back(value);
    };
    for (const Limit& limit : MONEY_LIMITS)
        if (const auto& value = query.filter.*limit.value) add_limit(limit.expression, limit.op, *value);
    for (const FacilityMinimum& minimum : FACILITY_MINIMUMS)
        if (const auto& value = query.filter.*minimum.value) add_limit(minimum.expression, ">=", *value);
    // The minimum counts players left after the WHERE conditions, so with a sex given the club
    // needs eight players of that sex.
    sql += fmt::format(" GROUP BY c.id, c.name HAVING COUNT(p.uid) >= {}", CLUB_DIRECTORY_MIN_PLAYERS);

    ClubDirPage page;
    page.limit = query.limit == 0 ? CLUB_DIRECTORY_DEFAULT_LIMIT : query.limit;
    // Must run before ORDER BY and LIMIT are added: the limit would cap the total, and its mark
    // would have no value yet.
    if (query.counted) {
        auto count = TRY(connection.prepare(fmt::format("SELECT COUNT(*) FROM ({})", sql)));
        TRY_VOID(bind_values(count, values));
        if (TRY(count.step())) page.total = TRY(integer_column(count, 0));
    }

    std::string order;
    const SortKey* sort = nullptr;
    if (query.filter.sort) {
        for (const SortKey& key : SORT_KEYS)
            if (key.key == *query.filter.sort) sort = &key;
    }
    // The first case that applies wins: a known sort key, then a competition, then scout fog. In
    // SQLite "x IS NULL" gives 0 or 1, so ascending order puts unknown figures last while known
    // ones run from the highest down.
    if (sort)
        order = fmt::format("{0} IS NULL, {0} DESC, c.name COLLATE NOCASE ASC", sort->expression);
    else if (competition)
        order = "c.name COLLATE NOCASE ASC";
    else if (query.scout_fog)
        order = CLUB_REPUTATION_ORDER;
    else
        order = "AVG(p.ca) DESC";
    sql += fmt::format(" ORDER BY {} LIMIT ?", order);
    // The limit's mark is the last in the text, so its value is added last.
    values.emplace_back(static_cast<std::int64_t>(page.limit));

    auto statement = TRY(connection.prepare(sql));
    TRY_VOID(bind_values(statement, values));
    while (TRY(statement.step()))
        page.rows.push_back(TRY(read_club_dir_row(statement)));
    if (!query.counted) page.total = static_cast<std::int64_t>(page.rows.size());
    return page;
}

} // namespace tessary::db::queries
