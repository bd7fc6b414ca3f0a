#pragma once

#include <array>
#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Two small steps of the game's staff selection: the record from which the manager's event scan starts,
// and the test on a club's first-team manager made before the manager lookup.
namespace tessary::interest27::staff_select {

using native::Ported;

// What the manager's event scan is given: the person's two bases and the manager's, then what the scan
// looks for. Laid out in game memory as `bytes()` gives it (0x2b bytes).
struct ManagerLinkRecord {
    std::uint64_t person_base = 0;          // +0x0: the base at byte 8 of the person's table, plus 8
    std::uint64_t person_sub_object = 0;    // +0x8: the base at byte 4 of the person's table, plus 8
    std::uint64_t manager_base = 0;         // +0x10: the base at byte 4 of the manager's table
    std::uint64_t reserved = 0;             // +0x18
    std::int32_t wanted_reference = -1;     // +0x20: -1 for any
    std::uint16_t day_span = 30;            // +0x24
    std::int16_t wanted_event_type = 1009;  // +0x26
    std::uint8_t wanted_event_kind = 0;     // +0x28: 0 for any
    std::uint8_t wanted_reference_byte = 1; // +0x29
    std::uint8_t mask = 0;                  // +0x2a

    static constexpr std::size_t SIZE = 0x2b;
    // The record as little-endian bytes, field after field with no padding.
    std::array<std::uint8_t, SIZE> bytes() const;

    bool operator==(const ManagerLinkRecord&) const = default;
};

// The manager-link record of `person` and `manager`.
Ported<ManagerLinkRecord> staff_select_manager_link(const reader::MemorySource& source, std::uint64_t person,
                                                    std::uint64_t manager);

// Whether the club's first team has a manager whose slot 0x6a0 answers an object: false without a team
// or a manager; a team of a non-zero type leads into a routine that is not carried out.
Ported<bool> first_team_manager_check(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t club);

} // namespace tessary::interest27::staff_select
