#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The person's slot-0x1c8 call as the game makes it: the 64-bit field that the person classes the port
// knows return from that slot (the object the nation rules take as the person's nation), read through the
// class's virtual-base table instead of calling the game's code.
namespace tessary::interest27::native {

// (source, person sub-object, module base) -> the field; any class other than the two known refuses with
// "person vt+0x1c8: untranscribed class".
Ported<std::uint64_t> known_class_call(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base);

} // namespace tessary::interest27::native
