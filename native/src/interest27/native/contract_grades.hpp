#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The competition of the other club a person's move is weighed against, and the grade, 0 to 10, the game
// gives a contract from its bytes, the person's rating and age and a per-type table of the game.
namespace tessary::interest27::native {

// The contract types the per-type grade table covers (the table is indexed by type - 1).
inline constexpr std::uint8_t GRADE_TABLE_FIRST_TYPE = 1;
inline constexpr std::uint8_t GRADE_TABLE_LAST_TYPE = 22;
// Ages below this count as young.
inline constexpr std::uint8_t YOUNG_BELOW_AGE = 22;

// The competition of `other_club` the move is weighed against, or 0 when there is none to weigh. With
// `comp_known` set, `other_comp` is the competition the caller knows of; its season decides whether the
// other club's best cup is taken.
Ported<std::uint64_t> other_club_competition(const reader::MemorySource& source, const EvalContext& context,
                                             std::uint64_t other_club, std::uint8_t fifth_argument,
                                             std::uint64_t other_comp, bool comp_known);

// The contract's grade: its person's grade, raised to the table's grade of the contract's type.
Ported<std::uint8_t> contract_grade(const reader::MemorySource& source, const EvalContext& context,
                                    std::uint64_t contract);

// The grade from the contract's bytes, its person's rating and age alone; 0 without a person.
Ported<std::uint8_t> contract_person_grade(const reader::MemorySource& source, const EvalContext& context,
                                           std::uint64_t contract);

// Whether the person is younger than 22 on the context's date; first, for a club whose first team plays
// in competition 40 while the game is in its ordinary date mode, the branch of that competition that is
// not ported refuses.
Ported<bool> under_22_check(const reader::MemorySource& source, const EvalContext& context,
                            std::uint64_t person, std::uint64_t club);

// Whether today lies between three days before the start of the competition's season and the two-thirds
// point of that season.
Ported<bool> competition_in_season(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t competition);

// The team's cup of the best reputation among its competitions, 0 when it has none.
Ported<std::uint64_t> team_best_competition(const reader::MemorySource& source, std::uint64_t team);

} // namespace tessary::interest27::native
