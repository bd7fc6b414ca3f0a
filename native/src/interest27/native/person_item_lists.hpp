#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Three tests the contract inputs run on a candidate before they look at his contract: whether one of the
// entry numbers behind the person's slot 0x438 names a live record of a kind the game counts in its
// shared entry table, and the item-type tests of the person's item list at +0xf8 that pass or stop where
// the game would take a branch that is not ported. They only read.
namespace tessary::interest27::native {

// The global that holds the shared entry table.
inline constexpr std::uint64_t SHARED_ENTRY_TABLE_RVA = 0x580ff30;

// The most entry numbers a person list may hold, and the most entries or items the shared table and a
// person's item list may hold.
inline constexpr std::uint64_t MAX_PERSON_LIST_ENTRIES = 100'000;
inline constexpr std::uint64_t MAX_TABLE_ENTRIES = 1'000'000;

// Whether an entry number of the list behind the slot-0x438 class of person sub-object `sub_object` names,
// in the shared entry table `table`, a live record counted by the game. A counted record whose reference
// count is 0, or an uncounted one whose count is 0, refuses: the game would destroy it.
Ported<bool> person_438_entries_check(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t table, std::uint64_t sub_object);

// Passes unless an item of the person's +0xf8 list has type 0x19; the person's slot 0x248 must be the one
// class ported.
Ported<void> person_f8_items_check(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t person);

// Passes unless an item of the person's +0xf8 list has a type of 0x1a or more (signed); the object at
// G 0x581f370 must be of the one class ported.
Ported<void> global_f8_items_check(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t person);

} // namespace tessary::interest27::native
