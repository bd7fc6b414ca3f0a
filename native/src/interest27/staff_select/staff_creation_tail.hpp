#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The end of the game's search for the holder of a staff job at a club: the item of the club's role list
// for the job and team type, the person its id names in the game's person table, and the checks the game
// makes before it accepts that person (the class of its date object, a senior contract with the club, the
// person's slot 0x1a8). Where the game would go on to create a new staff member, nothing is created: the
// search answers 0, or refuses when the caller must find a holder.
namespace tessary::interest27::staff_select {

using native::Ported;

// No team type: the job's item is looked for without one.
inline constexpr std::uint8_t NO_TEAM_TYPE = 0xff;

// What the search hands over to the tail.
struct StaffTailInputs {
    std::uint64_t club = 0;
    std::uint8_t job = 0;
    std::uint64_t team = 0; // 0 for none
    bool must_find = false; // a missing holder refuses instead of answering 0
    bool accept = false;
    std::uint64_t role_list = 0; // the address of the role list's (begin, end) pair
    bool own_club = false;       // the contract test looks at `club` (set) or `linked_club` (clear)
    std::uint64_t linked_club = 0;
    std::uint8_t team_type = NO_TEAM_TYPE;
};

// The holder (a person address) the role list gives for the job, 0 for none.
Ported<std::uint64_t> staff_creation_tail(const reader::MemorySource& source, std::uint64_t module_base,
                                          const StaffTailInputs& inputs);

// Whether the person holds a senior contract with the club; every case the game would answer false in
// lies in a part of its routine that is not carried out and refuses.
Ported<bool> senior_contract_test(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t club, std::uint64_t person);

// Whether the job's role item names a team type.
Ported<bool> job_is_team_specific(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint8_t job);

// Whether a job for a team of `team_type` may be taken from a parent club's role list.
Ported<bool> job_parent_link_case(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint8_t job, std::uint8_t team_type);

} // namespace tessary::interest27::staff_select
