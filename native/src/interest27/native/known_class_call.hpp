#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "interest27/native/game_memory.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's virtual calls on the classes the port knows, answered without running game code: the slot's
// target is read out of the object's table, taken back to the reference build and recognised by its
// reference RVA; for each implementation known, what it computes is reproduced (most often a field read at
// a fixed place relative to the object, through the class's vtordisp and virtual-base table). Any other
// implementation, and a target the running build cannot take back, refuses with the call's
// untranscribed-class label. Also here: the game's switch tables, whose case targets are recognised the
// same way, and the club of a team. Nothing is written and nothing is recorded, except the first
// untranslated table RVA that to_build_rva notes for the thread.
//
// The person calls take a person sub-object P: the address of the vtable pointer the call is made
// through. The signed 32-bit value at P - 4 is its vtordisp; X = P - vtordisp.
namespace tessary::interest27::native {

// ---- Person calls: (source, P, module base) ----

// Slot 0x1c8: the 64-bit field the two person families keep behind their virtual-base table.
Ported<std::uint64_t> person_vcall_1c8(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base);
// The slot-0x1c8 call under the name its first callers know it by.
Ported<std::uint64_t> known_class_call(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base);
// Slot 0x230: a 64-bit field (callers take it as a club).
Ported<std::uint64_t> person_vcall_230(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base);
// Slot 0x228: the person's team, 0 for none.
Ported<std::uint64_t> person_vcall_228(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base);
// Slot 0x5a0: one byte.
Ported<std::uint8_t> person_vcall_5a0(const reader::MemorySource& source, std::uint64_t sub_object,
                                      std::uint64_t module_base);
// Slot 0x680: the complete object's address; nothing is read beyond the vtordisp and the slot.
Ported<std::uint64_t> person_vcall_680(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base);
// Slot 0x4d0: true for both known classes (no vtordisp is read).
Ported<bool> person_vcall_4d0(const reader::MemorySource& source, std::uint64_t sub_object,
                              std::uint64_t module_base);
// Slot 0x3f0: what the person's job holds at +0x10, 0 without a job (no vtordisp is read here).
Ported<std::uint64_t> person_vcall_3f0(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base);

// ---- Contract calls ----

// Slot 0x88 of a contract: false for the one known class.
Ported<bool> contract_vcall_88(const reader::MemorySource& source, std::uint64_t contract,
                               std::uint64_t module_base);

// The team the person is attached to, through his contract (P + 0x80) or, without one, his team and job;
// `base` is the person's base object (the base at byte 8 of his table, plus 8).
Ported<std::uint64_t> contract_vcall_slots(const reader::MemorySource& source, std::uint64_t base,
                                           std::uint64_t module_base);

// ---- Slots, switch tables and teams ----

// The reference RVA of the function in the object's slot (UNTRANSLATED_REFERENCE_RVA when the running
// build cannot take it back), both reads under `label`; the caller compares it. One routine with the
// access layer's virtual_target.
inline Ported<std::uint64_t> virtual_slot_rva(const reader::MemorySource& source, std::uint64_t object,
                                              std::uint64_t slot_offset, std::uint64_t module_base,
                                              Refusal label) {
    return virtual_target(source, object, slot_offset, module_base, label);
}

// The reference RVA of case `index` of the game switch whose table of 32-bit entries, each relative to
// the table, lies at reference RVA `table_rva`. A table the build cannot translate reads at the forward
// miss and refuses "jump table"; a case target it cannot take back gives UNTRANSLATED_REFERENCE_RVA.
// `label` names the entry's read where a routine gives the table a label of its own.
Ported<std::uint64_t> jump_table_case(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t table_rva, std::uint32_t index,
                                      Refusal label = "jump table");

// The reference RVA of case `index` of the club record switch (its table at 0x4e9cb44).
Ported<std::uint64_t> club_record_jump_table(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint32_t index);

// The team's own club: 0 for no team and for a team whose +0x2f says it has none.
Ported<std::uint64_t> read_team_club(const reader::MemorySource& source, std::uint64_t team);

// ---- The calls staff selection meets: (source, module base, object) ----

// A known implementation of a slot whose call answers an object: `below` set, the object less its
// vtordisp less `below`; none, 0 without reading anything more.
struct KnownCast {
    std::uint64_t rva = 0;
    std::optional<std::uint64_t> below;
};

// The call of `slot` (both reads under `slot_label`) by the class of its target; an unknown class refuses
// with `untranscribed`. The vtordisp is read, after the slot, only for a class that casts.
Ported<std::uint64_t> known_class_cast(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t object, std::uint64_t slot, Refusal slot_label,
                                       Refusal untranscribed, std::span<const KnownCast> known);

Ported<bool> person_vcall_1a8(const reader::MemorySource& source, std::uint64_t module_base,
                              std::uint64_t object);
Ported<bool> person_vcall_508(const reader::MemorySource& source, std::uint64_t module_base,
                              std::uint64_t object);
Ported<std::uint64_t> person_vcall_658(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t object);
Ported<std::uint64_t> person_vcall_698(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t object);
Ported<std::uint64_t> person_vcall_6a0(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t object);
// A contract's (or job's) type byte +0x26, its 64-bit +0xa0 and its byte +0xc2, each behind its slot.
Ported<std::uint8_t> contract_vcall_50(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t contract);
Ported<std::uint64_t> contract_vcall_58(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t contract);
Ported<std::uint8_t> contract_vcall_68(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t contract);

} // namespace tessary::interest27::native
