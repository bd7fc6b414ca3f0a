#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's weighing of a club's level against a candidate's ability for the person evaluator: the club's
// level, raised to a floor and scaled by its nation, competition and the time since the candidate's last
// move, less what the club's rater believes the candidate is worth, scaled and added to the running value.
// Beside it, the competition tests and constant readers it is built from.
namespace tessary::interest27::native {

// The caller's record of what the game routine 0xec1620 answers for the evaluation's person and club:
// validity 1 with value 1 means it is known to answer yes. The caller keeps it between its steps; the
// manager level path refreshes it in place.
struct ManagerFlagPair {
    std::int32_t validity = 0;
    std::int32_t value = 0;
    bool operator==(const ManagerFlagPair&) const = default;
};

// `u` plus the club-level term for the context's person and club; `u` itself below −99999. `flags` holds
// what the club's nation finance test answered before; it is asked again when `flags` holds (1, 0), and
// the answer written back.
Ported<std::int32_t> manager_level_path(const reader::MemorySource& source, const EvalContext& context,
                                        ManagerFlagPair& flags, std::int32_t u);

// Whether the club's first team plays competition 40 at an entry of non-negative standing, else what
// club_comp_flag_fallback answers.
Ported<bool> club_comp_flag(const reader::MemorySource& source, std::uint64_t module_base,
                            std::uint64_t club);

// Whether the club's first team plays competition 129985 at a non-negative entry, or competition
// 2000129935 at one.
Ported<bool> club_comp_flag_fallback(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t club);

// Whether the competition's current entry has a negative standing byte.
Ported<bool> comp_entry_negative(const reader::MemorySource& source, std::uint64_t competition);

// The manager of the first team: the address of his sub-object (the base at "manager vbtable[4]", its
// slot 0x6a0 checked) less its vtordisp, or nothing without a manager. A non-zero team0 +0x28 leads into a
// routine that is not carried out.
Ported<std::optional<std::uint64_t>> first_team_manager(const reader::MemorySource& source,
                                                        std::uint64_t module_base, std::uint64_t team0);

// The single and double constants of the game module at reference RVA `rva`.
Ported<float> read_k_tthr(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t rva);
Ported<double> read_k_dbl(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t rva);

// Whether the candidate's attribute byte +0x150 is 15 or more.
Ported<bool> person_c150_flag(const reader::MemorySource& source, std::uint64_t candidate,
                              std::uint64_t module_base);

} // namespace tessary::interest27::native
