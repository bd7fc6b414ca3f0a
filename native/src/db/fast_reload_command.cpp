/*
 * Serves the `fast_reload` command: it refreshes stored players from the memory of the running
 * game and then recomputes the figures derived from them. The handler takes the role catalog and
 * the save out of the call, and `fast_reload` does the rest in a fixed order: read ticket, game
 * process, save lock, game date and version, reload, precomputes. A refusal by the reload ends the
 * command through `answer_refusal`, so the precomputes run only after a successful reload. Both of
 * them work on one list of uids, loaded after the reload.
 */
#include "db/fast_reload_command.hpp"

#include <chrono>
#include <optional>

#include <fmt/format.h>

#include "app/managed_states.hpp"
#include "db/efficiency/precompute.hpp"
#include "db/log_targets.hpp"
#include "db/top_role/catalog.hpp"
#include "db/top_role/precompute.hpp"
#include "fastreload/fast_reload.hpp"
#include "loadgame/read_gate.hpp"
#include "logging/log.hpp"
#include "reader/gameversion.hpp"
#include "reader/ingest/game_date.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"

namespace tessary::db {

namespace {

std::int64_t unix_now_ms() {
    // A system clock set before 1970 gives a negative count, which becomes 0.
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : ms;
}

// The newest read's save year; 0 without one, for NULL and on any error.
std::int32_t newest_save_year(Connection& connection) {
    // Equal read times are decided by the higher rowid, so the row inserted later normally wins.
    auto statement = connection.prepare_cached(
        "SELECT save_year FROM save_meta ORDER BY last_read_at DESC, rowid DESC LIMIT 1");
    if (!statement) return 0;
    auto row = statement->step();
    if (!row || !*row || statement->column_is_null(0)) return 0;
    return static_cast<std::int32_t>(statement->column_int64(0));
}

// The command's answer to a refusal, with its log line.
std::string answer_refusal(const fastreload::FastReloadRefusal& refusal, std::uint32_t pid) {
    using namespace fastreload::refusal;
    // The branch is chosen at compile time for each kind of refusal. The last `else` takes every
    // kind not named above it and reads `kind.text`, so a new kind without that member needs a
    // branch of its own before this compiles.
    return std::visit(
        [pid](const auto& kind) -> std::string {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, NoAnchors>) {
                log::info(COMMANDS_LOG_TARGET,
                          "fast_reload: refused — no stored anchors (pre-mig-055 DB, or last read had "
                          "no live process)");
                return "fastReload.unavailable";
            } else if constexpr (std::is_same_v<K, ProcessChanged>) {
                log::info(COMMANDS_LOG_TARGET,
                          "fast_reload: refused — FM restarted (pid {}); a full read is required", pid);
                return "fastReload.processChanged";
            } else if constexpr (std::is_same_v<K, Stale>) {
                // The total is the sum of both counts: 3 failed and 17 matched are logged as "3 of
                // 20".
                log::warn(COMMANDS_LOG_TARGET, "fast_reload: refused — {} of {} tracked anchors stale",
                          kind.failed, kind.matched + kind.failed);
                return "fastReload.stale";
            } else if constexpr (std::is_same_v<K, NoGameDate>) {
                log::warn(COMMANDS_LOG_TARGET,
                          "fast_reload: refused — neither the world-clock chain nor the signature scan "
                          "resolved the in-game date, so squad development could not be recorded; a "
                          "full read will capture it instead");
                return "fastReload.noGameDate";
            } else if constexpr (std::is_same_v<K, UnsupportedGame>) {
                log::error(COMMANDS_LOG_TARGET,
                           "fast_reload: refused — unsupported FM version {}; this reader is validated for "
                           "FM26 only",
                           kind.version);
                return "fastReload.unsupportedGame";
            } else if constexpr (std::is_same_v<K, UnknownBuild>) {
                log::error(
                    COMMANDS_LOG_TARGET,
                    "fast_reload: refused — the FM version could not be read ({}); an unidentified build is "
                    "never read",
                    kind.version);
                return "fastReload.unknownBuild";
            } else {
                // This branch answers with the failure's own text, where the named refusals answer
                // with a fixed `fastReload.` key.
                log::warn(COMMANDS_LOG_TARGET, "fast_reload: failed — {}", kind.text);
                return kind.text;
            }
        },
        refusal);
}

Result<json::Value> fast_reload(const TopRoleCatalog& catalog, app::SaveDb& save) {
    // The ticket is a local, so it is held until the command returns. If it is refused, the
    // command ends before a process is looked for.
    auto ticket = TRY(loadgame::enter_read("fast_reload"));
    auto pid = reader::find_fm_process();
    if (!pid) return fail("Football Manager is not running");
    // The system may give a finished process's pid to a new one. The pid together with the start
    // time identifies a single run of the game, and both are handed to the reload.
    auto started_at = reader::process_start_time(*pid);
    if (!started_at) return fail("Could not identify the Football Manager process");
    // Closed when the command ends, on every path.
    auto memory = TRY(reader::open_game_process(*pid));
    // Taken once, before the save is locked, and passed to the reload as its time.
    const std::int64_t now_ms = unix_now_ms();

    // Two things can go wrong here: an error from `lock` itself is passed on, while a guard that
    // holds nothing means no save is open. The guard lives to the end of the function, so the
    // reload and both precomputes run under the same lock.
    auto guard = TRY(save.lock());
    if (!*guard) return fail("No save is loaded");
    Connection& connection = **guard;

    const std::int32_t save_year = newest_save_year(connection);
    // A module that is not found leaves the base empty and does not end the command; the date
    // lookup is still tried without it.
    std::optional<std::uint64_t> module_base;
    if (auto module = reader::find_game_module(*pid, reader::GAME_MODULE)) module_base = module->base;
    auto game_date = reader::resolve_game_date(*memory, module_base, save_year, true);
    auto version = reader::game_version_of_process(*pid);

    // A missing game date goes in as false with a filler 0, so the reload has to look at the flag
    // before it uses the number.
    auto outcome = fastreload::run_fast_reload(*memory, connection, *pid, *started_at, version,
                                               game_date.has_value(), game_date.value_or(0), now_ms);
    if (!outcome) return fail(answer_refusal(outcome.error(), *pid));

    // Both precomputes cover every tracked player with a stored address, refreshed or not.
    auto anchors = TRY(fastreload::load_tracked_anchors(connection));
    std::vector<std::int64_t> uids;
    uids.reserve(anchors.size());
    for (const auto& [uid, address] : anchors)
        uids.push_back(uid);
    // An absent list would mean every player to the efficiency precompute. Wrapping the vector
    // keeps "no anchors" an empty list instead of an absent one.
    const std::optional<std::vector<std::int64_t>> scope(std::move(uids));
    // An error here or in the next call becomes the command's answer, although the reload before
    // it has succeeded.
    TRY(top_role_precompute(connection, catalog, scope));
    // Forced, because a player who already has a figure may have had its inputs changed by the
    // reload.
    TRY(efficiency_precompute(connection, true, scope));
    return json::encode(*outcome);
}

} // namespace

app::Command fast_reload_command() {
    return app::Command{"fast_reload", app::Mode::Async, [](app::CallContext& call) -> app::Answer {
                            // The catalog is checked before the save, so a call that has neither
                            // is answered with the catalog's error.
                            auto catalog = role_catalog_arg_from_payload(call, "catalog");
                            if (!catalog) return fail(std::move(catalog).error());
                            auto save = app::detail::extract(call, app::state<app::SaveDb>("save"));
                            if (!save) return fail(std::move(save).error());
                            return fast_reload(*catalog, save->get());
                        }};
}

} // namespace tessary::db
