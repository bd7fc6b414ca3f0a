/*
 * Answers the history and cohort queries over the open save and lists them as rows for the command
 * registry. The handlers are thin: each gets a connection from a managed state, runs one query
 * function on it and passes the rows or the error back. Three of them go straight to the
 * read-write save through on_open_save with an empty result for it to use, while the scatter tries
 * the read-only companion first.
 */
#include "db/commands/progression.hpp"

#include "app/managed_states.hpp"
#include "db/commands/open_save.hpp"
#include "db/queries/cohort_scatter.hpp"
#include "db/queries/intake_cohorts.hpp"
#include "db/queries/progression.hpp"

namespace tessary::db {

namespace {

Result<std::optional<queries::PlayerProgression>> db_query_player_progression(std::int64_t uid,
                                                                              app::SaveDb& save) {
    // The declared return type makes the lambda's answer the same optional as the empty value
    // beside it; TRY inside returns a query error from the lambda, not directly from the command.
    return on_open_save(save, std::optional<queries::PlayerProgression>{},
                        [&](Connection& connection) -> Result<std::optional<queries::PlayerProgression>> {
                            return TRY(queries::query_player_progression(connection, uid));
                        });
}

Result<queries::SquadProgression> db_query_squad_progression(std::optional<std::int64_t> since,
                                                             app::SaveDb& save) {
    return on_open_save(save, queries::SquadProgression{}, [&](Connection& connection) {
        return queries::query_squad_progression(connection, since);
    });
}

Result<std::vector<queries::IntakeCohortRow>> db_query_intake_cohorts(app::SaveDb& save) {
    return on_open_save(save, std::vector<queries::IntakeCohortRow>{},
                        [&](Connection& connection) { return queries::query_intake_cohorts(connection); });
}

// On the read-only companion when it is open, else on the read-write connection; never both locks at once.
Result<std::vector<queries::CohortScatterPoint>>
db_query_cohort_scatter(std::uint8_t cohort, std::optional<std::int64_t> sex, std::uint32_t limit,
                        app::SaveDb& save, app::SaveDbRo& read_only) {
    {
        // The inner block exists for this guard: its closing brace releases the read-only lock
        // before on_open_save is called. A failed lock ends the command here and does not fall
        // through to the read-write connection.
        auto guard = TRY(read_only.lock());
        // The query runs while the guard is still held, and its error is final: the read-write
        // connection is not tried after it.
        if (*guard) return queries::query_cohort_scatter(**guard, cohort, sex, limit);
    }
    return on_open_save(save, std::vector<queries::CohortScatterPoint>{}, [&](Connection& connection) {
        return queries::query_cohort_scatter(connection, cohort, sex, limit);
    });
}

} // namespace

// Arguments and states stand in the order of the handler's parameters, so a changed signature
// needs its row changed too.
std::vector<app::Command> progression_commands() {
    using app::arg;
    using app::Mode;
    using app::state;
    return {
        app::command<db_query_player_progression>("db_query_player_progression", Mode::Async,
                                                  arg<std::int64_t>("uid"), state<app::SaveDb>("save")),
        app::command<db_query_squad_progression>("db_query_squad_progression", Mode::Async,
                                                 arg<std::optional<std::int64_t>>("since"),
                                                 state<app::SaveDb>("save")),
        app::command<db_query_intake_cohorts>("db_query_intake_cohorts", Mode::Async,
                                              state<app::SaveDb>("save")),
        app::command<db_query_cohort_scatter>(
            "db_query_cohort_scatter", Mode::Async, arg<std::uint8_t>("cohort"),
            arg<std::optional<std::int64_t>>("sex"), arg<std::uint32_t>("limit"), state<app::SaveDb>("save"),
            state<app::SaveDbRo>("ro")),
    };
}

} // namespace tessary::db
