#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/rater_ops.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's SCORE routine: the highest level, from 10 down to 3, at which the club's rater's judgement of
// a person reaches the club's level value for that level, or 1 when none does; with the small routines
// only its level loop uses.
namespace tessary::interest27::native {

// What the level loop is given: the person ("C"), the team ("TEAM"), the team's club (0 when it has none),
// the team itself when it is a non-club team, the rater (0 when none), the module base and today's date.
struct ScoreInput {
    std::uint64_t person = 0;
    std::uint64_t team = 0;
    std::uint64_t club = 0;
    std::optional<std::uint64_t> non_club_team;
    std::uint64_t rater = 0;
    std::uint64_t module_base = 0;
    std::uint16_t day = 0;
    std::uint16_t year = 0;
};

// The SCORE level, 1 to 10.
Ported<std::uint8_t> score_main(const reader::MemorySource& source, const ScoreInput& input,
                                const RaterOps& ops);

// The person's main position as a one-bit position code, or 0 when he has no rating high enough.
Ported<std::uint32_t> main_position_code(const reader::MemorySource& source, std::uint64_t person);

// The team's competition with `id`: the candidate first when asked to, then the team's competition
// (+0x58, else the candidate); none when neither has the id.
Ported<std::optional<std::uint64_t>> team_competition_with_id(const reader::MemorySource& source,
                                                              std::uint64_t team, std::uint32_t id,
                                                              bool try_candidate_first,
                                                              std::uint64_t candidate);

// Bit 7 of the competition's nation entry (0 or 1), or 2 for a competition without a nation table when
// `null_table_counts_as_2`.
Ported<std::uint8_t> competition_nation_flag(const reader::MemorySource& source, std::uint64_t competition,
                                             bool null_table_counts_as_2);

// A contract's state byte by its class.
Ported<std::uint8_t> contract_state(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t contract);

// The factor that scales a high club level value by the person's share of his position.
Ported<float> position_share_factor(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t person, std::uint32_t position_code);

// The processor's truncating float to 32-bit conversion: toward zero, and the lowest value for NaN and for
// every value outside the signed 32-bit range.
std::int32_t truncating_to_i32(float value);

} // namespace tessary::interest27::native
