/*
 * Stores the players of a read, then the data that builds on them: presence flags and name order,
 * statistics, nationalities, national squads and scouting knowledge. Only a failed player ingest
 * ends the load; the later steps log or ignore their failures and let it continue. The player
 * ingest also sets the touched count and the save year on the run for later phases. Progress goes
 * out through emit, and step times are noted through finish_step.
 */
#include "loadgame/ingest_phase.hpp"

#include <cstdint>
#include <vector>

#include "db/writers/marking.hpp"
#include "db/writers/name_order.hpp"
#include "loadgame/log_target.hpp"
#include "loadgame/record_canary.hpp"
#include "logging/log.hpp"
#include "reader/block_cache.hpp"
#include "reader/ingest/national_squads.hpp"
#include "reader/ingest/nationalities.hpp"
#include "reader/ingest/player_ingest.hpp"
#include "reader/ingest/read_log.hpp"
#include "reader/ingest/statistics.hpp"
#include "scout/knowledge.hpp"

namespace tessary::loadgame {

namespace {

// Step 9, outside any step timer: failures are warnings and leave the previous flags and the names as read.
void mark_and_order_names(LoadRun& run) {
    // Marking and name ordering are independent: a failed marking does not keep the names from
    // being ordered.
    auto marked = db::mark_in_save(run.db(), read_uids(run.in.players));
    if (!marked) {
        log::warn(LOG_TARGET, "in_save: marking failed, leaving every player visible: {}", marked.error());
    } else if (*marked != 0) {
        log::info(LOG_TARGET, "in_save: {} player rows changed presence state", *marked);
    }
    auto ordered = db::apply_name_order(run.db());
    if (!ordered) {
        log::warn(LOG_TARGET, "name order: skipped, names left as read: {}", ordered.error());
    } else if (*ordered != 0) {
        log::info(LOG_TARGET, "name order: {} names re-ordered to surname-first", *ordered);
    }
}

// Step 10: the statistics, nationality and squad writers fail without a line.
void store_statistics(LoadRun& run) {
    run.emit("stats", 0, 0);
    const auto started = RunClock::now();
    (void)ingest::ingest_stats(run.db(), run.memory(), run.in.players);
    {
        // Each pass has a block cache of its own that ends with its scope, so blocks cached for
        // nationalities are not reused for the squads.
        reader::BlockCache cache(run.memory(), reader::BlockCache::DEFAULT_BLOCK_SIZE);
        (void)ingest::insert_nationalities(run.db(), cache, run.in.players);
    }
    // Squads need a bound nation; a run bound to a club alone skips them.
    if (run.binding && run.binding->nation_id) {
        reader::BlockCache cache(run.memory(), reader::BlockCache::DEFAULT_BLOCK_SIZE);
        (void)ingest::ingest_national_squads(run.db(), cache, run.in.players);
    }
    run.finish_step("stats+nats+squads", started);
    // Sent even when a writer above failed, so the progress display does not stay on this step.
    run.emit("stats", 1, 1);
}

// Step 11: the stamp follows every successful knowledge ingest, a count of 0 included, so Scout mode opens.
void store_knowledge(LoadRun& run) {
    run.emit("knowledge", 0, 0);
    const auto started = RunClock::now();
    reader::BlockCache cache(run.memory(), reader::BlockCache::DEFAULT_BLOCK_SIZE);
    auto known = scout::ingest_knowledge(run.db(), cache);
    if (!known) {
        log::warn(LOG_TARGET, "load_game: knowledge ingest failed (Scout gated until populated): {}",
                  known.error());
    } else {
        if (*known > 0) {
            log::info(LOG_TARGET, "load_game: knowledge — {} players carry scouting knowledge", *known);
        } else {
            log::warn(LOG_TARGET,
                      "load_game: knowledge — 0 players carry scouting knowledge (Scout mode will show "
                      "every non-own player fully fogged)");
        }
        auto stamped = scout::stamp_scout_meta(run.db(), *known, scout::utc_now_iso8601());
        if (!stamped) {
            log::warn(LOG_TARGET, "load_game: scout_meta stamp failed (Scout gated until populated): {}",
                      stamped.error());
        }
    }
    // Reached on failure too, so the step's time is noted and its progress completed either way.
    run.finish_step("knowledge", started);
    run.emit("knowledge", 1, 1);
}

} // namespace

// Gives one uid per player in read order, duplicates included; an empty read gives an empty list.
std::vector<std::int64_t> read_uids(const std::vector<reader::NativePlayer>& players) {
    std::vector<std::int64_t> uids;
    uids.reserve(players.size());
    for (const reader::NativePlayer& player : players)
        uids.push_back(player.uid);
    return uids;
}

LoadVoid run_ingest_phase(LoadRun& run) {
    const auto& players = run.in.players;
    run.emit("ingest", 0, players.size());
    log_record_canary(players);

    const auto started = RunClock::now();
    auto summary = ingest::ingest_players(run.db(), players, 0, ingest::READ_SOURCE_NATIVE, &run.progress(),
                                          run.in.read_time);
    // Leaves before the run's count and save year are set and before any later step, since those
    // work on the rows this ingest should have stored.
    if (!summary) return std::unexpected(LoadError::db(summary.error()));
    run.players_touched = summary->players_touched;
    run.save_year = summary->save_year;
    // These partial times are kept apart from the run's own steps. They are already contained in
    // the "ingest" step, so adding them there would count them twice when the unclaimed time is
    // worked out.
    for (const auto& [label, ms] : summary->steps)
        run.ingest_steps.push_back({label, ms});
    run.finish_step("ingest", started);

    mark_and_order_names(run);
    store_statistics(run);
    store_knowledge(run);
    return {};
}

} // namespace tessary::loadgame
