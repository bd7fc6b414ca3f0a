/*
 * Takes one finished read through its stages in a fixed order: players, names, statistics, staff
 * and finally the marks for staff found in the save. The year needed to read the staff comes out
 * of the player stage's summary, so that stage has to run first. An error in the players or the
 * names returns at once, while a failure in the later stages is absorbed or logged and the summary
 * is still returned. A guard object keeps SQLite's sync mode relaxed around all of it.
 */
#include "reader/ingest/ingest_all.hpp"

#include <chrono>

#include <fmt/format.h>

#include "db/writers/staff.hpp"
#include "loadgame/perf.hpp"
#include "logging/log.hpp"
#include "reader/ingest/names.hpp"
#include "reader/ingest/statistics.hpp"
#include "reader/log_targets.hpp"

namespace tessary::ingest {

namespace {

std::int64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
        .count();
}

// Durability is relaxed for the whole ingest and set back on every way out.
class RelaxedSync {
public:
    explicit RelaxedSync(db::Connection& connection) : connection_(connection) {
        (void)connection_.execute_batch("PRAGMA synchronous = OFF");
    }
    // Sets NORMAL outright instead of a remembered mode. As a destructor it also runs when a TRY
    // returns early.
    ~RelaxedSync() { (void)connection_.execute_batch("PRAGMA synchronous = NORMAL"); }
    // A copy's destructor would switch syncing back on while the first guard still stands.
    RelaxedSync(const RelaxedSync&) = delete;
    RelaxedSync& operator=(const RelaxedSync&) = delete;

private:
    db::Connection& connection_;
};

} // namespace

Result<PlayerIngestSummary> ingest_all(db::Connection& connection, const reader::MemorySource& memory,
                                       const std::vector<reader::NativePlayer>& players,
                                       std::optional<reader::StaffAnchors> merged_staff_scan,
                                       std::uint64_t read_duration_ms,
                                       const reader::HarvestFolderLookup& harvest_folder) {
    using Clock = std::chrono::steady_clock;
    const bool perf = loadgame::perf_switch_on();
    // SQLite does not change this mode inside a transaction, so the guard has to exist before the
    // stages open theirs.
    RelaxedSync relaxed(connection);

    auto started = Clock::now();
    auto summary = TRY(ingest_players(connection, players, read_duration_ms, "native"));
    if (perf)
        loadgame::write_perf_line(fmt::format("[perf] ingest_all: ingest_players={}ms", elapsed_ms(started)));

    started = Clock::now();
    // Passing no club-name map makes the names stage scan memory for it.
    TRY_VOID(reader::resolve_and_write_names(connection, memory, players, std::nullopt, harvest_folder));
    if (perf)
        loadgame::write_perf_line(
            fmt::format("[perf] ingest_all: names(club+comp+nation)={}ms", elapsed_ms(started)));

    started = Clock::now();
    // An error here becomes 0 players and the staff stage still follows.
    auto with_stats = ingest_stats(connection, memory, players).value_or(0);
    if (perf)
        loadgame::write_perf_line(fmt::format("[perf] ingest_all: player_stats={}ms ({} players)",
                                              elapsed_ms(started), with_stats));

    started = Clock::now();
    // Noted now because the optional is emptied before the last perf line asks which scan was
    // used.
    const bool merged = merged_staff_scan.has_value();
    const auto year = static_cast<std::uint16_t>(summary.save_year & 0xFFFF);
    std::vector<reader::StaffRecord> staff = merged
                                                 ? reader::read_staff_record(memory, *merged_staff_scan, year)
                                                 : reader::read_staff(memory, year);
    // The anchors are not needed once the records are read, so they are released before the
    // writes.
    merged_staff_scan.reset();
    // The write runs in its own transaction: a failure rolls back to the staff stored before.
    if (auto written = db::write_staff_all(connection, staff); !written)
        log::warn(reader::INGEST_LOG_TARGET, "staff write failed ({} staff), previous staff kept: {}",
                  staff.size(), written.error());
    // Built from the staff read, even when their write failed; the marking then works on the rows
    // kept from before.
    std::vector<std::uint32_t> uids;
    uids.reserve(staff.size());
    for (const auto& member : staff)
        uids.push_back(member.uid);
    if (auto marked = db::mark_staff_in_save(connection, uids); !marked)
        log::warn(reader::INGEST_LOG_TARGET,
                  "in_save: staff marking failed, leaving every staff row counted: {}", marked.error());
    if (perf)
        loadgame::write_perf_line(fmt::format("[perf] ingest_all: staff={}ms ({} staff, scan={})",
                                              elapsed_ms(started), staff.size(),
                                              merged ? "merged" : "separate"));
    return summary;
}

} // namespace tessary::ingest
