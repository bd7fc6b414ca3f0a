#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The questions the interest evaluators keep asking about a club, its first team, its nation and
// competition, and a person's links and records: each answers from game memory, read only, or refuses
// with the label of the read or branch it could not carry out.
namespace tessary::interest27::native {

// A club's first team and the competition it plays in.
struct TeamCompetition {
    std::uint64_t team = 0;
    std::uint64_t competition = 0;
    bool operator==(const TeamCompetition&) const = default;
};

// The club's first team and its competition (team +0x50); nothing without a first team, or when the
// team's +0x30 or its competition is null.
Ported<std::optional<TeamCompetition>> club_team0_competition(const reader::MemorySource& source,
                                                              std::uint64_t club);

// The address of entry `index` of the game table whose pointer lies at the global `global_rva`: in its
// main array, or in its alternative one when the switch byte G 0x5820e20 is set or the index lies past
// the main array; nothing for a negative index, a null table or an index past the array used.
Ported<std::optional<std::uint64_t>> global_table_lookup(const reader::MemorySource& source,
                                                         std::uint64_t module_base, std::uint64_t global_rva,
                                                         std::int32_t index);

// Whether the object's links (+0xa8) hold a registered link (type 3) to `target`.
Ported<bool> person_linked_to(const reader::MemorySource& source, std::uint64_t person, std::uint64_t target);

// The score of a record type (3 to 9 as the game tabulates them; any other 30000).
std::int32_t record_type_score(std::uint8_t type);

// The score the first matching record of the object's record list (+0xa0) gives against the club, its
// competition, its nation entry and continent: the type's score for a record of status 1, -60000 for a
// status of 2 or 7; 0 when none decides.
Ported<std::int32_t> record_list_score(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t object, std::uint64_t club, std::uint64_t competition,
                                       std::uint64_t nation_entry, std::uint64_t continent);

// Whether a nation id is one of the group the league-nation term lets through (379, and ids of the
// ranges 763..802 and 1650..1658 by the game's masks).
bool in_nation_group(std::uint32_t id);

// The share of a record score the own-club term adds: half a positive score, twice any other.
std::int32_t record_score_share(std::int32_t k);

// The score term of the person's own club against the evaluated club's nation and records.
Ported<std::int32_t> own_club_nation(const reader::MemorySource& source, const EvalContext& context,
                                     std::int32_t score);

// The score term of the person's league nation: the club's and the person's nations and continents, his
// links, previous club and age; `state` 1 hands over to person_nation_via_league.
Ported<std::int32_t> person_league_nation(const reader::MemorySource& source, const EvalContext& context,
                                          std::uint8_t kind, std::int32_t state, std::int32_t score);

// The 8-byte items begin[first] .. begin[end - 1], in order; empty when first >= end. The first failed
// read refuses with `label` and keeps nothing.
Ported<std::vector<std::uint64_t>> collect_range(const reader::MemorySource& source, std::uint64_t begin,
                                                 std::uint64_t first, std::uint64_t end, Refusal label);

} // namespace tessary::interest27::native
