#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The record that the manager of a club's first team keeps about a person, when it is still current, and
// the lookup of game object ids in the game's object tables; the two score terms of the evaluators that
// look at that manager: the value of his record of the person, and his attributes against the person's age
// and traits.
namespace tessary::interest27::native {

// The game's object tables, by the reference RVA of their global.
inline constexpr std::uint64_t PERSON_TABLE_RVA = 0x5820778;
inline constexpr std::uint64_t CLUB_TABLE_RVA = 0x5820720;
// The byte that sends table lookups to the alternative vector only.
inline constexpr std::uint64_t OBJECT_TABLE_SWITCH_RVA = 0x5820e20;

// The most bytes of record slots a record list may span.
inline constexpr std::uint64_t MAX_RECORD_LIST_BYTES = 800'000;

// The current record that the manager of `club`'s first team keeps about `person`, or none. `team` is the
// team the score is asked for.
Ported<std::optional<std::uint64_t>> first_team_manager_record(const reader::MemorySource& source,
                                                               std::uint64_t module_base,
                                                               std::uint64_t person, std::uint64_t team,
                                                               std::uint64_t club);

// The first current record of the list holder `holder` about the person sub-object `sub_object`, or none.
Ported<std::optional<std::uint64_t>> find_person_record(const reader::MemorySource& source,
                                                        std::uint64_t module_base, std::uint64_t holder,
                                                        std::uint64_t sub_object, std::uint64_t team);

// Whether a manager record still holds: it names the person's current club and contract and is at most 89
// days old.
Ported<bool> record_is_current(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t record);

// The entry of object id `id` in the object table whose global lies at reference RVA `table_rva`: an
// object pointer (possibly 0), or none when the table holds no such id.
Ported<std::optional<std::uint64_t>> object_table_entry(const reader::MemorySource& source,
                                                        std::uint64_t module_base, std::uint64_t table_rva,
                                                        std::int32_t id);

// ---- The evaluators' manager terms ----

// s plus the value of the current record the first-team manager keeps of the person; s with flag 0x400 of
// the context, below -100000, without a human manager or without a record.
Ported<std::int32_t> manager_records(const reader::MemorySource& source, EvalContext context, std::int32_t s);

// s plus the terms of the first-team manager's attributes 39 and 22 against the person's age and traits;
// s below -99999 comes back unchanged.
Ported<std::int32_t> club_teams_manager(const reader::MemorySource& source, EvalContext context,
                                        std::int32_t s);

// Attribute `index` of the human manager of the manager object `manager`.
Ported<std::uint16_t> human_attribute(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t manager, std::uint32_t index);

// The first current record in `container`'s records of the person sub-object `person`, or none; a first
// team of another kind (+0x2f) or without a club has none.
Ported<std::optional<std::uint64_t>> find_manager_record(const reader::MemorySource& source,
                                                         std::uint64_t module_base, std::uint64_t container,
                                                         std::uint64_t person, std::uint64_t first_team);

// Whether a manager record still holds: its person's club and linked object are the record's, it is at
// most 89 days old, and the person's contract did not start after it.
Ported<bool> manager_record_current(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t record);

// The value of a manager record by its flags, the bytes `a` and `b` of the record and the person's value
// `c`, through the game's float constants and jump table 0x504681c; nothing where the game adds nothing
// (which is not the same as 0 to the caller).
Ported<std::optional<std::int32_t>> jump_table_float_constant(const reader::MemorySource& source,
                                                              std::uint64_t module_base, std::uint32_t flags,
                                                              std::uint8_t a, std::uint8_t b, std::int32_t c);

} // namespace tessary::interest27::native
