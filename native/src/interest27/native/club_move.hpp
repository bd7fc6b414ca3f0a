#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's interest modifier for a move from one club to the evaluated club: the gap between the clubs'
// first-team values, adjusted for the person's contract, team and time at his club, and the gap between the
// evaluated club's value and the person's own, turned into a tiered penalty. Beside it, the person's
// contract, team, competition and date tests it is built from.
namespace tessary::interest27::native {

// The score of a modifier's input that every modifier passes unchanged: anything below this.
inline constexpr std::int32_t SCORE_PASSED_UNCHANGED_BELOW = -99'999;

// The move kinds whose club gap is not counted.
inline constexpr std::uint8_t MOVE_KIND_3 = 3;
inline constexpr std::uint8_t MOVE_KIND_8 = 8;

// `score` adjusted for a move of the context's person from club `from` to the context's club; `kind` is
// the move kind.
Ported<std::int32_t> person_c262(const reader::MemorySource& source, const EvalContext& context,
                                 std::uint64_t from, std::uint8_t kind, std::int32_t score);

// Four times the first team's value, at most 36000; 6000 without a first team.
Ported<std::int32_t> club_team_value(const reader::MemorySource& source, std::uint64_t club);

// The float constant of the game module at reference RVA `rva`.
Ported<float> read_k_f32(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t rva);

// The person's contract (null for none) and whether it is the plain contract.
struct PersonContract {
    bool plain = false;
    std::uint64_t contract = 0;
    bool operator==(const PersonContract&) const = default;
};

// On the person base (the base at byte 8 of the person's table).
Ported<PersonContract> person_contract(const reader::MemorySource& source, std::uint64_t person_base,
                                       std::uint64_t module_base);

// Whether the contract holds a clause of type `type`.
Ported<bool> contract_has_clause(const reader::MemorySource& source, std::uint64_t contract,
                                 std::uint8_t type);

// Whether `team` (0 for none) is a club team with its club set.
Ported<bool> team_has_club(const reader::MemorySource& source, std::uint64_t team);

// Whether the competition of the club's first team has id 11.
Ported<bool> team0_competition_is_11(const reader::MemorySource& source, std::uint64_t club);

// Days from the date at person base +0xfc to today (mid-year of G 0x57e4130's year on a date-less game).
Ported<std::int32_t> days_since_person_date(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t person_base);

// The person's team (0 for none) through his contract, his own team slot or his job.
Ported<std::uint64_t> person_team(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t person_base);

// Whether the context's person, 30 or older, plays in competition 11 at a low SCORE level or came from a
// club of competition 11 less than 1441 days ago; `club` (0 for none) must itself play in competition 11.
Ported<bool> person_competition_team(const reader::MemorySource& source, const EvalContext& context,
                                     std::uint64_t club);

} // namespace tessary::interest27::native
