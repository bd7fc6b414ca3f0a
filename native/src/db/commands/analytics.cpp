#include "db/commands/analytics.hpp"

#include "app/managed_states.hpp"
#include "db/commands/open_save.hpp"
#include "db/efficiency/precompute.hpp"
#include "db/queries/moneyball_breakpoints.hpp"
#include "db/top_role/precompute.hpp"

namespace tessary::db {

namespace {

// Both precomputes hold the save's lock for their whole run; with no save open they score nobody.
Result<std::uint64_t> db_precompute_top_role(TopRoleCatalog catalog, app::SaveDb& save) {
    return on_open_save(save, std::uint64_t{0}, [&](Connection& connection) {
        return top_role_precompute(connection, catalog, std::nullopt);
    });
}

Result<std::uint64_t> db_precompute_efficiency(bool force, app::SaveDb& save) {
    return on_open_save(save, std::uint64_t{0}, [&](Connection& connection) {
        return efficiency_precompute(connection, force, std::nullopt);
    });
}

// On the read-only connection when one is open, else on the read-write one; never both locks at once. With
// neither open there are no groups and no reference, whatever the page asked.
Result<json::Value> db_query_moneyball_breakpoints(std::optional<std::int64_t> ctx_sex,
                                                   std::optional<std::int64_t> ref_rep, app::SaveDb& save,
                                                   app::SaveDbRo& read_only) {
    auto query = [&](Connection& connection) -> Result<json::Value> {
        return breakpoints_value(TRY(queries::query_moneyball_breakpoints(connection, ctx_sex, ref_rep)));
    };
    {
        auto guard = TRY(read_only.lock());
        if (*guard) return query(**guard);
    }
    return on_open_save(save, breakpoints_value(MoneyballBreakpoints{}), query);
}

} // namespace

std::vector<app::Command> analytics_commands() {
    using app::arg;
    using app::Mode;
    using app::state;
    return {
        app::command<db_precompute_top_role>("db_precompute_top_role", Mode::Async,
                                             arg<TopRoleCatalog>("catalog"), state<app::SaveDb>("save")),
        app::command<db_precompute_efficiency>("db_precompute_efficiency", Mode::Async, arg<bool>("force"),
                                               state<app::SaveDb>("save")),
        app::command<db_query_moneyball_breakpoints>("db_query_moneyball_breakpoints", Mode::Async,
                                                     arg<std::optional<std::int64_t>>("ctxSex"),
                                                     arg<std::optional<std::int64_t>>("refRep"),
                                                     state<app::SaveDb>("save"), state<app::SaveDbRo>("ro")),
    };
}

} // namespace tessary::db
