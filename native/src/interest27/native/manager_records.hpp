#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The record that the manager of a club's first team keeps about a person, when it is still current, and
// the lookup of game object ids in the game's object tables.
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

} // namespace tessary::interest27::native
