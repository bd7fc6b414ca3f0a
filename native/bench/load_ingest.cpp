// How fast the bulk player writer puts a read into a save, against the plainest possible write of the same
// rows: generates a plausible read, writes its player rows with write_players_bulk into a freshly migrated
// save (index drops, rebuilds and the log checkpoint included), then writes the same rows into another fresh
// save with one transaction and one cached single-row INSERT per table, the indexes left in place. Prints
// both times; the last line is "ratio R", the writer's time over the plain loop's.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/save_registry.hpp"
#include "db/transaction.hpp"
#include "db/writers/bulk_player_writer.hpp"
#include "db/writers/player_rows.hpp"
#include "plausible_read.hpp"
#include "players_flag.hpp"
#include "reader/player_row.hpp"

namespace db = tessary::db;
namespace reader = tessary::reader;
namespace testkit = tessary::testkit;
using Clock = std::chrono::steady_clock;

namespace {

// steady_clock only moves forward, so a change of the system time during a run cannot distort a
// measurement.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// std::exit does not unwind the stack: the callers' locals are not destroyed, and nothing after
// the failing call runs, the folder's removal in main included.
[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "load-ingest: %s\n", message.c_str());
    std::exit(1);
}

// Takes the result by value and moves the payload out, so move-only types pass through as well.
template <class T> T checked(tessary::Result<T> result) {
    if (!result) die(result.error());
    return std::move(*result);
}

void checked(tessary::VoidResult result) {
    if (!result) die(result.error());
}

// Numbers the parameters by position: for columns a and b it gives "INSERT INTO player (a, b)
// VALUES (?1, ?2)". Parameter i + 1 belongs to PLAYER_ROW_COLUMNS[i], so bind_player_row has to
// bind in that same order.
std::string plain_player_insert() {
    std::string columns;
    std::string params;
    for (std::size_t i = 0; i < db::PLAYER_ROW_COLUMNS.size(); ++i) {
        columns += (i == 0 ? "" : ", ") + std::string(db::PLAYER_ROW_COLUMNS[i]);
        params += (i == 0 ? "?" : ", ?") + std::to_string(i + 1);
    }
    return "INSERT INTO player (" + columns + ") VALUES (" + params + ")";
}

// The baseline: every row as a single-row INSERT through the statement cache, in one transaction.
void write_plainly(db::Connection& save, const std::vector<reader::PlayerRow>& rows) {
    // Built once, ahead of the loop, so the timed work per row holds no string building and each
    // lookup in the statement cache uses the same text.
    const std::string player_sql = plain_player_insert();
    // Without an open transaction SQLite would commit after each INSERT, and the baseline would
    // mostly measure commits.
    auto transaction = checked(db::Transaction::begin(save));
    for (const auto& row : rows) {
        {
            auto player = checked(save.prepare_cached(player_sql));
            checked(db::bind_player_row(player, row));
            checked(player.execute());
        }
        // A missing, zero or negative nation id gives the player no nationality row.
        if (row.native_nation_id && *row.native_nation_id > 0) {
            // OR IGNORE skips a row that breaks a uniqueness constraint; the other inserts lack
            // it, so there such a conflict ends the program through checked.
            auto seed = checked(save.prepare_cached(
                "INSERT OR IGNORE INTO player_nationality (uid, nation_id, status, total_caps, youth_caps, "
                "is_non_fifa) VALUES (?1, ?2, 'NoInfo', 0, 0, 0)"));
            checked(seed.bind_all(row.uid, *row.native_nation_id));
            checked(seed.execute());
        }
        for (const auto& [key, value] : row.attributes) {
            auto attribute = checked(save.prepare_cached(
                "INSERT INTO player_attribute (uid, attr_key, true_value) VALUES (?1, ?2, ?3)"));
            checked(attribute.bind_all(row.uid, key, value));
            checked(attribute.execute());
        }
        for (const auto& [slot, familiarity] : row.positions) {
            auto position = checked(save.prepare_cached(
                "INSERT INTO player_position (uid, slot, familiarity) VALUES (?1, ?2, ?3)"));
            checked(position.bind_all(row.uid, slot, familiarity));
            checked(position.execute());
        }
    }
    // The caller stops its clock after this function returns, so the commit counts towards the
    // plain time.
    checked(transaction.commit());
}

} // namespace

int main(int argc, char** argv) {
    auto parsed = tessary::bench::players_flag(argc, argv, "load-ingest", 250'000);
    if (!parsed) return 2;
    std::size_t players = *parsed;

    std::printf("generating a read of %zu players\n", players);
    std::fflush(stdout);
    std::vector<reader::PlayerRow> rows;
    {
        // The fixed seed keeps the input the same from run to run, and the block frees the
        // generated read before anything is timed.
        auto read = testkit::make_plausible_read({.seed = 1, .players = players, .staff = 0});
        rows.reserve(read.players.size());
        for (const auto& player : read.players)
            rows.push_back(reader::player_row_from_native(player));
    }
    // Sorted before either clock starts, so both writers get the rows in the same ascending uid
    // order and neither pays for the sort.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.uid < b.uid; });
    std::size_t attributes = 0;
    for (const auto& row : rows)
        attributes += row.attributes.size();
    std::printf("%zu rows, %zu attributes\n", rows.size(), attributes);

    std::string pattern = (std::filesystem::temp_directory_path() / "tessary-load-ingest-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the path may be copied into folder only
    // after it succeeds.
    if (mkdtemp(pattern.data()) == nullptr) die("mkdtemp failed");
    const std::filesystem::path folder = pattern;

    double writer_ms = 0;
    {
        // Opened before the clock starts, which leaves the creation of the save out of the time;
        // the block's end destroys this connection before the second save is opened.
        auto save = checked(db::open_save_db(folder, "writer"));
        db::BulkWriteStats stats;
        auto started = Clock::now();
        checked(db::write_players_bulk(save, rows, false, stats));
        writer_ms = ms_since(started);
        std::uint64_t indexes_ms = 0;
        for (const auto& [name, ms] : stats.index_timings)
            indexes_ms += ms;
        std::printf(
            "write_players_bulk: %.1f ms (drop=%llums rows=%llums indexes=%llums commit=%llums "
            "checkpoint=%llums) %s\n",
            writer_ms, static_cast<unsigned long long>(stats.drop_ms),
            static_cast<unsigned long long>(stats.rows_ms), static_cast<unsigned long long>(indexes_ms),
            static_cast<unsigned long long>(stats.commit_ms),
            static_cast<unsigned long long>(stats.checkpoint_ms), db::bulk_write_report(stats).c_str());
        std::fflush(stdout);
    }

    double plain_ms = 0;
    {
        // A separate name gives the plain loop an empty save, where the first writer's rows cannot
        // collide with its own.
        auto save = checked(db::open_save_db(folder, "plain"));
        auto started = Clock::now();
        write_plainly(save, rows);
        plain_ms = ms_since(started);
        std::printf("single-row INSERT loop: %.1f ms\n", plain_ms);
    }

    // With an error_code, remove_all reports a failure instead of throwing, so a failed clean-up
    // still lets the ratio print.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // Below 1 the bulk writer is faster: 1500 ms against 6000 ms prints 0.250.
    std::printf("ratio %.3f\n", writer_ms / plain_ms);
    return 0;
}
