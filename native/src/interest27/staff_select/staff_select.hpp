#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's staff selection as far as the score routines reach it: which staff member a club's search
// uses and which one judges a player for the club. Only the least forms are here: the selection itself is
// not carried out, so every question that needs it refuses, and the context field of a selected object is
// followed in full.
namespace tessary::interest27::staff_select {

using native::Ported;

// The club's search person N and its rater R (the rater's sub-object at vbtable byte 4), each possibly none.
struct TeamRater {
    std::optional<std::uint64_t> search_person;
    std::optional<std::uint64_t> rater;

    bool operator==(const TeamRater&) const = default;
};

// The search person and rater of a club given its first team: both none without a team.
Ported<TeamRater> staff_select_team_rater(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint16_t day, std::uint16_t year,
                                          std::optional<std::uint64_t> first_team);

// The context object of a selected object (0 for 0), by the class of its slot 0x660.
Ported<std::uint64_t> staff_select_ctx_field(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint64_t object);

// The staff member the selection picks as a club's rater (0 for none).
Ported<std::uint64_t> staff_select_club_rater(const reader::MemorySource& source, std::uint64_t module_base,
                                              std::uint64_t club);

// The selection's check of a club.
Ported<std::uint8_t> staff_select_club_check(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint64_t club);

} // namespace tessary::interest27::staff_select
