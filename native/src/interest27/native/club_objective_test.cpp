/*
 * Raises a score by a share of the candidate's C +0x260 value for each club objective that asks
 * for the candidate's attribute group. The entry point first lets very low scores and certain
 * other clubs pass unchanged, then follows the club's first team to its list of objectives. Each
 * objective is filtered by its flags and code before a bonus is worked out from a factor held in
 * the module. The candidate is classified at most once per call, from nine weighted attribute
 * sums, and that group is matched against the code of each remaining objective.
 */
#include "interest27/native/club_objective_test.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

namespace {
namespace objective_test {

// Compared with the 32-bit id at +0xc of the other club; a hit returns the incoming score before
// any objective is read.
constexpr std::array<std::uint32_t, 8> SKIPPED_OTHER_CLUBS = {602, 630, 676, 679, 868, 915, 1708, 1736};
// Inclusive: a first team holding 9500 is skipped, one holding 9499 is not.
constexpr std::int16_t OTHER_TEAM_LIMIT = 9500;

// The data addresses here and the factors below pass through to_build_rva before use, while the
// slot targets go to expect_virtual_target as they stand.
constexpr std::uint64_t CLUB_MANAGER = 0x581f5c8;
constexpr std::uint64_t CLUB_MANAGER_SLOT_78 = 0x1bcc510;
constexpr std::uint64_t FACTOR_103 = 0x4c074f4;
constexpr std::uint64_t FACTOR_104 = 0x4d906d8;
constexpr std::uint64_t FACTOR_OTHERS = 0x4c4c130;
constexpr std::uint64_t CANDIDATE_SLOT_350 = 0x1617690;
constexpr std::uint64_t CANDIDATE_SLOT_3D8 = 0x1617680;

// The attribute lists of the groups, in the order they are read: 1, 9, 8, 7, 6, 5, 4, 3, 2.
constexpr std::array<std::uint16_t, 4> GROUP_1 = {0x17a, 0x182, 0x167, 0x17d};
constexpr std::array<std::uint16_t, 2> GROUP_9 = {0x181, 0x185};
constexpr std::array<std::uint16_t, 4> GROUP_8 = {0x183, 0x191, 0x184, 0x18d};
constexpr std::array<std::uint16_t, 2> GROUP_7 = {0x162, 0x186};
constexpr std::array<std::uint16_t, 5> GROUP_6 = {0x179, 0x160, 0x175, 0x193, 0x189};
constexpr std::array<std::uint16_t, 4> GROUP_5 = {0x168, 0x164, 0x173, 0x194};
constexpr std::array<std::uint16_t, 3> GROUP_4 = {0x18a, 0x17b, 0x17c};
constexpr std::array<std::uint16_t, 4> GROUP_3 = {0x170, 0x169, 0x171, 0x173};
constexpr std::array<std::uint16_t, 5> GROUP_2 = {0x15f, 0x161, 0x163, 0x166, 0x176};

// The game's 16-bit scores: multiply, then divide truncating toward zero, each step in 16 bits.
std::int16_t word(std::int32_t value) {
    // Keeps the low 16 bits, so 32768 becomes -32768.
    return static_cast<std::int16_t>(value);
}
// With factor 10 and divisor 4, a sum of 41 gives 410 and then 102. The product is cut to 16 bits
// before the division, so the two steps can't be merged or reordered for large sums.
std::int16_t score_of(std::int32_t sum, std::int16_t factor, std::int16_t divisor) {
    return word(word(word(sum) * factor) / divisor);
}

// The factor constant of an objective code, or none for a code that earns nothing.
std::optional<std::uint64_t> factor_rva(std::uint8_t code) {
    if (code == 103) return FACTOR_103;
    if (code == 104) return FACTOR_104;
    if ((code >= 100 && code <= 105) || (code >= 150 && code <= 157)) return FACTOR_OTHERS;
    return std::nullopt;
}

// Wider than factor_rva: codes 106, 107 and 124 to 127 pass here, have their +0x2d byte read, and
// are then dropped for want of a factor.
bool looked_at(std::uint8_t code) {
    return (code >= 100 && code <= 107) || (code >= 124 && code <= 127) || (code >= 150 && code <= 157);
}

// A stored 0xff reads as -1, so it falls below each threshold it is compared with.
Ported<std::int8_t> signed_byte(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int8_t>(TRY(read_u8(source, address, label)));
}

// Whether the candidate's group earns the bonus of a code 150 to 157.
Ported<bool> group_earns(const reader::MemorySource& source, const EvalContext& context, std::uint8_t code,
                         std::uint8_t group) {
    const std::uint64_t c = context.person;
    switch (code) {
    case 150:
    case 155:
        return group == 6;
    // Group 5 earns outright, while group 4 needs a further look at the candidate. The slot is
    // checked before the three bytes are read.
    case 151: {
        if (group == 5) return true;
        if (group != 4) return false;
        TRY_VOID(
            expect_virtual_target(source, c, 0x350, context.module_base, CANDIDATE_SLOT_350, "C vt+0x350"));
        const std::int8_t a = TRY(signed_byte(source, c + 0x153, "C +0x153"));
        const std::int8_t b = TRY(signed_byte(source, c + 0x154, "C +0x154"));
        const std::int8_t d = TRY(signed_byte(source, c + 0x152, "C +0x152"));
        // One byte of 15 is enough: 3, 15 and 2 earn the bonus, 14, 14 and 14 do not.
        return std::max({a, b, d}) > 14;
    }
    case 152:
        return group == 2;
    case 153:
    case 154:
        return group == 1 || group == 7;
    case 156:
        if (group != 9) return false;
        TRY_VOID(
            expect_virtual_target(source, c, 0x3d8, context.module_base, CANDIDATE_SLOT_3D8, "C vt+0x3d8"));
        return TRY(signed_byte(source, c + 0x15c, "C +0x15c")) > 14;
    case 157:
        return group == 8;
    default:
        return false;
    }
}

// The vision objectives of the club's current objective object, or none where the game leaves early.
Ported<std::optional<GameVector>> vision_objectives(const reader::MemorySource& source, std::uint64_t club) {
    // Each missing link in the chain from team to list yields none, which the caller turns into an
    // unchanged score; this is distinct from a refusal, which ends the whole term.
    const std::optional<std::uint64_t> team0 = TRY(read_pair(source, club + 0x18, "club teams"));
    if (!team0) return std::nullopt;
    const std::uint64_t holder = TRY(read_u64(source, *team0 + 0xa0, "team0 +0xa0"));
    if (holder == 0) return std::nullopt;
    const std::uint64_t details = TRY(read_u64(source, holder + 0xc8, "manager details"));
    if (details == 0) return std::nullopt;
    const std::uint8_t kind = TRY(read_u8(source, details + 0x74, "manager details kind"));
    if (kind != 1 && kind != 3 && kind != 4) return std::nullopt;
    const std::uint64_t list = TRY(read_u64(source, details + 0x78, "manager details +0x78"));
    if (list == 0) return std::nullopt;
    const GameVector objectives = TRY(read_vector(source, list, 8, "vision objectives"));
    if (objectives.count == 0) return std::nullopt;
    return objectives;
}

// Whether an other club leaves the score as it is.
Ported<bool> other_club_skipped(const reader::MemorySource& source, std::uint64_t other_club) {
    // The caller tests for a null club first, because the id is read straight from the address. A
    // club without teams counts as not skipped.
    const std::uint32_t id = TRY(read_u32(source, other_club + 0xc, "OTHER id"));
    if (std::ranges::find(SKIPPED_OTHER_CLUBS, id) != SKIPPED_OTHER_CLUBS.end()) return true;
    const std::optional<std::uint64_t> team0 = TRY(read_pair(source, other_club + 0x18, "OTHER teams"));
    if (!team0) return false;
    // Read as signed, so 0xffff is -1 and stays under the limit.
    const auto value = static_cast<std::int16_t>(TRY(read_u16(source, *team0 + 0xa8, "OTHER team0 +0xa8")));
    return value >= OTHER_TEAM_LIMIT;
}

} // namespace objective_test
} // namespace

Ported<std::int32_t> sum_person_attributes(const reader::MemorySource& source, std::uint64_t person,
                                           bool scaled, std::span<const std::uint16_t> offsets) {
    std::int32_t sum = 0;
    for (std::uint16_t offset : offsets) {
        std::int32_t value = static_cast<std::int8_t>(TRY(read_u8(source, person + offset, "C attribute")));
        // Maps 100 to 102 / 5 = 20 and 50 to 10; a 0 would give 0 and is lifted to 1, and 127
        // would give 25 and is cut to 20. Unscaled bytes enter the sum untouched.
        if (scaled) value = std::clamp((value + 2) / 5, 1, 20);
        sum += value;
    }
    return sum;
}

Ported<std::uint8_t> person_attribute_group(const reader::MemorySource& source, std::uint64_t person) {
    using namespace objective_test;
    // The top bit of this byte decides for all nine groups whether the attributes are on the wide
    // scale.
    const bool scaled = (TRY(read_u8(source, person + 0x278, "C +0x278")) & 0x80) != 0;
    struct Group {
        std::uint8_t group;
        std::span<const std::uint16_t> offsets;
        std::int16_t factor;
        std::int16_t divisor;
    };
    // Factor and divisor even out the list lengths, so each score is about ten times the average
    // attribute: an average of 10 gives 40 * 10 / 4, 20 * 5, 30 * 10 / 3 or 50 * 2, all 100. The
    // row order settles ties below.
    const std::array<Group, 9> groups = {{
        {1, GROUP_1, 10, 4},
        {9, GROUP_9, 5, 1},
        {8, GROUP_8, 10, 4},
        {7, GROUP_7, 5, 1},
        {6, GROUP_6, 2, 1},
        {5, GROUP_5, 10, 4},
        {4, GROUP_4, 10, 3},
        {3, GROUP_3, 10, 4},
        {2, GROUP_2, 2, 1},
    }};
    std::array<std::int16_t, 9> scores{};
    for (std::size_t i = 0; i < groups.size(); ++i)
        scores[i] = score_of(TRY(sum_person_attributes(source, person, scaled, groups[i].offsets)),
                             groups[i].factor, groups[i].divisor);
    std::uint8_t group = 0;
    std::int16_t best = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Strictly greater, so of two equal scores the earlier row wins: groups 1 and 2 both at
        // 150 give 1. Starting from 0 leaves group 0 when no score is positive, and no objective
        // code rewards that group.
        if (scores[i] > best) {
            best = scores[i];
            group = groups[i].group;
        }
    }
    return group;
}

Ported<std::int32_t> club_objective_test(const reader::MemorySource& source, std::uint64_t other_club,
                                         const EvalContext& context, std::int32_t score) {
    using namespace objective_test;
    // A score of exactly -100000 still goes through the term.
    if (score < -100'000) return score;
    if (other_club != 0 && TRY(other_club_skipped(source, other_club))) return score;
    const std::uint64_t manager =
        TRY(read_u64(source, context.module_base + to_build_rva(CLUB_MANAGER), "G 0x581f5c8"));
    // The manager's address serves only this check, which comes before the objectives are looked
    // up and so applies even to a club that has none.
    TRY_VOID(expect_virtual_target(source, manager, 0x78, context.module_base, CLUB_MANAGER_SLOT_78,
                                   "club manager vt+0x78"));
    const std::optional<GameVector> objectives = TRY(vision_objectives(source, context.club));
    if (!objectives) return score;
    std::int32_t total = score;
    // Filled by the first objective that needs it and then reused, since classifying reads the
    // attributes of all nine groups.
    std::optional<std::uint8_t> group;
    for (std::uint64_t i = 0; i < objectives->count; ++i) {
        const std::uint64_t objective = TRY(read_u64(source, objectives->begin + i * 8, "objective"));
        if (objective == 0) continue;
        if (TRY(read_u8(source, objective + 0x38, "objective +0x38")) != 1) continue;
        const std::uint8_t code = TRY(read_u8(source, objective + 0x2c, "objective code"));
        if (!looked_at(code)) continue;
        // Signed, so values from 4 to 127 pass and 0x80 to 0xff are dropped as negative.
        if (TRY(signed_byte(source, objective + 0x2d, "objective +0x2d")) < 4) continue;
        const std::optional<std::uint64_t> factor_at = factor_rva(code);
        if (!factor_at) continue;
        const float factor =
            TRY(read_f32(source, context.module_base + to_build_rva(*factor_at), "objective factor"));
        const auto value =
            static_cast<std::int16_t>(TRY(read_u16(source, context.person + 0x260, "C +0x260")));
        // Worked out before the refusal below, so an unreadable factor or C +0x260 is reported
        // ahead of it.
        const std::int32_t bonus = single_scaled(value, factor);
        // One qualifying objective of these codes refuses the whole term, even if earlier ones
        // already added to the total. Only codes 150 to 157 reach group_earns.
        if (code <= 105) return refuse("0x38837e0 (club objective test, codes 100..105) not ported");
        if (!group) group = TRY(person_attribute_group(source, context.person));
        // Matches add up: two objectives worth 300 each turn 1000 into 1600.
        if (TRY(group_earns(source, context, code, *group))) total = wrapping_add(total, bonus);
    }
    return total;
}

} // namespace tessary::interest27::native
