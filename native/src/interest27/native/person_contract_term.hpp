#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The club evaluator's contract term of a person under contract: the person's standing against the level
// the game derives from his current contract, scaled by his flag, his contract clauses and his current club;
// and the routines the term and the contract's level read. A person without a contract is handed to the
// contract clauses term. Game memory is only read.
//
// The team-and-person grade of a contract (0..10) is eval_contract_team_person of contract_checks.hpp.
namespace tessary::interest27::native {

// The score after the contract term: `cur` the person's current club (0: none), `contract` his current
// contract (0: none), `score` the running score. The context's mode and fifth argument are the term's two
// level bytes.
Ported<std::int32_t> eval_person_contract(const reader::MemorySource& source, const EvalContext& context,
                                          std::uint64_t cur, std::uint64_t contract, std::int32_t score);

// The contract term itself for the level bytes `d` and `e`, before the person's flag, his clauses and the
// current club scale it. `contract` must not be null (it refuses otherwise).
Ported<std::int32_t> eval_contract_team_k(const reader::MemorySource& source, const EvalContext& context,
                                          std::uint8_t d, std::uint64_t contract, std::uint8_t e);

// Whether the person object `person` counts as young (under 22 at the context's date), once the first team
// of `club` (0: none) shows no youth-competition entry the port does not carry out.
Ported<bool> youth_test(const reader::MemorySource& source, const EvalContext& context, std::uint64_t person,
                        std::uint64_t club);

// Whether the `count` 8-byte clauses from `begin` hold one of `type`: the first match, replaced by a later
// one of a replacement type while the match's value (+4) is not negative.
Ported<bool> clause_list_has_type(const reader::MemorySource& source, std::uint64_t begin,
                                  std::uint64_t count, std::uint8_t type);

// Whether a current club always counts: by its id, or by its first team's standing above 9499.
Ported<bool> current_club_counts(const reader::MemorySource& source, std::uint64_t club);

// The oracle's choice whether the undated history-ring item `item` of grade `grade` ends the walk over the
// ring; when it does, a `level` above 7 is lowered to 8.
Ported<bool> ring_item_choice(const reader::MemorySource& source, std::uint8_t& level, std::uint64_t item,
                              std::int8_t grade);

// The rater's squad-status estimate of the context's person for `team` (0: none), computed by the score
// cache in its compare mode with the production rater operations.
Ported<std::uint8_t> squad_status_estimate(const reader::MemorySource& source, const EvalContext& context,
                                           std::uint64_t team);

// Bit 0 of the contract's +0x57 or bit 3 of a second read of it, behind the class check of slot 0x120.
Ported<bool> contract_57_bits_0_3(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t contract);

// The byte +0x54 behind the class check of slot 0xf8 (0x319ad0), refusing with the bare slot label
// "contract vt+0xf8" (contract_byte_54 of contract_accessors.hpp names it "...: untranscribed class"); the
// bytes +0x57 and +0xc3 of this form are contract_byte_57 and contract_byte_c3 of contract_checks.hpp.
Ported<std::uint8_t> contract_level_byte_54(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t contract);

// The team's current competition: team +0x58 ("team +0x58"), or team +0x50 ("team +0x50") when that is 0.
Ported<std::uint64_t> team_current_competition(const reader::MemorySource& source, std::uint64_t team);

// The f32 of the game module at the reference RVA `rva` ("float constant").
Ported<float> global_f32(const reader::MemorySource& source, std::uint64_t module_base, std::uint32_t rva);

// The age of the context's person at the context's date.
Ported<std::uint8_t> context_person_age(const reader::MemorySource& source, const EvalContext& context);

} // namespace tessary::interest27::native
