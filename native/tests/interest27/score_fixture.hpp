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

inline constexpr std::uint64_t CLASS_A_TEAM = 0x166ab70;
inline constexpr std::uint64_t CLASS_B_TEAM = 0x3b55d30;
inline constexpr std::uint64_t NO_JOB = 0x5ff2e0;
inline constexpr std::uint64_t STAFF = 0x1811c30;
inline constexpr std::uint64_t JOB_KIND = 0x3199e0;
inline constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
inline constexpr std::uint64_t KIND_2_CONTRACT = 0xc29f40;
inline constexpr std::uint64_t KIND_3_CONTRACT = 0x38b3f50;

// A staff object O (slots 0x228 and 0x3f0) with its vtordisp, the staff base its vbtable leads to, and the
// job the base holds; also the team field the person's slot 0x228 reads.
struct StaffObject {
    std::uint64_t object = 0;
    std::uint64_t staff_base = 0;
    std::uint64_t job = 0;
    std::uint64_t job_team = 0;
    std::uint64_t own_team = 0;
};

struct StaffSpec {
    std::uint64_t team_class = CLASS_A_TEAM;
    std::uint64_t job_class = STAFF;
    std::int32_t vtordisp = -16;
    bool job = true;
    std::uint64_t job_slot = JOB_KIND;
    std::uint8_t job_kind = 2;
    bool own_team = true;
};

inline StaffObject lay_out_staff(ScoreMemory& m, const StaffSpec& spec) {
    StaffObject s;
    std::uint64_t block = m.object(0x1000);
    s.object = block + 0x800;
    m.writer.write_u64(s.object, m.vtable({{0x228, spec.team_class}, {0x3f0, spec.job_class}}));
    m.i32(s.object - 4, spec.vtordisp);
    const std::uint64_t adjusted = s.object - static_cast<std::uint64_t>(std::int64_t{spec.vtordisp});
    // The staff object lies 0x100 below the adjusted one; its vbtable's byte 8 leads to the staff base.
    const std::uint64_t staff = adjusted - 0x100;
    s.staff_base = block + 0x100;
    m.vbtable(staff, 8, static_cast<std::int64_t>(s.staff_base - staff));
    s.job_team = m.object(0x60);
    if (spec.job) {
        s.job = m.kind_object(0x50, spec.job_slot, 0x40);
        m.writer.write_u8(s.job + 0x26, spec.job_kind);
        m.writer.write_u64(s.job + 0x10, s.job_team);
        m.writer.write_u64(s.staff_base + 0x80, s.job);
    }
    s.own_team = m.object(0x60);
    const std::uint64_t distance = spec.team_class == CLASS_B_TEAM ? 0x250 : 0x158;
    if (spec.own_team) m.writer.write_u64(adjusted - distance, s.own_team);
    return s;
}

} // namespace tessary::interest27::native::score_fixture
