/*
 * Changes a score according to a person's nationality. person_nation_via_league asks
 * nationality_factor, which goes on only if nationality_check accepts the person; a non-zero
 * factor selects one formula on person +0x262, and a zero factor leaves a narrower rule by nation
 * id. The chosen value is weighted by a constant from the game's memory and added to the score.
 * Null pointers on the way mostly mean that the rule does not apply, while an unknown class or
 * branch refuses.
 */
#include "interest27/native/nationality.hpp"

#include <algorithm>
#include <array>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/score_main.hpp"
#include "interest27/native/team_club_nation.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace nationality {

constexpr std::uint64_t SIDE_GLOBAL = 0x581c392;
constexpr std::uint64_t VALUE_CONSTANT = 0x4c074f4;

// The nations whose players count under the rules, and the id of the parent that makes a nation count.
constexpr std::array<std::uint32_t, 6> COUNTED_NATIONS = {771, 779, 784, 803, 804, 810};
constexpr std::uint32_t COUNTED_PARENT = 14;
constexpr std::uint32_t LEAGUE_NATION = 771;
// The nations of the second branch of the modifier.
constexpr std::array<std::uint32_t, 3> LEAGUE_RULE_NATIONS = {771, 776, 796};

constexpr bool counted(std::uint32_t id) {
    return std::ranges::find(COUNTED_NATIONS, id) != COUNTED_NATIONS.end();
}

// Managers are told apart by the function their slot 0x6a0 leads to, so these are addresses of
// functions and not of class data.
constexpr std::uint64_t FLAG_MANAGER_CLASS = 0xf706b0;
constexpr std::array<std::uint64_t, 2> NO_FLAG_MANAGER_CLASSES = {0x5ff820, 0xf706c0};
// The manager's human object lies this far below the adjusted sub-object.
constexpr std::uint64_t MANAGER_HUMAN_BELOW = 0x440;

// Step 5 of the check: a person whose value is too high for his age and team does not count.
Ported<bool> too_valuable(const reader::MemorySource& source, const EvalContext& context,
                          std::uint64_t candidate, std::uint64_t sub_object, std::uint8_t age) {
    const std::uint64_t complete = TRY(person_sub_680(source, sub_object, context.module_base));
    if (complete == 0) return false;
    const std::uint64_t team = TRY(person_team_slot(source, sub_object, context.module_base));
    // True when the team has no club; only the first of the two marks below depends on it.
    const bool team_flag = TRY(read_team_club(source, team)) == 0;
    const std::uint16_t u = TRY(read_u16(source, candidate + 0x10c, "Q +0x10c"));
    // The value is read as a signed 16-bit number, so 0x8000 and above are negative and stay under
    // both marks. A man of 33 without a club, with u 50 and value 3250, is too valuable; with a
    // club he would need 5000.
    if (age >= 32 && team_flag && u >= 50 &&
        static_cast<std::int16_t>(TRY(read_u16(source, complete + 0x262, "complete +0x262"))) >= 3250)
        return true;
    // This mark ignores the team, and a person of 32 or more who missed the first one can still
    // reach it.
    if (age >= 24 && u >= 30 &&
        static_cast<std::int16_t>(TRY(read_u16(source, complete + 0x262, "complete +0x262"))) >= 5000)
        return true;
    return false;
}

// Steps 9 to 13 of the check: the nation of the candidate's second nationality.
Ported<bool> second_nation_counts(const reader::MemorySource& source, std::uint64_t candidate,
                                  std::uint64_t sub_object, bool skip_ids) {
    // Each null link up to the entry gives false, which is the final answer of nationality_check,
    // since this is its last step.
    const std::uint64_t holder = TRY(read_u64(source, candidate + 0x58, "Q +0x58"));
    if (holder == 0) return false;
    const std::uint64_t nation = TRY(read_u64(source, holder + 0x20, "Q +0x58 → +0x20"));
    if (nation == 0) return false;
    // Bit 0x10 of the byte at +0x19 is bit 12 of the word at +0x18, the same bit nationality_check
    // uses. Here the side global is not consulted, and an empty second slot does not fall back to
    // the first.
    const std::uint8_t side = TRY(read_u8(source, sub_object + 0x19, "person +0x19"));
    const std::uint64_t entry =
        TRY(read_u64(source, nation + 0x108 + ((side & 0x10) != 0 ? 8 : 0), "second nation entry"));
    if (entry == 0) return false;
    if (TRY(read_u8(source, entry + 0xb9, "second entry +0xb9")) != 0) return false;
    const std::uint64_t second = TRY(read_u64(source, entry + 0x170, "second entry +0x170"));
    // skip_ids drops only the id list; the parent test below still runs, so a nation outside the
    // list counts when its parent has id 14.
    if (!skip_ids && counted(TRY(read_u32(source, second + 0xc, "second nation id")))) return true;
    const std::uint64_t parent = TRY(read_u64(source, second + 0xf8, "second nation +0xf8"));
    if (parent == 0) return false;
    return TRY(read_u32(source, parent + 0xc, "second nation +0xf8 id")) == COUNTED_PARENT;
}

} // namespace nationality
} // namespace

Ported<std::uint64_t> person_team_slot(const reader::MemorySource& source, std::uint64_t object,
                                       std::uint64_t module_base) {
    return person_vcall_228(source, object, module_base);
}

Ported<std::uint64_t> person_sub_680(const reader::MemorySource& source, std::uint64_t object,
                                     std::uint64_t module_base) {
    return person_vcall_680(source, object, module_base);
}

Ported<bool> manager_flag_6a0(const reader::MemorySource& source, std::uint64_t manager,
                              std::uint64_t module_base) {
    const std::uint64_t sub_object = TRY(virtual_base(source, manager, 0, 4, "manager vbtable[4]"));
    const std::uint64_t target =
        TRY(virtual_target(source, sub_object, 0x6a0, module_base, "manager vt+0x6a0"));
    // These classes answer false without any further read of the manager.
    if (std::ranges::find(nationality::NO_FLAG_MANAGER_CLASSES, target) !=
        nationality::NO_FLAG_MANAGER_CLASSES.end())
        return false;
    if (target != nationality::FLAG_MANAGER_CLASS) return refuse("manager vt+0x6a0: class not transcribed");
    // The flag is a null test on the computed address, with no read of the human object: only an
    // address of exactly 0x440 gives false.
    return TRY(vtordisp_back(source, sub_object)) - nationality::MANAGER_HUMAN_BELOW != 0;
}

Ported<bool> nationality_check(const reader::MemorySource& source, const EvalContext& context,
                               std::uint64_t candidate, bool skip_ids) {
    // The candidate is already person base + 8, and the virtual base is looked up from 8 bytes
    // further on. The tests that follow use this sub-object for the person's own fields and calls.
    const std::uint64_t sub_object = TRY(virtual_base(source, candidate + 8, 0, 4, "Q+8 vbtable[4]"));
    const std::uint64_t nation = TRY(known_class_call(source, sub_object, context.module_base));
    if (nation == 0) return false;

    const std::uint64_t flags = TRY(read_u64(source, sub_object + 0x18, "person +0x18"));
    const std::uint8_t side =
        TRY(read_u8(source, context.module_base + to_build_rva(nationality::SIDE_GLOBAL), "G 0x581c392"));
    // The index is 1 only when bit 0 of the global and bit 12 of the flags are both set: side 1
    // with flags 0x1000 reads +0x110, and side 0 always reads +0x108.
    const std::uint64_t index = side & (flags >> 12) & 1;
    std::uint64_t entry = TRY(read_u64(source, nation + 0x108 + 8 * index, "nation entry"));
    // An empty second slot falls back to the first. The entry found serves only as a gate; the
    // tests below read the nation itself.
    if (entry == 0) entry = TRY(read_u64(source, nation + 0x108, "nation +0x108"));
    if (entry == 0) return false;

    const std::uint8_t age = TRY(person_age_in_context(source, sub_object, context));
    // This comes before the tests that can answer true, so a person above the marks does not count
    // whatever his nation.
    if (TRY(nationality::too_valuable(source, context, candidate, sub_object, age))) return false;

    // A non-zero byte skips both tests of the first nationality, but the league and
    // second-nationality tests still follow.
    if (TRY(read_u8(source, nation + 0xb9, "nation entry +0xb9")) == 0) {
        const std::uint64_t own = TRY(read_u64(source, nation + 0x170, "nation entry +0x170"));
        if (!skip_ids && nationality::counted(TRY(read_u32(source, own + 0xc, "nation id")))) return true;
        const std::uint64_t parent = TRY(read_u64(source, own + 0xf8, "nation +0xf8"));
        if (parent != 0 &&
            TRY(read_u32(source, parent + 0xc, "nation +0xf8 id")) == nationality::COUNTED_PARENT)
            return true;
    }

    // A person under 24 also counts through the league of his team when its nation is 771.
    // skip_ids has no effect on this test.
    if (age < 24) {
        const std::uint64_t league = TRY(team_club_nation(source, sub_object, context.module_base));
        if (league != 0) {
            const std::uint64_t league_nation = TRY(read_u64(source, league + 0x170, "league entry +0x170"));
            if (league_nation != 0 &&
                TRY(read_u32(source, league_nation + 0xc, "league nation id")) == nationality::LEAGUE_NATION)
                return true;
        }
    }
    return nationality::second_nation_counts(source, candidate, sub_object, skip_ids);
}

Ported<std::int32_t> nationality_factor(const reader::MemorySource& source, const EvalContext& context,
                                        std::uint64_t candidate, std::uint64_t club, bool check_parent,
                                        bool check_manager) {
    if (club == 0) return 0;
    if (TRY(read_u64(source, club + 0xd8, "CLUB nation")) == 0) return 0;
    if (TRY(read_u64(source, candidate + 0x40, "person nation")) == 0) return 0;
    // check_parent is passed on as skip_ids, so the one argument both leaves out the nation id
    // lists and turns on the comparison of parents below.
    if (!TRY(nationality_check(source, context, candidate, check_parent))) return 0;

    if (check_manager) {
        // A club without a first team, or a team without a manager, passes this step; only a
        // manager whose flag is set turns the factor to 0.
        if (const std::optional<std::uint64_t> team = TRY(club_first_team(source, club))) {
            if (TRY(read_u8(source, *team + 0x28, "team0 +0x28")) != 0)
                return refuse("0x1957890: 0x120c4d0 not ported");
            const std::uint64_t manager = TRY(read_u64(source, *team + 0x80, "team0 +0x80"));
            if (manager != 0 && TRY(manager_flag_6a0(source, manager, context.module_base))) return 0;
        }
    }

    const std::uint64_t club_nation = TRY(read_u64(source, club + 0xd8, "CLUB nation"));
    const std::uint64_t person_nation = TRY(read_u64(source, candidate + 0x40, "person nation"));
    if (club_nation == person_nation) return 0;

    const std::uint64_t sub_object = TRY(virtual_base(source, candidate + 8, 0, 4, "Q+8 vbtable[4]"));
    const std::uint64_t league = TRY(team_club_nation(source, sub_object, context.module_base));
    const std::uint64_t league_nation =
        league != 0 ? TRY(read_u64(source, league + 0x170, "league entry +0x170")) : 0;
    // The person must share the nation of the league he plays in. His nation was found non-null
    // above, so a person without a league fails here too.
    if (person_nation != league_nation) return 0;

    if (check_parent) {
        // Two null parents are not taken as equal: the factor is dropped only for a shared,
        // non-null parent.
        const std::uint64_t club_parent = TRY(read_u64(source, club_nation + 0xf8, "CLUB nation +0xf8"));
        if (club_parent != 0 &&
            club_parent == TRY(read_u64(source, person_nation + 0xf8, "person nation +0xf8")))
            return 0;
    }

    const std::uint8_t x = TRY(read_u8(source, candidate + 0x4a, "Q +0x4a"));
    const std::uint8_t y = TRY(read_u8(source, candidate + 0x48, "Q +0x48"));
    // Both terms are cut to a byte and then read as signed. With x 5 and y 10 they are 15 and 20,
    // giving 35000; x 120 gives 130, which is read as -126.
    const auto first = static_cast<std::int8_t>(static_cast<std::uint8_t>(x + 10));
    const auto second = static_cast<std::int8_t>(static_cast<std::uint8_t>(30 - y));
    // The terms can cancel: x 0 and y 40 give 10 and -10, and the resulting 0 looks to the caller
    // the same as no factor.
    return (first + second) * 1000;
}

Ported<std::int32_t> person_nation_via_league(const reader::MemorySource& source, const EvalContext& context,
                                              std::uint8_t kind, std::uint64_t nation_a,
                                              std::uint64_t league_entry, std::uint64_t nation_b,
                                              std::int32_t score) {
    if (kind != 3 && kind != 4 && kind != 8) return score;
    const std::uint64_t base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    const std::uint64_t candidate = base + 8;
    // With check_parent false the nation ids are tested and the parents are not compared.
    const std::int32_t factor =
        TRY(nationality_factor(source, context, candidate, context.club, false, true));

    std::int32_t value = 0;
    // Only whether the factor is zero matters here; its size does not enter the score.
    if (factor != 0) {
        // A signed 16-bit value is at most 32767, so this lies between -62768 and 2767; a value of
        // 5000 gives -25000.
        value = static_cast<std::int16_t>(TRY(read_u16(source, context.person + 0x262, "C +0x262"))) - 30000;
    } else {
        const std::uint64_t league_nation =
            league_entry != 0 ? TRY(read_u64(source, league_entry + 0x170, "league entry +0x170")) : 0;
        // Without a factor, the person's nation, the league's nation and nation_b must all be the
        // same, and its id must be on the short list; otherwise the score returns unchanged.
        if (nation_a == 0 || league_nation != nation_a) return score;
        const std::uint32_t id = TRY(read_u32(source, nation_a + 0xc, "person nation id"));
        if (std::ranges::find(nationality::LEAGUE_RULE_NATIONS, id) ==
                nationality::LEAGUE_RULE_NATIONS.end() ||
            nation_b != nation_a)
            return score;
        // The sign is turned round compared with the other branch, and the result is at least
        // 2233; a value of 5000 gives 30000.
        value = 35000 - static_cast<std::int16_t>(TRY(read_u16(source, context.person + 0x262, "C +0x262")));
    }

    const float weight =
        TRY(read_f32(source, context.module_base + to_build_rva(nationality::VALUE_CONSTANT), "G 0x4c074f4"));
    // Both formulas stay far below 2^24, so the conversion to float is exact. The product becomes
    // an integer before the addition, so the score itself never passes through a float.
    const float product = static_cast<float>(value) * weight;
    return wrapping_add(score, truncating_to_i32(product));
}

} // namespace tessary::interest27::native
