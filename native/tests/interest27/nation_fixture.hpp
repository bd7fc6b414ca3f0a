#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/eval_context.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"

// What the tests of the nation modifiers share: game memory of one build whose heap lies below 2 GiB (so a
// manager's vtordisp can lead to a null complete object), the evaluation date, and the order of reads.
// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::nation_fixture {

inline constexpr std::uint64_t MODULE = 0x140000000;
inline constexpr std::uint64_t HEAP = 0x10000000;
inline constexpr std::uint64_t HEAP_SIZE = 0x100000;
inline constexpr std::uint64_t WEIGHT_CONSTANT = 0x4c074f4;
// The evaluation date: day 100 of 2026. A person born on day 1 of the year `TODAY_YEAR - n` is n.
inline constexpr std::uint16_t TODAY_DAY = 100;
inline constexpr std::uint16_t TODAY_YEAR = 2026;

struct NationMemory : gate1_fixture::Gate1Memory {
    explicit NationMemory(gate1_fixture::Build build) : Gate1Memory(build, HEAP, HEAP_SIZE) {}

    std::uint64_t global(std::uint64_t rva) const { return MODULE + rvas(rva); }
    void constant(std::uint64_t rva, float value) {
        testkit::synthetic::write_global_f32(writer, MODULE, rvas, rva, value);
    }
    // An object whose id at +0xc is `id` (a continent, a nation's parent).
    std::uint64_t with_id(std::uint32_t id) {
        return testkit::synthetic::lay_out_object(writer, 0x20, 0, id);
    }
};

inline EvalContext context_of(std::uint64_t person, std::uint64_t club) {
    return {.person = person, .club = club, .module_base = MODULE, .day = TODAY_DAY, .year = TODAY_YEAR};
}

inline std::uint16_t born_for_age(int age) {
    return static_cast<std::uint16_t>(TODAY_YEAR - age);
}

// Whether the reads at `addresses` come in the log in this order (other reads in between).
inline bool read_in_order(std::span<const testkit::SegmentMemory::ReadRecord> log,
                          std::span<const std::uint64_t> addresses) {
    std::size_t next = 0;
    for (const auto& read : log)
        if (next < addresses.size() && read.address == addresses[next]) ++next;
    return next == addresses.size();
}

inline bool was_read(std::span<const testkit::SegmentMemory::ReadRecord> log, std::uint64_t address) {
    for (const auto& read : log)
        if (read.address == address) return true;
    return false;
}

} // namespace tessary::interest27::native::nation_fixture
