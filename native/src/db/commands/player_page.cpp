/*
 * Serves player attributes, a statistic's percentile, and the inputs and storage of recommendation
 * scores. Calls run through on_open_save on the read-write connection, except that the paged input
 * read tries the read-only connection first. No score is computed here: callers page the inputs
 * out with one command and hand finished rows back with another. player_page_commands registers
 * these functions together with the two uid export commands.
 */
#include "db/commands/player_page.hpp"

#include "app/managed_states.hpp"
#include "db/commands/export_uids.hpp"
#include "db/commands/open_save.hpp"
#include "db/queries/player_attrs.hpp"
#include "db/queries/rec_scores.hpp"
#include "db/queries/stat_percentile.hpp"

namespace tessary::db {

namespace {

Result<std::vector<queries::PlayerAttrs>> db_query_player_attrs(std::vector<std::int64_t> uids,
                                                                app::SaveDb& save) {
    return on_open_save(save, std::vector<queries::PlayerAttrs>{}, [&](Connection& connection) {
        return queries::query_player_attrs(connection, uids);
    });
}

Result<std::optional<double>> db_stat_percentile(std::string metric, std::optional<std::string> slot,
                                                 bool per90, std::int32_t pct, app::SaveDb& save) {
    // Null is the answer while no save is open, so callers must read it as no value and not as
    // zero.
    return on_open_save(save, std::optional<double>{}, [&](Connection& connection) {
        return queries::stat_percentile(connection, metric, slot, per90, pct);
    });
}

// On the read-only connection when one is open, else on the read-write one; never both locks at once.
Result<std::vector<queries::RecInputRow>> db_query_rec_inputs_page(std::int64_t limit, std::int64_t offset,
                                                                   app::SaveDb& save,
                                                                   app::SaveDbRo& read_only) {
    {
        // The inner block ends this guard before on_open_save takes the other lock. An error from
        // this lock or from the query on this connection is returned at once; the read-write
        // connection is used only when no read-only one is open.
        auto guard = TRY(read_only.lock());
        if (*guard) return queries::query_rec_inputs_page(**guard, limit, offset);
    }
    return on_open_save(save, std::vector<queries::RecInputRow>{}, [&](Connection& connection) {
        return queries::query_rec_inputs_page(connection, limit, offset);
    });
}

Result<std::int64_t> db_store_rec_scores(std::vector<queries::RecScoreRow> rows,
                                         std::optional<std::string> save_id, app::SaveDb& save) {
    // The lock is held for the whole batch of rows. With no save open nothing is stored and the
    // answer is 0, not an error.
    return on_open_save(save, std::int64_t{0}, [&](Connection& connection) {
        return queries::store_rec_scores(connection, rows, save_id);
    });
}

Result<std::int64_t> db_clear_rec_scores(std::optional<std::string> save_id, app::SaveDb& save) {
    return on_open_save(save, std::int64_t{0}, [&](Connection& connection) {
        return queries::clear_rec_scores(connection, save_id);
    });
}

} // namespace

std::vector<app::Command> player_page_commands() {
    using app::arg;
    using app::Mode;
    using app::state;
    // Arguments stand in the order of each function's parameters. limit and offset share a type,
    // so a swap would compile and turn limit 50, offset 200 into limit 200, offset 50. The two
    // export entries come ready-made because their handlers take the whole call context instead of
    // typed arguments.
    return {
        app::command<db_query_player_attrs>("db_query_player_attrs", Mode::Async,
                                            arg<std::vector<std::int64_t>>("uids"),
                                            state<app::SaveDb>("save")),
        app::command<db_stat_percentile>("db_stat_percentile", Mode::Async, arg<std::string>("metric"),
                                         arg<std::optional<std::string>>("slot"), arg<bool>("per90"),
                                         arg<std::int32_t>("pct"), state<app::SaveDb>("save")),
        app::command<db_query_rec_inputs_page>("db_query_rec_inputs_page", Mode::Async,
                                               arg<std::int64_t>("limit"), arg<std::int64_t>("offset"),
                                               state<app::SaveDb>("save"), state<app::SaveDbRo>("ro")),
        app::command<db_store_rec_scores>(
            "db_store_rec_scores", Mode::Async, arg<std::vector<queries::RecScoreRow>>("rows"),
            arg<std::optional<std::string>>("saveId"), state<app::SaveDb>("save")),
        app::command<db_clear_rec_scores>("db_clear_rec_scores", Mode::Async,
                                          arg<std::optional<std::string>>("saveId"),
                                          state<app::SaveDb>("save")),
        export_matching_uids_command(),
        matching_uids_text_command(),
    };
}

} // namespace tessary::db
