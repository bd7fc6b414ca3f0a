// Whether repeated full reads grow the program: starts a synthetic game and the program in browser mode
// beside it, reads the game into the same save again and again through load_game, and prints the
// program's resident memory after each read (VmRSS of /proc/PID/status) with the read's time. The
// baseline is the program itself after its first read: the last line is "ratio R", the resident memory
// after the last read over that after the first. `--players N` sizes the game (20,000), `--loads N` the
// number of reads (10); TESSARY_PROGRAM names another program to measure.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "app_harness.hpp"
#include "own_pid_namespace.hpp"
#include "served_program.hpp"
#include "synthetic/game_process.hpp"

namespace synthetic = tessary::testkit::synthetic;
namespace testkit = tessary::testkit;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "load-repeat: %s\n", message.c_str());
    std::exit(1);
}

// The resident memory of a process in MiB ("VmRSS" of its status, given in kB); 0 when unreadable.
double resident_mib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("VmRSS:")) continue;
        return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

bool number(std::string_view value, std::size_t& out) {
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), out);
    return error == std::errc{} && end == value.data() + value.size();
}

int run(std::size_t players, std::size_t loads) {
    testkit::TempDir home;
    auto game = synthetic::SyntheticGame::start({.home = home.path() / "game",
                                                 .players = players,
                                                 .version = "26.3.0",
                                                 .patience = std::chrono::seconds(120)});
    if (!game) die(game.error());
    testkit::ServedProgram served(home.path());
    if (served.error()) die(*served.error());
    const pid_t pid = served.program().pid();
    std::printf("program pid %d, game of %zu players; resident before any read: %.0f MiB\n", pid, players,
                resident_mib(pid));

    std::vector<double> resident;
    for (std::size_t i = 1; i <= loads; ++i) {
        const auto started = Clock::now();
        auto answer = served.call("load_game", R"({"activeHint":null})");
        if (!answer) die("load_game got no answer");
        if (answer->status != 200) die("load_game answered " + answer->body);
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        resident.push_back(resident_mib(pid));
        std::printf("read %2zu: %5.1f s, resident %6.0f MiB\n", i, seconds, resident.back());
        std::fflush(stdout);
    }
    std::printf("resident after read 1: %.0f MiB (baseline); after read %zu: %.0f MiB\n", resident.front(),
                loads, resident.back());
    std::printf("ratio %.3f\n", resident.back() / resident.front());
    // The namespace's process ends with _exit, which flushes nothing.
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The programs built beside the benchmark, unless the environment names others (an earlier build of
    // the program, to compare).
    setenv("TESSARY_PROGRAM", TESSARY_PROGRAM_PATH, 0);
    setenv("TESSARY_SYNTHETIC_GAME", TESSARY_SYNTHETIC_GAME_PATH, 0);
    std::size_t players = 20'000;
    std::size_t loads = 10;
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        std::size_t* target = flag == "--players" ? &players : flag == "--loads" ? &loads : nullptr;
        if (target == nullptr || i + 1 >= argc || !number(argv[++i], *target) || *target == 0) {
            std::fprintf(stderr, "usage: load-repeat [--players N] [--loads N]\n");
            return 2;
        }
    }
    // In a pid namespace of its own where the system allows one, the program finds this game alone,
    // whatever other games run on the machine.
    auto code = testkit::run_in_own_pid_namespace([&] { return run(players, loads); });
    if (code) return *code;
    std::fprintf(stderr, "load-repeat: no pid namespace (%s); the program may find other games\n",
                 code.error().c_str());
    return run(players, loads);
}
