#include "db/commands/player_profile.hpp"

#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "db/queries/player_profile.hpp"
#include "db/queries/player_stats.hpp"

namespace tessary::db {

namespace {

// One lock over every chunk; no save open answers no rows.
Result<std::vector<queries::PlayerStatsRow>> db_query_player_stats_for(std::vector<std::int64_t> uids,
                                                                       app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard || uids.empty()) return std::vector<queries::PlayerStatsRow>{};
    return queries::query_player_stats_for(**guard, uids);
}

// The whole profile under one hold of the lock; no save open, like a player the save lacks, answers null.
// The answer is written after the lock is let go.
Result<std::optional<queries::PlayerProfile>> db_query_player_tessary(std::int64_t uid, app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return std::optional<queries::PlayerProfile>{};
    return queries::query_player_profile(**guard, uid);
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
