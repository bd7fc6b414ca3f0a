#include "db/commands/player_profile.hpp"

#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "db/commands/open_save.hpp"
#include "db/queries/player_profile.hpp"
#include "db/queries/player_stats.hpp"

namespace tessary::db {

namespace {

// One lock over every chunk; no save open answers no rows.
Result<std::vector<queries::PlayerStatsRow>> db_query_player_stats_for(std::vector<std::int64_t> uids,
                                                                       app::SaveDb& save) {
    using Rows = std::vector<queries::PlayerStatsRow>;
    return on_open_save(save, Rows{}, [&](Connection& connection) -> Result<Rows> {
        if (uids.empty()) return Rows{};
        return queries::query_player_stats_for(connection, uids);
    });
}

// The whole profile under one hold of the lock; no save open, like a player the save lacks, answers null.
// The answer is written after the lock is let go.
Result<std::optional<queries::PlayerProfile>> db_query_player_tessary(std::int64_t uid, app::SaveDb& save) {
    return on_open_save(save, std::optional<queries::PlayerProfile>{}, [&](Connection& connection) {
        return queries::query_player_profile(connection, uid);
    });
}

} // namespace

std::vector<app::Command> player_profile_commands() {
    using app::arg;
    using app::Mode;
    using app::state;
    return {
        app::command<db_query_player_stats_for>("db_query_player_stats_for", Mode::Async,
                                                arg<std::vector<std::int64_t>>("uids"),
                                                state<app::SaveDb>("save")),
        app::command<db_query_player_tessary>("db_query_player_tessary", Mode::Async,
                                              arg<std::int64_t>("uid"), state<app::SaveDb>("save")),
    };
}

} // namespace tessary::db
