#pragma once

#include <cstdint>

#include "interest27/native/gate1_objects.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Gate 1's clause check: whether the date a clause of the person's contract sets has been reached, seen
// through the team's owner, the owner's nation and the person's player list; with the game's date roll
// and its lookup of the competition that stands for certain clubs.
namespace tessary::interest27::native {

// A game date as the date roll gives it back: the year, then the day of the year (9 bits).
struct G1Date {
    std::uint16_t year = 0;
    std::uint16_t day = 0;
    bool operator==(const G1Date&) const = default;
};

// Only the context's source and module base are read; the date compared with is the game's own.
Ported<bool> gate1_clauses(const Gate1Context& context, std::uint64_t sub_object, std::uint64_t team);

// `add` days on from (year, day) by the game's year-length rule.
Ported<G1Date> g1_date_roll(std::uint16_t year, std::uint16_t day, std::int16_t add);

// The competition standing for the club in the game's cache, or the club's own +0xe8 (else +0xd8) object.
Ported<std::uint64_t> g1_competition_cache(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t club);

} // namespace tessary::interest27::native
