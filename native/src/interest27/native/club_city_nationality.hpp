#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The term that lowers a person's interest for a move between two cities of his own nation, and the
// lookups under it: a person's nation entry, a club's slot in its nation's entries and a team's city.
// The game measures the distance between the two cities with the C runtime's trigonometry; where it would,
// the term refuses. Only reads.
namespace tessary::interest27::native {

// The score lowered for a move from `other_club` to the context's club, or `score` unchanged when the
// club's nation is not the person's, the clubs share a city or either city is unknown.
Ported<std::int32_t> club_city_nationality(const reader::MemorySource& source, const EvalContext& context,
                                           std::uint64_t other_club, std::int32_t score);

// The nation entry of the person sub-object `sub_object`: with `use_team_club` what team_club_nation
// answers, otherwise through the person's team, job, club and nation slots; 0 when there is none.
Ported<std::uint64_t> person_nation_entry(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t sub_object, bool use_team_club);

// The entry at the club's index (+0xb9) in its nation's entries (+0x108); 0 for a club without a nation.
Ported<std::uint64_t> club_nation_slot(const reader::MemorySource& source, std::uint64_t club);

// The team's city, or the city of its club's first team when it has none of its own; 0 when neither has
// one. A chain of teams longer than 64 steps refuses.
Ported<std::uint64_t> team_city(const reader::MemorySource& source, std::uint64_t team);

// The person evaluator's entries for a person returning to his present club's evaluation: each refuses
// when the present club is the context's club, and otherwise asks its term with that club.
Ported<std::int32_t> city_rejoin_entry(const reader::MemorySource& source, const EvalContext& context,
                                       std::int32_t score);
Ported<std::int32_t> competition_rejoin_entry(const reader::MemorySource& source, const EvalContext& context,
                                              std::int32_t score);

} // namespace tessary::interest27::native
