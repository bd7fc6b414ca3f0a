#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The objective term of a player's interest in a club: when the club's first team has a current objective,
// the club's level is set against that of the player's present club, and the league stage the first team
// stands in is ranked against the stage the objective asks for; the bonus is a multiple of the candidate's
// C +0x260. Game memory is only read.
namespace tessary::interest27::native {

// The term itself (what walk_club_teams_objectives runs when no answer is installed): the score unchanged
// when `fifth_argument` is below 5 or the score below -100000, else the score with the objective bonus.
Ported<std::int32_t> club_teams_objectives_walk(const reader::MemorySource& source,
                                                const EvalContext& context, std::uint8_t fifth_argument,
                                                const StageCallback& stage, std::int32_t score);

// walk_club_teams_objectives with the context's fifth argument and the league stage callable built from the
// context's memory source, module base and date.
Ported<std::int32_t> club_teams_objectives_entry(const reader::MemorySource& source,
                                                 const EvalContext& context, std::int32_t score);

// The club's IDN level (read and refused as club_idn_level does) scaled by level case 10.
Ported<std::int32_t> club_level(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint64_t club);

// How stage kind `b` ranks against kind `a` by the game's rank table G 0x4df0ea4 (a kind above 21 ranks
// 0): 0 when b ranks lower, 1 when equal, 2 when higher.
Ported<std::uint8_t> stage_rank_compare(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint8_t a, std::uint8_t b);

// Whether the stage record is the stage the objective names: its ids for an objective of kind 1, its
// entry for kind 10 (a missing entry on either side matches), any other kind always.
Ported<bool> objective_matches_stage(const reader::MemorySource& source, std::uint64_t objective,
                                     const StageRecord& record);

// The smallest and largest objective bonus.
inline constexpr std::int32_t OBJECTIVE_BONUS_MIN = -10'000;
inline constexpr std::int32_t OBJECTIVE_BONUS_MAX = 6'000;

// The objective bonus of the stage record for `person` (the candidate), or nothing when it does not apply.
Ported<std::optional<std::int32_t>> objective_stage_bonus(const reader::MemorySource& source,
                                                          std::uint64_t module_base, std::uint64_t person,
                                                          std::uint64_t objective, const StageRecord& record);

} // namespace tessary::interest27::native
