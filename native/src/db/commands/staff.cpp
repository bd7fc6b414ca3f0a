/*
 * Serves the staff search in three shapes (rows, rows with a total, total alone) and a single
 * staff profile. The three searches share one helper that locks the save and runs the query; they
 * differ in the count_only flag and in what they take from the page. Rows and profiles leave as
 * JSON values, built after the lock is released.
 */
#include "db/commands/staff.hpp"

#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "db/queries/staff_profile.hpp"
#include "db/queries/staff_query.hpp"

namespace tessary::db {

namespace {

using queries::StaffFilter;
using queries::StaffPage;

// The search on the open save under its lock, or an empty page and 0 while none is open.
Result<StaffPage> search(app::SaveDb& save, const StaffFilter& filter, bool count_only) {
    // The guard lives only in this function, so callers receive a page that they turn into JSON
    // without holding up other users of the save.
    auto guard = TRY(save.lock());
    if (!*guard) return StaffPage{};
    return queries::query_staff(**guard, filter, count_only);
}

Result<json::Value> db_query_staff(StaffFilter filter, app::SaveDb& save) {
    auto page = TRY(search(save, filter, false));
    return queries::staff_rows_value(page.rows);
}

Result<json::Value> db_query_staff_counted(StaffFilter filter, app::SaveDb& save) {
    auto page = TRY(search(save, filter, false));
    json::Value answer = json::Value::object();
    // Members are appended in this order, rows before total.
    json::detail::append_member(answer, "rows", queries::staff_rows_value(page.rows));
    json::detail::append_member(answer, "total", json::Value(page.total));
    return answer;
}

Result<std::int64_t> db_count_staff(StaffFilter filter, app::SaveDb& save) {
    // Passes count_only as true and reads only the total from the page; an error of the search
    // leaves through TRY.
    return TRY(search(save, filter, true)).total;
}

Result<json::Value> db_staff_tessary(std::int64_t uid, app::SaveDb& save) {
    // Declared outside the block so that the profile outlives the guard and the JSON is built
    // without the lock.
    std::optional<queries::StaffProfile> profile;
    {
        auto guard = TRY(save.lock());
        if (!*guard) return json::Value(nullptr);
        profile = TRY(queries::query_staff_profile(**guard, uid));
    }
    // An unknown uid gives the same JSON null as a missing save, so a caller cannot tell the two
    // apart.
    if (!profile) return json::Value(nullptr);
    return queries::staff_profile_value(*profile);
}

} // namespace

std::vector<app::Command> staff_commands() {
    using app::arg;
    using app::Mode;
    using app::state;
    return {
        app::command<db_query_staff>("db_query_staff", Mode::Async, arg<StaffFilter>("filter"),
                                     state<app::SaveDb>("save")),
        app::command<db_query_staff_counted>("db_query_staff_counted", Mode::Async,
                                             arg<StaffFilter>("filter"), state<app::SaveDb>("save")),
        app::command<db_count_staff>("db_count_staff", Mode::Async, arg<StaffFilter>("filter"),
                                     state<app::SaveDb>("save")),
        app::command<db_staff_tessary>("db_staff_tessary", Mode::Async, arg<std::int64_t>("uid"),
                                       state<app::SaveDb>("save")),
    };
}

} // namespace tessary::db
