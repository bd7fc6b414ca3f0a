/*
 * Values a person for a position as a rater sees him: an estimate in points times a weight taken
 * from his position ratings. rater_modes finds the weight first, multiplies it with the rater's
 * estimate or, without a rater, with current ability, then applies the attribute adjustment and
 * the judgement. The rater's own calculations come in through RaterOps. Position indices and
 * ratings follow the game's jump tables, read from memory and matched against known reference
 * targets, so an unfamiliar table entry ends in a refusal and not in a guessed rating.
 */
#include "interest27/native/rater_modes.hpp"

#include <array>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/score_main.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace modes {

// The ratings start at person + 0x148 + 8 = 0x150.
constexpr std::uint64_t POSITION_BLOCK = 0x148;
// Index i of the game's position tables addresses the block's byte 8 + i.
constexpr std::uint64_t FIRST_RATING = 8;

// The person's slots and the functions they must hold.
constexpr std::uint64_t POSITION_SLOT = 0x340;
constexpr std::uint64_t POSITION_CLASS = 0x160ade0;
constexpr std::uint64_t ABILITY_SLOT = 0x8;
constexpr std::uint64_t ABILITY_CLASS = 0x160acd0;
constexpr std::uint64_t ABILITY = 0x264;

constexpr std::uint64_t JUDGE_SLOT = 0x98;
constexpr std::uint64_t JUDGE_CLASS = 0x3133510;

// Globals and constants (reference RVAs).
constexpr std::uint64_t BLEND_CONSTANT = 0x4c4c130;
constexpr std::uint64_t ADJUST_CONSTANT = 0x4c02c3c;
constexpr std::uint64_t JUDGEMENT_SWITCH = 0x581c387;
constexpr std::uint64_t JUDGE_OBJECT = 0x581e9f0;

// The game's jump tables of the position weight.
constexpr std::uint64_t BEST_INDEX_TABLE = 0x4e3b0a8;
constexpr std::uint64_t RATING_TABLE = 0x4e3b260;
// An index above this reads as rating 0 without touching the table.
constexpr std::uint8_t LAST_RATING_INDEX = 14;

// The codes 256, 512, 2048 and 4096; each of them also lies in one of the two side masks.
constexpr std::uint32_t SPECIALIST_POSITIONS = 0x1b00;
constexpr std::uint32_t GOALKEEPER = 1;
// Exactly the two side masks joined: 0x11248 | 0x8924 = 0x19b6c. They share no bit, but a code
// with several bits set can belong to both sides.
constexpr std::uint32_t ADJUSTED_POSITIONS = 0x19b6c;
constexpr std::uint32_t FIRST_SIDE = 0x11248;
constexpr std::uint32_t SECOND_SIDE = 0x8924;

constexpr std::uint8_t SPECIALIST_ATTRIBUTE = 97;
constexpr std::uint8_t OTHER_POSITION_ATTRIBUTE = 99;
// Equals the fallback staff_attribute_by_id gives for ids 97 and 99, so a rater without such an
// entry adjusts nothing.
constexpr std::uint8_t NEUTRAL_ATTRIBUTE = 10;
// These two index the person's attributes, whereas 97 and 99 are ids looked up in the rater's
// list.
constexpr std::uint8_t PERSON_ATTRIBUTE_A = 40;
constexpr std::uint8_t PERSON_ATTRIBUTE_B = 39;

constexpr std::uint64_t ATTRIBUTE_LIST = 0xa8;
// In bytes; an entry takes two, so this allows 100,000 entries.
constexpr std::uint64_t MAX_ATTRIBUTE_SPAN = 200'000;

constexpr std::int32_t FULL_WEIGHT = 220;
// Inclusive: at 27 the rater's mode 1 estimate still counts.
constexpr std::uint8_t YOUNG_AGE = 27;

constexpr Refusal NO_RATER{"0x1c0d8c0 no-rater MODE 1/3/4 (C vt+0x20) not bound"};
constexpr Refusal OTHER_POSITION{"0x1c0dfe2: C+0x148 vt+0x478 (0x4bc1c20) not ported"};
constexpr Refusal POSITION_BYTE{"position byte"};

// Targets are RVAs of the reference build, the form jump_target returns.
struct IndexCase {
    std::uint64_t target;
    std::uint8_t index;
};
// The best-index table's cases, by reference target.
constexpr std::array<IndexCase, 6> INDEX_CASES = {{
    {0x170e848, 3},
    {0x170e87f, 0},
    {0x170e887, 2},
    {0x170e88f, 4},
    {0x170e8ca, 14},
    {0x170e915, NO_POSITION_INDEX},
}};

// The codes the game takes from the best-index table; the others map to fixed indices.
constexpr std::uint32_t LAST_TABLE_CODE = 32;
struct FixedIndex {
    std::uint32_t code;
    std::uint8_t index;
};
constexpr std::array<FixedIndex, 9> FIXED_INDICES = {{
    {64, 13},
    {128, 5},
    {256, 8},
    {512, 6},
    {1024, 7},
    {2048, 11},
    {4096, 9},
    {8192, 10},
    {16384, 12},
}};
// best_position_index stops at this bit, so higher bits of a mask have no part in the weight,
// though the side masks do test 0x8000 and 0x10000.
constexpr std::uint32_t LAST_POSITION_CODE = 16384;

// How a case of the rating table reads the block: the rating's offset, and what a second rating may make
// of it.
enum class Correction {
    None,
    TwentyWhenOtherTwenty,   // 20 when the other rating is 20
    NineteenWhenOtherTwenty, // 19 when the other is 20 and the rating below 20
    LargerWhenOtherEighteen, // the larger of the two when the other is 18 or more
};
// Both offsets count from POSITION_BLOCK; `other` is not read when the correction is None.
struct RatingCase {
    std::uint64_t target;
    std::uint64_t offset;
    Correction correction;
    std::uint64_t other;
};
// Looked up by target, so the order is free. A case may read more than the byte 8 + i of its
// index: target 0x170ec9c reads offsets 15 and 13, and ratings of 17 and 20 there give 19.
constexpr std::array<RatingCase, 14> RATING_CASES = {{
    {0x170ec58, 11, Correction::None, 0},
    {0x170ec5d, 22, Correction::TwentyWhenOtherTwenty, 12},
    {0x170ec6c, 19, Correction::TwentyWhenOtherTwenty, 16},
    {0x170ec7b, 12, Correction::None, 0},
    {0x170ec80, 20, Correction::None, 0},
    {0x170ec85, 17, Correction::TwentyWhenOtherTwenty, 14},
    {0x170ec94, 10, Correction::None, 0},
    {0x170ec9c, 15, Correction::NineteenWhenOtherTwenty, 13},
    {0x170ecba, 8, Correction::None, 0},
    {0x170ecbf, 13, Correction::None, 0},
    {0x170ecc4, 21, Correction::TwentyWhenOtherTwenty, 10},
    {0x170ecdd, 14, Correction::LargerWhenOtherEighteen, 17},
    {0x170ecf1, 18, Correction::None, 0},
    {0x170ecf6, 16, Correction::LargerWhenOtherEighteen, 19},
}};

// The reference-build RVA of the case that entry `index` of the game's jump table at `table_rva` leads
// to: the entry is a signed displacement from the table's running-build RVA.
Ported<std::uint64_t> jump_target(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t table_rva, std::uint64_t index, Refusal label) {
    // The displacement counts from the table in the running build, so the table's RVA is
    // translated first and the sum translated back. The fixed reference targets can then be
    // compared whichever build runs.
    const std::uint64_t table = to_build_rva(table_rva);
    const std::uint32_t entry = TRY(read_u32(source, module_base + table + 4 * index, label));
    // Sign-extended, because a case can lie before its table: an entry of 0xfffffff0 means 16
    // bytes back.
    const auto displacement = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(entry)});
    return to_reference_rva(table + displacement);
}

// Ratings are signed: a byte of 0xff is -1 and cannot win in best_position_index.
Ported<std::int8_t> rating_at(const reader::MemorySource& source, std::uint64_t person,
                              std::uint64_t offset) {
    return static_cast<std::int8_t>(TRY(read_u8(source, person + POSITION_BLOCK + offset, POSITION_BYTE)));
}

Ported<std::int8_t> rating_of_case(const reader::MemorySource& source, std::uint64_t person,
                                   const RatingCase& rating_case) {
    const std::int8_t rating = TRY(rating_at(source, person, rating_case.offset));
    if (rating_case.correction == Correction::None) return rating;
    // The second rating is read for corrected cases alone, so a plain case depends on one byte.
    const std::int8_t other = TRY(rating_at(source, person, rating_case.other));
    switch (rating_case.correction) {
    case Correction::TwentyWhenOtherTwenty:
        return other == 20 ? std::int8_t{20} : rating;
    case Correction::NineteenWhenOtherTwenty:
        // A rating of 20 is kept; without the second test it would drop to 19.
        return other == 20 && rating < 20 ? std::int8_t{19} : rating;
    case Correction::LargerWhenOtherEighteen:
        // A rating of 15 becomes 18 beside an 18 but stays 15 beside a 17.
        return other >= 18 && other > rating ? other : rating;
    case Correction::None:
        break;
    }
    return rating;
}

// Expects a single set bit. Zero must not come in, because code - 1 would wrap to a huge table
// index; best_position_index starts at 1 and doubles.
Ported<std::uint8_t> index_of_code(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint32_t code) {
    if (code <= LAST_TABLE_CODE) {
        // Code 1 uses entry 0 and code 32 entry 31; entries between belong to values that are no
        // single bit.
        const std::uint64_t target =
            TRY(jump_target(source, module_base, BEST_INDEX_TABLE, code - 1, "jump table 0x4e3b0a8"));
        for (const IndexCase& known : INDEX_CASES)
            if (known.target == target) return known.index;
        // A target missing from the list means the table is not the one these cases describe, so
        // no index is assumed.
        return refuse("0x170e780 jump table: unknown target");
    }
    for (const FixedIndex& fixed : FIXED_INDICES)
        if (fixed.code == code) return fixed.index;
    return NO_POSITION_INDEX; // not reached: every code above 32 has its index
}

// The weight of the person's rating in his main position, 220 at most.
std::int32_t weight_of_rating(std::int8_t rating) {
    // The steps are uneven: 11 gives 121, 12 gives 154, 17 gives 209, 18 and 19 give 215, and 20
    // gives 220. Zero gives 0, and a negative rating a negative weight.
    if (rating >= 20) return FULL_WEIGHT;
    if (rating >= 18) return 215;
    if (rating >= 12) return 11 * rating + 22;
    return 11 * rating;
}

Ported<std::int32_t> position_weight(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t person, std::uint32_t position_code) {
    // No position asked for means full weight, with neither the slot nor the ratings read.
    if (position_code == 0) return FULL_WEIGHT;
    TRY_VOID(expect_virtual_target(source, person, POSITION_SLOT, module_base, POSITION_CLASS, "C vt+0x340"));
    // The index is chosen by the raw ratings, but the weight uses the corrected one. If no rating
    // is above 0, NO_POSITION_INDEX lies beyond the last index and the weight becomes 0.
    const std::uint8_t index = TRY(best_position_index(source, module_base, person, position_code));
    return weight_of_rating(TRY(position_rating_by_index(source, module_base, person, index)));
}

// The rater's estimate of the person (slot 8) for a mode, as the game takes it: a signed 16-bit value.
Ported<std::int16_t> staff_estimate(const reader::MemorySource& source, std::uint64_t module_base,
                                    const EvalContext& rater_request, std::uint64_t rater_base,
                                    std::uint8_t mode, const RaterOps& ops) {
    const std::int32_t estimate =
        TRY(ops.rater_staff_path(source, module_base, rater_request, rater_base, mode, 0));
    // The narrowing must come before any product: 40000 would count as -25536.
    return static_cast<std::int16_t>(estimate);
}

Ported<std::int32_t> rated_value(const reader::MemorySource& source, std::uint64_t module_base,
                                 const EvalContext& rater_request, const ModeRequest& request,
                                 std::int32_t weight, const RaterOps& ops) {
    // The estimates are taken on this sub-object, while attributes and judgement use request.rater
    // itself.
    const std::uint64_t rater_base = TRY(virtual_base(source, request.rater, 0, 4, "rater vbtable[4]"));
    // Any mode but 3 goes to the rater as it is; mode 3 is put together below from his modes 2 and
    // 1.
    if (request.mode != 3) {
        const std::int16_t estimate =
            TRY(staff_estimate(source, module_base, rater_request, rater_base, request.mode, ops));
        return wrapping_mul(estimate, weight);
    }
    const std::int16_t current = TRY(staff_estimate(source, module_base, rater_request, rater_base, 2, ops));
    // Above YOUNG_AGE the two stay equal, so the difference is 0 and the blend returns the current
    // estimate.
    std::int16_t future = current;
    if (TRY(person_age(source, request.person, module_base, rater_request.day, rater_request.year)) <=
        YOUNG_AGE)
        future = TRY(staff_estimate(source, module_base, rater_request, rater_base, 1, ops));
    const float blend = TRY(read_f32(source, module_base + to_build_rva(BLEND_CONSTANT), "K blend"));
    // The difference, its single-precision product with the constant, the sum; converted by truncation.
    const auto difference = static_cast<float>(std::int32_t{future} - std::int32_t{current});
    // Kept as separate single-precision steps, since wider arithmetic could round differently and
    // change the truncated point.
    const float product = difference * blend;
    const float blended = static_cast<float>(current) + product;
    // The fraction is dropped before weighting. If the constant were 0.25, estimates of 120 and
    // 150 would blend to 127.5, and at weight 220 give 127 * 220 = 27940.
    return wrapping_mul(truncating_to_i32(blended), weight);
}

// The specialist positions' adjustment by the rater's attributes, on the rater path only.
Ported<std::int32_t> specialist_adjustment(const reader::MemorySource& source, std::uint64_t module_base,
                                           const ModeRequest& request, std::int32_t value) {
    const std::uint32_t code = request.position_code;
    if ((code & SPECIALIST_POSITIONS) != 0) {
        const std::uint8_t attribute =
            TRY(staff_attribute_by_id(source, request.rater, SPECIALIST_ATTRIBUTE));
        if (attribute != NEUTRAL_ATTRIBUTE)
            value =
                TRY(position_attribute_adjust(source, module_base, request.person, code, attribute, value));
        // A mask that also holds the goalkeeper bit ends here; the other specialist codes go on to
        // the second attribute.
        if ((code & GOALKEEPER) != 0) return value;
    } else if (code == 0 || (code & GOALKEEPER) != 0) {
        return value;
    }
    // Only a person with an AP object and a rater whose attribute 99 differs from 10 reach the
    // refusal; every other case returns the value as it stands.
    if (TRY(person_vt680(source, request.person, module_base)) == 0) return value;
    if (TRY(staff_attribute_by_id(source, request.rater, OTHER_POSITION_ATTRIBUTE)) == NEUTRAL_ATTRIBUTE)
        return value;
    return refuse(OTHER_POSITION);
}

// The rater's judgement (slot 9) when the game's switch is on, the person has an AP object and the mode
// is not 1.
Ported<std::int32_t> judged_value(const reader::MemorySource& source, std::uint64_t module_base,
                                  const EvalContext& rater_request, const ModeRequest& request,
                                  std::int32_t value, const RaterOps& ops) {
    const std::uint8_t judgement_switch =
        TRY(read_u8(source, module_base + to_build_rva(JUDGEMENT_SWITCH), "G 0x581c387"));
    if (judgement_switch != 1) return value;
    // person_vt680 runs before the mode is tested, so its refusal also reaches mode 1 requests.
    if (TRY(person_vt680(source, request.person, module_base)) == 0 || request.mode == 1) return value;
    const std::uint64_t judge =
        TRY(read_u64(source, module_base + to_build_rva(JUDGE_OBJECT), "G 0x581e9f0"));
    if (judge == 0) return refuse("G 0x581e9f0 null");
    TRY_VOID(
        expect_virtual_target(source, judge, JUDGE_SLOT, module_base, JUDGE_CLASS, "G 0x581e9f0 vt+0x98"));
    // The value passed on is already weighted and adjusted; the judgement is the last step.
    return ops.rater_judgement(source, module_base, rater_request, request.rater, value);
}

} // namespace modes
} // namespace

// The weight is worked out before the rater is looked at, so a refusal over position data comes
// ahead of one over the mode.
Ported<std::int32_t> rater_modes(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint16_t day, std::uint16_t year, const ModeRequest& request,
                                 const RaterOps& ops) {
    const EvalContext rater_request{
        .person = request.person,
        .club = 0,
        .module_base = module_base,
        .rater = request.rater,
        .day = day,
        .year = year,
    };
    const std::int32_t weight =
        TRY(modes::position_weight(source, module_base, request.person, request.position_code));
    std::int32_t value = 0;
    if (request.rater == 0) {
        // Without a rater, current ability is the one estimate bound here; the remaining modes are
        // refused.
        if (request.mode != 2) return refuse(modes::NO_RATER);
        TRY_VOID(expect_virtual_target(source, request.person, modes::ABILITY_SLOT, module_base,
                                       modes::ABILITY_CLASS, "C vt+0x08 (CA)"));
        const auto ability =
            static_cast<std::int16_t>(TRY(read_u16(source, request.person + modes::ABILITY, "C +0x264")));
        // An ability of 150 at weight 209 gives 31350.
        value = wrapping_mul(weight, ability);
    } else {
        value = TRY(modes::rated_value(source, module_base, rater_request, request, weight, ops));
        // Stays on this branch because it reads attributes from the rater, who is null on the
        // other.
        value = TRY(modes::specialist_adjustment(source, module_base, request, value));
    }
    return modes::judged_value(source, module_base, rater_request, request, value, ops);
}

Ported<std::uint8_t> best_position_index(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t person, std::uint32_t mask) {
    std::uint8_t best_index = NO_POSITION_INDEX;
    // Starting at 0 with a strict comparison means ratings of 0 or less cannot win, and of equal
    // ratings the lowest code is kept.
    std::int8_t best_rating = 0;
    for (std::uint32_t code = 1; code <= modes::LAST_POSITION_CODE; code <<= 1) {
        if (code == 2 || (mask & code) == 0) continue; // the game never considers the code 2
        const std::uint8_t index = TRY(modes::index_of_code(source, module_base, code));
        // The index is taken as a signed byte: 255 reads the byte before the first rating.
        const auto offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(modes::FIRST_RATING) +
                                                       static_cast<std::int8_t>(index));
        // Read without the corrections of RATING_CASES, so a rating that a correction would raise
        // competes here with its raw value.
        const std::int8_t rating = TRY(modes::rating_at(source, person, offset));
        if (rating > best_rating) {
            best_rating = rating;
            best_index = index;
        }
    }
    return best_index;
}

Ported<std::int8_t> position_rating_by_index(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint64_t person, std::uint8_t index) {
    if (index > modes::LAST_RATING_INDEX) return std::int8_t{0};
    const std::uint64_t target =
        TRY(modes::jump_target(source, module_base, modes::RATING_TABLE, index, "jump table 0x4e3b260"));
    for (const modes::RatingCase& known : modes::RATING_CASES)
        if (known.target == target) return modes::rating_of_case(source, person, known);
    return refuse("0x170ec40 jump table: unknown target");
}

Ported<std::uint8_t> staff_attribute_by_id(const reader::MemorySource& source, std::uint64_t staff,
                                           std::uint8_t id) {
    // Used when the staff member has no list or the list lacks the id.
    const std::uint8_t fallback = id == 1 || id == 4 || id == 24 ? 15 : 10;
    const std::uint64_t list = TRY(read_u64(source, staff + modes::ATTRIBUTE_LIST, "staff +0xa8"));
    if (list == 0) return fallback;
    const std::uint64_t begin = TRY(read_u64(source, list, "attr list begin"));
    const std::uint64_t end = TRY(read_u64(source, list + 8, "attr list end"));
    // The order test comes first because the unsigned difference would wrap. The even length is
    // needed as well: the loop steps by two and stops on equality, so an odd span would run past
    // the end.
    if (end < begin || end - begin > modes::MAX_ATTRIBUTE_SPAN || (end - begin) % 2 != 0)
        return refuse("attr list bounds");
    // The first entry with the id wins; later duplicates are not reached.
    for (std::uint64_t entry = begin; entry != end; entry += 2)
        if (TRY(read_u8(source, entry, "attr id")) == id) return read_u8(source, entry + 1, "attr value");
    return fallback;
}

Ported<std::int32_t> position_attribute_adjust(const reader::MemorySource& source, std::uint64_t module_base,
                                               std::uint64_t person, std::uint32_t position_code,
                                               std::uint8_t attribute_value, std::int32_t value) {
    // Both attributes are read whatever the position, so a failed read refuses the adjustment even
    // where they would not count.
    const std::uint8_t a =
        TRY(contract_attribute_byte(source, person, module_base, modes::PERSON_ATTRIBUTE_A));
    const std::uint8_t b =
        TRY(contract_attribute_byte(source, person, module_base, modes::PERSON_ATTRIBUTE_B));
    const bool first_side = (position_code & modes::FIRST_SIDE) != 0;
    const bool second_side = (position_code & modes::SECOND_SIDE) != 0;
    // False means the change is subtracted, which covers codes outside both sides and attribute
    // values from 5 to 15.
    bool plus = false;
    if ((position_code & modes::ADJUSTED_POSITIONS) != 0) {
        // A low value swaps the attributes' roles. For a first-side code, a value of 3 adds when b
        // is 20, and a value of 17 adds when a is 20.
        if (attribute_value <= 10)
            plus = attribute_value < 5 && ((first_side && b == 20) || (second_side && a == 20));
        else
            plus = attribute_value >= 16 && ((first_side && a == 20) || (second_side && b == 20));
    }
    const float share =
        TRY(read_f32(source, module_base + to_build_rva(modes::ADJUST_CONSTANT), "K 0x4c02c3c"));
    const float product = share * static_cast<float>(value);
    // Truncated before it is applied, so the change is whole units. If the share were 0.25, a
    // value of 33000 would move by 8250, to 41250 or 24750.
    const std::int32_t change = truncating_to_i32(product);
    return plus ? wrapping_add(value, change) : wrapping_sub(value, change);
}

} // namespace tessary::interest27::native
