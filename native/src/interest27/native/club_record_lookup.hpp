#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's lookup of a person's record at a club (0x1a90dc0): the club that owns the first team handed
// in (through its links to a parent club where the game follows them), then that owner's record index,
// searched for a record of the person and of the owner's first team. Two callers inline it, each knowing
// its own set of record classes.
namespace tessary::interest27::native {

// The two forms of the lookup: the manager records' form knows the record kinds 2, 3, 4, 7 and 10, the
// club evaluator's slot-19 form the kinds 2, 3, 4 and 7.
enum class RecordLookupForm { Manager, Slot19 };

// The most club links and record numbers the lookup walks.
inline constexpr std::uint64_t MAX_RECORD_LOOKUP_LINKS = 100'000;
inline constexpr std::uint64_t MAX_RECORD_NUMBERS = 100'000;

// The address of the record that belongs to the person sub-object `person` and to the owner club's first
// team, 0 when there is none or `person` is null. `records` holds the record table (+0x8 begin, +0x10
// end of record pointers, indexed by record number); `team` is the club's first team.
Ported<std::uint64_t> club_record_lookup(const reader::MemorySource& source, std::uint64_t module_base,
                                         RecordLookupForm form, std::uint64_t records, std::uint64_t person,
                                         std::uint64_t team);

// The record's kind, by the class its slot 0x70 holds ("record vt+0x70: untranscribed class" for a class
// the form does not know).
Ported<std::uint8_t> record_kind(const reader::MemorySource& source, std::uint64_t module_base,
                                 RecordLookupForm form, std::uint64_t record);

// The record's lazily filled value at +0x50, where the game holds it already.
Ported<std::uint64_t> record_lazy_value(const reader::MemorySource& source, std::uint64_t record);

} // namespace tessary::interest27::native
