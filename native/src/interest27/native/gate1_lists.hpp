#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Gate 1's rule checks between a nation-like object (a team's owner nation, a club's nation entry) and a
// person: the person's player list against the object's rules, the dated rule lists and the dated entries
// they look up. Ids are the 32-bit values at +0xc; "today" is the game's own current date.
namespace tessary::interest27::native {

// Whether the person (sub-object S) passes the rules of V through himself and his player list.
Ported<bool> g1_player_list(const reader::MemorySource& source, std::uint64_t module_base,
                            std::uint64_t sub_object, std::uint64_t nation);

// Whether the rule lists of V let the object X through.
Ported<bool> gate1_rules(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t nation,
                         std::uint64_t object);

// The id meaning "matches no id" in g1_find_active_entry.
inline constexpr std::int32_t G1_NO_ID = -1;

// The address of the first current, open-ended dated entry of Y whose target has id a, b or c; 0 when
// there is none.
Ported<std::uint64_t> g1_find_active_entry(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t object, std::int32_t a, std::int32_t b,
                                           std::int32_t c);

Ported<bool> g1_rules_fallback(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t nation, std::uint64_t object);

Ported<bool> g1_person_rules(const reader::MemorySource& source, std::uint64_t module_base,
                             std::uint64_t sub_object, std::uint64_t nation);

} // namespace tessary::interest27::native
