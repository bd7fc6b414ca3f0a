/*
 * Works out how good a candidate is held to be by reading the game's memory, from his own fields
 * or through a rater's view of him. rater_estimate picks the path, scales the result by
 * ESTIMATE_UNIT and may then hand it to rater_judgement. The stored value can itself be replaced
 * by one derived from ability, and the blended types mix ability with that stored value for
 * younger candidates. Failed reads and slot checks leave through TRY, so a caller gets a refusal
 * in place of a number built on a wrong layout.
 */
#include "interest27/native/rater_estimate.hpp"

#include <algorithm>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/form_adjustment.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rater_view.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace estimate {

// The candidate's slots and the functions his fields were read against.
constexpr std::uint64_t CA_SLOT = 0x08;
constexpr std::uint64_t CA_FUNCTION = 0x160acd0;
constexpr std::uint64_t STORED_SLOT = 0x20;
constexpr std::uint64_t STORED_FUNCTION = 0x160ace0;
constexpr std::uint64_t VALUE_260_SLOT = 0x30;
constexpr std::uint64_t VALUE_260_FUNCTION = 0x160acb0;
constexpr std::uint64_t CA_BYTE_SLOT = 0x40;
constexpr std::uint64_t CA_BYTE_FUNCTION = 0x1621000;
constexpr std::uint64_t ATTRIBUTE_SLOT = 0x58;
constexpr std::uint64_t ATTRIBUTE_FUNCTION = 0x16174c0;
constexpr std::uint64_t ATTRIBUTE_0_SLOT = 0x348;
constexpr std::uint64_t ATTRIBUTE_0_FUNCTION = 0x1669020;

// The candidate's fields.
constexpr std::uint64_t ATTRIBUTES = 0x150;
// Day and year are the two 16-bit halves of one date; derives_estimate reads the year first.
constexpr std::uint64_t MARK_DAY = 0x1d4;
constexpr std::uint64_t MARK_YEAR = 0x1d6;
constexpr std::uint64_t FLAGS = 0x1ee;
constexpr std::uint64_t VALUE_260 = 0x260;
// Read as a signed 16-bit value by candidate_ca and as a single byte by candidate_ca_byte, each
// behind its own slot.
constexpr std::uint64_t CA = 0x264;
constexpr std::uint64_t SECOND_ABILITY = 0x266;
constexpr std::uint64_t STORED = 0x275;
constexpr std::uint64_t SCALE = 0x278;
// Counted from the person's virtual base, not from the candidate pointer like the offsets above.
constexpr std::uint64_t PERSON_ID = 0x14;

// A bit of FLAGS; the next one is a bit of SCALE.
constexpr std::uint8_t DERIVED_FLAG = 0x40;
constexpr std::uint8_t WIDE_SCALE_FLAG = 0x80;
// Attribute 0 from which the derived estimate holds for two more years.
constexpr std::uint8_t LATE_ATTRIBUTE_0 = 15;
// Both limits are exclusive: the last ages that still derive are 30 and 32.
constexpr std::uint8_t DERIVED_AGE_LIMIT = 31;
constexpr std::uint8_t LATE_DERIVED_AGE_LIMIT = 33;
// The blends lean on the stored estimate up to this age.
constexpr std::uint8_t LAST_YOUNG_AGE = 27;

// The person slot 0x680's two classes and the distance of their object below the vtordisp-adjusted base.
constexpr std::uint64_t SLOT_680 = 0x680;
constexpr std::uint64_t SLOT_680_A = 0x166cb30;
constexpr std::uint64_t SLOT_680_A_OFFSET = 0x280;
constexpr std::uint64_t SLOT_680_B = 0x3b58210;
constexpr std::uint64_t SLOT_680_B_OFFSET = 0x378;

// Globals and constants.
constexpr std::uint64_t TODAY_RVA = 0x57ca3b8;
constexpr std::uint64_t FORM_SWITCH_RVA = 0x581c387;
constexpr std::uint64_t FORM_OBJECT_RVA = 0x581e9f0;
constexpr std::uint64_t FORM_OBJECT_SLOT = 0x98;
constexpr std::uint64_t FORM_OBJECT_FUNCTION = 0x3133510;
constexpr std::uint64_t NEAR_BLEND_RVA = 0x4c4c130;
constexpr std::uint64_t FAR_BLEND_RVA = 0x4d906d8;
constexpr std::uint64_t CA_SCALE_RVA = 0x4d8e68c;

// The RVA constants belong to the reference build, so they are translated before the module base
// is added; a raw constant would point elsewhere in another build.
std::uint64_t global(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

Ported<std::uint8_t> age_of(const reader::MemorySource& source, std::uint64_t candidate,
                            std::uint64_t module_base, std::uint16_t day, std::uint16_t year) {
    return person_age(source, candidate, module_base, day, year);
}

// Whether the game derives the candidate's stored estimate from his ability: flagged, with the unset
// date, and younger than the limit his attribute 0 sets. The flag byte is the caller's read.
Ported<bool> derives_estimate(const reader::MemorySource& source, std::uint64_t candidate,
                              std::uint64_t module_base, std::uint8_t flags) {
    // Each test returns before the next read, so a candidate without the flag needs neither his
    // date nor his attribute 0 to be readable.
    if ((flags & DERIVED_FLAG) == 0) return false;
    const std::uint16_t year = TRY(read_u16(source, candidate + MARK_YEAR, "date year"));
    if (year != UNSET_DATE_YEAR) return false;
    const std::uint16_t day = TRY(read_u16(source, candidate + MARK_DAY, "date day"));
    // The day field is masked before the comparison, so bits outside GAME_DAY_MASK do not matter.
    if ((day & GAME_DAY_MASK) != 1) return false;
    // The age is taken at the game's own date, not at a context's day, which lets stored_estimate
    // work without an EvalContext.
    const GameDate today = TRY(read_game_today(source, module_base));
    const std::uint8_t age = TRY(age_of(source, candidate, module_base, today.day, today.year));
    const std::uint8_t attribute_0 = TRY(contract_150(source, candidate, module_base));
    // At age 32 an attribute 0 of 15 gives the limit 33 and the estimate is derived; with 14 the
    // limit is 31 and the stored byte stands.
    const std::uint8_t limit = attribute_0 >= LATE_ATTRIBUTE_0 ? LATE_DERIVED_AGE_LIMIT : DERIVED_AGE_LIMIT;
    return age < limit;
}

// Current ability through its slot, for the blends (their own label on the field).
Ported<std::int16_t> blend_ability(const reader::MemorySource& source, std::uint64_t candidate,
                                   std::uint64_t module_base) {
    TRY_VOID(expect_virtual_target(source, candidate, CA_SLOT, module_base, CA_FUNCTION, "C vt+0x08 (CA)"));
    return static_cast<std::int16_t>(TRY(read_u16(source, candidate + CA, "C +0x264")));
}

// The estimate without a rater.
Ported<std::int32_t> own_estimate(const reader::MemorySource& source, const EvalContext& context,
                                  std::uint8_t type) {
    const std::uint64_t c = context.person;
    const std::uint64_t base = context.module_base;
    switch (type) {
    case ESTIMATE_STORED:
        return TRY(stored_estimate(source, c, base));
    case ESTIMATE_CURRENT:
        return TRY(candidate_ca(source, c, base));
    case ESTIMATE_BLEND_NEAR: {
        const std::int32_t d = TRY(blend_ability(source, c, base));
        // Read before the age is known, so this type needs a readable stored estimate at every
        // age; the far blend asks for it up to LAST_YOUNG_AGE and no further.
        std::int32_t e = TRY(stored_estimate(source, c, base));
        const std::uint8_t age = TRY(age_of(source, c, base, context.day, context.year));
        // From 28 on both inputs are the ability: d 120 and e 150 become 120 and 120.
        if (age > LAST_YOUNG_AGE) e = d;
        const float k = TRY(read_f32(source, global(base, NEAR_BLEND_RVA), "K 0x4c4c130"));
        return single_blend(d, e, k);
    }
    case ESTIMATE_BLEND_FAR: {
        const std::int32_t d = TRY(blend_ability(source, c, base));
        const std::uint8_t age = TRY(age_of(source, c, base, context.day, context.year));
        std::int32_t e = d;
        if (age <= LAST_YOUNG_AGE) e = TRY(stored_estimate(source, c, base));
        const float k = TRY(read_f32(source, global(base, FAR_BLEND_RVA), "K 0x4d906d8"));
        return single_blend(d, e, k);
    }
    default:
        // An unknown type counts as one point, which rater_estimate turns into 220, and is not
        // refused.
        return 1;
    }
}

// The estimate through the rater sub-object R.
Ported<std::int32_t> rater_view_estimate(const reader::MemorySource& source, const EvalContext& context,
                                         std::uint64_t r, std::uint8_t type, bool skip_club_check) {
    // Types other than the blends go to the rater as his mode unchanged, so ESTIMATE_STORED and
    // ESTIMATE_CURRENT must keep the values 1 and 2.
    if (type != ESTIMATE_BLEND_NEAR && type != ESTIMATE_BLEND_FAR)
        return rater_staff_path(source, context, r, type, skip_club_check);
    // A blend takes the rater's view of current ability first and asks for his view of the stored
    // estimate only up to LAST_YOUNG_AGE. Older candidates cost one call, and the blend gets the
    // same number twice.
    const std::int32_t x = TRY(rater_staff_path(source, context, r, ESTIMATE_CURRENT, skip_club_check));
    const std::uint8_t age =
        TRY(age_of(source, context.person, context.module_base, context.day, context.year));
    std::int32_t o = x;
    if (age <= LAST_YOUNG_AGE)
        o = TRY(rater_staff_path(source, context, r, ESTIMATE_STORED, skip_club_check));
    const std::uint64_t rva = type == ESTIMATE_BLEND_NEAR ? NEAR_BLEND_RVA : FAR_BLEND_RVA;
    const float k = TRY(read_f32(source, global(context.module_base, rva), "K blend"));
    return single_blend(x, o, k);
}

} // namespace estimate
} // namespace

Ported<std::int32_t> rater_estimate(const reader::MemorySource& source, const EvalContext& context,
                                    std::uint8_t type, std::uint64_t rater, bool skip_form,
                                    bool skip_club_check) {
    using namespace estimate;
    const std::uint64_t base = context.module_base;
    std::int32_t v = 0;
    if (rater != 0) {
        // The estimate works on this sub-object, while rater_judgement below is given the rater
        // pointer itself.
        const std::uint64_t r = TRY(virtual_base(source, rater, 0, 4, "rater vbtable[4]"));
        v = TRY(rater_view_estimate(source, context, r, type, skip_club_check));
    } else {
        v = TRY(own_estimate(source, context, type));
    }
    const std::uint8_t form_switch = TRY(read_u8(source, global(base, FORM_SWITCH_RVA), "G 0x581c387"));
    // Scaling comes before the form correction, so rater_judgement receives units and not points:
    // an estimate of 150 goes in as 33000.
    v = wrapping_mul(v, ESTIMATE_UNIT);
    if (form_switch != 1) return v;
    // Resolved before the type and skip_form are looked at. With the switch on, a person whose
    // slot 0x680 holds neither known class is therefore refused even for a stored estimate.
    const std::uint64_t ap = TRY(person_vt680(source, context.person, base));
    if (type == ESTIMATE_STORED || type == ESTIMATE_BLEND_FAR || skip_form || ap == 0) return v;
    const std::uint64_t form = TRY(read_u64(source, global(base, FORM_OBJECT_RVA), "G 0x581e9f0"));
    // With the correction due, a missing form object is refused; returning v here would pass an
    // uncorrected estimate off as a corrected one.
    if (form == 0) return refuse("G 0x581e9f0 null");
    // The form object serves this check alone and is not handed on.
    TRY_VOID(expect_virtual_target(source, form, FORM_OBJECT_SLOT, base, FORM_OBJECT_FUNCTION,
                                   "G 0x581e9f0 vt+0x98"));
    return rater_judgement(source, context, rater, v);
}

Ported<std::int16_t> stored_estimate(const reader::MemorySource& source, std::uint64_t candidate,
                                     std::uint64_t module_base) {
    using namespace estimate;
    TRY_VOID(
        expect_virtual_target(source, candidate, STORED_SLOT, module_base, STORED_FUNCTION, "C vt+0x20"));
    const std::uint8_t flags = TRY(read_u8(source, candidate + FLAGS, "C +0x1ee"));
    // The derived estimate replaces the byte at STORED altogether, though estimate_from_ca still
    // starts from that byte.
    if (TRY(derives_estimate(source, candidate, module_base, flags)))
        return estimate_from_ca(source, candidate, module_base);
    return TRY(read_u8(source, candidate + STORED, "C +0x275"));
}

// Moves the stored byte part of the way towards the scaled ability, with the step set by the
// person's id. With g 100 and d 140, an even id gives 100 + 40 * 3 / 4 = 130 and a positive odd id
// gives 140.
Ported<std::int16_t> estimate_from_ca(const reader::MemorySource& source, std::uint64_t candidate,
                                      std::uint64_t module_base) {
    using namespace estimate;
    const auto p = static_cast<std::int16_t>(TRY(read_u16(source, candidate + SECOND_ABILITY, "C +0x266")));
    const auto ca = static_cast<std::int16_t>(TRY(read_u16(source, candidate + CA, "C +0x264")));
    const float k = TRY(read_f32(source, global(module_base, CA_SCALE_RVA), "K 0x4d8e68c"));
    const std::int32_t g = TRY(read_u8(source, candidate + STORED, "C +0x275"));
    const auto scaled = static_cast<std::int16_t>(single_scaled(ca, k));
    // The value at SECOND_ABILITY caps the target: p 130 and scaled 140 give 130.
    const std::int32_t d = std::min(p, scaled);
    const std::uint64_t v = TRY(virtual_base(source, candidate, 8, 4, "C vbtable[4]"));
    const auto id = static_cast<std::int32_t>(TRY(read_u32(source, v + PERSON_ID, "person id")));
    // The id is signed, so f is 3 for an even id, 4 for a positive odd one and 2 for a negative
    // odd one.
    const std::int32_t f = 3 + id % 2;
    // The product is formed before the division, which drops the fraction toward zero: g 100, d 97
    // and f 3 give -9 / 4 = -2, hence 98. As f is 2 to 4, r lies between g and d and fits 16 bits.
    const auto r = static_cast<std::int16_t>(g + (d - g) * f / 4);
    // The bounds matter because the stored byte can reach 255 and the ability is signed: g 250, d
    // 240 and f 3 give 243, returned as 200.
    return std::clamp<std::int16_t>(r, 0, 200);
}

Ported<std::int16_t> candidate_ca(const reader::MemorySource& source, std::uint64_t candidate,
                                  std::uint64_t module_base) {
    using namespace estimate;
    TRY_VOID(expect_virtual_target(source, candidate, CA_SLOT, module_base, CA_FUNCTION, "C vt+0x08 (CA)"));
    return static_cast<std::int16_t>(TRY(read_u16(source, candidate + CA, "C +0x264")));
}

// Reads one byte of the 16-bit field, the low one in little-endian memory, so an ability of 300
// would come back as 44.
Ported<std::uint8_t> candidate_ca_byte(const reader::MemorySource& source, std::uint64_t candidate,
                                       std::uint64_t module_base) {
    using namespace estimate;
    TRY_VOID(
        expect_virtual_target(source, candidate, CA_BYTE_SLOT, module_base, CA_BYTE_FUNCTION, "C vt+0x40"));
    return read_u8(source, candidate + CA, "C +0x264");
}

Ported<std::int16_t> candidate_value_260(const reader::MemorySource& source, std::uint64_t candidate,
                                         std::uint64_t module_base) {
    using namespace estimate;
    TRY_VOID(expect_virtual_target(source, candidate, VALUE_260_SLOT, module_base, VALUE_260_FUNCTION,
                                   "C vt+0x30"));
    return static_cast<std::int16_t>(TRY(read_u16(source, candidate + VALUE_260, "C +0x260")));
}

Ported<std::uint8_t> contract_attribute_byte(const reader::MemorySource& source, std::uint64_t candidate,
                                             std::uint64_t module_base, std::uint8_t index) {
    using namespace estimate;
    TRY_VOID(expect_virtual_target(source, candidate, ATTRIBUTE_SLOT, module_base, ATTRIBUTE_FUNCTION,
                                   "C vt+0x58"));
    const std::uint8_t scale = TRY(read_u8(source, candidate + SCALE, "C +0x278"));
    const std::uint8_t a = TRY(read_u8(source, candidate + ATTRIBUTES + index, "C attribute byte"));
    // Without the flag the byte is returned as stored, with no bounding to 1..20.
    if ((scale & WIDE_SCALE_FLAG) == 0) return a;
    // The byte is reinterpreted as signed first: 73 gives 75 / 5 = 15, while 200 is taken as -56
    // and ends at the lower bound 1.
    return attribute_on_twenty_scale(static_cast<std::int8_t>(a));
}

// Skips the conversion contract_attribute_byte makes, so derives_estimate compares the raw byte
// with LATE_ATTRIBUTE_0.
Ported<std::uint8_t> contract_150(const reader::MemorySource& source, std::uint64_t candidate,
                                  std::uint64_t module_base) {
    using namespace estimate;
    TRY_VOID(expect_virtual_target(source, candidate, ATTRIBUTE_0_SLOT, module_base, ATTRIBUTE_0_FUNCTION,
                                   "C vt+0x348"));
    return read_u8(source, candidate + ATTRIBUTES, "C +0x150");
}

// Computes the address the slot's function would return instead of calling it. That works for the
// two known functions, each with its own offset; another target is refused, since its offset is
// unknown.
Ported<std::uint64_t> person_vt680(const reader::MemorySource& source, std::uint64_t person,
                                   std::uint64_t module_base) {
    using namespace estimate;
    const std::uint64_t v = TRY(virtual_base(source, person, 8, 4, "person vbtable[4]"));
    const std::uint64_t target = TRY(virtual_target(source, v + 8, SLOT_680, module_base, "person vt+0x680"));
    std::uint64_t offset = 0;
    if (target == SLOT_680_A)
        offset = SLOT_680_A_OFFSET;
    else if (target == SLOT_680_B)
        offset = SLOT_680_B_OFFSET;
    else
        return refuse("person vt+0x680: untranscribed class");
    // The displacement is the signed 32-bit value just below the sub-object at v + 8 whose slot
    // was read above.
    const auto vtordisp = static_cast<std::int32_t>(TRY(read_u32(source, v + 4, "vtordisp")));
    // Sign extension keeps a negative displacement correct in the unsigned subtraction: with -16
    // and the first class the result is v + 16 - 0x280.
    return v - static_cast<std::uint64_t>(std::int64_t{vtordisp}) - offset;
}

Ported<GameDate> read_today(const reader::MemorySource& source, std::uint64_t module_base) {
    return read_game_date(source, estimate::global(module_base, estimate::TODAY_RVA));
}

} // namespace tessary::interest27::native
