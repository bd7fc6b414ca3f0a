#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Three entries of the club evaluator's table that raise the running score by the person's figure
// C +0x260: for his own contract (doubled, scaled by the game's constants, less what C +0x260 and C +0x262
// exceed the club's first-team value by), for a current club without a human manager whose transfer
// window is open today, and where the game's contract test says so. Each gives the score back unchanged
// or raised; sums and differences wrap at 32 bits as the game's do.
namespace tessary::interest27::native {

// The score with the contract bonus of contract `contract` added; a score below -99999 comes back
// unchanged.
Ported<std::int32_t> contract_bonus_entry(const reader::MemorySource& source, EvalContext context,
                                          std::uint64_t contract, std::int32_t score);

// The score with the bonus of the person's current club `current` (0 for none) added; a score below
// -99999 comes back unchanged.
Ported<std::int32_t> cur_club_bonus_entry(const reader::MemorySource& source, EvalContext context,
                                          std::uint64_t current, std::int32_t score);

// The score with C +0x260 added where the game's contract test answers true; a score below -100000 comes
// back unchanged.
Ported<std::int32_t> contract_inputs_bonus_entry(const reader::MemorySource& source, EvalContext context,
                                                 std::int32_t score);

// The competition of the club's first team: its +0x58, else its +0x50; 0 without a first team.
Ported<std::uint64_t> club_team0_current_competition(const reader::MemorySource& source, std::uint64_t club);

} // namespace tessary::interest27::native
