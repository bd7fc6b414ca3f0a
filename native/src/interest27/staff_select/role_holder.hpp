#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "interest27/staff_select/staff_creation_tail.hpp"
#include "reader/memory.hpp"

// Who holds a staff job at a club. The game keeps per club a role list (behind club +0xb0, at its +0x48)
// whose items name a job, a team type and a person; a club without its own list takes the list of the club
// its parent link leads to. These routines decide which club's list is used and with which team type; the
// list itself is searched by the staff-creation tail. Every walk over parent links stops after 64 clubs.
namespace tessary::interest27::staff_select {

using native::Ported;

// The most clubs one walk over parent links visits.
inline constexpr int ROLE_WALK_MAX_CLUBS = 64;

// The person holding `job` at `club` for `team` (0: any team), or 0. With `must_find` a missing holder
// refuses; `accept` is handed to the staff-creation tail.
Ported<std::uint64_t> staff_select_role_holder(const reader::MemorySource& source, std::uint64_t module_base,
                                               std::uint64_t club, std::uint8_t job, std::uint64_t team,
                                               bool must_find, bool accept);

// The walk from `club` itself to the first club with a role list, which the tail then searches with
// `team_type`; 0 (or the must-find refusal) when the walk ends without one.
Ported<std::uint64_t> role_holder_link_walk(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t club, std::uint8_t job, std::uint64_t team,
                                            bool must_find, bool accept, std::uint8_t team_type);

// The type of `team` as `club` sees it: its own type when it is the club's team, 0 for a type-44 team,
// NO_TEAM_TYPE otherwise (and for no team). Teams reached through parent links are not searched: they
// refuse.
Ported<std::uint8_t> parent_club_team_search(const reader::MemorySource& source, std::uint64_t club,
                                             std::uint64_t team);

// Whether the club's first-team manager answers true at his slot 0x1a8 and an object at his slot 0x698;
// false without a first team or a manager.
Ported<bool> first_team_manager_flag(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t club);

// The club's parent link: the first link owned by the club whose kind is 4 to 8 or 20, and its target.
struct ParentLink {
    bool found = false;
    std::uint64_t target = 0;

    bool operator==(const ParentLink&) const = default;
};
Ported<ParentLink> club_parent_link(const reader::MemorySource& source, std::uint64_t club);

// One step of a walk over parent links: whether the walk goes on, and to which club.
struct LinkStep {
    bool next = false;
    std::uint64_t club = 0;

    bool operator==(const LinkStep&) const = default;
};
Ported<LinkStep> club_link_next(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint64_t club);

// The club's role list (the pointer at +0x48 of the object at club +0xb0), 0 for none.
Ported<std::uint64_t> club_role_list(const reader::MemorySource& source, std::uint64_t club);

// Bit 4 of club +0x163: the club takes no parent's role list.
Ported<bool> club_flag_163_bit4(const reader::MemorySource& source, std::uint64_t club);

// The game's test of the object X behind a club's first team (team +0x50, then +0xb0) before it looks for
// the club's own staff.
Ported<bool> team_link_gate(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t x);

} // namespace tessary::interest27::staff_select
