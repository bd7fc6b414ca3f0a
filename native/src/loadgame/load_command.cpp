/*
 * Takes a load from the search for the game process to the answer for the page. load_game holds a
 * read ticket around read_and_load, which passes the preflight, switches the active edition, opens
 * the process, scans it and puts the scanned players through the contract gate. Only then are the
 * results moved into LoadRunInputs for run_load. The time spent before the run is added to the
 * read log afterwards, because the log row has to exist first.
 */
#include "loadgame/load_command.hpp"

#include <chrono>
#include <memory>
#include <utility>
#include <variant>

#include "app/identity.hpp"
#include "compat/preflight.hpp"
#include "compat/refusal_gate.hpp"
#include "db/editions.hpp"
#include "loadgame/log_target.hpp"
#include "loadgame/plugin_module.hpp"
#include "loadgame/read_gate.hpp"
#include "loadgame/run_load.hpp"
#include "logging/log.hpp"
#include "platform/heap.hpp"
#include "reader/block_cache.hpp"
#include "reader/fm27_contracts.hpp"
#include "reader/fm27_reoffset.hpp"
#include "reader/full_read.hpp"
#include "reader/gameversion.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"

namespace tessary::loadgame {

namespace {

// Names this read to the read gate, the preflight and the contract gate; another read refused
// meanwhile quotes it in its error text.
constexpr std::string_view LABEL = "load_game";

using Clock = std::chrono::steady_clock;

// Cuts off the fraction, so 1999 microseconds give 1. A negative span gives 0, because the cast to
// unsigned would turn it into a huge number.
std::uint64_t whole_millis(Clock::duration elapsed) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Wall-clock milliseconds since 1970; 0 when the clock reads earlier.
std::int64_t unix_millis_now() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

void send(const app::AppHandle& app, std::string_view event, const nlohmann::ordered_json& payload) {
    app.emit(event, payload);
}

// The FM27 object layout for club profiles and competition reputations, checked where the build is not
// certified: a failed check leaves those values unknown rather than wrong.
void reread_fm27_profiles(const reader::MemorySource& memory, std::vector<reader::NativePlayer>& players,
                          const reader::SupportBasis& basis) {
    // Emptied before the second read, so that no value of the general scan is left standing where
    // this pass finds none.
    reader::fm27_clear_reoffset_fields(players);
    auto counts = reader::fm27_reoffset_profiles(memory, players);
    log::info(LOG_TARGET, "load_game: FM27 re-offset profiles — {} clubs, {} competitions with a reputation",
              counts.clubs, counts.competitions);
    // With any other basis the values are kept without running the profile checks.
    if (!std::holds_alternative<reader::ContractRequired>(basis)) return;
    auto checks = reader::fm27_profile_checks(players);
    log::info(LOG_TARGET, "load_game: {}", checks.line);
    if (!checks.passed) {
        // One failed check drops the re-read values of the whole player list, not just of the
        // entries that failed.
        reader::fm27_clear_reoffset_fields(players);
        log::warn(
            LOG_TARGET,
            "load_game: FM27 club finance/facilities and competition reputation left unknown on this binary");
    }
}

} // namespace

// The source test is repeated outside the subquery because a 'fast' row could carry the same
// read_at. A row the run stored with 4000 ms becomes 5500 when front_ms is 1500.
void add_front_time(app::SaveDb& save_db, std::uint64_t front_ms) {
    auto guard = save_db.lock();
    // The first test covers a lock that could not be taken, the second a lock that holds no open
    // save.
    if (!guard || !**guard) return;
    (void)(**guard)->execute("UPDATE read_log SET duration_ms = duration_ms + ?1 WHERE read_at = (SELECT "
                             "MAX(read_at) FROM read_log WHERE source <> 'fast') AND source <> 'fast'",
                             static_cast<std::int64_t>(front_ms));
}

namespace {

Result<LoadGameResult> read_and_load(const app::AppHandle& app, std::optional<std::int64_t> active_hint,
                                     app::SaveDb& save_db, app::SaveDbRo& save_db_ro,
                                     app::GlobalDb& global_db) {
    auto pid = reader::find_fm_process();
    if (!pid) return fail(std::string(NOT_RUNNING));
    log::info(LOG_TARGET, "load_game: start (v{}, fm pid {})", app::VERSION, *pid);

    // Comes before the edition switch, so a refusal here leaves the active edition as it was.
    auto preflight = compat::load_game_preflight(*pid, LABEL);
    if (!preflight) return fail(std::move(preflight).error());
    const bool fm27 = preflight->edition == app::Edition::Fm27;

    // Has to be asked before the next line overwrites the answer; the contract gate's refusal path
    // uses it to put the earlier edition back.
    const bool was_fm27 = db::current_edition_is_fm27(app);
    db::set_active_edition(app, preflight->edition);
    // Sent ahead of the scan, so the page knows the edition before the first scan progress
    // arrives.
    send(app, LOAD_EDITION_EVENT, fm27 ? "fm27" : "fm26");

    // The run receives only a raw pointer to this object, so the owner has to stay alive until
    // run_load has returned.
    std::unique_ptr<reader::ProcessMemory> memory;
    {
        auto opened = reader::open_game_process(*pid);
        if (!opened) return fail(std::move(opened).error());
        memory = std::move(*opened);
    }
    // A module that is not found does not end the load; the value stays empty and is passed on
    // that way to the search for the game date.
    std::optional<std::uint64_t> game_module;
    if (auto module = reader::find_game_module(*pid, reader::GAME_MODULE)) game_module = module->base;

    auto edition_dir = db::saves_dir(app);
    if (!edition_dir) return fail(std::move(edition_dir).error());

    ScanEmitter scan(app);
    const auto read_start = Clock::now();
    reader::NativeRead read;
    {
        // The cache lives only for the scan, so its blocks are gone before the gate and the FM27
        // pass, which are given the process memory itself.
        reader::BlockCache cache(*memory, reader::BlockCache::DEFAULT_BLOCK_SIZE);
        read = reader::read_all(cache, std::move(scan));
    }
    const auto read_end = Clock::now();
    const std::uint64_t scan_ms = whole_millis(read_end - read_start);

    const std::string version_text = reader::format_game_version(preflight->version);
    // The gate judges the scanned players, so it cannot run before the scan, and it needs them
    // before they are moved into the inputs. A refusal returns ahead of run_load.
    if (auto gate = compat::contract_gate_for_read(*pid, version_text, preflight->edition, preflight->basis,
                                                   read.players, *memory, LABEL);
        !gate) {
        db::set_active_edition(app, was_fm27 ? app::Edition::Fm27 : app::Edition::Fm26);
        return fail(std::move(gate).error());
    }

    if (fm27) reread_fm27_profiles(*memory, read.players, preflight->basis);

    const auto before_run = Clock::now();
    // Covers the contract gate and the FM27 pass. A scan of 3000 ms followed by 200 ms here makes
    // front_ms 3200.
    const std::uint64_t pre_write_ms = whole_millis(before_run - read_end);
    const std::uint64_t front_ms = whole_millis(before_run - read_start);

    LoadRunInputs inputs;
    inputs.players = std::move(read.players);
    // An empty list leaves the field unset rather than set to nothing: the staff step tests for
    // its presence and makes its own staff read when it is absent.
    if (!read.staff_anchors.empty()) inputs.merged_staff_scan = std::move(read.staff_anchors);
    inputs.memory = memory.get();
    inputs.game_module = game_module;
    inputs.version = preflight->version;
    inputs.active_hint = active_hint;
    inputs.save_db = &save_db;
    inputs.save_db_ro = &save_db_ro;
    inputs.edition_dir = *edition_dir;
    inputs.reader_version = std::string(app::VERSION);
    // Wall-clock time, because it is stored with the save as the time of the last read; the steady
    // clock serves only the durations.
    inputs.read_time = unix_millis_now();
    inputs.global_db = &global_db;
    inputs.progress = std::make_unique<LoadProgressContext>(app);

    auto result = run_load(std::move(inputs));
    // Flattens the LoadError to the page's text, which puts "db: " before a database error.
    if (!result) return fail(result.error().text());

    log::info(LOG_TARGET, "[perf] full read: scan={}ms pre_write={}ms (run_load logged above)", scan_ms,
              pre_write_ms);
    // Must follow the run, which makes the save the open one and writes the duration this adds to.
    add_front_time(save_db, front_ms);
    // Leaves only after a successful run; a failed load reaches the page through the returned
    // error alone.
    send(app, LOAD_DONE_EVENT, nullptr);
    return std::move(*result);
}

} // namespace

Result<LoadGameResult> load_game(const app::AppHandle& app, std::optional<std::int64_t> active_hint,
                                 app::SaveDb& save_db, app::SaveDbRo& save_db_ro, app::GlobalDb& global_db) {
    // Returns the busy text at once when another read holds the gate. The ticket needs a name: as
    // a temporary it would free the gate before the read began.
    auto ticket = TRY(enter_read(LABEL));
    auto result = read_and_load(app, active_hint, save_db, save_db_ro, global_db);
    // The read and everything the load built from it are freed by now.
    platform::release_free_heap();
    return result;
}

std::vector<app::Command> loadgame_commands() {
    using app::arg;
    using app::state;
    // The bindings stand in the order of load_game's parameters and have to be changed together
    // with them.
    return {
        app::command<load_game>("load_game", app::Mode::Async, app::app_handle,
                                arg<std::optional<std::int64_t>>("activeHint"), state<app::SaveDb>("save"),
                                state<app::SaveDbRo>("ro"), state<app::GlobalDb>("global")),
    };
}

} // namespace tessary::loadgame
