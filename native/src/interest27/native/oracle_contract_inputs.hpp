#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Whether the candidate person, under contract with a club, is in the state in which the club's interest
// takes in the person's value C +0x260: the game's globals, the person, the contract, the contract's club,
// the person's club-table indices and the contract's history ring decide. Game memory is only read; every
// branch of the game that is not followed here refuses naming the game instruction.
namespace tessary::interest27::native {

// The window check handed in: (source, context, club, person, holder) -> whether the window lets the club
// take the person on. Its caller passes transfer_window_check.
using ContractWindowCheck =
    std::function<Ported<bool>(const reader::MemorySource&, const EvalContext&, std::uint64_t club,
                               std::uint64_t person, std::uint64_t holder)>;

// The ring-item code that matches, besides the matching types.
inline constexpr std::uint16_t CONTRACT_RING_MATCH_CODE = 648;

// Whether the person `person`'s contract state adds the person's value to the club's interest.
Ported<bool> oracle_contract_inputs(const reader::MemorySource& source, const EvalContext& context,
                                    std::uint64_t person, const ContractWindowCheck& window_check);

// The tail of oracle_contract_inputs: never true. It refuses where the game would go on into code that is
// not followed here and otherwise answers false. `v` is the contract kind's byte of the game's table.
Ported<bool> contract_club_gate(const reader::MemorySource& source, const EvalContext& context,
                                std::uint64_t person, std::uint8_t v,
                                const ContractWindowCheck& window_check);

// The club of the contract's team (+0x10), nothing when the contract has no team or the team is not tied to
// a club.
Ported<std::optional<std::uint64_t>> contract_team_club(const reader::MemorySource& source,
                                                        std::uint64_t contract);

// Passes when the person's +0xf8 pair is empty or absent; refuses where the game would go on.
Ported<void> c_f8_pair_check(const reader::MemorySource& source, std::uint64_t person);

} // namespace tessary::interest27::native
