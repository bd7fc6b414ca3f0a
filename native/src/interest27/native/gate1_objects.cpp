/*
 * Works out what virtual calls on the game's objects would give, without running game code. It
 * reads the function address in a vtable slot, takes it back to the reference build and looks it
 * up in a table of known functions; the row found tells the constant returned, the behaviour to
 * follow or the layout of the class. With the layout known, the sub-object's address leads through
 * the vtordisp and the virtual-base table to the wanted fields. An address that no row holds gives
 * a refusal, so fields are not read with a guessed layout.
 */
#include "interest27/native/gate1_objects.hpp"

#include <array>
#include <ranges>
#include <span>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace calls {

// Addresses here are relative to the module in the reference build and go through to_build_rva
// before use. The day and year words are neighbours, two bytes apart.
constexpr std::uint64_t TODAY_DAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;
// The date the game's age routine checks before it looks at the birth date.
constexpr std::uint64_t AGE_GUARD_DATE_RVA = 0x4bff83c;

// The two families of concrete person classes. They differ in where the object's virtual-base table
// pointer lies below the vtordisp-adjusted sub-object.
enum class PersonLayout : std::uint8_t { A, B };

constexpr std::uint64_t layout_constant(PersonLayout layout) {
    return layout == PersonLayout::A ? G1_LAYOUT_A_VBPTR : G1_LAYOUT_B_VBPTR;
}

// ---- Known implementations, each table in the order the targets are compared ----

struct LayoutTarget {
    // A reference-build address: dispatch converts the address it reads in the running build
    // before comparing.
    std::uint64_t rva;
    PersonLayout layout;
};

// A person slot whose two implementations differ only in the layout they read.
struct PersonSlot {
    // The byte offset into the function table, whose entries are eight bytes wide: 0x1c8 is 456,
    // so entry 57.
    std::uint64_t slot;
    std::array<LayoutTarget, 2> targets;
    Refusal label;
};

// One label for both slots, because g1_person_full_object also uses it for slots that have no
// table.
constexpr Refusal FULL_OBJECT_UNKNOWN{"G1 person vt 0x650/0x680: untranscribed class"};

constexpr PersonSlot FULL_OBJECT_650{
    0x650, {{{0x166cad0, PersonLayout::A}, {0x3b581b0, PersonLayout::B}}}, FULL_OBJECT_UNKNOWN};
constexpr PersonSlot FULL_OBJECT_680{
    0x680, {{{0x3b58210, PersonLayout::B}, {0x166cb30, PersonLayout::A}}}, FULL_OBJECT_UNKNOWN};
constexpr PersonSlot SLOT_1C8{0x1c8,
                              {{{0x166a980, PersonLayout::A}, {0x3b55b40, PersonLayout::B}}},
                              "G1 person vt 0x1c8: untranscribed class"};
constexpr PersonSlot SLOT_TEAM{0x228,
                               {{{0x166ab70, PersonLayout::A}, {0x3b55d30, PersonLayout::B}}},
                               "G1 person vt 0x228: untranscribed class"};
constexpr PersonSlot SLOT_LIST_ENTRY{0x2c0,
                                     {{{0x166af20, PersonLayout::A}, {0x3b560e0, PersonLayout::B}}},
                                     "G1 person vt 0x2c0: untranscribed class"};
constexpr PersonSlot SLOT_LIST_COUNT{0x2c8,
                                     {{{0x166af50, PersonLayout::A}, {0x3b56110, PersonLayout::B}}},
                                     "G1 person vt 0x2c8: untranscribed class"};
constexpr PersonSlot SLOT_PLAIN_CONTRACT{0x378,
                                         {{{0x166b630, PersonLayout::A}, {0x3b56890, PersonLayout::B}}},
                                         "G1 person vt 0x378: untranscribed class"};
constexpr PersonSlot SLOT_CONTRACT{0x3c0,
                                   {{{0x166b8a0, PersonLayout::A}, {0x3b56bb0, PersonLayout::B}}},
                                   "G1 person vt 0x3c0: untranscribed class"};
constexpr PersonSlot SLOT_CLUB{0x3d0,
                               {{{0x166b8f0, PersonLayout::A}, {0x3b56c00, PersonLayout::B}}},
                               "G1 person vt 0x3d0: untranscribed class"};
constexpr PersonSlot SLOT_3E0{0x3e0,
                              {{{0x166b9c0, PersonLayout::A}, {0x3b56cd0, PersonLayout::B}}},
                              "G1 person vt 0x3e0: untranscribed class"};
constexpr PersonSlot SLOT_4D0{0x4d0,
                              {{{0x166c040, PersonLayout::A}, {0x3b574b0, PersonLayout::B}}},
                              "G1 person vt 0x4d0: untranscribed class"};
constexpr PersonSlot SLOT_VBASE2{0x670,
                                 {{{0x166cb00, PersonLayout::A}, {0x3b581e0, PersonLayout::B}}},
                                 "G1 person vt 0x670: untranscribed class"};
// The birth-date slot the age routine reads.
constexpr PersonSlot SLOT_DOB{0x1b0,
                              {{{0x166a930, PersonLayout::A}, {0x3b55a70, PersonLayout::B}}},
                              "G1 person vt 0x1b0: untranscribed class"};

// Slots whose implementations are not tied to a layout: what each one does is its own.
enum class Slot3f0 : std::uint8_t { Nothing, CheckSecondBase };
struct Slot3f0Target {
    std::uint64_t rva;
    Slot3f0 behaviour;
};
constexpr std::uint64_t SLOT_3F0 = 0x3f0;
// The row names a behaviour, which g1_person_slot_3f0 carries out itself: Nothing gives 0 at once,
// CheckSecondBase reads one field first.
constexpr std::array<Slot3f0Target, 2> SLOT_3F0_TARGETS{{
    {0x5ff2e0, Slot3f0::Nothing},
    {0x1811c30, Slot3f0::CheckSecondBase},
}};
constexpr Refusal SLOT_3F0_UNKNOWN{"G1 person vt 0x3f0: untranscribed class"};

enum class Slot660 : std::uint8_t { Null, BelowSubObject };
struct Slot660Target {
    std::uint64_t rva;
    Slot660 behaviour;
};
constexpr std::uint64_t SLOT_660 = 0x660;
constexpr std::array<Slot660Target, 2> SLOT_660_TARGETS{{
    {0x5ff7a0, Slot660::Null},
    {0x1830ce0, Slot660::BelowSubObject},
}};
constexpr Refusal SLOT_660_UNKNOWN{"G1 person vt 0x660: untranscribed class"};

// Kind functions: each implementation returns one constant.
struct KindTarget {
    std::uint64_t rva;
    std::uint8_t kind;
};

constexpr std::uint64_t OFFER_KIND_SLOT = 0x70;
// The functions are not run: recognising the address is enough, since the constant each returns is
// written beside it.
constexpr std::array<KindTarget, 3> OFFER_KINDS{{{0xc28580, 10}, {0xc37640, 4}, {0x37e1550, 2}}};
constexpr Refusal OFFER_KIND_UNKNOWN{"G1 offer vt 0x70: untranscribed class"};

constexpr std::uint64_t CONTRACT_KIND_SLOT = 0x88;
constexpr std::array<KindTarget, 3> CONTRACT_KINDS{{{0x319a50, 0}, {0xc29f40, 2}, {0x38b3f50, 3}}};
constexpr Refusal CONTRACT_KIND_UNKNOWN{"G1 contract vt 0x88: untranscribed class"};

constexpr std::uint64_t HISTORY_KIND_SLOT = 0x20;
// The array size must match the rows: one row too many does not compile, while one too few would
// leave a zeroed row, address 0 with kind 0, at the end.
constexpr std::array<KindTarget, 24> HISTORY_KINDS{{
    {0xba5600, 5},   {0xc2e060, 10},  {0x114cbe0, 26}, {0x1d26b70, 7},  {0x1d26fd0, 4},  {0x1d27730, 1},
    {0x1d35510, 22}, {0x1d35570, 3},  {0x1d35730, 11}, {0x1d35d70, 6},  {0x1d36200, 25}, {0x1d36390, 0},
    {0x1d36450, 31}, {0x1d36a10, 8},  {0x1d36e30, 38}, {0x1d37a70, 52}, {0x1d382a0, 21}, {0x1d38aa0, 28},
    {0x1d391f0, 39}, {0x1d39860, 44}, {0x1d39d50, 46}, {0x1d39fb0, 47}, {0x1d3a480, 12}, {0x1d3b2e0, 62},
}};
constexpr Refusal HISTORY_KIND_UNKNOWN{"G1 history vt 0x20: untranscribed class"};

// The person's age routine: its own slot 0x130 function.
constexpr std::uint64_t AGE_SLOT = 0x130;
constexpr std::uint64_t AGE_FUNCTION_RVA = 0xfa79b0;

// Contract type bytes the game lists: pairs that differ only in the lowest bit.
constexpr std::array<std::uint8_t, 16> LISTED_CONTRACT_TYPES{4,  5,  6,  7,  8,  9,  24, 25,
                                                             66, 67, 68, 69, 70, 71, 84, 85};

// The one function a checked slot must hold.
struct ExpectedTarget {
    std::uint64_t rva;
};

// ---- Reads ----

Ported<std::int32_t> read_i32(const reader::MemorySource& source, std::uint64_t address) {
    // The bits are kept and reinterpreted, so 0xfffffff8 becomes -8.
    return static_cast<std::int32_t>(TRY(read_u32(source, address, G1_READ)));
}

// Widened to 64 bits with its sign before the addition, so 0x1000 displaced by -8 wraps round to
// 0xff8 and not to an address 4 GiB higher.
constexpr std::uint64_t displaced(std::uint64_t address, std::int32_t displacement) {
    return address + static_cast<std::uint64_t>(std::int64_t{displacement});
}

// The running-build RVA of the function in the object's slot: the table pointer, then the slot, each
// with its own label.
Ported<std::uint64_t> slot_build_rva(const reader::MemorySource& source, std::uint64_t object,
                                     std::uint64_t slot, std::uint64_t module_base) {
    std::uint64_t table = TRY(read_u64(source, object, G1_VTABLE));
    std::uint64_t target = TRY(read_u64(source, table + slot, G1_VTABLE_SLOT));
    // With the module at 0x7ff600000000, a target of 0x7ff60166cad0 gives 0x166cad0.
    return target - module_base;
}

// The first of `targets` (in order) that the slot holds, taken back to the reference build; none gives
// `label` and notes the slot's running-build RVA in the thread's target diagnostics.
template <class Targets>
Ported<const std::ranges::range_value_t<Targets>*>
dispatch(const reader::MemorySource& source, std::uint64_t object, std::uint64_t slot,
         std::uint64_t module_base, const Targets& targets, Refusal label) {
    std::uint64_t build_rva = TRY(slot_build_rva(source, object, slot, module_base));
    std::uint64_t reference_rva = to_reference_rva(build_rva);
    // The result points into the caller's table, so it lasts only as long as that table does; an
    // empty table goes straight to the refusal.
    for (const auto& target : targets)
        if (target.rva == reference_rva) return &target;
    target_diagnostics().note(build_rva);
    return refuse(label);
}

// Uses the function in the slot as the mark of the class: the slot is not called, only its address
// is matched, and an unknown one refuses before any field is read.
Ported<PersonLayout> person_layout(const reader::MemorySource& source, std::uint64_t sub_object,
                                   std::uint64_t module_base, const PersonSlot& slot) {
    const LayoutTarget* target =
        TRY(dispatch(source, sub_object, slot.slot, module_base, slot.targets, slot.label));
    return target->layout;
}

template <std::size_t N>
Ported<std::uint8_t> kind_of(const reader::MemorySource& source, std::uint64_t object, std::uint64_t slot,
                             std::uint64_t module_base, const std::array<KindTarget, N>& kinds,
                             Refusal label) {
    const KindTarget* target = TRY(dispatch(source, object, slot, module_base, kinds, label));
    return target->kind;
}

// The vtordisp-adjusted sub-object p = S - d.
Ported<std::uint64_t> adjusted_sub_object(const reader::MemorySource& source, std::uint64_t sub_object) {
    // The vtordisp is a signed 32-bit word just below the sub-object. With S at 0x2000, a value of
    // 0x10 gives 0x1ff0 and a value of -0x10 gives 0x2010; without the sign extension the second
    // would land far away.
    std::int32_t vtordisp = TRY(read_i32(source, sub_object - 4));
    return sub_object - static_cast<std::uint64_t>(std::int64_t{vtordisp});
}

// VB: where the object's virtual-base table pointer lies.
Ported<std::uint64_t> person_vb(const reader::MemorySource& source, std::uint64_t sub_object,
                                PersonLayout layout) {
    return TRY(adjusted_sub_object(source, sub_object)) - layout_constant(layout);
}

// VB2: the second virtual base, past VB by the displacement at byte 8 of VB's table.
Ported<std::uint64_t> person_vb2(const reader::MemorySource& source, std::uint64_t sub_object,
                                 PersonLayout layout) {
    return g1_layout_vbase2(source, sub_object, layout_constant(layout));
}

// The 64-bit field at VB2 + `offset` of a person whose slot told its layout.
Ported<std::uint64_t> vb2_field(const reader::MemorySource& source, std::uint64_t sub_object,
                                std::uint64_t module_base, const PersonSlot& slot, std::uint64_t offset) {
    // The order is fixed: the layout sets the distance to VB, VB's table gives VB2, and only then
    // is the field's address known.
    PersonLayout layout = TRY(person_layout(source, sub_object, module_base, slot));
    std::uint64_t vb2 = TRY(person_vb2(source, sub_object, layout));
    return read_u64(source, vb2 + offset, G1_READ);
}

// The person's second sub-object: the virtual base at byte 4 of VB2's table, past VB2's vbptr.
Ported<std::uint64_t> second_sub_object(const reader::MemorySource& source, std::uint64_t vb2) {
    // The result takes the place of a sub-object address: g1_person_club and g1_person_slot_3e0
    // pass it on to functions that read its own slots and vtordisp.
    return TRY(virtual_base(source, vb2, 8, 4, G1_VBTABLE)) + 8;
}

} // namespace calls
} // namespace

// Returns the address without comparing it with a table, so an unknown function is an ordinary
// result here and not a refusal.
Ported<std::uint64_t> g1_slot_target(const reader::MemorySource& source, std::uint64_t object,
                                     std::uint64_t slot_offset, std::uint64_t module_base) {
    return to_reference_rva(TRY(calls::slot_build_rva(source, object, slot_offset, module_base)));
}

// If the adjusted sub-object is 0x5000 and the distance 0x100, VB is 0x4f00; its first eight bytes
// point to the table, and a displacement of 0x40 at byte 8 gives 0x4f40. The displacement counts
// from VB itself, not from the sub-object.
Ported<std::uint64_t> g1_layout_vbase2(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t vbptr_distance) {
    std::uint64_t vb = TRY(calls::adjusted_sub_object(source, sub_object)) - vbptr_distance;
    std::uint64_t table = TRY(read_u64(source, vb, G1_READ));
    return calls::displaced(vb, TRY(calls::read_i32(source, table + 8)));
}

Ported<std::uint16_t> g1_today_day(const reader::MemorySource& source, std::uint64_t module_base) {
    std::uint16_t day = TRY(read_u16(source, module_base + to_build_rva(calls::TODAY_DAY_RVA), G1_READ));
    return static_cast<std::uint16_t>(day & GAME_DAY_MASK);
}

Ported<std::uint16_t> g1_today_year(const reader::MemorySource& source, std::uint64_t module_base) {
    return read_u16(source, module_base + to_build_rva(calls::TODAY_YEAR_RVA), G1_READ);
}

Ported<std::int32_t> g1_object_id(const reader::MemorySource& source, std::uint64_t object) {
    return calls::read_i32(source, object + 0xc);
}

Ported<std::uint8_t> g1_global_u8(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t rva) {
    return read_u8(source, module_base + to_build_rva(rva), G1_GLOBAL);
}

// Builds a table of one row so that a mismatch also goes through dispatch, which notes the address
// found before it refuses with the caller's label. The expected address is a reference-build one.
Ported<void> g1_expect_virtual_target(const reader::MemorySource& source, std::uint64_t object,
                                      std::uint64_t slot_offset, std::uint64_t module_base,
                                      std::uint64_t expected, Refusal label) {
    const std::array<calls::ExpectedTarget, 1> known{{{expected}}};
    TRY_VOID(calls::dispatch(source, object, slot_offset, module_base, known, label));
    return {};
}

// The slot picks the table, the table the layout, and the layout the distance to VB; the address
// returned lies eight bytes below VB. That step is the same for both layouts, as the differing
// part is already inside person_vb.
Ported<std::uint64_t> g1_person_full_object(const reader::MemorySource& source, std::uint64_t sub_object,
                                            std::uint64_t module_base, std::uint64_t slot) {
    std::span<const calls::LayoutTarget> targets;
    if (slot == calls::FULL_OBJECT_650.slot) targets = calls::FULL_OBJECT_650.targets;
    if (slot == calls::FULL_OBJECT_680.slot) targets = calls::FULL_OBJECT_680.targets;
    // Any other slot holds no implementation known here: it is read and refuses.
    const calls::LayoutTarget* target =
        TRY(calls::dispatch(source, sub_object, slot, module_base, targets, calls::FULL_OBJECT_UNKNOWN));
    return TRY(calls::person_vb(source, sub_object, target->layout)) - 8;
}

Ported<std::uint64_t> g1_person_slot_1c8(const reader::MemorySource& source, std::uint64_t sub_object,
                                         std::uint64_t module_base) {
    return calls::vb2_field(source, sub_object, module_base, calls::SLOT_1C8, 0x40);
}

// The team lies at a fixed distance from VB, not from VB2 as the contract does, so the
// virtual-base table is not read.
Ported<std::uint64_t> g1_person_team(const reader::MemorySource& source, std::uint64_t sub_object,
                                     std::uint64_t module_base) {
    calls::PersonLayout layout = TRY(calls::person_layout(source, sub_object, module_base, calls::SLOT_TEAM));
    std::uint64_t vb = TRY(calls::person_vb(source, sub_object, layout));
    return read_u64(source, vb + 0x128, G1_READ);
}

// The index must be below g1_player_list_count, which also deals with a null list by answering 0
// or refusing. Only the address is returned: index 3 is begin + 48, and the caller reads the
// entry's bytes. The list pointer is fetched again on each call.
Ported<std::uint64_t> g1_player_list_entry(const reader::MemorySource& source, std::uint64_t sub_object,
                                           std::uint64_t module_base, std::uint64_t index) {
    std::uint64_t list = TRY(calls::vb2_field(source, sub_object, module_base, calls::SLOT_LIST_ENTRY, 0x50));
    std::uint64_t begin = TRY(read_u64(source, list, G1_READ));
    return begin + 16 * index;
}

Ported<std::uint64_t> g1_player_list_count(const reader::MemorySource& source, std::uint64_t sub_object,
                                           std::uint64_t module_base) {
    calls::PersonLayout layout =
        TRY(calls::person_layout(source, sub_object, module_base, calls::SLOT_LIST_COUNT));
    std::uint64_t vb2 = TRY(calls::person_vb2(source, sub_object, layout));
    std::uint64_t list = TRY(read_u64(source, vb2 + 0x50, G1_READ));
    if (list == 0) {
        // A person without a list counts as having no entries in layout A, whereas layout B
        // refuses.
        if (layout == calls::PersonLayout::A) return std::uint64_t{0};
        return refuse("G1 uncovered block 0x3b56142");
    }
    std::uint64_t begin = TRY(read_u64(source, list, G1_READ));
    std::uint64_t end = TRY(read_u64(source, list + 8, G1_READ));
    // The span is shifted as a signed number and the count compared unsigned: a negative span is an
    // enormous count.
    auto count = static_cast<std::uint64_t>(static_cast<std::int64_t>(end - begin) >> 4);
    // A span of 40 bytes shifts to 2, dropping the remainder; -16 shifts to -1, which as an
    // unsigned number is far beyond the bound and refuses.
    if (count > G1_MAX_ELEMENTS) return refuse(G1_IMPLAUSIBLE_COUNT);
    return count;
}

// A result of 0 has two meanings, no contract at all or one of another kind, while a contract
// whose kind cannot be told refuses.
Ported<std::uint64_t> g1_plain_contract(const reader::MemorySource& source, std::uint64_t sub_object,
                                        std::uint64_t module_base) {
    std::uint64_t contract =
        TRY(calls::vb2_field(source, sub_object, module_base, calls::SLOT_PLAIN_CONTRACT, 0x80));
    if (contract == 0) return std::uint64_t{0};
    std::uint8_t kind = TRY(g1_contract_kind(source, contract, module_base));
    return kind == 0 ? contract : std::uint64_t{0};
}

// Takes the same field as g1_plain_contract but does not look at the kind, so a contract of any
// kind comes back.
Ported<std::uint64_t> g1_person_contract(const reader::MemorySource& source, std::uint64_t sub_object,
                                         std::uint64_t module_base) {
    return calls::vb2_field(source, sub_object, module_base, calls::SLOT_CONTRACT, 0x80);
}

// Prefers the team of a kind 0 contract and otherwise asks the second sub-object for its team;
// either way the club is the pointer at 0x30 of the team. Once a kind 0 contract is found the
// second route is closed, even if its team is null.
Ported<std::uint64_t> g1_person_club(const reader::MemorySource& source, std::uint64_t sub_object,
                                     std::uint64_t module_base) {
    calls::PersonLayout layout = TRY(calls::person_layout(source, sub_object, module_base, calls::SLOT_CLUB));
    std::uint64_t vb2 = TRY(calls::person_vb2(source, sub_object, layout));
    std::uint64_t contract = TRY(read_u64(source, vb2 + 0x80, G1_READ));
    if (contract != 0 && TRY(g1_contract_kind(source, contract, module_base)) == 0) {
        std::uint64_t team = TRY(read_u64(source, contract + 0x10, G1_READ));
        if (team == 0) return std::uint64_t{0};
        return read_u64(source, team + 0x30, G1_READ);
    }
    std::uint64_t second = TRY(calls::second_sub_object(source, vb2));
    std::uint64_t team = TRY(g1_person_team(source, second, module_base));
    // Tested before the layout, so a person of layout B without a team still gets 0 and only one
    // with a team refuses.
    if (team == 0) return std::uint64_t{0};
    if (layout == calls::PersonLayout::B) return refuse("G1 uncovered block 0x3b56c60");
    // The game asks for the team a second time.
    team = TRY(g1_person_team(source, second, module_base));
    return read_u64(source, team + 0x30, G1_READ);
}

// Takes the pointer at 0x18 of a kind 0 contract. Without such a contract it ends in a refusal or
// in g1_person_slot_3f0 on the second sub-object, which yields 0 or refuses, so a non-null answer
// can come only from the contract.
Ported<std::uint64_t> g1_person_slot_3e0(const reader::MemorySource& source, std::uint64_t sub_object,
                                         std::uint64_t module_base) {
    calls::PersonLayout layout = TRY(calls::person_layout(source, sub_object, module_base, calls::SLOT_3E0));
    std::uint64_t vb2 = TRY(calls::person_vb2(source, sub_object, layout));
    std::uint64_t contract = TRY(read_u64(source, vb2 + 0x80, G1_READ));
    if (contract != 0 && TRY(g1_contract_kind(source, contract, module_base)) == 0)
        return read_u64(source, contract + 0x18, G1_READ);
    std::uint64_t second = TRY(calls::second_sub_object(source, vb2));
    std::uint64_t team = TRY(g1_person_team(source, second, module_base));
    if (team == 0) return g1_person_slot_3f0(source, second, module_base);
    if (layout == calls::PersonLayout::B) return refuse("G1 uncovered block 0x3b56d30");
    std::uint64_t current = TRY(read_u64(source, vb2 + 0x80, G1_READ));
    std::uint64_t other = TRY(read_u64(source, vb2 + 0x88, G1_READ));
    if (other == 0) return refuse("G1 uncovered block 0x166ba5b");
    // The pointer in other is followed only if current is 0, and the null test above has to stand
    // before it.
    if (current == 0 && TRY(read_u64(source, other, G1_READ)) == 0)
        return refuse("G1 uncovered block 0x166ba3e");
    return g1_person_slot_3f0(source, second, module_base);
}

// Both known functions end in 0 or a refusal: the second first makes sure that the pointer at 0x80
// of the second virtual base is null.
Ported<std::uint64_t> g1_person_slot_3f0(const reader::MemorySource& source, std::uint64_t sub_object,
                                         std::uint64_t module_base) {
    const calls::Slot3f0Target* target = TRY(calls::dispatch(
        source, sub_object, calls::SLOT_3F0, module_base, calls::SLOT_3F0_TARGETS, calls::SLOT_3F0_UNKNOWN));
    if (target->behaviour == calls::Slot3f0::Nothing) return std::uint64_t{0};
    // The same steps as g1_layout_vbase2 with a distance of 0x100, written out: table pointer,
    // signed displacement at byte 8, then the base.
    std::uint64_t below = TRY(calls::adjusted_sub_object(source, sub_object)) - 0x100;
    std::uint64_t table = TRY(read_u64(source, below, G1_READ));
    std::int32_t displacement = TRY(calls::read_i32(source, table + 8));
    std::uint64_t field = TRY(read_u64(source, calls::displaced(below, displacement) + 0x80, G1_READ));
    if (field != 0) return refuse("G1 uncovered block 0x1811c59");
    return std::uint64_t{0};
}

// Both known functions answer true whatever the layout, so the lookup serves only to refuse for a
// class that is not in the table.
Ported<bool> g1_person_slot_4d0(const reader::MemorySource& source, std::uint64_t sub_object,
                                std::uint64_t module_base) {
    TRY_VOID(calls::person_layout(source, sub_object, module_base, calls::SLOT_4D0));
    return true;
}

Ported<std::uint64_t> g1_person_slot_660(const reader::MemorySource& source, std::uint64_t sub_object,
                                         std::uint64_t module_base) {
    const calls::Slot660Target* target = TRY(calls::dispatch(
        source, sub_object, calls::SLOT_660, module_base, calls::SLOT_660_TARGETS, calls::SLOT_660_UNKNOWN));
    if (target->behaviour == calls::Slot660::Null) return std::uint64_t{0};
    // Only the address is worked out; nothing is read at it here.
    return TRY(calls::adjusted_sub_object(source, sub_object)) - 0x100;
}

Ported<std::uint64_t> g1_person_vbase2(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base) {
    calls::PersonLayout layout =
        TRY(calls::person_layout(source, sub_object, module_base, calls::SLOT_VBASE2));
    return calls::person_vb2(source, sub_object, layout);
}

Ported<std::uint8_t> g1_history_kind(const reader::MemorySource& source, std::uint64_t entry,
                                     std::uint64_t module_base) {
    return calls::kind_of(source, entry, calls::HISTORY_KIND_SLOT, module_base, calls::HISTORY_KINDS,
                          calls::HISTORY_KIND_UNKNOWN);
}

Ported<std::uint8_t> g1_offer_kind(const reader::MemorySource& source, std::uint64_t offer,
                                   std::uint64_t module_base) {
    return calls::kind_of(source, offer, calls::OFFER_KIND_SLOT, module_base, calls::OFFER_KINDS,
                          calls::OFFER_KIND_UNKNOWN);
}

// Kind 0 is what g1_plain_contract, g1_person_club and g1_person_slot_3e0 look for; kinds 2 and 3
// make them turn to their other answer.
Ported<std::uint8_t> g1_contract_kind(const reader::MemorySource& source, std::uint64_t contract,
                                      std::uint64_t module_base) {
    return calls::kind_of(source, contract, calls::CONTRACT_KIND_SLOT, module_base, calls::CONTRACT_KINDS,
                          calls::CONTRACT_KIND_UNKNOWN);
}

// The match is exact, so 24 and 25 are listed while 26 is not.
bool g1_listed_contract_type(std::uint8_t type) {
    for (std::uint8_t listed : calls::LISTED_CONTRACT_TYPES)
        if (listed == type) return true;
    return false;
}

// Replays the age routine in a fixed order: the slot must hold the expected function, the guard
// date must be unset, and only then are the layout and the birth date read. A failed step refuses,
// so the caller does not get an age worked out by steps that belong to another class.
Ported<std::uint8_t> g1_person_age(const Gate1Context& context, std::uint64_t sub_object) {
    const reader::MemorySource& source = *context.source;
    TRY_VOID(g1_expect_virtual_target(source, sub_object, calls::AGE_SLOT, context.module_base,
                                      calls::AGE_FUNCTION_RVA, "G1 person vt 0x130: untranscribed class"));
    GameDate guard =
        TRY(read_game_date(source, context.module_base + to_build_rva(calls::AGE_GUARD_DATE_RVA)));
    if (!is_unset_date(guard.day, guard.year)) return refuse("G1 0x240d520 with a non-null date");
    calls::PersonLayout layout =
        TRY(calls::person_layout(source, sub_object, context.module_base, calls::SLOT_DOB));
    std::uint64_t dob = TRY(read_person_dob(source, sub_object, layout == calls::PersonLayout::B));
    GameDate birth = TRY(read_game_date(source, dob));
    if (birth.year == UNSET_DATE_YEAR) return refuse("G1 uncovered block 0xfa79c9");
    // Counted up to the day and year in the context, not the current date in game memory that
    // g1_today_day reads.
    auto years = whole_years_between(birth.day, birth.year, context.day, context.year);
    if (!years) return refuse("G1 uncovered block 0x240d591");
    // Bounded to 14..100, so it fits the byte.
    return static_cast<std::uint8_t>(*years);
}

// A null list counts as empty. Only the two pointers are compared, so the entries are not read and
// any difference, whatever its size, counts as non-empty.
Ported<bool> g1_list_c0_nonempty(const reader::MemorySource& source, std::uint64_t object) {
    std::uint64_t list = TRY(read_u64(source, object + 0xb0, G1_READ));
    if (list == 0) return false;
    std::uint64_t begin = TRY(read_u64(source, list + 0xc0, G1_READ));
    std::uint64_t end = TRY(read_u64(source, list + 0xc8, G1_READ));
    return begin != end;
}

// The pointer at 0x50 is read only when the one at 0x58 is null, and may itself be 0, so callers
// still have to test the result.
Ported<std::uint64_t> g1_team_58_or_50(const reader::MemorySource& source, std::uint64_t team) {
    std::uint64_t competition = TRY(read_u64(source, team + 0x58, G1_READ));
    if (competition != 0) return competition;
    return read_u64(source, team + 0x50, G1_READ);
}

} // namespace tessary::interest27::native
