/*
 * Finds a person's age after checking that the object has a class whose layout is known. Both
 * entry points first require the expected function in the age slot, then read the birth-date slot
 * and hand its target to age_of_class, which picks the layout for person_age_years. They differ in
 * their start: one resolves the sub-object from the person, the other is given it and takes the
 * date from the context.
 */
#include "interest27/native/game_memory.hpp"

#include "interest27/native/game_date.hpp"

namespace tessary::interest27::native {

namespace {

// One function is accepted in this slot; with another the game would work out the age differently,
// so the call refuses.
constexpr std::uint64_t AGE_SLOT = 0x130;
constexpr std::uint64_t AGE_FUNCTION_RVA = 0xfa79b0;
constexpr std::uint64_t DOB_SLOT = 0x1b0;
// The two person classes by their slot-0x1b0 function; the second keeps its birth date behind the
// vtordisp-adjusted table at -0x378.
constexpr std::uint64_t DOB_LAYOUT_A_RVA = 0x166a930;
constexpr std::uint64_t DOB_LAYOUT_B_RVA = 0x3b55a70;

constexpr Refusal AGE_SLOT_LABEL{"person vt+0x130 (age)"};
constexpr Refusal DOB_SLOT_LABEL{"person vt+0x1b0"};
constexpr Refusal DOB_CLASS_UNKNOWN{"person vt+0x1b0 (dob): untranscribed class"};

// Steps shared by both age routines once the sub-object and the slot-0x1b0 target are known.
Ported<std::uint8_t> age_of_class(const reader::MemorySource& source, std::uint64_t sub_object,
                                  std::uint64_t dob_target, std::uint16_t today_day,
                                  std::uint16_t today_year) {
    // The target must already be a reference RVA, since it is compared directly with the two
    // layout constants.
    bool layout_b = false;
    if (dob_target == DOB_LAYOUT_A_RVA)
        layout_b = false;
    else if (dob_target == DOB_LAYOUT_B_RVA)
        layout_b = true;
    else
        return refuse(DOB_CLASS_UNKNOWN);
    return person_age_years(source, sub_object, layout_b, today_day, today_year);
}

} // namespace

Ported<std::uint8_t> person_age(const reader::MemorySource& source, std::uint64_t person,
                                std::uint64_t module_base, std::uint16_t today_day,
                                std::uint16_t today_year) {
    auto sub_object = person_vbase4(source, person);
    // Both slots are looked up in the table of this sub-object, not in the person's first table.
    if (!sub_object) return refuse(sub_object.error());
    auto age_slot =
        expect_virtual_target(source, *sub_object, AGE_SLOT, module_base, AGE_FUNCTION_RVA, AGE_SLOT_LABEL);
    // The error is wrapped again unchanged, so the caller sees the label of the step that failed.
    if (!age_slot) return refuse(age_slot.error());
    auto table = read_u64(source, *sub_object, Refusal{"person vtable"});
    if (!table) return refuse(table.error());
    auto target = read_u64(source, *table + DOB_SLOT, DOB_SLOT_LABEL);
    if (!target) return refuse(target.error());
    // The raw slot value is an absolute address, so the module base comes off before the mapping
    // to the reference build.
    return age_of_class(source, *sub_object, to_reference_rva(*target - module_base), today_day, today_year);
}

Ported<std::uint8_t> person_age_in_context(const reader::MemorySource& source, std::uint64_t sub_object,
                                           const EvalContext& context) {
    auto age_slot = expect_virtual_target(source, sub_object, AGE_SLOT, context.module_base, AGE_FUNCTION_RVA,
                                          AGE_SLOT_LABEL);
    if (!age_slot) return refuse(age_slot.error());
    // Unlike the raw read in person_age, this result is passed on with no further conversion.
    auto target = virtual_target(source, sub_object, DOB_SLOT, context.module_base, DOB_SLOT_LABEL);
    if (!target) return refuse(target.error());
    return age_of_class(source, sub_object, *target, context.day, context.year);
}

} // namespace tessary::interest27::native
