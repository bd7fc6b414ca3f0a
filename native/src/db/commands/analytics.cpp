#include "db/commands/analytics.hpp"

#include "app/managed_states.hpp"
#include "db/commands/open_save.hpp"
#include "db/efficiency/precompute.hpp"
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
    };
}

} // namespace tessary::db
