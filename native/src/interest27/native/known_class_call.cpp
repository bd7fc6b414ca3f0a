/*
 * Answers virtual calls on game objects without running them: the function in the object's table
 * slot is read as a reference RVA, compared with the few known ones, and the matching function's
 * effect is reproduced by reads or a constant. An RVA that matches none refuses, so no layout is
 * assumed for an unknown class. Person calls that need a field first undo the vtordisp through
 * `dispatch`, then apply distances from the per-slot tables; the others select on the RVA alone.
 * contract_vcall_slots combines several of these calls into one lookup, and the jump-table helpers
 * resolve switch targets the same way, by reference RVA.
 */
#include "interest27/native/known_class_call.hpp"

#include <algorithm>
#include <array>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/person_team_job.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace class_call {

// The cast through int32 carries the sign: 0xfffffff0 becomes 0xfffffffffffffff0, which acts as
// -16 in 64-bit address arithmetic. Widening the unsigned value directly would add almost 4 GiB
// instead.
constexpr std::uint64_t sign_extended(std::uint32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

// What a person call with a vtordisp knows before it selects by class: the adjusted address X and the
// reference RVA of the slot's target.
struct Dispatch {
    std::uint64_t adjusted = 0;
    std::uint64_t rva = 0;
};

// The vtordisp first, then the table and the slot.
Ported<Dispatch> dispatch(const reader::MemorySource& source, std::uint64_t sub_object,
                          std::uint64_t module_base, std::uint64_t slot, Refusal slot_label) {
    const std::uint32_t vtordisp = TRY(read_u32(source, sub_object - 4, "vtordisp"));
    const std::uint64_t rva = TRY(virtual_target(source, sub_object, slot, module_base, slot_label));
    // The slot is looked up at the sub-object itself, while the fields are measured from the
    // adjusted address: a sub-object at 0x5000 with a vtordisp of 0x10 gives 0x4ff0.
    return Dispatch{.adjusted = sub_object - sign_extended(vtordisp), .rva = rva};
}

// A known class that keeps the call's field behind its virtual-base table: the table pointer at
// X - table_below, the field at X - field_below + the table's byte-8 displacement.
struct TableClass {
    std::uint64_t rva;
    std::uint64_t table_below;
    std::uint64_t field_below;
};

// The field's address for the class of `call`, or the untranscribed-class label.
template <std::size_t N>
Ported<std::uint64_t> table_field(const reader::MemorySource& source, const Dispatch& call,
                                  const std::array<TableClass, N>& known, Refusal table_label,
                                  Refusal untranscribed) {
    for (const TableClass& row : known) {
        if (row.rva != call.rva) continue;
        // For the first row of SLOT_1C8 and X at 0x10000, the table pointer is read at 0xfd80; a
        // displacement of 0x40 then puts the field at 0x10000 - 0x240 + 0x40 = 0xfe00. Both reads
        // refuse under the same label.
        const std::uint64_t table = TRY(read_u64(source, call.adjusted - row.table_below, table_label));
        const std::uint32_t displacement = TRY(read_u32(source, table + 8, table_label));
        return call.adjusted - row.field_below + sign_extended(displacement);
    }
    return refuse(untranscribed);
}

// In these three tables the table pointer lies 0x280 below X for the first class and 0x378 for the
// second. Every distance of the second class is 0xf8 more than the first's, which holds for
// SLOT_228 and SLOT_680 too and helps to check an edited row.
constexpr std::array<TableClass, 2> SLOT_1C8{{{0x166a980, 0x280, 0x240}, {0x3b55b40, 0x378, 0x338}}};
constexpr std::array<TableClass, 2> SLOT_230{{{0x166ab80, 0x280, 0x1a0}, {0x3b55d40, 0x378, 0x298}}};
constexpr std::array<TableClass, 2> SLOT_5A0{{{0x166c470, 0x280, 0x235}, {0x3b578e0, 0x378, 0x32d}}};

// The team of slot 0x228: a field below X, read under the class's own label.
struct TeamClass {
    std::uint64_t rva;
    std::uint64_t below;
    Refusal label;
};
// Here the field lies at a fixed distance from X, so no virtual-base table is read.
constexpr std::array<TeamClass, 2> SLOT_228{
    {{0x166ab70, 0x158, "person team (0x166ab70)"}, {0x3b55d30, 0x250, "person team (0x3b55d30)"}}};

// The complete object of slot 0x680: an address below X.
struct OffsetClass {
    std::uint64_t rva;
    std::uint64_t below;
};
constexpr std::array<OffsetClass, 2> SLOT_680{{{0x166cb30, 0x288}, {0x3b58210, 0x380}}};

constexpr std::array<std::uint64_t, 2> SLOT_4D0_TRUE{0x166c040, 0x3b574b0};
constexpr std::uint64_t SLOT_3F0_NO_JOB = 0x5ff2e0;
constexpr std::uint64_t SLOT_3F0_STAFF = 0x1811c30;
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;

constexpr std::uint64_t CLUB_RECORD_TABLE = 0x4e9cb44;

constexpr std::uint64_t SLOT_1A8_TRUE = 0xf6e340;
constexpr std::uint64_t SLOT_1A8_FALSE = 0xfd0190;
constexpr std::array<std::uint64_t, 4> SLOT_508_FALSE{0xf6fbb0, 0x166c0a0, 0x1830350, 0x3b57510};
// A row without a distance stands for a class whose cast gives 0; a row with one gives the address
// that far below the adjusted object.
constexpr std::array<KnownCast, 2> SLOT_658{{{0xf70640, 0x440}, {0x1830cd0, 0x100}}};
constexpr std::array<KnownCast, 2> SLOT_698{{{0x5ff810, std::nullopt}, {0xf706a0, 0x440}}};
constexpr std::array<KnownCast, 2> SLOT_6A0{{{0x5ff820, std::nullopt}, {0xf706b0, 0x440}}};

template <std::size_t N> constexpr bool one_of(const std::array<std::uint64_t, N>& known, std::uint64_t rva) {
    return std::ranges::find(known, rva) != known.end();
}

// A contract call whose one known class answers a field of the contract itself.
Ported<void> contract_field_slot(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t contract, std::uint64_t slot, Refusal slot_label,
                                 std::uint64_t known, Refusal untranscribed) {
    // Runs before the caller's field read, so a contract whose slot holds another function refuses
    // before its bytes are taken for the known layout.
    if (TRY(virtual_target(source, contract, slot, module_base, slot_label)) != known)
        return refuse(untranscribed);
    return {};
}

} // namespace class_call
} // namespace

Ported<std::uint64_t> person_vcall_1c8(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base) {
    const auto call = TRY(class_call::dispatch(source, sub_object, module_base, 0x1c8, "person vt+0x1c8"));
    const std::uint64_t field = TRY(class_call::table_field(
        source, call, class_call::SLOT_1C8, "vt+0x1c8 vbtable", "person vt+0x1c8: untranscribed class"));
    return read_u64(source, field, "person vt+0x1c8 field");
}

// The same call as person_vcall_1c8 under a general name; both must keep giving the same answer.
Ported<std::uint64_t> known_class_call(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base) {
    return person_vcall_1c8(source, sub_object, module_base);
}

Ported<std::uint64_t> person_vcall_230(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base) {
    const auto call = TRY(class_call::dispatch(source, sub_object, module_base, 0x230, "person vt+0x230"));
    const std::uint64_t field = TRY(class_call::table_field(
        source, call, class_call::SLOT_230, "vt+0x230 vbtable", "person vt+0x230: untranscribed class"));
    return read_u64(source, field, "person vt+0x230 field");
}

Ported<std::uint64_t> person_vcall_228(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base) {
    const auto call = TRY(class_call::dispatch(source, sub_object, module_base, 0x228, "person vt+0x228"));
    // The label comes from the matching row, so a failed read tells which of the two classes was
    // met.
    for (const class_call::TeamClass& row : class_call::SLOT_228)
        if (row.rva == call.rva) return read_u64(source, call.adjusted - row.below, row.label);
    return refuse("person vt+0x228: untranscribed class");
}

// The field is a single byte at an odd distance, so it must be read as a byte and not as part of a
// wider value.
Ported<std::uint8_t> person_vcall_5a0(const reader::MemorySource& source, std::uint64_t sub_object,
                                      std::uint64_t module_base) {
    const auto call = TRY(class_call::dispatch(source, sub_object, module_base, 0x5a0, "person vt+0x5a0"));
    const std::uint64_t field = TRY(class_call::table_field(
        source, call, class_call::SLOT_5A0, "vt+0x5a0 vbtable", "person vt+0x5a0: untranscribed class"));
    return read_u8(source, field, "person vt+0x5a0 byte");
}

Ported<std::uint64_t> person_vcall_680(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base) {
    const auto call = TRY(class_call::dispatch(source, sub_object, module_base, 0x680, "person vt+0x680"));
    // The result is an address worked out from X; nothing is read at it, so a result does not show
    // that the memory there is readable.
    for (const class_call::OffsetClass& row : class_call::SLOT_680)
        if (row.rva == call.rva) return call.adjusted - row.below;
    return refuse("person vt+0x680: untranscribed class");
}

Ported<bool> person_vcall_4d0(const reader::MemorySource& source, std::uint64_t sub_object,
                              std::uint64_t module_base) {
    // Goes straight to the slot and skips the vtordisp, because the answer needs no adjusted
    // address. Both known functions mean true, so the call never yields false.
    const std::uint64_t rva = TRY(virtual_target(source, sub_object, 0x4d0, module_base, "person vt+0x4d0"));
    if (class_call::one_of(class_call::SLOT_4D0_TRUE, rva)) return true;
    return refuse("person vt+0x4d0: untranscribed class");
}

Ported<std::uint64_t> person_vcall_3f0(const reader::MemorySource& source, std::uint64_t sub_object,
                                       std::uint64_t module_base) {
    const std::uint64_t rva = TRY(virtual_target(source, sub_object, 0x3f0, module_base, "person vt+0x3f0"));
    if (rva == class_call::SLOT_3F0_NO_JOB) return std::uint64_t{0};
    // staff_job receives the sub-object as it came in, not an address with the vtordisp taken off.
    if (rva == class_call::SLOT_3F0_STAFF) return staff_job(source, module_base, sub_object);
    return refuse("person vt+0x3f0: untranscribed class");
}

// Yields false for the plain contract and refuses for any other class; a caller that drops the
// value still relies on that refusal.
Ported<bool> contract_vcall_88(const reader::MemorySource& source, std::uint64_t contract,
                               std::uint64_t module_base) {
    if (TRY(virtual_target(source, contract, 0x88, module_base, "contract vt+0x88")) !=
        class_call::PLAIN_CONTRACT)
        return refuse("contract vt+0x88: untranscribed contract class");
    return false;
}

// Finds the person's team in steps. A contract gives its own team at once. Without one, the team
// of slot 0x228 counts only if the second contract read and all four contract slots are empty; in
// every other case slot 0x3f0 answers.
Ported<std::uint64_t> contract_vcall_slots(const reader::MemorySource& source, std::uint64_t base,
                                           std::uint64_t module_base) {
    const std::uint64_t contract = TRY(read_u64(source, base + 0x80, "person contract"));
    if (contract != 0) {
        // The value is false whenever the call succeeds; it is made so that a contract of another
        // class refuses before its +0x18 is read as a team.
        TRY_VOID(contract_vcall_88(source, contract, module_base));
        return read_u64(source, contract + 0x18, "contract team");
    }
    const std::uint64_t v = TRY(virtual_base(source, base + 8, 0, 4, "person +0x10 vbtable"));
    const std::uint64_t team = TRY(person_vcall_228(source, v, module_base));
    if (team == 0) return person_vcall_3f0(source, v, module_base);
    // The contract was 0 at the first read and is read again after the virtual call. Both reads
    // come before either test, so an unreadable slots pointer refuses whatever the contract holds.
    const std::uint64_t again = TRY(read_u64(source, base + 0x80, "person contract"));
    const std::uint64_t slots = TRY(read_u64(source, base + 0x88, "person contract slots"));
    if (again != 0) return person_vcall_3f0(source, v, module_base);
    // A null slots pointer counts as four empty slots. The first non-zero slot ends the loop, so
    // later ones are not read.
    if (slots != 0)
        for (std::uint64_t i = 0; i < 4; ++i)
            if (TRY(read_u64(source, slots + 8 * i, "contract slot")) != 0)
                return person_vcall_3f0(source, v, module_base);
    return team;
}

Ported<std::uint64_t> jump_table_case(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t table_rva, std::uint32_t index, Refusal label) {
    const std::uint64_t table = to_build_rva(table_rva);
    // Entries are signed 32-bit offsets from the table's own start. With a translated table at
    // 0x1000, index 3 reads module_base + 0x100c, and an entry of 0xffffff00 (-256) leads to
    // 0xf00, which is then turned back into a reference RVA. The index is widened before the
    // multiplication so that 4 * index cannot wrap at 32 bits; it must lie inside the table, as
    // nothing here tests it.
    const std::uint32_t entry = TRY(read_u32(source, module_base + table + 4 * std::uint64_t{index}, label));
    return to_reference_rva(table + class_call::sign_extended(entry));
}

Ported<std::uint64_t> club_record_jump_table(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint32_t index) {
    return jump_table_case(source, module_base, class_call::CLUB_RECORD_TABLE, index);
}

Ported<std::uint64_t> read_team_club(const reader::MemorySource& source, std::uint64_t team) {
    // The null test must come first, as the flag would otherwise be read at address 0x2f. A null
    // team and a set flag both give 0, which callers cannot tell from a stored null club.
    if (team == 0) return std::uint64_t{0};
    if (TRY(read_u8(source, team + 0x2f, "team +0x2f")) != 0) return std::uint64_t{0};
    return read_u64(source, team + 0x30, "team club");
}

// Shared by the three casts below. The rows are tried in order and the vtordisp is read only for a
// row with a distance, so a class that casts to 0 needs no readable bytes before the object. With
// an adjusted address of 0x10000, a distance of 0x440 gives 0xfbc0.
Ported<std::uint64_t> known_class_cast(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t object, std::uint64_t slot, Refusal slot_label,
                                       Refusal untranscribed, std::span<const KnownCast> known) {
    const std::uint64_t rva = TRY(virtual_target(source, object, slot, module_base, slot_label));
    for (const KnownCast& row : known) {
        if (row.rva != rva) continue;
        if (!row.below) return std::uint64_t{0};
        return TRY(vtordisp_back(source, object)) - *row.below;
    }
    return refuse(untranscribed);
}

// From here on the module base comes before the object, the reverse of person_vcall_1c8 and its
// neighbours. Both are plain 64-bit integers, so swapped arguments still compile.
Ported<bool> person_vcall_1a8(const reader::MemorySource& source, std::uint64_t module_base,
                              std::uint64_t object) {
    const std::uint64_t rva = TRY(virtual_target(source, object, 0x1a8, module_base, "person vt+0x1a8"));
    if (rva == class_call::SLOT_1A8_TRUE) return true;
    if (rva == class_call::SLOT_1A8_FALSE) return false;
    return refuse("person vt+0x1a8: untranscribed class");
}

Ported<bool> person_vcall_508(const reader::MemorySource& source, std::uint64_t module_base,
                              std::uint64_t object) {
    const std::uint64_t rva = TRY(virtual_target(source, object, 0x508, module_base, "person vt+0x508"));
    // All four known functions answer false, so the call yields false or a refusal.
    if (class_call::one_of(class_call::SLOT_508_FALSE, rva)) return false;
    return refuse("person vt+0x508: untranscribed class");
}

// Both rows carry a distance, so no class is listed here as casting to 0, unlike in the two casts
// below.
Ported<std::uint64_t> person_vcall_658(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t object) {
    return known_class_cast(source, module_base, object, 0x658, "person vt+0x658",
                            "person vt+0x658: untranscribed class", class_call::SLOT_658);
}

Ported<std::uint64_t> person_vcall_698(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t object) {
    return known_class_cast(source, module_base, object, 0x698, "person vt+0x698",
                            "person vt+0x698: untranscribed class", class_call::SLOT_698);
}

Ported<std::uint64_t> person_vcall_6a0(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t object) {
    return known_class_cast(source, module_base, object, 0x6a0, "person vt+0x6a0",
                            "person vt+0x6a0: untranscribed class", class_call::SLOT_6A0);
}

// The expected function and the field offset belong together: the field at +0x26 is what that one
// function answers, so a change to either needs the other checked. The two calls below follow the
// same pattern.
Ported<std::uint8_t> contract_vcall_50(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t contract) {
    TRY_VOID(class_call::contract_field_slot(source, module_base, contract, 0x50, "contract vt+0x50",
                                             0x3199e0, "contract vt+0x50: untranscribed class"));
    return read_u8(source, contract + 0x26, "contract +0x26");
}

// The only one of the three contract field calls that reads eight bytes; the other two read one.
Ported<std::uint64_t> contract_vcall_58(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t contract) {
    TRY_VOID(class_call::contract_field_slot(source, module_base, contract, 0x58, "contract vt+0x58",
                                             0x3199f0, "contract vt+0x58: untranscribed class"));
    return read_u64(source, contract + 0xa0, "contract +0xa0");
}

Ported<std::uint8_t> contract_vcall_68(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t contract) {
    TRY_VOID(class_call::contract_field_slot(source, module_base, contract, 0x68, "contract vt+0x68",
                                             0x319a10, "contract vt+0x68: untranscribed class"));
    return read_u8(source, contract + 0xc2, "contract +0xc2");
}

} // namespace tessary::interest27::native
