#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "db/connection.hpp"
#include "game_beside_program.hpp"
#include "synthetic/game_process.hpp"

// A whole load of a 20,000-player world, table by table and row by row, against what the earlier writer of
// the load stored for the same world: every row, every index definition and every planner statistic. The
// expected table below holds, per table, its row count and a digest of all its rows in key order; a table
// that differs names itself. Columns that hold the time of the run, or the pid and start of the game's
// process, differ from run to run and are left out. A deliberate change of what a load stores (a column, a
// table, an index, the synthetic world) is recorded by running this test with TESSARY_PRINT_DIGESTS set,
// which prints the table below for the build under test.
namespace {

using namespace tessary;
namespace synthetic = testkit::synthetic;

// Columns left out of a table's digest: they record when the load ran or which process it read.
const std::map<std::string, std::set<std::string>> VOLATILE_COLUMNS{
    {"read_log", {"read_at", "duration_ms"}},
    {"read_mark", {"begun_at", "finished_at"}},
    {"save_meta",
     {"last_read_at", "prev_read_at", "last_fast_read_at", "homegrown_synced_at", "fm_pid", "fm_started_at"}},
    {"intake_cohort", {"first_seen_read_at"}},
    {"scout_meta", {"populated_at"}},
    {"sqlite_master", {"rootpage"}},
};

// Tables of the save whose rows this test does not compare: the schema's own bookkeeping.
const std::set<std::string> SKIPPED_TABLES{"schema_migrations", "sqlite_sequence"};

std::uint64_t fnv1a(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// "ROWS:DIGEST" of a table, its rows in the order of all its kept columns, each value with its type.
std::string table_digest(sqlite3* db, const std::string& table) {
    std::vector<std::string> columns;
    {
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(db, fmt::format("PRAGMA table_info(\"{}\")", table).c_str(), -1, &info, nullptr);
        while (sqlite3_step(info) == SQLITE_ROW) {
            std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
            auto skipped = VOLATILE_COLUMNS.find(table);
            if (skipped != VOLATILE_COLUMNS.end() && skipped->second.contains(name)) continue;
            columns.push_back("\"" + name + "\"");
        }
        sqlite3_finalize(info);
    }
    std::string list;
    for (const auto& column : columns)
        list += (list.empty() ? "" : ", ") + column;
    std::string sql = fmt::format("SELECT {0} FROM \"{1}\" ORDER BY {0}", list, table);
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &rows, nullptr) != SQLITE_OK)
        return std::string("cannot read: ") + sqlite3_errmsg(db);
    std::uint64_t hash = 14695981039346656037ull;
    std::uint64_t count = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        ++count;
        for (int c = 0; c < sqlite3_column_count(rows); ++c) {
            int type = sqlite3_column_type(rows, c);
            hash = fnv1a(hash, &type, sizeof type);
            if (type == SQLITE_INTEGER) {
                auto value = static_cast<std::int64_t>(sqlite3_column_int64(rows, c));
                hash = fnv1a(hash, &value, sizeof value);
            } else if (type == SQLITE_FLOAT) {
                double value = sqlite3_column_double(rows, c);
                hash = fnv1a(hash, &value, sizeof value);
            } else if (type != SQLITE_NULL) {
                const void* data = type == SQLITE_TEXT
                                       ? static_cast<const void*>(sqlite3_column_text(rows, c))
                                       : sqlite3_column_blob(rows, c);
                hash = fnv1a(hash, data, static_cast<std::size_t>(sqlite3_column_bytes(rows, c)));
            }
        }
    }
    sqlite3_finalize(rows);
    return fmt::format("{}:{:016x}", count, hash);
}

// Every table of the save with its digest, the schema's definitions and the planner's statistics as well.
std::map<std::string, std::string> save_digests(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<std::string> tables;
    {
        sqlite3_stmt* names = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                           &names, nullptr);
        while (sqlite3_step(names) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(names, 0)));
        sqlite3_finalize(names);
    }
    std::map<std::string, std::string> digests;
    for (const auto& table : tables)
        if (!SKIPPED_TABLES.contains(table)) digests[table] = table_digest(db, table);
    digests["sqlite_master"] = table_digest(db, "sqlite_master");
    sqlite3_close_v2(db);
    return digests;
}

// What the earlier writer stored for the world of seed 1 with 20,000 players (FM26 26.3.0).
const std::map<std::string, std::string> EXPECTED{
#include "load_equivalence_expected.inc"
};

// The load's progress after the read, each phase once per run of equal phases, as the page sees it.
std::vector<std::string> phase_runs(const std::vector<testkit::ServedEvent>& events) {
    std::vector<std::string> runs;
    for (const auto& event : events) {
        if (event.name != "load-progress") continue;
        std::string phase = nlohmann::json::parse(event.data)["phase"];
        if (runs.empty() || runs.back() != phase) runs.push_back(phase);
    }
    return runs;
}

class LoadEquivalence : public testkit::GameBesideProgram {};

TEST_F(LoadEquivalence, A20000PlayerLoadStoresEveryRowAsTheEarlierWriterDid) {
    auto game = start_game({.players = 20'000, .version = "26.3.0", .patience = std::chrono::seconds(300)});
    ASSERT_TRUE(game);
    testkit::ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto stem = testkit::read_game(served);
    ASSERT_TRUE(stem) << stem.error();
    auto events = served.events_until("load-done", std::chrono::seconds(60));

    // The phases in the order of a full load; "finalize" follows the writer's last row and its checkpoint,
    // each time after an "ingest" of all rows.
    EXPECT_EQ(phase_runs(events),
              (std::vector<std::string>{"scan", "connecting", "scope", "ingest", "finalize", "ingest",
                                        "finalize", "stats", "knowledge", "resolve"}));
    std::uint64_t done = 0;
    for (const auto& event : events) {
        if (event.name != "load-progress") continue;
        auto progress = nlohmann::json::parse(event.data);
        if (progress["phase"] != "ingest") continue;
        EXPECT_GE(progress["done"].get<std::uint64_t>(), done) << "the ingest's count never goes back";
        done = progress["done"];
        EXPECT_EQ(progress["total"], 20'000);
    }

    auto digests = save_digests(testkit::save_file(home_.path(), *stem));
    if (std::getenv("TESSARY_PRINT_DIGESTS") != nullptr) {
        for (const auto& [table, digest] : digests)
            std::printf("    {\"%s\", \"%s\"},\n", table.c_str(), digest.c_str());
    }
    for (const auto& [table, digest] : EXPECTED) {
        auto found = digests.find(table);
        ASSERT_NE(found, digests.end()) << table;
        EXPECT_EQ(found->second, digest) << "table " << table << " differs from the earlier writer's";
    }
    for (const auto& [table, digest] : digests)
        EXPECT_TRUE(EXPECTED.contains(table)) << "table " << table << " is new: " << digest;
}

} // namespace
