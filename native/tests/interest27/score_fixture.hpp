#pragma once

#include <cstdint>
#include <fmt/format.h>
#include <map>
#include <optional>
#include <string>
#include <type_traits>

#include "gate1_fixture.hpp"
#include "interest27/native/refusal.hpp"
#include "synthetic/gate1_layout.hpp"

// What the tests of the score routines share: game memory of one build and small objects laid out in it.
// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::score_fixture {

using gate1_fixture::Build;

inline constexpr std::uint64_t MODULE = 0x140000000;
inline constexpr std::uint64_t HEAP = 0x200000000;
inline constexpr std::uint64_t HEAP_SIZE = 0x200000;
// A function no score routine knows, in either build.
inline constexpr std::uint64_t UNKNOWN_RVA = 0x1234560;

inline std::string hex(std::uint64_t value) {
    return fmt::format("{:#x}", value);
}

// A refusal's text, or the value: pointers in hexadecimal, bytes in decimal, booleans as words, none as
// "none".
template <class T> std::string outcome(const Ported<T>& result) {
    if (!result) return std::string(result.error().text());
    if constexpr (std::is_same_v<T, bool>) {
        return *result ? "true" : "false";
    } else if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) {
        return *result ? hex(**result) : "none";
    } else if constexpr (sizeof(T) < 8) {
        return std::to_string(*result);
    } else {
        return hex(*result);
    }
}

// Game memory of one build with helpers to lay out the objects the score routines read.
struct ScoreMemory : gate1_fixture::Gate1Memory {
    explicit ScoreMemory(Build build) : Gate1Memory(build, HEAP, HEAP_SIZE) {}

    std::uint64_t object(std::uint64_t size) { return testkit::synthetic::lay_out_object(writer, size); }
    // A table whose slots hold module base + the build's RVA of each reference RVA.
    std::uint64_t vtable(const std::map<std::uint64_t, std::uint64_t>& slots) {
        return testkit::synthetic::lay_out_vtable(writer, MODULE, rvas, slots);
    }
    // An object whose table holds `rva` at `slot`.
    std::uint64_t kind_object(std::uint64_t slot, std::uint64_t rva, std::uint64_t size = 0x100) {
        std::uint64_t laid = object(size);
        writer.write_u64(laid, vtable({{slot, rva}}));
        return laid;
    }
    void i32(std::uint64_t address, std::int64_t value) {
        writer.write_u32(address, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
    }
    // A virtual-base table with `entry` at byte `at`, its pointer written at `where`.
    void vbtable(std::uint64_t where, std::uint64_t at, std::int64_t entry) {
        std::uint64_t table = writer.allocate(16);
        i32(table + at, entry);
        writer.write_u64(where, table);
    }
    void global_u8(std::uint64_t rva, std::uint8_t value) {
        testkit::synthetic::write_global_u8(writer, MODULE, rvas, rva, value);
    }
    void global_u64(std::uint64_t rva, std::uint64_t value) {
        testkit::synthetic::write_global_u64(writer, MODULE, rvas, rva, value);
    }
};

} // namespace tessary::interest27::native::score_fixture
