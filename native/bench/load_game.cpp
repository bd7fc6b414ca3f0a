// What "Read this save" costs from end to end, against the cost of its data: starts a synthetic game and
// the program in browser mode on a fresh data folder, calls load_game as the page does, and prints the
// load's own timing lines, the program's peak resident memory during the load and its resident memory after
// it, and the size of the save it wrote. Then the floor, in this process: read_all alone on the same game
// (through the same block cache as the command), plus the rows the load wrote to players, attributes,
// positions, nationalities and statistics, inserted by one prepared statement per table in one transaction
// into a fresh database holding those tables only (no secondary indexes), with journal_mode=OFF and
// synchronous=OFF. The last line is "ratio R": the whole load over the floor.
//
// The run happens in a pid namespace of its own, so the program finds this benchmark's game alone.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "app_harness.hpp"
#include "game_beside_program.hpp"
#include "own_pid_namespace.hpp"
#include "players_flag.hpp"
#include "reader/block_cache.hpp"
#include "reader/full_read.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "served_program.hpp"
#include "synthetic/game_process.hpp"

namespace reader = tessary::reader;
namespace synthetic = tessary::testkit::synthetic;
namespace testkit = tessary::testkit;
using Clock = std::chrono::steady_clock;

namespace {

// The tables of the floor, in the order they are written.
constexpr std::string_view FLOOR_TABLES[] = {"player", "player_attribute", "player_position",
                                             "player_nationality", "player_stats"};

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "load-game: %s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// A "Vm...:" figure of /proc/PID/status in KiB; 0 when unreadable.
std::uint64_t status_kib(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with(field)) continue;
        return std::strtoull(line.c_str() + field.size(), nullptr, 10);
    }
    return 0;
}

double mib_of_kib(std::uint64_t kib) {
    return static_cast<double>(kib) / 1024.0;
}

std::uint64_t file_size_or_zero(const std::filesystem::path& path) {
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

// The lines of the program's output that carry the load's timings.
void print_timing_lines(const std::string& output) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        auto at = line.find("[perf]");
        if (at == std::string::npos) continue;
        std::printf("  %s\n", line.c_str() + at);
    }
}

struct Sqlite {
    sqlite3* db = nullptr;
    explicit Sqlite(const std::filesystem::path& path, int flags) {
        if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK)
            die("cannot open " + path.string() + ": " + sqlite3_errmsg(db));
    }
    ~Sqlite() { sqlite3_close_v2(db); }
    void exec(const std::string& sql) const {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            die(sql + ": " + (error ? error : "?"));
    }
};

struct Prepared {
    sqlite3_stmt* statement = nullptr;
    Prepared(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            die(sql + ": " + sqlite3_errmsg(db));
    }
    ~Prepared() { sqlite3_finalize(statement); }
};

// A table's rows held as one buffer of typed values: a type byte, then 8 bytes for a number, or a 4-byte
// length and the bytes for a text or a blob.
struct HeldRows {
    int columns = 0;
    std::size_t rows = 0;
    std::vector<std::uint8_t> bytes;
};

template <class T> void put(std::vector<std::uint8_t>& out, T value) {
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.insert(out.end(), raw, raw + sizeof(T));
}

template <class T> T take(const std::uint8_t*& at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    at += sizeof(T);
    return value;
}

HeldRows hold_rows(sqlite3* saved, std::string_view table) {
    HeldRows held;
    Prepared select(saved, "SELECT * FROM " + std::string(table));
    held.columns = sqlite3_column_count(select.statement);
    while (sqlite3_step(select.statement) == SQLITE_ROW) {
        ++held.rows;
        for (int c = 0; c < held.columns; ++c) {
            int type = sqlite3_column_type(select.statement, c);
            held.bytes.push_back(static_cast<std::uint8_t>(type));
            if (type == SQLITE_INTEGER) {
                put(held.bytes, static_cast<std::int64_t>(sqlite3_column_int64(select.statement, c)));
            } else if (type == SQLITE_FLOAT) {
                put(held.bytes, sqlite3_column_double(select.statement, c));
            } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
                const auto* data = static_cast<const std::uint8_t*>(
                    type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(select.statement, c))
                                        : sqlite3_column_blob(select.statement, c));
                auto size = static_cast<std::uint32_t>(sqlite3_column_bytes(select.statement, c));
                put(held.bytes, size);
                held.bytes.insert(held.bytes.end(), data, data + size);
            }
        }
    }
    return held;
}

// Inserts the held rows with one prepared statement.
void insert_rows(sqlite3* floor, std::string_view table, const HeldRows& held) {
    std::string sql = "INSERT INTO " + std::string(table) + " VALUES (";
    for (int c = 0; c < held.columns; ++c)
        sql += c == 0 ? "?" : ",?";
    sql += ")";
    Prepared insert(floor, sql);
    const std::uint8_t* at = held.bytes.data();
    for (std::size_t r = 0; r < held.rows; ++r) {
        for (int c = 0; c < held.columns; ++c) {
            int type = *at++;
            if (type == SQLITE_INTEGER) {
                sqlite3_bind_int64(insert.statement, c + 1, take<std::int64_t>(at));
            } else if (type == SQLITE_FLOAT) {
                sqlite3_bind_double(insert.statement, c + 1, take<double>(at));
            } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
                auto size = take<std::uint32_t>(at);
                if (type == SQLITE_TEXT)
                    sqlite3_bind_text(insert.statement, c + 1, reinterpret_cast<const char*>(at),
                                      static_cast<int>(size), SQLITE_STATIC);
                else
                    sqlite3_bind_blob(insert.statement, c + 1, at, static_cast<int>(size), SQLITE_STATIC);
                at += size;
            } else {
                sqlite3_bind_null(insert.statement, c + 1);
            }
        }
        if (sqlite3_step(insert.statement) != SQLITE_DONE)
            die(std::string("insert: ") + sqlite3_errmsg(floor));
        sqlite3_reset(insert.statement);
    }
}

struct Floor {
    double read_ms = 0;
    double insert_ms = 0;
    std::size_t players = 0;
    std::uint64_t bytes = 0;
};

Floor measure_floor(std::uint32_t pid, const std::filesystem::path& saved_path,
                    const std::filesystem::path& folder) {
    Floor floor;
    {
        auto process = reader::open_game_process(pid);
        if (!process) die(process.error());
        auto started = Clock::now();
        reader::NativeRead read;
        {
            reader::BlockCache cache(**process, reader::BlockCache::DEFAULT_BLOCK_SIZE);
            read = reader::read_all(cache);
        }
        floor.read_ms = ms_since(started);
        floor.players = read.players.size();
    }

    Sqlite saved(saved_path, SQLITE_OPEN_READONLY);
    const std::filesystem::path floor_path = folder / "floor.sqlite";
    Sqlite target(floor_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    target.exec("PRAGMA journal_mode = OFF");
    target.exec("PRAGMA synchronous = OFF");
    for (std::string_view table : FLOOR_TABLES) {
        Prepared definition(saved.db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1");
        sqlite3_bind_text(definition.statement, 1, table.data(), static_cast<int>(table.size()),
                          SQLITE_STATIC);
        if (sqlite3_step(definition.statement) != SQLITE_ROW) die("no table " + std::string(table));
        target.exec(reinterpret_cast<const char*>(sqlite3_column_text(definition.statement, 0)));
    }

    auto started = Clock::now();
    target.exec("BEGIN");
    floor.insert_ms += ms_since(started);
    for (std::string_view table : FLOOR_TABLES) {
        HeldRows held = hold_rows(saved.db, table);
        started = Clock::now();
        insert_rows(target.db, table, held);
        floor.insert_ms += ms_since(started);
        std::printf("  floor %s: %zu rows\n", std::string(table).c_str(), held.rows);
        std::fflush(stdout);
    }
    started = Clock::now();
    target.exec("COMMIT");
    floor.insert_ms += ms_since(started);
    floor.bytes = file_size_or_zero(floor_path);
    return floor;
}

int run(std::size_t players) {
    testkit::TempDir home;
    std::printf("starting a synthetic game of %zu players\n", players);
    std::fflush(stdout);
    synthetic::SyntheticGame::Options options;
    options.players = players;
    options.seed = 1;
    options.home = home.path() / "game";
    options.version = "26.3.0";
    options.patience = std::chrono::seconds(900);
    auto game = synthetic::SyntheticGame::start(options);
    if (!game) die(game.error());

    testkit::ProgramProcess::Options program;
    program.environment.push_back(std::string(reader::PERF_ENV) + "=1");
    program.with_errors = true;
    auto served = std::make_unique<testkit::ServedProgram>(home.path(), program);
    if (served->error()) die(*served->error());
    const pid_t program_pid = served->program().pid();
    const std::uint64_t rss_before = status_kib(program_pid, "VmRSS:");

    // The sampled resident size, for the peak during the load (VmHWM says the same, sampling also shows
    // what the program keeps once the answer is out).
    std::atomic<bool> sampling{true};
    std::atomic<std::uint64_t> sampled_peak{0};
    std::vector<std::uint64_t> peak_per_5s; // the highest sample of each 5 seconds of the load
    const auto sampling_started = Clock::now();
    std::thread sampler([&] {
        while (sampling) {
            auto rss = status_kib(program_pid, "VmRSS:");
            if (rss > sampled_peak) sampled_peak = rss;
            auto slot = static_cast<std::size_t>(ms_since(sampling_started) / 5000);
            if (peak_per_5s.size() <= slot) peak_per_5s.resize(slot + 1, 0);
            peak_per_5s[slot] = std::max(peak_per_5s[slot], rss);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    auto started = Clock::now();
    auto answer = served->call("load_game", R"({"activeHint":null})");
    const double load_ms = ms_since(started);
    sampling = false;
    sampler.join();
    if (!answer) die("load_game got no answer");
    if (answer->status != 200) die(answer->body + "\n" + served->program().output());
    served->events_until("load-done", std::chrono::seconds(60));
    const std::uint64_t peak_kib = status_kib(program_pid, "VmHWM:");
    const std::uint64_t rss_at_answer = status_kib(program_pid, "VmRSS:");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::uint64_t rss_after = status_kib(program_pid, "VmRSS:");

    const std::string stem = nlohmann::json::parse(answer->body)["save_id"];
    const std::filesystem::path saved = testkit::save_file(home.path(), stem);
    std::printf("load_game: %zu players in %.0f ms\n", players, load_ms);
    std::printf("timing lines:\n");
    print_timing_lines(served->program().output());
    std::printf("resident memory of the program: before %.0f MiB, peak during the load %.0f MiB (sampled "
                "%.0f MiB), at the answer %.0f MiB, 2 s after it %.0f MiB\n",
                mib_of_kib(rss_before), mib_of_kib(peak_kib), mib_of_kib(sampled_peak),
                mib_of_kib(rss_at_answer), mib_of_kib(rss_after));
    std::printf("resident memory by 5 s of the load (MiB):");
    for (std::uint64_t kib : peak_per_5s)
        std::printf(" %.0f", mib_of_kib(kib));
    std::printf("\n");
    std::printf("database: %.1f MiB (+ %.1f MiB -wal)\n",
                static_cast<double>(file_size_or_zero(saved)) / 1048576.0,
                static_cast<double>(file_size_or_zero(saved.string() + "-wal")) / 1048576.0);
    std::fflush(stdout);
    served.reset(); // the program ends before the floor is measured, so the two never share the machine

    Floor floor = measure_floor((*game)->pid(), saved, home.path());
    std::printf("floor: read_all %.0f ms (%zu players) + inserts %.0f ms (%.1f MiB written) = %.0f ms\n",
                floor.read_ms, floor.players, floor.insert_ms, static_cast<double>(floor.bytes) / 1048576.0,
                floor.read_ms + floor.insert_ms);
    std::printf("ratio %.3f\n", load_ms / (floor.read_ms + floor.insert_ms));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    auto parsed = tessary::bench::players_flag(argc, argv, "load-game", 250'000);
    if (!parsed) return 2;
#ifdef TESSARY_SYNTHETIC_GAME_PATH
    setenv("TESSARY_SYNTHETIC_GAME", TESSARY_SYNTHETIC_GAME_PATH, 0);
#endif
#ifdef TESSARY_PROGRAM_PATH
    setenv("TESSARY_PROGRAM", TESSARY_PROGRAM_PATH, 0);
#endif
    std::size_t players = *parsed;
    auto code = testkit::run_in_own_pid_namespace([&] { return run(players); });
    if (code) return *code;
    std::fprintf(stderr, "load-game: no pid namespace of its own (%s)\n", code.error().c_str());
    if (!reader::list_game_processes().empty())
        die("another fm.exe runs on this machine; the load would find it");
    return run(players);
}
