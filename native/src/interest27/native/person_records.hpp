#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's records that tie a person to two clubs with two dates (the list inside the game object at
// G 0x5820710, +0x850), the person's current record for a pair of clubs, and the part of the game's score
// that dispatches on that record's type through its jump table 0x50466f0; also the team a person's player
// part or staff contract belongs to.
namespace tessary::interest27::native {

// The person's current record for the clubs (null for either: any club), or 0. `person_base` is the
// person's base at byte 4 of his table, plus 8 (0: any person).
Ported<std::uint64_t> person_record_lookup(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t person_base, std::uint64_t club_a,
                                           std::uint64_t club_b);

// The score the person's record with the club and `current` (his current club, or 0) decides: 100000 for
// a record type that makes the club certain of him in the mode, -100000 for one that rules him out, else 0.
Ported<std::int32_t> record_jump_table(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t person, std::uint64_t current, std::uint64_t club,
                                       std::uint8_t mode, std::uint8_t fifth_argument);

// record_jump_table for the context's person and club, without a current club.
Ported<std::int32_t> record_jump_entry(const reader::MemorySource& source, EvalContext context);

// The team field behind the person sub-object's slot 0x228.
Ported<std::uint64_t> person_team_field(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t sub_object);

// The team of the person sub-object's staff contract (slot 0x3f0), or 0.
Ported<std::uint64_t> staff_contract_team(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t sub_object);

// The reference RVA of the staff contract's slot-0x50 function.
Ported<std::uint64_t> staff_contract_vt50(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t contract);

} // namespace tessary::interest27::native
