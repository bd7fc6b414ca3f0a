#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "memory_probe_run.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"

// Game objects laid out as a probe script's memory lines, for the tests of the port lines. Its own
// namespace: the tests of this program are compiled in batches.
namespace script_layout {

using tessary::testkit::SegmentMemory;
using tessary::testkit::synthetic::GameWriter;

inline constexpr std::uint64_t MODULE_BASE = 0x180000000; // the probe's module before any module line
inline constexpr std::uint64_t HEAP_BASE = 0x200000000;

// A GameWriter whose writes become the script's memory lines: each write a bytes line, each fresh block
// made readable (zero) by a u8 line at its start and in every further page it enters, as the game's heap
// is. A copy of the same memory answers what the test expects to read.
class ScriptLayout {
public:
    ScriptLayout() {
        writer_.write_bytes = [this](std::uint64_t address, std::span<const std::uint8_t> bytes) {
            if (bytes.empty()) return;
            std::string hex;
            for (std::uint8_t byte : bytes)
                hex += fmt::format("{:02x}", byte);
            lines_ += fmt::format("bytes {:#x} {}\n", address, hex);
            memory_.write(address, bytes);
        };
        writer_.allocate = [this](std::uint64_t size) {
            std::uint64_t block = next_;
            next_ += (std::max<std::uint64_t>(size, 1) + 15) / 16 * 16;
            for (std::uint64_t at = block; at < block + size;
                 at = (at / SegmentMemory::PAGE_SIZE + 1) * SegmentMemory::PAGE_SIZE) {
                lines_ += fmt::format("u8 {:#x} 0\n", at);
                memory_.write(at, std::vector<std::uint8_t>{0});
            }
            return block;
        };
    }
    ScriptLayout(const ScriptLayout&) = delete;
    ScriptLayout& operator=(const ScriptLayout&) = delete;

    GameWriter& writer() { return writer_; }
    const std::string& lines() const { return lines_; }
    std::uint64_t u64(std::uint64_t address) const {
        auto bytes = memory_.read(address, 8);
        EXPECT_TRUE(bytes && bytes->size() == 8) << fmt::format("nothing laid out at {:#x}", address);
        std::uint64_t value = 0;
        for (std::size_t i = 0; bytes && i < bytes->size(); ++i)
            value |= std::uint64_t{(*bytes)[i]} << (8 * i);
        return value;
    }

private:
    GameWriter writer_;
    std::string lines_;
    SegmentMemory memory_;
    std::uint64_t next_ = HEAP_BASE + 16;
};

inline std::string hex(std::uint64_t value) {
    return fmt::format("{:#x}", value);
}

// An address nothing lies at.
inline const std::string NOWHERE = "0x10";

// A script's lines after the layout's, and what the probe must answer to them.
struct Case {
    std::string name;
    std::string lines;
    std::string answers;
};

// The probe's translation records, its oracle state and its interpreter's arming belong to its thread and
// are never cleared, as a probe process's would not be: each script runs on a thread of its own, so no
// script sees what an earlier one left.
inline memory_probe_run::ProbeRun run_on_fresh_thread(const std::string& script) {
    memory_probe_run::ProbeRun result;
    std::thread([&] { result = memory_probe_run::run(script); }).join();
    return result;
}

// A script of its own lines alone (`c.lines`), and what the probe must answer to them.
inline void expect_answers(const Case& c) {
    SCOPED_TRACE(c.name);
    memory_probe_run::ProbeRun result = run_on_fresh_thread(c.lines);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.answers);
    EXPECT_EQ(result.status, 0);
}

inline void expect_answers(const ScriptLayout& layout, const Case& c) {
    expect_answers(Case{c.name, layout.lines() + c.lines, c.answers});
}

// A line the probe refuses, and the error it prints for it.
struct BadLine {
    std::string line;
    std::string error;
};

// A bad line ends the script where it stands: the good line before it is answered, the same line after it
// not.
inline void expect_bad_line(const BadLine& c, const std::string& good_line, const std::string& good_answer) {
    SCOPED_TRACE(c.line);
    memory_probe_run::ProbeRun result =
        memory_probe_run::run(good_line + "\n" + c.line + "\n" + good_line + "\n");
    EXPECT_EQ(result.out, good_answer);
    EXPECT_EQ(result.err, "error 2: " + c.error + "\n");
    EXPECT_EQ(result.status, 2);
}

} // namespace script_layout
