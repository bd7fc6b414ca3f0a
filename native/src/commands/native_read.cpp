/*
 * Reads the running game's memory into a provisional save database and makes that database the
 * open save. Under a read ticket, the process is found and checked, the database opened and
 * migrated, the data ingested and the save's meta record written; only then is the connection
 * moved into the shared state and the read-only side opened. An error on the way returns before
 * that move. The game date is inferred from memory, with a count of date-like words as the
 * fallback. The second command, read_players, runs the same preflight but opens no database here.
 */
#include "commands/native_read.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "compat/harvest_folder.hpp"
#include "compat/preflight.hpp"
#include "db/editions.hpp"
#include "db/io_error.hpp"
#include "db/save_meta.hpp"
#include "db/save_registry.hpp"
#include "db/save_schema.hpp"
#include "loadgame/perf.hpp"
#include "loadgame/read_gate.hpp"
#include "platform/heap.hpp"
#include "reader/full_read.hpp"
#include "reader/ingest/game_date.hpp"
#include "reader/ingest/ingest_all.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "reader/read_players.hpp"

namespace tessary::commands {

namespace {

constexpr std::string_view READER_VERSION = "1.16.0";
constexpr std::int64_t DATA_EPOCH = 12;
// A multiple of 4, so the four-byte steps keep their alignment to the region's start from one
// chunk to the next.
constexpr std::uint64_t DATE_CHUNK = 4 * 1024 * 1024;
constexpr std::uint64_t MIN_DATE_REGION = 4096;
// Packed dates of the years 2020 to 2200 with any day and low byte.
constexpr std::uint32_t PACKED_DATE_MIN = 0x0FC80000;
// 2020 << 9 is 0xFC800, and 8 more bits give the lower bound 0x0FC80000; 2200 << 9 with all nine
// day bits and the low byte set gives the upper one.
constexpr std::uint32_t PACKED_DATE_MAX = 0x1131FFFF;
// Bounds the memory of each candidate. Candidates that reach the cap tie on low bytes, and their
// hits decide.
constexpr std::size_t MAX_LOW_BYTES = 32;

std::int64_t unix_now_ms() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : ms;
}

struct DateCandidate {
    std::uint32_t hits = 0;
    std::set<std::uint8_t> low_bytes;
};

// Counts every word of the chunk that reads as a packed date: (year << 9 | day) with a low byte.
void count_date_words(std::span<const std::uint8_t> chunk,
                      std::map<std::uint32_t, DateCandidate>& candidates) {
    // One to three bytes left at the end of a chunk are ignored.
    for (std::size_t at = 0; at + 4 <= chunk.size(); at += 4) {
        std::uint32_t v =
            static_cast<std::uint32_t>(chunk[at]) | static_cast<std::uint32_t>(chunk[at + 1]) << 8 |
            static_cast<std::uint32_t>(chunk[at + 2]) << 16 | static_cast<std::uint32_t>(chunk[at + 3]) << 24;
        if (v < PACKED_DATE_MIN || v > PACKED_DATE_MAX) continue;
        // Nine bits hold 0 to 511, so the day needs its own check. For example 0x0FD2B600 shifted
        // by 8 is 0xFD2B6: year 2025, day 182.
        std::uint32_t day = (v >> 8) & 0x1FF;
        if (day < 1 || day > 366) continue;
        auto& candidate = candidates[v >> 8];
        ++candidate.hits;
        if (candidate.low_bytes.size() < MAX_LOW_BYTES)
            candidate.low_bytes.insert(static_cast<std::uint8_t>(v & 0xFF));
    }
}

Result<NativeIntoDbResult> read_into_provisional_db(const app::AppHandle& app, app::SaveDb& save,
                                                    app::SaveDbRo& save_ro) {
    auto pid = reader::find_fm_process();
    if (!pid) return fail("Football Manager is not running");
    auto edition = TRY(compat::native_read_preflight(*pid, "native read"));
    db::set_active_edition(app, edition);
    // Closed when the command ends, on every path.
    auto memory = TRY(reader::open_game_process(*pid));
    std::filesystem::path edition_folder = TRY(db::saves_dir(app));
    std::filesystem::path path = db::save_db_path(edition_folder, NATIVE_PROVISIONAL_STEM);
    // A folder that already exists sets no error.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return fail(db::io_error_text(ec));
    auto connection = TRY(db::migrate_save_db(TRY(db::open_rw_connection(path))));

    auto summary = read_and_ingest(connection, *memory, app);
    if (!summary) return fail(fmt::format("db error: {}", summary.error()));

    const auto save_year = static_cast<std::int32_t>(summary->save_year);
    db::SaveMetaRecord meta;
    // A save year of 2026 gives "native-2026-unknown"; the manager and game version are likewise
    // filled with fixed placeholders.
    meta.save_id = fmt::format("native-{}-unknown", save_year);
    meta.manager_uid = 0;
    meta.save_year = save_year;
    meta.fm_version = "unknown";
    meta.last_read_at = unix_now_ms();
    meta.native_count = static_cast<std::int64_t>(summary->players_touched);
    meta.reader_version = std::string(READER_VERSION);
    // May be none, in which case the record is written without a date.
    meta.game_date_packed = infer_native_game_date(*memory, save_year);
    // A failure here ends the command before the new database becomes the open save, whereas a
    // failure to set the data epoch is ignored.
    TRY_VOID(db::record_save_meta(connection, meta));
    (void)db::set_data_epoch(connection, DATA_EPOCH);

    {
        // The move empties the local connection, so everything written through it has to come
        // before this block.
        auto guard = TRY(save.lock());
        *guard = std::move(connection);
    }
    // Only after the save's lock is released: heavy reads follow the new open save, never the one before.
    db::open_sidecar(edition_folder, save_ro, NATIVE_PROVISIONAL_STEM);

    app.emit("read-done", nullptr);
    return NativeIntoDbResult{summary->players_touched, save_year, summary->duration_ms};
}

Result<NativeIntoDbResult> read_native_into_db(const app::AppHandle& app, app::SaveDb& save,
                                               app::SaveDbRo& save_ro) {
    // The ticket lives until the function returns, so it also covers the heap release; without a
    // ticket nothing below runs.
    auto ticket = TRY(loadgame::enter_read("read_native_into_db"));
    // Kept in a variable instead of passed through TRY, so the heap is released after a failed
    // read too.
    auto result = read_into_provisional_db(app, save, save_ro);
    // The read and its ingest's work are freed by now.
    platform::release_free_heap();
    return result;
}

} // namespace

Result<ingest::PlayerIngestSummary>
read_and_ingest(db::Connection& connection, const reader::MemorySource& memory, const app::AppHandle& app) {
    const bool perf = loadgame::perf_switch_on();
    auto started = std::chrono::steady_clock::now();
    auto read = reader::read_all(memory, app);
    // Measured even with the perf switch off, because the ingest takes the duration as well.
    auto read_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count());
    if (perf)
        loadgame::write_perf_line(
            fmt::format("[perf] read_native_into_db: read_all={}ms (merged staff scan)", read_ms));
    std::optional<reader::StaffAnchors> staff;
    // An empty set of anchors is passed on as none. Only this member is moved out, so the players
    // stay usable for the call below.
    if (!read.staff_anchors.empty()) staff = std::move(read.staff_anchors);
    return ingest::ingest_all(connection, memory, read.players, std::move(staff), read_ms,
                              compat::running_game_harvest_folder);
}

std::optional<std::int64_t> infer_native_game_date(const reader::MemorySource& memory,
                                                   std::int32_t save_year) {
    if (save_year < 1900 || save_year > 2200) return std::nullopt;
    // The reader's own scan has precedence; the count over all regions runs only when it finds
    // nothing.
    if (auto found = reader::scan_game_date(memory, save_year, std::nullopt)) return found->packed;

    std::map<std::uint32_t, DateCandidate> candidates;
    std::vector<std::uint8_t> buffer(DATE_CHUNK);
    for (const auto& region : memory.all_regions()) {
        if (region.size < MIN_DATE_REGION) continue;
        for (std::uint64_t offset = 0; offset < region.size; offset += DATE_CHUNK) {
            // The last chunk may be shorter: a region of 10 MiB is read as 4, 4 and 2 MiB.
            std::uint64_t length = std::min(DATE_CHUNK, region.size - offset);
            std::size_t got = memory.read_into(region.base + offset, std::span(buffer.data(), length));
            if (got == 0) continue;
            // Only the bytes really read are counted; the rest of the buffer may still hold an
            // earlier chunk.
            count_date_words(std::span<const std::uint8_t>(buffer.data(), got), candidates);
        }
    }

    // Of the candidates within the save year and the two after it: the most distinct low bytes, then the
    // most hits; among full ties the earliest date.
    const DateCandidate* best = nullptr;
    std::uint32_t best_value = 0;
    // The map runs in ascending date order and only a strictly better candidate replaces the best,
    // which is what leaves the earliest date on a full tie.
    for (const auto& [value, candidate] : candidates) {
        auto year = static_cast<std::int32_t>(value >> 9);
        // A save year of 2025 admits 2025, 2026 and 2027.
        if (year < save_year || year > save_year + 2) continue;
        if (best == nullptr || candidate.low_bytes.size() > best->low_bytes.size() ||
            (candidate.low_bytes.size() == best->low_bytes.size() && candidate.hits > best->hits)) {
            best = &candidate;
            best_value = value;
        }
    }
    // Weak evidence gives no date: the winner needs at least three distinct low bytes, 0 among
    // them, and at least eight hits.
    if (best == nullptr || best->low_bytes.size() <= 2 || !best->low_bytes.contains(0) || best->hits <= 7)
        return std::nullopt;
    // Back in packed form with a low byte of 0: 0xFD2B6 becomes 0x0FD2B600.
    return static_cast<std::int64_t>(best_value) << 8;
}

Result<reader::ReadPlayersResult> read_players(const app::AppHandle& app) {
    // The preflight is handed over as a callback that receives the process id. Its edition is
    // dropped, so unlike the database read this code does not set the active edition.
    return reader::read_players(app, [](std::uint32_t pid) -> VoidResult {
        TRY_VOID(compat::native_read_preflight(pid, "native read"));
        return {};
    });
}

std::vector<app::Command> native_read_commands() {
    return {
        app::command<read_native_into_db>("read_native_into_db", app::Mode::Async, app::app_handle,
                                          app::state<app::SaveDb>("save"), app::state<app::SaveDbRo>("ro")),
        app::command<read_players>("read_players", app::Mode::Async, app::app_handle),
    };
}

} // namespace tessary::commands
