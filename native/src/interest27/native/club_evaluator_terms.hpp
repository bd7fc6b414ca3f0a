#pragma once

#include <cstdint>

#include "interest27/native/club_first_team.hpp"
#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The small terms of the club evaluator: the club of the person's team, the competition of a club's first
// team, the score terms of the current club's finance flag and first-team objectives and of the human
// manager's job, the penalty of a recent move in the contract's history ring, and the person's 16-bit value
// +0x260. Each reads game memory only and gives its value or the refusal of the first read or class it
// cannot follow. Sums and products wrap at 32 bits as the game's do.
namespace tessary::interest27::native {

// A score term's answer and whether it applied.
struct AppliedScore {
    std::int32_t score = 0;
    bool applied = false;
    bool operator==(const AppliedScore&) const = default;
};

// The switch the ring term asks whether a ring entry's code counts (the club evaluator's slot 17).
using RingCodeCheck = Ported<bool> (*)(const reader::MemorySource& source, const EvalContext& context,
                                       std::uint16_t code);

// The club of the team of the person base `b8` (the base at byte 4 of the person's table, plus 8): his own
// team's club, else his contract team's; 0 for none.
Ported<std::uint64_t> person_team_club(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t b8);

// The object a person's getter reaches from `v`: back by its vtordisp and `a` to a virtual-base table,
// whose byte 8 is added to the address back by the vtordisp and `b`.
Ported<std::uint64_t> getter_object(const reader::MemorySource& source, std::uint64_t v, std::uint64_t a,
                                    std::uint64_t b);

// The competition of the club's first team (its +0x50), 0 without a first team or without a club of it.
Ported<std::uint64_t> club_first_team_competition(const reader::MemorySource& source, std::uint64_t club);

// s raised by the person's value at K 0x4c42134 when the current club's finance object has its flag set
// (1 or 2, at the offset of the active build profile).
Ported<AppliedScore> cur_finance_flag_term(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t person, std::uint64_t current, std::int32_t s);

// s raised by the person's value at K 0x4c074f4 when the current club's first team has an open objective of
// kind 94 (else 95) in its manager details.
Ported<std::int32_t> club_objectives_term(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t person, std::uint64_t current, std::int32_t s);

// s moved by the job level of the evaluated club's human first-team manager through the game's jump table
// 0x50466b4; the mode globals G 0x581c351 and G 0x581c350 leave s unchanged outside their modes.
Ported<std::int32_t> human_manager_mode_term(const reader::MemorySource& source, const EvalContext& context,
                                             std::int32_t s);

// The penalty of a move less than 30 days ago recorded in the contract's history ring: the newest undated
// entry of type 13, 22 or 36 decides; `p` is the person's base at byte 8 of his table.
Ported<AppliedScore> contract_ring_term(const reader::MemorySource& source, const EvalContext& context,
                                        RingCodeCheck check, std::uint64_t p, std::uint64_t contract,
                                        std::int32_t s);

// The game float at reference RVA `rva` times the person's i16 C +0x260, in single precision, converted
// saturating.
Ported<std::int32_t> k_times_c260(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t person, std::uint64_t rva);

// The person's i16 C +0x260, widened.
Ported<std::int32_t> person_c260(const reader::MemorySource& source, std::uint64_t person);

} // namespace tessary::interest27::native
