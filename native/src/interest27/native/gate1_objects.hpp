#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Gate 1's stand-ins for the game's virtual calls and global reads. Each operation reads an object's table
// slot afresh, recognises the game's implementation there by its reference-build RVA and does what that
// implementation does, or refuses with its own "G1 ..." label. Nothing is cached: an operation called
// twice reads memory twice, as the game's code does.
namespace tessary::interest27::native {

// Gate 1's evaluation context: what its routines need besides the objects they are given.
struct Gate1Context {
    const reader::MemorySource* source = nullptr;
    std::uint64_t module_base = 0;
    std::uint16_t day = 0; // today's day word, as the verdict read it
    std::uint16_t year = 0;
};

// Labels of Gate 1's reads.
inline constexpr Refusal G1_READ{"G1 read"};
inline constexpr Refusal G1_VTABLE{"G1 vtable"};
inline constexpr Refusal G1_VTABLE_SLOT{"G1 vtable slot"};
inline constexpr Refusal G1_VBTABLE{"G1 vbtable"};
inline constexpr Refusal G1_GLOBAL{"G1 global"};
inline constexpr Refusal G1_IMPLAUSIBLE_COUNT{"G1 implausible element count"};

// The most elements Gate 1's own list walks accept.
inline constexpr std::uint64_t G1_MAX_ELEMENTS = 1'000'000;

// The game's current date as Gate 1's list and clause routines compare with it, one word at a time (the
// routines read them in different orders): the day word at G 0x57ca3b8, masked to 9 bits, and the year
// word at G 0x57ca3ba, each at its own translated address ("G1 read").
Ported<std::uint16_t> g1_today_day(const reader::MemorySource& source, std::uint64_t module_base);
Ported<std::uint16_t> g1_today_year(const reader::MemorySource& source, std::uint64_t module_base);

// A game object's id: the signed 32-bit value at +0xc ("G1 read").
Ported<std::int32_t> g1_object_id(const reader::MemorySource& source, std::uint64_t object);

// The byte of the game global at reference RVA `rva`.
Ported<std::uint8_t> g1_global_u8(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t rva);

// Success when the object's slot holds the function at reference RVA `expected`; otherwise `label`.
Ported<void> g1_expect_virtual_target(const reader::MemorySource& source, std::uint64_t object,
                                      std::uint64_t slot_offset, std::uint64_t module_base,
                                      std::uint64_t expected, Refusal label);

// The reference-build RVA of the function in an object's table slot, read as Gate 1 reads every slot:
// the table pointer ("G1 vtable"), then the slot ("G1 vtable slot").
Ported<std::uint64_t> g1_slot_target(const reader::MemorySource& source, std::uint64_t object,
                                     std::uint64_t slot_offset, std::uint64_t module_base);

// The two person families by where their virtual-base table pointer lies below the vtordisp-adjusted
// sub-object.
inline constexpr std::uint64_t G1_LAYOUT_A_VBPTR = 0x280;
inline constexpr std::uint64_t G1_LAYOUT_B_VBPTR = 0x378;
// The second virtual base VB2 of a person sub-object of the family whose vbptr lies `vbptr_distance`
// below it ("G1 read" throughout).
Ported<std::uint64_t> g1_layout_vbase2(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t vbptr_distance);

// The person calls, on a person sub-object S (person_vbase4 of the person).
// The full object O through slot 0x650 or 0x680.
Ported<std::uint64_t> g1_person_full_object(const reader::MemorySource& source, std::uint64_t sub_object,
                                            std::uint64_t module_base, std::uint64_t slot);
Ported<std::uint64_t> g1_person_slot_1c8(const reader::MemorySource& source, std::uint64_t sub_object,
                                         std::uint64_t module_base);
Ported<std::uint64_t> g1_person_team(const reader::MemorySource& source, std::uint64_t sub_object,
                                     std::uint64_t module_base);
// The address of the index'th 16-byte entry of the person's player list (no bounds check).
Ported<std::uint64_t> g1_player_list_entry(const reader::MemorySource& source, std::uint64_t sub_object,
                                           std::uint64_t module_base, std::uint64_t index);
Ported<std::uint64_t> g1_player_list_count(const reader::MemorySource& source, std::uint64_t sub_object,
                                           std::uint64_t module_base);
// The person's contract when its kind is 0, else 0.
Ported<std::uint64_t> g1_plain_contract(const reader::MemorySource& source, std::uint64_t sub_object,
                                        std::uint64_t module_base);
Ported<std::uint64_t> g1_person_contract(const reader::MemorySource& source, std::uint64_t sub_object,
                                         std::uint64_t module_base);
Ported<std::uint64_t> g1_person_club(const reader::MemorySource& source, std::uint64_t sub_object,
                                     std::uint64_t module_base);
Ported<std::uint64_t> g1_person_slot_3e0(const reader::MemorySource& source, std::uint64_t sub_object,
                                         std::uint64_t module_base);
Ported<std::uint64_t> g1_person_slot_3f0(const reader::MemorySource& source, std::uint64_t sub_object,
                                         std::uint64_t module_base);
Ported<bool> g1_person_slot_4d0(const reader::MemorySource& source, std::uint64_t sub_object,
                                std::uint64_t module_base);
Ported<std::uint64_t> g1_person_slot_660(const reader::MemorySource& source, std::uint64_t sub_object,
                                         std::uint64_t module_base);
// The person's second virtual base VB2.
Ported<std::uint64_t> g1_person_vbase2(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base);

// Kind constants of history entries, offers and contracts.
Ported<std::uint8_t> g1_history_kind(const reader::MemorySource& source, std::uint64_t entry,
                                     std::uint64_t module_base);
Ported<std::uint8_t> g1_offer_kind(const reader::MemorySource& source, std::uint64_t offer,
                                   std::uint64_t module_base);
Ported<std::uint8_t> g1_contract_kind(const reader::MemorySource& source, std::uint64_t contract,
                                      std::uint64_t module_base);

// Whether a contract type byte is one of the sixteen listed types.
bool g1_listed_contract_type(std::uint8_t type);

// The person's age in whole years on the context's date.
Ported<std::uint8_t> g1_person_age(const Gate1Context& context, std::uint64_t sub_object);

Ported<bool> g1_list_c0_nonempty(const reader::MemorySource& source, std::uint64_t object);
// The team's +0x58 object, or its +0x50 one when that is null.
Ported<std::uint64_t> g1_team_58_or_50(const reader::MemorySource& source, std::uint64_t team);

} // namespace tessary::interest27::native
