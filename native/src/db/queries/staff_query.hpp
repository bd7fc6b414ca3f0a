#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/staff_filter.hpp"
#include "db/queries/staff_order.hpp"

// The staff search: one filter becomes one statement over the open save. Without a role SQLite filters,
// counts, orders and pages; with one every match is read, scored for the role and ordered and paged in
// memory. It only reads, and keeps no statement between calls.
namespace tessary::db::queries {

// The canonical select with its hireable expression in place, for the aliases s and ap.
const std::string& staff_select_sql();

// The unavailability predicate for a staff alias and an appointment alias: no club job, at least 15
// rating bytes, the job of ordinal 8 rated 10 or more and every other ordinal from 0 to 14 rated 0 or 1.
std::string preferred_job_rating_sql(std::string_view staff, std::string_view appointment);

// The statement text the filter gives (before any ORDER BY and LIMIT), for tests that read it whole.
struct StaffStatement {
    std::string text;
    std::size_t parameters = 0;
};
StaffStatement staff_search_statement(Connection& connection, const StaffFilter& filter);

// One page and the total of matches; with count_only the total alone (an empty page).
Result<StaffPage> query_staff(Connection& connection, const StaffFilter& filter, bool count_only);
// The number of matches: limit, offset and the order play no part.
Result<std::int64_t> count_staff(Connection& connection, const StaffFilter& filter);

} // namespace tessary::db::queries
