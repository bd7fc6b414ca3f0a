/*
 * Opens the save's database and readies it for the read. run_open_phase moves the connection into
 * the run first, because the league clear and the player capture both work through run.db();
 * either of these may fail with only a warning.
 */
#include "loadgame/open_phase.hpp"

#include "db/read_mark.hpp"
#include "db/save_registry.hpp"
#include "db/transaction.hpp"
#include "loadgame/log_target.hpp"
#include "logging/log.hpp"

namespace tessary::loadgame {

void clear_fm27_league_reputation(db::Connection& connection, std::int64_t read_time) {
    auto cleared = db::in_transaction(connection, [&]() -> Result<std::int64_t> {
        // An error from the mark returns before the update runs, so leagues are not cleared
        // without it.
        TRY_VOID(db::mark_read_begun(connection, read_time));
        // Rows with both columns already empty are skipped, so the logged count is of leagues that
        // changed.
        return connection.execute("UPDATE league SET reputation = NULL, tier = NULL WHERE reputation IS NOT "
                                  "NULL OR tier IS NOT NULL");
    });
    if (cleared)
        log::info(LOG_TARGET,
                  "load_game: FM27 stored league reputation/tier cleared before the read ({} leagues)",
                  *cleared);
    else
        log::warn(LOG_TARGET, "load_game: FM27 league reputation clear failed: {}", cleared.error());
}

LoadVoid run_open_phase(LoadRun& run) {
    auto opened = db::open_save_db(run.in.edition_dir, run.save_id);
    if (!opened) return std::unexpected(LoadError::db(std::move(opened).error()));
    run.connection = std::move(*opened);

    if (run.fm27) clear_fm27_league_reputation(run.db(), run.in.read_time);

    // On failure run.capture is left as it was and the load goes on.
    if (auto capture = db::snapshot_tracked_players(run.db()))
        run.capture = std::move(*capture);
    else
        log::warn(LOG_TARGET, "load_game: progression capture failed (history skipped this read): {}",
                  capture.error());
    return {};
}

} // namespace tessary::loadgame
