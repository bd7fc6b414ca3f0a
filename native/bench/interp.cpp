// How fast the interpreter runs game code, against the processor itself and against Unicorn (a CPU emulator
// built on a JIT, the peer a user could pick instead). One assembled loop of about ten instructions an
// iteration (an FNV-style hash over a 4 KiB buffer beside a double-precision recurrence) runs natively
// through the game's calling convention, in the interpreter over the test kit's page memory, and in Unicorn
// with the same bytes and buffer mapped; each several times, the best time per call printed with its
// result. Then the way the verdicts call game code: a fresh machine per call on a short run (n = 2,000),
// timed whole with its set-up, the median of 200 calls, for the interpreter and for Unicorn. The last line
// is "ratio R", the interpreter's best time over the native one. `--n N` sets the long run's n (1,000,000),
// `--repeat N` its calls per engine (5).

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include <unicorn/unicorn.h>

#include "assembled_routines.hpp"
#include "native_code.hpp"
#include "native_exec/machine.hpp"
#include "plausible_read.hpp"

namespace native_exec = tessary::native_exec;
namespace testkit = tessary::testkit;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint64_t BUFFER = 0x500003100000; // the buffer's address in the emulated memories
constexpr std::uint64_t STACK = 0x500003200000;  // Unicorn's stack (16 pages)
constexpr std::uint64_t STACK_SIZE = 0x10000;
constexpr std::uint64_t SENTINEL = 0x500003300000; // Unicorn's return address: it stops there
constexpr std::uint64_t COLD_N = 2000;
constexpr int COLD_CALLS = 200;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::optional<std::uint64_t> parse_count(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

std::array<std::uint8_t, 4096> make_buffer() {
    std::array<std::uint8_t, 4096> buffer{};
    std::uint32_t state = 0x12345678;
    for (std::uint8_t& byte : buffer) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return buffer;
}

struct Timing {
    double best = 1e300;
    std::uint64_t result = 0;
    bool ok = true;
};

void print_line(const char* label, const Timing& timing) {
    if (!timing.ok) {
        std::printf("%s failed\n", label);
        return;
    }
    std::printf("%s %.3f ms per call, result 0x%llx\n", label, timing.best * 1e3,
                static_cast<unsigned long long>(timing.result));
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The interpreter: the routine's bytes and the buffer in page memory, a fresh machine each call.
struct Interpreter {
    const testkit::AssembledRoutine& routine;
    testkit::SegmentMemory memory;

    Interpreter(const testkit::AssembledRoutine& code, std::span<const std::uint8_t> buffer) : routine(code) {
        testkit::place(memory, routine);
        memory.write(BUFFER, buffer);
    }

    std::optional<std::uint64_t> run(const native_exec::PageSource& pages, std::uint64_t entry,
                                     std::uint64_t n) {
        native_exec::Machine machine(pages, 0, 0);
        native_exec::NoHooks hooks;
        const std::array<std::uint64_t, 2> arguments = {BUFFER, n};
        auto result = machine.call(entry, arguments, hooks);
        if (!result) {
            std::fprintf(stderr, "interpreted: %s\n", result.error().to_string().c_str());
            return std::nullopt;
        }
        return *result;
    }

    native_exec::PageSource pages() const {
        return native_exec::PageSource(memory, routine.address, routine.address + routine.bytes.size());
    }
};

// Unicorn: one engine with the code, the buffer, a stack and the sentinel page mapped.
class Unicorn {
public:
    Unicorn(const testkit::AssembledRoutine& routine, std::span<const std::uint8_t> buffer) {
        if (uc_open(UC_ARCH_X86, UC_MODE_64, &engine_) != UC_ERR_OK) {
            engine_ = nullptr;
            return;
        }
        const std::uint64_t code_start = routine.address & ~std::uint64_t{0xfff};
        const std::uint64_t code_end =
            (routine.address + routine.bytes.size() + 0xfff) & ~std::uint64_t{0xfff};
        ok_ =
            uc_mem_map(engine_, code_start, code_end - code_start, UC_PROT_READ | UC_PROT_EXEC) ==
                UC_ERR_OK &&
            uc_mem_write(engine_, routine.address, routine.bytes.data(), routine.bytes.size()) == UC_ERR_OK &&
            uc_mem_map(engine_, BUFFER, 0x1000, UC_PROT_READ | UC_PROT_WRITE) == UC_ERR_OK &&
            uc_mem_write(engine_, BUFFER, buffer.data(), buffer.size()) == UC_ERR_OK &&
            uc_mem_map(engine_, STACK, STACK_SIZE, UC_PROT_READ | UC_PROT_WRITE) == UC_ERR_OK &&
            uc_mem_map(engine_, SENTINEL, 0x1000, UC_PROT_READ | UC_PROT_EXEC) == UC_ERR_OK;
    }
    ~Unicorn() {
        if (engine_ != nullptr) uc_close(engine_);
    }
    Unicorn(const Unicorn&) = delete;
    Unicorn& operator=(const Unicorn&) = delete;

    std::optional<std::uint64_t> run(std::uint64_t entry, std::uint64_t n) {
        if (!ok_) return std::nullopt;
        std::uint64_t rsp = STACK + STACK_SIZE - 0x100;
        const std::uint64_t sentinel = SENTINEL;
        std::uint64_t rcx = BUFFER, rdx = n;
        if (uc_mem_write(engine_, rsp, &sentinel, sizeof sentinel) != UC_ERR_OK ||
            uc_reg_write(engine_, UC_X86_REG_RSP, &rsp) != UC_ERR_OK ||
            uc_reg_write(engine_, UC_X86_REG_RCX, &rcx) != UC_ERR_OK ||
            uc_reg_write(engine_, UC_X86_REG_RDX, &rdx) != UC_ERR_OK) {
            return std::nullopt;
        }
        const uc_err error = uc_emu_start(engine_, entry, SENTINEL, 0, 0);
        if (error != UC_ERR_OK) {
            std::fprintf(stderr, "unicorn: %s\n", uc_strerror(error));
            return std::nullopt;
        }
        std::uint64_t rax = 0;
        uc_reg_read(engine_, UC_X86_REG_RAX, &rax);
        return rax;
    }

private:
    uc_engine* engine_ = nullptr;
    bool ok_ = false;
};

template <class Run> Timing best_of(int repeat, Run run) {
    Timing timing;
    for (int i = 0; i < repeat; ++i) {
        const auto start = Clock::now();
        const std::optional<std::uint64_t> result = run();
        const double elapsed = seconds_since(start);
        if (!result) {
            timing.ok = false;
            return timing;
        }
        timing.result = *result;
        timing.best = std::min(timing.best, elapsed);
    }
    return timing;
}

template <class Run> Timing median_of(int calls, Run run) {
    Timing timing;
    std::vector<double> times;
    for (int i = 0; i < calls; ++i) {
        const auto start = Clock::now();
        const std::optional<std::uint64_t> result = run();
        times.push_back(seconds_since(start));
        if (!result) {
            timing.ok = false;
            return timing;
        }
        timing.result = *result;
    }
    timing.best = median(times);
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    std::uint64_t n = 1'000'000;
    int repeat = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::optional<std::uint64_t> value = i + 1 < argc ? parse_count(argv[i + 1]) : std::nullopt;
        if ((arg == "--n" || arg == "--repeat") && value) {
            if (arg == "--n") n = *value;
            if (arg == "--repeat") repeat = static_cast<int>(std::min<std::uint64_t>(*value, 1000));
            ++i;
            continue;
        }
        std::fprintf(stderr, "usage: interp [--n N] [--repeat N]\n");
        return 2;
    }

    const testkit::AssembledRoutine& routine = testkit::assembled_routine("interp_loop");
    const std::uint64_t entry = routine.symbol("fnv_loop");
    static const std::array<std::uint8_t, 4096> buffer = make_buffer();

    const testkit::NativeCode code(routine);
    const Timing native = best_of(repeat, [&]() -> std::optional<std::uint64_t> {
        return code.call(entry, reinterpret_cast<std::uint64_t>(buffer.data()), n);
    });

    Interpreter interpreter(routine, buffer);
    const native_exec::PageSource shared_pages = interpreter.pages();
    const Timing interpreted = best_of(repeat, [&] { return interpreter.run(shared_pages, entry, n); });

    Unicorn unicorn(routine, buffer);
    const Timing emulated = best_of(repeat, [&] { return unicorn.run(entry, n); });

    const Timing cold_interpreted = median_of(COLD_CALLS, [&] {
        const native_exec::PageSource pages = interpreter.pages();
        return interpreter.run(pages, entry, COLD_N);
    });
    const Timing cold_emulated = median_of(COLD_CALLS, [&] {
        Unicorn fresh(routine, buffer);
        return fresh.run(entry, COLD_N);
    });

    std::printf("n %llu, %d calls each; cold: n %llu, median of %d fresh calls\n",
                static_cast<unsigned long long>(n), repeat, static_cast<unsigned long long>(COLD_N),
                COLD_CALLS);
    print_line("native:", native);
    print_line("interpreted:", interpreted);
    print_line("unicorn:", emulated);
    print_line("cold interpreted:", cold_interpreted);
    print_line("cold unicorn:", cold_emulated);
    const bool equal = native.ok && interpreted.ok && emulated.ok && interpreted.result == native.result &&
                       emulated.result == native.result && cold_interpreted.ok && cold_emulated.ok &&
                       cold_interpreted.result == cold_emulated.result;
    if (!equal) std::printf("results differ\n");
    std::printf("ratio %.1f\n", interpreted.ok && native.ok ? interpreted.best / native.best : 0.0);
    return equal ? 0 : 1;
}
