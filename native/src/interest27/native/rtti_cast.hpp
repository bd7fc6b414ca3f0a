#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's cast of an objective entry from its base class to the one derived class its objective code
// uses, done over the game's own run-time type information (the Microsoft x64 records: complete-object
// locator, class hierarchy, base-class array and descriptors) as it lies in game memory. Only the simple
// case the game's classes have is followed: one hierarchy of single inheritance, the derived class a plain
// (neither virtual nor hidden) base of the complete object; anything else refuses.
namespace tessary::interest27::native {

// The two type descriptors the cast compares with, by reference RVA: the class cast to and the class cast
// from.
inline constexpr std::uint64_t CAST_TARGET_TYPE_RVA = 0x57df270;
inline constexpr std::uint64_t CAST_SOURCE_TYPE_RVA = 0x579b970;
// The most base classes a hierarchy may list.
inline constexpr std::uint32_t MAX_CAST_BASE_CLASSES = 64;

// The address of the derived object, or 0 when the object is not of the derived class. The records' RVAs
// are the running module's own; only type descriptors are taken back to the reference build.
Ported<std::uint64_t> rtti_dynamic_cast(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t object);

} // namespace tessary::interest27::native
