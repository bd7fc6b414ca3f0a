#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The club evaluator's term that weighs the standing of the club's competitions against those of the club
// the person would leave: the continental weights of the two clubs' continents, the reputations of their
// main and secondary competitions and the continental competition the club's nation seeds it into. The
// shared nation state cell is filled on first use from the club nation eligibility test. Only reads.
namespace tessary::interest27::native {

// The nation state cell's refusal while it is unknown.
inline constexpr Refusal NATION_STATE_UNKNOWN = "STATE unknown (0x375fee0)";

// The score adjusted by the comparison with `other_club` (0: none), or unchanged. `cell` is the
// evaluator's nation state: unknown refuses; known with value 0 is filled from club_nation_finance (its
// refusal leaves the cell unknown); value 1 runs the comparison; any other value passes the score.
Ported<std::int32_t> club_nation_state(const reader::MemorySource& source, const EvalContext& context,
                                       std::uint64_t other_club, StateCell& cell, std::int32_t score);

// The continental competition the club's nation seeds it into, 0 for none.
Ported<std::uint64_t> continent_seeding_competition(const reader::MemorySource& source, std::uint64_t club,
                                                    std::uint64_t module_base);

// 50 times the competition's reputation when that is positive, else 0.
Ported<std::int32_t> competition_reputation_points(const reader::MemorySource& source,
                                                   std::uint64_t competition);

// `value` times the single-precision factor K 0x4c4c130 (`alternative`) or K 0x4c05894, converted back
// with saturation (NaN gives 0).
Ported<std::int32_t> scale_by_k(const reader::MemorySource& source, std::uint64_t module_base,
                                std::int32_t value, bool alternative);

} // namespace tessary::interest27::native
