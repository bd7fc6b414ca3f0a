#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Whether a team plays in a competition: the competition's current stage (COMP +0xb0) against the stages of
// the team's own competitions (TEAM +0x50, or the current one at TEAM +0x58 when the game's season switches
// G 0x581c353 / G 0x581c351 ask for the probes of ids 40, 129985 and 0x77378f8f) and of its parent team
// (TEAM +0x68). Game memory is only read.
namespace tessary::interest27::native {

// True when `team` plays in `competition`; a null competition, or one without a current stage, gives false.
Ported<bool> competition_entry(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t competition, std::uint64_t team);

// The team's current competition: TEAM +0x58, or `team_50` (the TEAM +0x50 its caller has read) when null.
Ported<std::uint64_t> team_current_competition(const reader::MemorySource& source, std::uint64_t team,
                                               std::uint64_t team_50);

// The competition's current entry flag: 2 when comp +0x60 is null and `allow_missing`, else 1 when bit 7 of
// the current entry's byte +0x566 is clear and 0 when it is set.
Ported<std::uint8_t> competition_entry_flag(const reader::MemorySource& source, std::uint64_t competition,
                                            bool allow_missing);

} // namespace tessary::interest27::native
