#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The small club, team, competition and contract tests that Gate 1's club walk asks of the game. Each
// answers what the game's routine answers, or refuses with the label of the game branch it does not follow.
// Ids are the signed 32-bit values at an object + 0xc; every field is read where the game reads it, so a
// field used twice is read twice. Reads fail with "G1 read" unless a routine names another label.
namespace tessary::interest27::native {

// Labels of the two jump tables whose targets are not among the known ones.
inline constexpr Refusal G1_AGE_LIMIT_TARGET{"G1 uncovered jump-table target in 0x11af9e0"};
inline constexpr Refusal G1_KIND_LIST_TARGET{"G1 uncovered jump-table target in 0x2457930"};

// Whether the club's id lies in the band of ids the game lets through.
Ported<bool> g1_club_id_filter(const reader::MemorySource& source, std::uint64_t club);

// The team's age limit: 21 or 100, chosen through the game's jump table at K 0x4de2f7c.
Ported<std::int8_t> g1_team_age_limit(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t team);

// Whether the competition-like object L passes the game's check against G 0x5820e58.
Ported<bool> g1_competition_check(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t object);

// Whether the side object P of a team passes the game's check.
Ported<bool> g1_team_object_check(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t object);

// The object that the nation-like object V holds in the given slot (never 0).
Ported<std::uint64_t> g1_nation_slot_object(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t nation, std::uint8_t slot);

// The person's slot 0x3b8 on a sub-object: the contract slots check of its second virtual base against
// the club. Always 0 when it answers.
Ported<std::uint64_t> g1_person_slot_3b8(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t sub_object, std::uint64_t club);

// The contracts held in the slots below H against the club. Always 0 when it answers.
Ported<std::uint64_t> g1_contract_slots_check(const reader::MemorySource& source, std::uint64_t module_base,
                                              std::uint64_t holder, std::uint64_t club);

// One contract against the club T; a kind-3 contract with another owner passes only when `allow_kind_3`.
Ported<void> g1_contract_club_check(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t club, std::uint64_t contract, bool allow_kind_3);

// The indices listed below H against the game's singleton offer table at G 0x580ff30. Always false
// when it answers.
Ported<bool> g1_singleton_index_check(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t holder);

// The player's slot 0x430 on the full person object A against the club CT.
Ported<bool> g1_player_slot_430_check(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t person, std::uint64_t club);

// The entry of P's competition that the game picks by the competition's +0x31 byte.
Ported<std::uint64_t> g1_team_50_entry(const reader::MemorySource& source, std::uint64_t object);

// Whether every element of the vector (begin, end) at V has a kind the game's jump table at K 0x4f050b0
// lets through. Always true when it answers.
Ported<bool> g1_jump_kind_list(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t vector);

} // namespace tessary::interest27::native
