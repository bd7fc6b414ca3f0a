#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's staff selection as the score and the verdict ask it: which staff member holds the search job
// for a club's team, which one is the club's rater (the staff member through whom the score judges a
// player), and the context object of a selected person. Nothing of the game runs: virtual calls and switch
// tables are answered for the classes and cases the port knows, any other refuses.
namespace tessary::interest27::staff_select {

using native::Ported;

// The holder of the search job and the rater's sub-object (the base at byte 4 of his table), each 0 when
// absent.
struct TeamRater {
    std::uint64_t holder = 0;
    std::uint64_t rater = 0;

    bool operator==(const TeamRater&) const = default;
};

// The search job's holder and the rater of the club of `team` (0: both absent). A team without a staff
// context of its own (+0x2f set) or without a club has no rater.
Ported<TeamRater> staff_select_team_rater(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t team);

// The context object of a selected person (0 for 0), by the class of its slot 0x660.
Ported<std::uint64_t> staff_select_ctx_field(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint64_t person);

// The rater operations of the staff selection: the club's rater, never 0 (a missing rater refuses), and
// whether the club's first-team manager answers an object at his slot 0x6a0.
Ported<std::uint64_t> rater_ops_club_rater(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t club);
Ported<bool> rater_ops_first_team_manager(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t club);

// The team choices of the rater pick: 3 and 4 take the last of the club's teams of a youth or reserve
// type, any other the club's first listed team.
inline constexpr std::uint8_t RATER_CHOICE_FIRST_TEAM = 8;

// The club's rater for the team `choice` picks: the holder of job 150, cast through his slot 0x658; with
// `check` set and that person answering true at slot 0x1a8, the staff member the score pick chooses for
// the club's senior team instead. 0 when none is found, unless `must_find` makes that a refusal.
Ported<std::uint64_t> staff_select_rater_pick(const reader::MemorySource& source, std::uint64_t module_base,
                                              std::uint64_t club, std::uint8_t choice, bool check,
                                              bool must_find);

// The club's first listed team of type 0, or 0.
Ported<std::uint64_t> club_senior_team(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t club);

} // namespace tessary::interest27::staff_select
