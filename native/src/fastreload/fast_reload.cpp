/*
 * Refreshes the tracked players without searching the game's memory again, by re-reading each at
 * his stored address. The run first passes a chain of checks: same process, accepted version,
 * stored addresses present, few enough stale ones, and a known game date. Only then does it
 * snapshot the old rows, ingest the new records, and update season statistics, history and ages,
 * in that order. Failures in those last three are logged and the run goes on, whereas a failed
 * snapshot, ingest or final time stamp ends it with Failed.
 */
#include "fastreload/fast_reload.hpp"

#include <algorithm>
#include <chrono>
#include <optional>

#include <fmt/format.h>

#include "compat/preflight.hpp"
#include "db/column_values.hpp"
#include "db/progression/capture.hpp"
#include "db/progression/history.hpp"
#include "db/save_meta.hpp"
#include "db/writers/player_stats.hpp"
#include "loadgame/perf.hpp"
#include "logging/log.hpp"
#include "reader/fast_reread.hpp"
#include "reader/fm27_reoffset.hpp"
#include "reader/ingest/game_date.hpp"
#include "reader/ingest/player_ingest.hpp"
#include "reader/ingest/statistics.hpp"

namespace tessary::fastreload {

namespace {

constexpr std::string_view LOG_TARGET = "app_lib::fastreload";

// More than a quarter of the stored addresses no longer holding their player means the save's objects have
// moved: the rest cannot be trusted either.
constexpr double STALE_SHARE_LIMIT = 0.25;

// Times one step when the timing lines are on.
class StepTimer {
public:
    // The label is kept as a view, so its text must outlive the timer; the callers here pass
    // literals. Timing starts at construction.
    StepTimer(bool on, std::string_view label)
        : on_(on), label_(label), start_(std::chrono::steady_clock::now()) {}
    // Has to be called explicitly, as there is no destructor doing it: a step left by an early
    // return writes no timing line.
    void done() const {
        if (!on_) return;
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
        loadgame::write_perf_line(fmt::format("[perf] fast_reload: {}={}ms", label_, ms.count()));
    }

private:
    bool on_;
    std::string_view label_;
    std::chrono::steady_clock::time_point start_;
};

// A version that is not accepted: a full version is an unsupported game, anything else an unknown build.
// The refusal is made in the outcome's place: g++ 12 follows a move of the refusal variant into the
// alternatives it cannot hold here and reports their members as maybe uninitialised.
FastReloadOutcome version_refusal(const reader::VersionReading& version) {
    // A version known only from the install folder, say major 26, takes the second branch and is
    // refused as an unknown build with the text "FM26".
    if (std::holds_alternative<reader::GameVersion>(version))
        return FastReloadOutcome(std::unexpect, refusal::UnsupportedGame{version_display_text(version)});
    return FastReloadOutcome(std::unexpect, refusal::UnknownBuild{version_display_text(version)});
}

} // namespace

std::string version_display_text(const reader::VersionReading& version) {
    if (const auto* full = std::get_if<reader::GameVersion>(&version))
        return reader::format_game_version(*full);
    if (const auto* folder = std::get_if<reader::VersionFromInstallFolder>(&version))
        return fmt::format("FM{}", folder->major);
    return "unknown";
}

Result<std::vector<std::pair<std::uint32_t, std::uint64_t>>>
load_tracked_anchors(db::Connection& connection) {
    // The join leaves out players who are not tracked, and the null test those without a stored
    // address, so an empty result is a valid answer and not an error.
    auto statement = TRY(connection.prepare_cached("SELECT p.uid, p.anchor_addr FROM player p "
                                                   "JOIN tracked_player t ON t.uid = p.uid "
                                                   "WHERE p.anchor_addr IS NOT NULL ORDER BY p.uid"));
    std::vector<std::pair<std::uint32_t, std::uint64_t>> anchors;
    while (TRY(statement.step())) {
        auto uid = TRY(db::integer_column(statement, 0));
        auto address = TRY(db::integer_column(statement, 1));
        anchors.emplace_back(static_cast<std::uint32_t>(uid), static_cast<std::uint64_t>(address));
    }
    return anchors;
}

Result<std::int64_t> refresh_tracked_stats(db::Connection& connection, const reader::MemorySource& memory,
                                           const std::vector<reader::NativePlayer>& records) {
    auto merged = ingest::merge_season_blocks(memory, records, {});
    // Only the season part of the merge is used; it is moved out because the merged value is not
    // needed afterwards.
    reader::SeasonTotalsByUid season = std::move(merged.season);
    return db::write_stats_fast(connection, season);
}

FastReloadOutcome run_fast_reload(const reader::MemorySource& memory, db::Connection& connection,
                                  std::uint32_t pid, std::uint64_t started_at,
                                  const reader::VersionReading& version, bool date_found,
                                  std::int64_t game_date_packed, std::int64_t now_ms,
                                  const compat::GateContext& gate) {
    using std::unexpected;
    const bool perf = loadgame::perf_switch_on();

    // The stored addresses are only valid inside the process that the last full read read them from.
    auto saved = db::saved_fm_process(connection);
    // Both the pid and the start time must match, since the system can give an ended process's pid
    // to a new one. Having no saved process to compare with counts as a change too.
    if (!saved || saved->pid != static_cast<std::int64_t>(pid) ||
        saved->started_at != static_cast<std::int64_t>(started_at))
        return unexpected(refusal::ProcessChanged{});

    const auto* full = std::get_if<reader::GameVersion>(&version);
    const bool fm27 = full && full->major == 27;
    if (!fm27 && !compat::unsupported_version_message(version)) return version_refusal(version);
    auto basis = compat::game_version_preflight(pid, version, "fast_reload", gate);
    if (!basis) return version_refusal(version);
    log::info(LOG_TARGET, "fast_reload: admission {} (process fingerprint matches the last full read)",
              reader::support_basis_debug(*basis));

    auto anchors = load_tracked_anchors(connection);
    if (!anchors) return unexpected(refusal::Failed{anchors.error()});
    if (anchors->empty()) return unexpected(refusal::NoAnchors{});

    StepTimer replay(perf, "anchor_replay");
    std::vector<reader::TrackedAnchor> addressed;
    addressed.reserve(anchors->size());
    // The pair order flips here: the query gives uid then address, the anchor takes address then
    // uid.
    for (const auto& [uid, address] : *anchors)
        addressed.emplace_back(address, uid);
    auto read = reader::read_fast(memory, addressed);
    // Must run before the ingest below, which writes these same records to the database.
    if (fm27) reader::fm27_clear_reoffset_fields(read.records);
    replay.done();

    const std::uint64_t total = read.matched + read.failed;
    // With nothing matched the run stops before the division, which also covers a total of zero.
    // The limit itself still passes: 3 matched and 1 failed is 0.25 and goes on, 5 matched and 2
    // failed is about 0.29 and is refused.
    if (read.matched == 0 || total == 0 ||
        static_cast<double>(read.failed) / static_cast<double>(total) > STALE_SHARE_LIMIT)
        return unexpected(refusal::Stale{read.matched, read.failed});

    if (!date_found) {
        log::warn(LOG_TARGET,
                  "fast_reload: REFUSED — the in-game date could not be resolved by either mechanism, "
                  "so squad development could not be recorded. Falling back to a full read.");
        return unexpected(refusal::NoGameDate{});
    }

    StepTimer capture_timer(perf, "capture_pre_ingest");
    // Taken before the ingest because the ingest overwrites the players' rows; the history step
    // further down needs the values from before this refresh.
    auto capture = db::snapshot_tracked_players(connection);
    if (!capture) return unexpected(refusal::Failed{capture.error()});
    capture_timer.done();

    StepTimer ingest_timer(perf, "ingest");
    auto ingested = ingest::ingest_players(connection, read.records, 0, "fast");
    if (!ingested) return unexpected(refusal::Failed{ingested.error()});
    ingest_timer.done();

    StepTimer stats_timer(perf, "season_stats");
    // A failure here costs only the statistics: the players are already ingested, so the run
    // continues and logs a warning.
    if (auto rows = refresh_tracked_stats(connection, memory, read.records))
        log::info(LOG_TARGET, "fast_reload: season stats refreshed for {} tracked players", *rows);
    else
        log::warn(LOG_TARGET, "fast_reload: season stats not refreshed (last full read kept): {}",
                  rows.error());
    stats_timer.done();

    StepTimer history_timer(perf, "progression_write");
    // Receives the earlier snapshot together with the game date, which is why a run without a date
    // was turned away before any write.
    if (auto written = db::sync_progression_history(connection, *capture, game_date_packed); !written)
        log::warn(LOG_TARGET, "fast_reload: progression write failed: {}", written.error());
    history_timer.done();

    StepTimer ages_timer(perf, "ages_and_date");
    // Collects the uids of the records just read; they limit the age update and later become the
    // result's list.
    std::vector<std::int64_t> uids;
    uids.reserve(read.records.size());
    for (const auto& record : read.records)
        uids.push_back(record.uid);
    if (auto aged = reader::recompute_ages_scoped(connection, game_date_packed, uids); !aged)
        log::warn(LOG_TARGET, "fast_reload: age recompute failed: {}", aged.error());
    ages_timer.done();

    // Stamped after the other writes, so a run that stopped earlier leaves the previous time in
    // place.
    if (auto stamped = db::set_last_fast_read_at(connection, now_ms); !stamped)
        return unexpected(refusal::Failed{stamped.error()});

    log::info(LOG_TARGET, "fast_reload: refreshed {} tracked players ({} stale anchors skipped)",
              read.matched, read.failed);
    FastReloadResult result{read.matched, read.failed, now_ms, {}};
    // Copied by range because the element type changes from signed to unsigned 64-bit; sorting
    // then gives the ascending order the result promises.
    result.refreshedUids.assign(uids.begin(), uids.end());
    std::sort(result.refreshedUids.begin(), result.refreshedUids.end());
    return result;
}

} // namespace tessary::fastreload
