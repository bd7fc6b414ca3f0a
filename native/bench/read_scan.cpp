// How fast the full read goes through game memory, against the plainest possible sweep of the same
// regions: starts a synthetic game, sweeps its scanned regions with bare process_vm_readv calls in the
// read's own step size, then runs read_all through the process layer, and prints both throughputs. The
// line before the last is this process's peak resident memory (the game's not included); the last line is
// "ratio R", read_all's throughput over the sweep's. Before it: the read's phases, its threads, the number of
// process_vm_readv calls it made. `--threads N` reads with N threads (1: the one-thread path; default: one
// per core).

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/uio.h>
#include <unistd.h>

#include "reader/full_read.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "synthetic/game_process.hpp"

namespace synthetic = tessary::testkit::synthetic;
namespace reader = tessary::reader;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double mib(std::uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// One pass over the regions in the full read's steps, into one reused buffer; answers the bytes copied.
std::uint64_t raw_sweep(pid_t pid, const std::vector<reader::MemoryRegion>& regions) {
    std::vector<char> buffer(reader::SCAN_READ);
    std::uint64_t copied = 0;
    for (const auto& region : regions) {
        for (std::uint64_t offset = 0; offset < region.size; offset += reader::SCAN_STEP) {
            std::uint64_t length = std::min(region.size, offset + reader::SCAN_READ) - offset;
            iovec local{buffer.data(), length};
            iovec remote{reinterpret_cast<void*>(region.base + offset), length};
            ssize_t n = process_vm_readv(pid, &local, 1, &remote, 1, 0);
            if (n > 0) copied += static_cast<std::uint64_t>(n);
        }
    }
    return copied;
}

// The peak resident memory of this process ("VmHWM" of /proc/self/status, e.g. "123456 kB").
std::string peak_resident() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("VmHWM:")) continue;
        auto start = line.find_first_not_of(" \t", 6);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return "unknown";
}

} // namespace

int main(int argc, char** argv) {
    std::size_t players = 250'000;
    unsigned threads = 0;
    auto number = [](std::string_view value, auto& out) {
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), out);
        return error == std::errc{} && end == value.data() + value.size();
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        if (flag == "--players" && i + 1 < argc) {
            if (!number(argv[++i], players)) {
                std::fprintf(stderr, "read-scan: --players takes a number\n");
                return 2;
            }
        } else if (flag == "--threads" && i + 1 < argc) {
            if (!number(argv[++i], threads)) {
                std::fprintf(stderr, "read-scan: --threads takes a number\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: read-scan [--players N] [--threads N]\n");
            return 2;
        }
    }
#ifdef TESSARY_SYNTHETIC_GAME_PATH
    setenv("TESSARY_SYNTHETIC_GAME", TESSARY_SYNTHETIC_GAME_PATH, 0);
#endif

    std::printf("starting a synthetic game of %zu players\n", players);
    std::fflush(stdout);
    synthetic::SyntheticGame::Options options;
    options.players = players;
    options.seed = 1;
    options.patience = std::chrono::seconds(600);
    auto game = synthetic::SyntheticGame::start(options);
    if (!game) {
        std::fprintf(stderr, "read-scan: %s\n", game.error().c_str());
        return 1;
    }
    auto process = reader::open_game_process((*game)->pid());
    if (!process) {
        std::fprintf(stderr, "read-scan: %s\n", process.error().c_str());
        return 1;
    }

    std::vector<reader::MemoryRegion> regions = (*process)->regions();
    std::erase_if(regions, [](const auto& r) { return r.size < reader::MIN_SCAN_REGION; });
    std::uint64_t scanned = 0;
    for (const auto& r : regions)
        scanned += r.size;

    raw_sweep(static_cast<pid_t>((*game)->pid()), regions); // warms the page tables of both sides
    auto sweep_started = Clock::now();
    std::uint64_t copied = raw_sweep(static_cast<pid_t>((*game)->pid()), regions);
    double sweep_seconds = seconds_since(sweep_started);
    double sweep_rate = mib(scanned) / sweep_seconds;
    std::printf("raw sweep: %.1f MiB (%.1f MiB copied) in %.1f ms: %.1f MiB/s\n", mib(scanned), mib(copied),
                sweep_seconds * 1000, sweep_rate);

    std::uint64_t calls_before = (*process)->read_calls();
    reader::ReadFigures figures;
    auto read_started = Clock::now();
    auto read = reader::read_all(**process, reader::ReadOptions{threads}, &figures);
    double read_seconds = seconds_since(read_started);
    double read_rate = mib(scanned) / read_seconds;
    std::printf("read_all: %zu players, %zu staff in %.1f ms: %.1f MiB/s\n", read.players.size(),
                read.staff_anchors.size(), read_seconds * 1000, read_rate);
    std::printf("phases: scan %.0f ms, resolve %.0f ms, on %u thread(s)\n", figures.scan_ms,
                figures.resolve_ms, figures.threads);
    std::printf("process_vm_readv calls: %llu\n",
                static_cast<unsigned long long>((*process)->read_calls() - calls_before));
    std::printf("peak resident memory (VmHWM): %s\n", peak_resident().c_str());
    std::printf("ratio %.3f\n", read_rate / sweep_rate);
    return 0;
}
