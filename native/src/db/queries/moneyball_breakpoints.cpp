/*
 * Reads the statistics rows that pass the sex filter, sorts them into position cohorts and turns
 * each cohort that has samples into a base and an adjusted set of breakpoints. The shared
 * statistics column list is qualified for the join, so the common row reader can map the front of
 * each row while position and league reputation are read from the columns behind it. Breakpoints
 * are built only after the whole result has been read and the statement has gone out of scope.
 */
#include "db/queries/moneyball_breakpoints.hpp"

#include <array>
#include <string>

#include <fmt/format.h>

#include "db/column_values.hpp"
#include "db/moneyball_breakpoints/cohort.hpp"
#include "db/queries/player_stats.hpp"

namespace tessary::db::queries {

namespace {

// STATS_COLUMNS with every column taken from the statistics table "s".
std::string prefixed_stats_columns() {
    std::string columns;
    std::string_view rest = STATS_COLUMNS;
    // Cuts at each comma and trims spaces and newlines, so "a,\n b" becomes "s.a, s.b". A comma
    // inside an expression would be cut as well, so the list has to stay one of plain column
    // names.
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view name = rest.substr(0, comma);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\n'))
            name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\n'))
            name.remove_suffix(1);
        if (!columns.empty()) columns += ", ";
        columns += "s.";
        columns += name;
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
    return columns;
}

const std::string& breakpoint_sql() {
    static const std::string sql = fmt::format("SELECT {}, m.best_position_short, l.reputation, p.sex FROM "
                                               "player_stats s "
                                               "JOIN player p ON p.uid = s.uid "
                                               "LEFT JOIN player_managed m ON m.uid = s.uid "
                                               "LEFT JOIN league l ON l.id = p.native_competition_id "
                                               "WHERE (?1 IS NULL OR p.sex IS NULL OR p.sex = ?1)",
                                               prefixed_stats_columns());
    return sql;
}

} // namespace

Result<MoneyballBreakpoints> query_moneyball_breakpoints(Connection& connection,
                                                         std::optional<std::int64_t> ctx_sex,
                                                         std::optional<std::int64_t> ref_rep) {
    std::array<std::vector<BreakpointSample>, COHORT_COUNT> cohorts;
    {
        auto statement = TRY(connection.prepare(breakpoint_sql()));
        TRY_VOID(statement.bind(1, ctx_sex));
        // Index of best_position_short: the statistics columns fill 0 to STATS_COLUMN_COUNT - 1.
        constexpr int POSITION = static_cast<int>(STATS_COLUMN_COUNT);
        while (TRY(statement.step())) {
            BreakpointSample sample;
            sample.stats = TRY(map_player_stats_row(statement));
            // A player without a managed record has no position here; he goes in as empty text and
            // still lands in a cohort.
            const std::string position = TRY(optional_text_column(statement, POSITION)).value_or("");
            sample.league_reputation = TRY(optional_integer_column(statement, POSITION + 1));
            sample.metrics = derive_moneyball_metrics(sample.stats);
            // Cohort numbers start at 1 and slots at 0, so cohort 1 is slot 0; the + 1 below turns
            // the slot back into the number.
            cohorts[cohort_for_position(position) - 1].push_back(std::move(sample));
        }
    }

    MoneyballBreakpoints breakpoints;
    breakpoints.ref_known = ref_rep && *ref_rep > 0;
    for (std::size_t i = 0; i < cohorts.size(); ++i) {
        // Empty cohorts give no group, so a group has to be found by its stored number, not by its
        // place in the list.
        if (cohorts[i].empty()) continue;
        auto [base, adjusted] = build_moneyball_breakpoints(cohorts[i], breakpoints.ref_known, ref_rep);
        breakpoints.groups.push_back(
            BreakpointGroup{static_cast<std::uint8_t>(i + 1), std::move(base), std::move(adjusted)});
    }
    return breakpoints;
}

} // namespace tessary::db::queries
