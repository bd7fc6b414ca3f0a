#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The links an object holds: the record at object +0xa0 holds a vector of pointers to link records.
namespace tessary::interest27::native {

// The most link items one walk visits.
inline constexpr std::uint64_t MAX_LINK_ITEMS = 100'000;

// Whether the object holds a registered link (type 9) whose value byte is `wanted_value` and whose target is
// `wanted_target`, or, for a wanted target of 0, any non-null target.
Ported<bool> link_list(const reader::MemorySource& source, std::uint64_t object, std::uint8_t wanted_value,
                       std::uint64_t wanted_target);

} // namespace tessary::interest27::native
