#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/game_memory.hpp"
#include "native_exec/machine.hpp"
#include "synthetic/gate1_layout.hpp"

// What the tests of Gate 1's ports against their twins share: the routines' twins placed in game memory
// laid out for one build, run by the interpreter on that memory. Its own namespace: the tests of this
// program are compiled in batches.
namespace tessary::interest27::native::gate1_twin_fixture {

using gate1_fixture::Build;

inline constexpr std::uint64_t MODULE = 0x140000000;
inline constexpr std::uint64_t MODULE_END = MODULE + 0x6000000;
inline constexpr std::uint64_t HEAP = 0x200000000;

// What a port or a run gives: its value, or that it gives none (with the port's refusal, for messages).
struct Outcome {
    std::optional<std::uint64_t> value;
    std::string why;
};

template <class T> Outcome of_port(const Ported<T>& result) {
    if (!result) return {std::nullopt, std::string(result.error().text())};
    if constexpr (std::is_void_v<T>) {
        return {0, {}};
    } else {
        return {static_cast<std::uint64_t>(*result), {}};
    }
}

// What a routine leaves in al, ax or eax is its answer, whatever the rest of rax holds: the low `bits` of
// an outcome, taken unsigned or sign-extended.
inline Outcome low_bits(Outcome outcome, unsigned bits) {
    if (outcome.value) *outcome.value &= (std::uint64_t{1} << bits) - 1;
    return outcome;
}
inline Outcome sign_extended(Outcome outcome, unsigned bits) {
    if (outcome.value) {
        const unsigned shift = 64 - bits;
        *outcome.value =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(*outcome.value << shift) >> shift);
    }
    return outcome;
}

// The code at `entry`, run on `memory` with these arguments by a machine allowed `budget` instructions.
inline Outcome run_twin(const testkit::SegmentMemory& memory, std::uint64_t entry,
                        const std::vector<std::uint64_t>& arguments,
                        std::uint64_t budget = native_exec::DEFAULT_BUDGET) {
    native_exec::PageSource pages(memory, MODULE, MODULE_END);
    native_exec::Machine machine(pages, 0, 0, budget);
    native_exec::NoHooks hooks;
    auto result = machine.call(entry, arguments, hooks);
    if (!result) return {std::nullopt, result.error().to_string()};
    return {*result, {}};
}

// The name of a case's build among the test's parameters.
inline std::string twin_build_name(const ::testing::TestParamInfo<Build>& info) {
    return info.param == Build::Translated ? "translated" : "reference";
}

// Game memory with a heap of `heap_size` bytes and the twins placed, laid out for the test's build, whose
// profile stays installed while the test runs.
class Gate1TwinTest : public ::testing::TestWithParam<Build> {
protected:
    explicit Gate1TwinTest(std::uint64_t heap_size)
        : writer_(testkit::synthetic::segment_writer(memory_, HEAP, heap_size)) {
        testkit::synthetic::place_gate1_twins(writer_, MODULE, rvas_, true);
    }

    // Compares one case and counts whether the port answered or refused.
    void expect_same(const Outcome& port, const Outcome& game, const std::string& what) {
        SCOPED_TRACE(what);
        if (port.value) {
            ++answered_;
            EXPECT_EQ(game.value, port.value) << "the game's run: " << game.why;
        } else {
            ++refused_;
            EXPECT_FALSE(game.value) << "the port refused \"" << port.why << "\", the game gave "
                                     << game.value.value_or(0);
        }
    }

    testkit::SegmentMemory memory_;
    testkit::synthetic::GameWriter writer_;
    gate1_fixture::InstalledBuild installed_{GetParam()};
    testkit::synthetic::BuildRvas rvas_ = installed_.rvas();
    int answered_ = 0;
    int refused_ = 0;
};

} // namespace tessary::interest27::native::gate1_twin_fixture
