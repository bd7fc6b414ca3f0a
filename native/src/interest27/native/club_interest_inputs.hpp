#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The club evaluator's largest term: the evaluated club's level figure X against the rater's estimate E of
// the person under contract K at his current club `cur`, the scaled difference X - E added to the score.
// On the way the term may answer early with the score lowered by 10000 or 50000. Game memory is only read;
// the evaluator's state cell is the one thing the term changes.
namespace tessary::interest27::native {

// The score with the club's interest inputs added. A score below -99999 comes back unchanged. The state
// cell, when known with value 0, is filled from club_nation_finance first (cleared to unknown when that
// refuses). The manager flag's refusal is held back to the three steps that use the flag.
Ported<std::int32_t> eval_club_interest_inputs(const reader::MemorySource& source, const EvalContext& context,
                                               std::uint64_t cur, std::uint64_t contract, std::uint8_t mode,
                                               std::uint8_t fifth_argument, std::uint64_t search_context,
                                               StateCell& cell, std::int32_t score);

// Whether the club's first-team standing (team0 +0xa8; 1500 without a first team) is at most the
// person's C +0x260. (The standing itself is club_team_value_raw, the level figure club_idn_level.)
Ported<bool> person_meets_club_standing(const reader::MemorySource& source, std::uint64_t person,
                                        std::uint64_t club);

// The person's team through his slot 0x228, or 0.
Ported<std::uint64_t> person_team_228(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t person);

// Bit 1 of the person's contract's +0x2a; false without a contract.
Ported<bool> contract_flag_2a_bit1(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t person);

// The contract's date behind slot 0xe8 under the interest inputs' labels ("date day", "date year",
// "date dword").
Ported<GameDate> contract_date_k(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t contract);

// Whether the best undated item of the contract's history ring marks the contract; two kinds of oracle
// choice points, the first before anything is read.
Ported<bool> ring_best_item_check(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t contract);

// The rater cap, lowered to 36000 where an oracle choice over an undated ring item of grade 2 or more says
// so.
Ported<std::int32_t> ring_rater_cap(const reader::MemorySource& source, std::uint64_t contract,
                                    std::int32_t cap);

// The f64 module constant at the reference RVA ("double constant").
Ported<double> global_f64(const reader::MemorySource& source, std::uint64_t module_base, std::uint32_t rva);

} // namespace tessary::interest27::native
