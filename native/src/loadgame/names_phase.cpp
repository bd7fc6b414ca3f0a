/*
 * Fills in what the save's database still lacks once the players are in: names, the human mark,
 * nationalities, ages, metadata, roster and staff. run_names_phase calls the helpers in a fixed
 * order, and all of them work on the one LoadRun, reading its inputs and leaving the game date and
 * roster in it. Only a failed human mark or metadata write ends the load; errors elsewhere let it
 * go on with that part missing or as it stood.
 */
#include "loadgame/names_phase.hpp"

#include <string_view>
#include <utility>

#include "compat/harvest_folder.hpp"
#include "db/roster.hpp"
#include "db/save_meta.hpp"
#include "db/writers/marking.hpp"
#include "loadgame/connecting_gate.hpp"
#include "loadgame/log_target.hpp"
#include "loadgame/staff_gate.hpp"
#include "logging/log.hpp"
#include "reader/block_cache.hpp"
#include "reader/fm27_club_identity.hpp"
#include "reader/fm27_contracts.hpp"
#include "reader/ingest/game_date.hpp"
#include "reader/ingest/names.hpp"
#include "reader/ingest/nationalities.hpp"
#include "reader/process.hpp"
#include "reader/staff.hpp"

namespace tessary::loadgame {

namespace {

// A save whose stored epoch is lower was read by a build that did not know every field yet.
constexpr std::int64_t DATA_EPOCH = 12;

// Step 12: names of clubs, competitions and nations, and on FM27 the club identity read from the game's
// club objects.
void name_clubs_competitions_and_nations(LoadRun& run) {
    const auto started = RunClock::now();
    run.emit("resolve", 0, 0);
    // Stays empty when the resolution fails, and the FM27 check below is then given an empty map.
    reader::ClubNameMap applied;
    {
        // The block ends the cache's life before the FM27 pass builds its own, so the two never
        // hold memory together.
        reader::BlockCache cache(run.memory(), reader::BlockCache::DEFAULT_BLOCK_SIZE);
        auto resolved = reader::resolve_and_write_names(run.db(), cache, run.in.players, run.club_names,
                                                        compat::running_game_harvest_folder);
        if (resolved)
            applied = std::move(*resolved);
        else
            log::warn(LOG_TARGET, "load_game: native name resolution failed (ids shown as #id): {}",
                      resolved.error());
    }
    // Has to come after the general resolution: its names are checked against the ones just
    // applied, and its write goes over them.
    if (run.fm27) {
        reader::BlockCache cache(run.memory(), reader::BlockCache::DEFAULT_BLOCK_SIZE);
        auto identity = reader::fm27_club_identity(cache, run.in.players);
        auto report = reader::fm27_verify_read(applied, identity.names);
        log::info(LOG_TARGET, "load_game: {}", report.line);
        // Names the contract did not vouch for stay as the name resolution wrote them; the links go in.
        if (!report.passed) identity.names.clear();
        // Runs after a failed check too, since clearing the names leaves the links in the
        // identity.
        if (auto written = reader::write_fm27_club_identity(run.db(), identity))
            log::info(
                LOG_TARGET,
                "load_game: FM27 club identity \u2014 {} clubs named from db::CLUB, {} sub-teams linked",
                written->named, written->linked);
        else
            log::warn(LOG_TARGET, "load_game: FM27 club identity pass failed (nametable names kept): {}",
                      written.error());
    }
    run.finish_step("names", started);
}

// Step 15: the in-game date, and every age by it.
void read_game_date_and_ages(LoadRun& run) {
    const auto started = RunClock::now();
    run.game_date = reader::resolve_game_date(run.memory(), run.in.game_module,
                                              static_cast<std::int32_t>(run.save_year), false);
    // Closed before the ages are recomputed, so the step's time covers the search for the date
    // alone.
    run.finish_step("game_date", started);
    // Without a date there is nothing to count ages from, so the stored ages stay as they are.
    if (!run.game_date) return;
    if (auto changed = reader::recompute_ages(run.db(), *run.game_date))
        log::info(LOG_TARGET, "load_game: recomputed age for {} players from the in-game date", *changed);
    else
        log::warn(LOG_TARGET, "load_game: age recompute failed: {}", changed.error());
}

// Step 17: the roster, and the game process the quick refresh will check before trusting stored anchors.
void store_roster_and_process(LoadRun& run) {
    // The stored roster has to be read before set_manager_roster replaces it, because the new one
    // is collected from this read's scopes together with the stored ones. run.roster is set ahead
    // of the write, so a failed write costs only the stored copy.
    auto stored = db::manager_roster(run.db());
    run.roster = db::collect_managed_scopes(run.detected_scopes, stored);
    if (auto kept = db::set_manager_roster(run.db(), run.roster); !kept)
        log::warn(LOG_TARGET, "load_game: manager roster persist failed (switcher will show no roster): {}",
                  kept.error());
    const std::uint32_t pid = run.memory().pid();
    // A memory source that reports pid 0 names no process, so no fingerprint is stored.
    if (pid == 0) return;
    // The system can give a finished process's pid to a new one; pid and start time together tell
    // the two apart.
    auto started_at = reader::process_start_time(pid);
    if (!started_at) {
        log::warn(LOG_TARGET, "load_game: could not read FM process creation time (fast reload disabled)");
        return;
    }
    if (auto stored_process = db::set_fm_process(run.db(), pid, static_cast<std::int64_t>(*started_at));
        !stored_process)
        log::warn(LOG_TARGET, "load_game: FM fingerprint persist failed (fast reload disabled): {}",
                  stored_process.error());
}

// Step 18: the staff behind their write gate, then the data epoch.
void write_staff(LoadRun& run) {
    const auto started = RunClock::now();
    const auto year = static_cast<std::uint16_t>(run.save_year);
    const bool merged = run.in.merged_staff_scan.has_value();
    std::vector<reader::StaffRecord> staff;
    // Anchors gathered by the full scan let the staff records be read straight from them through a
    // cache. Without anchors, read_staff works on the memory by itself.
    if (merged) {
        reader::BlockCache cache(run.memory(), reader::BlockCache::DEFAULT_BLOCK_SIZE);
        staff = reader::read_staff_record(cache, *run.in.merged_staff_scan, year);
    } else {
        staff = reader::read_staff(run.memory(), year);
    }
    // The gate is told whether this build needs a contract and which of the two ways produced the
    // list. The data epoch is set only after this step, so it does not run ahead of the staff.
    staff_write_gate(run.db(), staff, build_needs_contract(run.in.version), started, merged);
    run.finish_step("staff", started);
    (void)db::set_data_epoch(run.db(), DATA_EPOCH);
}

} // namespace

LoadVoid run_names_phase(LoadRun& run) {
    name_clubs_competitions_and_nations(run);

    // A run without a binding marks nobody, and the metadata below then records 0 as the manager's
    // uid.
    if (run.binding)
        if (auto marked = db::mark_human(run.db(), run.binding->entity_id); !marked)
            return std::unexpected(LoadError::db(marked.error()));

    run.emit("resolve", 0, 0);
    if (auto added = ingest::resolve_nationality_pool(run.db()))
        log::info(LOG_TARGET, "load_game: resolved {} additional nationality rows", *added);
    else
        log::warn(LOG_TARGET, "load_game: nationality resolution failed (pool still has primary nations): {}",
                  added.error());

    // Must come before the metadata is built, which copies run.game_date; a date that was not
    // found is recorded as empty.
    read_game_date_and_ages(run);

    // native_count comes from players_touched, which the player ingest has set by now. The
    // plugin's count and version are left empty, as this load has no values for them.
    db::SaveMetaRecord meta{
        .save_id = run.save_id,
        .manager_uid = run.binding ? run.binding->entity_id : 0,
        .save_year = static_cast<std::int32_t>(run.save_year),
        .fm_version = run.version_text,
        .last_read_at = run.in.read_time,
        .native_count = static_cast<std::int64_t>(run.players_touched),
        .plugin_count = std::nullopt,
        .reader_version = run.in.reader_version,
        .plugin_version = std::nullopt,
        .game_date_packed = run.game_date,
    };
    // An error here returns before the roster, the process fingerprint and the staff are stored.
    if (auto recorded = db::record_save_meta(run.db(), meta); !recorded)
        return std::unexpected(LoadError::db(recorded.error()));

    store_roster_and_process(run);
    write_staff(run);
    return {};
}

} // namespace tessary::loadgame
