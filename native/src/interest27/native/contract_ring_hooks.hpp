#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// What the club evaluator's ring guard asks of the candidate's contract: searches of the contract's history
// ring for undated items, some of which meet an outcome of the game's code that is not computed here and is
// taken from the thread's oracle instead, and a comparison of the two clubs' first teams. The guard gives
// its neutral answer where the game stays on a path carried out here and refuses where it leaves it; it never
// changes the score.
namespace tessary::interest27::native {

// What a search of the ring looks for in an undated item.
enum class RingPredicate {
    Type6,
    Type9,
    Type10,
    Type24,
    Type30,
    Type12WithS2, // type 12 whose signed byte +0x18 is at least 2
    Type41WithS2, // type 41 likewise
    Code675,      // code +0x16
    SecondCode,   // second code +0x14 among those the game accepts
};

// The newest undated item of the ring (not null) that the predicate accepts.
Ported<std::optional<std::uint64_t>> ring_find(const reader::MemorySource& source, std::uint64_t ring,
                                               RingPredicate predicate);

// The newest undated item that passes the oracle's point and the tests after it.
Ported<std::optional<std::uint64_t>> ring_find_oracle(const reader::MemorySource& source, std::uint64_t ring);

// Passes when the evaluated club's first-team value is high enough against the candidate's current club's.
Ported<void> team_value_guard(const reader::MemorySource& source, std::uint64_t club, std::uint64_t current);

// The first team's value (+0xa8, signed) read with `label`; 1500 without a team.
Ported<std::int32_t> team0_value(const reader::MemorySource& source, bool present, std::uint64_t team,
                                 Refusal label);

// The competition of the club's first team (+0x58, else +0x50; possibly 0); nothing without a first team.
Ported<std::optional<std::uint64_t>> club_competition(const reader::MemorySource& source, std::uint64_t club);

// The guard of the candidate's contract (the pointer the evaluator read) and current club: 0, or the
// refusal of the first branch it cannot follow.
Ported<std::int32_t> contract_ring_guard(const reader::MemorySource& source, const EvalContext& context,
                                         std::uint64_t contract, std::uint64_t current);

// The guard of the candidate's contract running out while his competition's stage goes on: nothing (it never
// gives a value), or the refusal of the first branch it cannot follow.
Ported<std::optional<std::int32_t>> contract_expiry_guard(const reader::MemorySource& source,
                                                          const EvalContext& context);

// The date 31 days before (day, year): the day taken with its low 9 bits.
GameDate date_31_days_before(std::uint16_t day, std::uint16_t year);

} // namespace tessary::interest27::native
