#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The club evaluator's hooks over the candidate (the context's person), the evaluated club (the context's
// club) and the candidate's current club `current`, and the small readers they share. Each hook gives the
// neutral value in every case carried out here and refuses where the game goes on into a branch that is
// not.
namespace tessary::interest27::native {

// The game's fixed list of special team ids, in ascending order.
std::span<const std::uint32_t> special_team_ids();

// The special team hook: 0, or a refusal for a special team of a club whose nation entry is marked.
Ported<std::int32_t> special_team_hook(const reader::MemorySource& source, const EvalContext& context,
                                       std::uint64_t current);

// 0, or -100000 when a candidate of another nation would step down from a stronger competition.
Ported<std::int32_t> nation_reputation_veto(const reader::MemorySource& source, const EvalContext& context,
                                            std::uint64_t current);

// False, or a refusal where the game looks further into the current club's lists.
Ported<bool> club_list_guard(const reader::MemorySource& source, const EvalContext& context,
                             std::uint64_t current);

// The score, or a refusal for a candidate of 17 or younger; a score below -100000 comes back at once.
Ported<std::int32_t> youth_guard(const reader::MemorySource& source, const EvalContext& context,
                                 std::uint64_t current, std::int32_t score);

// Bit 1 of the candidate's plain contract's byte +0x2a; false without a contract or a current club.
Ported<bool> contract_flag_hook(const reader::MemorySource& source, const EvalContext& context,
                                std::uint64_t current);

// False once the candidate's slot holds `expected`, unless the candidate's list holds an entry.
Ported<bool> person_list_guard(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t candidate, std::uint64_t slot, std::uint64_t expected,
                               Refusal label);

// The nation entry of the competition a team plays in, when the game's modes use one.
Ported<std::optional<std::uint64_t>> team_nation_entry(const reader::MemorySource& source,
                                                       std::uint64_t module_base, std::uint64_t team);

// The team's manager, 0 when it has none.
Ported<std::uint64_t> team_manager(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t team);

// Contract bytes +0xc3 and +0x57, read once the contract's class is the plain one.
Ported<std::uint8_t> contract_c3(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t contract);
Ported<std::uint8_t> contract_57(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t contract);

// What the end date's reads are called in a refusal: the routines that read a contract's end date name
// its class check and the game's date dword each in their own words.
struct ContractEndLabels {
    Refusal class_check;
    Refusal date_dword;
};

// The contract's end date: its stored date, or today's date a year on when its byte +0x2b has bit 3 set.
Ported<GameDate> contract_end_date(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t contract);
// The same, its refusals under the given labels.
Ported<GameDate> contract_end_date_as(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t contract, const ContractEndLabels& labels);

} // namespace tessary::interest27::native
