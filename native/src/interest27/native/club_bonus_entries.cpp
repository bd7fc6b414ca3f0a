/*
 * Adds the person's 16-bit figure at +0x260, or an amount derived from it, to the running score
 * under three separate sets of conditions. An entry works through its gates first, and a gate that
 * does not hold gives the score back unchanged. Branches that are not carried out end in a refusal
 * and failed reads propagate through TRY, so a caller receives a score or a refusal and no partial
 * sum. The entries share helpers but no state. Globals are reached through the thread's active
 * build profile, which must match the module being read.
 */
#include "interest27/native/club_bonus_entries.hpp"

#include <algorithm>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/club_record_lookup.hpp"
#include "interest27/native/contract_accessors.hpp"
#include "interest27/native/contract_expiry.hpp"
#include "interest27/native/contract_ring.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/human_manager.hpp"
#include "interest27/native/oracle_contract_inputs.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/score_main.hpp"
#include "interest27/native/transfer_window.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace bonus_entries {

// A score of exactly -99,999 still goes on and -100,000 does not. The contract inputs entry uses
// the floor below instead, which lets -100,000 through.
constexpr std::int32_t SCORE_FLOOR = -99'999;
constexpr std::int32_t INPUTS_SCORE_FLOOR = -100'000;
constexpr std::uint64_t G_BONUS_SWITCH = 0x581c357;
constexpr std::uint64_t G_GAME_MODE = 0x581c350;
constexpr std::uint64_t G_RECORDS = 0x580ea58;
constexpr std::uint64_t G_RECORD_CACHE = 0x581cdf0;
constexpr std::uint64_t F_CONTRACT_SCALE = 0x4d903e4;
constexpr std::uint64_t F_ATTRIBUTE_SCALE = 0x4c0750c;
constexpr std::uint8_t FLAG_57_BIT_0 = 0x01;
constexpr std::uint8_t FLAG_57_BIT_3 = 0x08;
constexpr std::uint8_t UNDATED_KEEPING_TYPE = 9;
// Exclusive bound on the person's +0x262 figure: 5999 can still have the contract bonus doubled,
// 6000 cannot.
constexpr std::int16_t HIGH_262 = 6000;
constexpr std::int32_t STALE_DAYS = 30;
constexpr std::int8_t HIGH_ATTRIBUTE = 15;
constexpr std::int16_t NO_TEAM_VALUE = 1500;
constexpr std::uint8_t ADULT_AGE = 23;

Ported<std::uint8_t> global_u8(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t rva, Refusal label) {
    return read_u8(source, module_base + to_build_rva(rva), label);
}

Ported<std::uint64_t> global_u64(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t rva, Refusal label) {
    return read_u64(source, module_base + to_build_rva(rva), label);
}

// value × the constant, in single precision, converted as the processor converts (a NaN constant, or a
// product out of the 32-bit range, gives -2147483648).
std::int32_t scaled(std::int32_t value, float constant) {
    // The fraction is dropped after the multiplication: 1001 with a constant of 0.5 gives 500.
    // Scaling twice therefore truncates twice, and the two factors must not be merged into one.
    return truncating_to_i32(static_cast<float>(value) * constant);
}

// P: the person's base at byte 8 of his table.
Ported<std::uint64_t> person_base(const reader::MemorySource& source, std::uint64_t person) {
    return virtual_base(source, person, 8, 8, "person vbtable");
}

// Whether one of the ring's undated items is of type 9: that keeps the contract's bonus from its first
// scaling.
Ported<bool> undated_type9_item(const reader::MemorySource& source, std::uint64_t contract) {
    const std::optional<RingSlots> slots = TRY(contract_ring_slots(source, contract));
    // No slots means no item that could prevent the scaling, the same answer as slots without a
    // match.
    if (!slots) return false;
    for (const std::uint64_t slot : *slots) {
        // The slots are addresses of item pointers, so one more read is needed to reach the item,
        // and a slot may hold null.
        const std::uint64_t item = TRY(read_u64(source, slot, "ring item"));
        if (item == 0) continue;
        // Dated items are passed over before their type is read; a dated item of type 9 does not
        // count.
        if (!TRY(ring_item_undated(source, item))) continue;
        if (TRY(read_u8(source, item + 0x19, "ring item +0x19")) == UNDATED_KEEPING_TYPE) return true;
    }
    return false;
}

// Whether the person's team's club counts as away from the evaluated club: its first team plays in a
// lower competition than the club's, and in another nation or more than one level lower.
Ported<bool> away_club(const reader::MemorySource& source, const EvalContext& context, std::uint64_t team) {
    if (team == 0) return false;
    const std::uint8_t loose = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
    const std::uint64_t club2 = TRY(read_u64(source, team + 0x30, "team club"));
    if (loose != 0 || club2 == 0) return false;
    // Read ahead of the other club's first team, so a failed read on the evaluated club is the one
    // reported.
    const std::uint64_t cc = TRY(club_team0_current_competition(source, context.club));
    if (!TRY(club_first_team(source, club2))) return false;
    const std::uint64_t cx = TRY(club_team0_current_competition(source, club2));
    if (cc == 0 || cx == 0) return false;
    // Both levels are signed bytes, so 0xff compares as -1.
    const auto x = static_cast<std::int8_t>(TRY(read_u8(source, cc + 0x1aa, "competition +0x1aa")));
    const auto y = static_cast<std::int8_t>(TRY(read_u8(source, cx + 0x1aa, "competition +0x1aa")));
    if (x <= y) return false;
    const std::uint64_t nation2 = TRY(read_u64(source, club2 + 0xd8, "club nation"));
    const std::uint64_t nation = TRY(read_u64(source, context.club + 0xd8, "CLUB nation"));
    // With x = 3 and y = 2 the nations must differ, as 2 + 1 < 3 is false. With x = 3 and y = 1
    // the answer is true in the same nation as well. The sum is done in int and cannot overflow a
    // byte.
    return nation2 != nation || y + 1 < x;
}

} // namespace bonus_entries
} // namespace

Ported<std::int32_t> contract_bonus_entry(const reader::MemorySource& source, EvalContext context,
                                          std::uint64_t contract, std::int32_t score) {
    using namespace bonus_entries;
    if (score < SCORE_FLOOR) return score;
    const std::uint8_t flags = TRY(evaluator_contract_byte_57(source, context.module_base, contract));
    // Either bit is enough to go on; bit 3 is looked at again below, where it decides a scaling.
    if ((flags & (FLAG_57_BIT_0 | FLAG_57_BIT_3)) == 0) return score;
    const std::uint32_t date = TRY(read_u32(source, contract + 0x50, "contract +0x50"));
    const std::int16_t c262 = TRY(read_i16(source, context.person + 0x262, "C +0x262"));

    const std::uint64_t p = TRY(person_base(source, context.person));
    const std::uint64_t own = TRY(read_u64(source, p + 0x88, "person contract"));
    // `own` is the person's own contract, read from his base, and may be another object than
    // `contract`. The null test comes first so that no virtual call is resolved on address 0.
    if (own == 0 || TRY(contract_vt88(source, context.module_base, own)) != CONTRACT_KIND_PLAIN) {
        return refuse(
            "0x375fa10 @0x375fafd: person team through vt+0x228/0x3f0 (no FULL contract) not ported");
    }
    const std::uint64_t team = TRY(read_u64(source, own + 0x18, "contract team"));
    const bool away = TRY(away_club(source, context, team));

    // H starts as the plain figure. It stays undoubled when +0x262 is 6000 or more or the person's
    // club counts as away.
    std::int32_t h = TRY(read_i16(source, context.person + 0x260, "C +0x260"));
    const float f1 =
        TRY(read_f32(source, context.module_base + to_build_rva(F_CONTRACT_SCALE), "F 0x4d903e4"));
    if (c262 < HIGH_262 && !away) {
        const std::uint8_t w = TRY(evaluator_contract_byte_57(source, context.module_base, contract));
        // Doubling comes before the scalings: as these truncate, an odd figure could give another
        // result the other way round.
        h = wrapping_add(h, h);
        // This scaling and the one for a stale date below are independent, so a contract that
        // meets both conditions has F1 applied twice.
        if ((w & FLAG_57_BIT_3) != 0 && !TRY(undated_type9_item(source, contract))) h = scaled(h, f1);
        const GameDate today = TRY(read_today_date(source, context.module_base));
        // The contract's date is packed in one 32-bit word, the day in the low half and the year
        // in the high half.
        const auto c_day = static_cast<std::uint16_t>(date & 0xffff);
        const auto c_year = static_cast<std::uint16_t>(date >> 16);
        // Years count as 365 days, with leap days ignored. From day 350 of 2025 to day 15 of 2026
        // this gives 365 + 15 - 350 = 30, just enough for the scaling. A date in the future gives
        // a negative count and no scaling.
        const std::int32_t days = 365 * (std::int32_t{today.year} - std::int32_t{c_year}) +
                                  (today.day & GAME_DAY_MASK) - (c_day & GAME_DAY_MASK);
        if (days >= STALE_DAYS) h = scaled(h, f1);
    }
    const auto k = static_cast<std::int8_t>(TRY(contract_150(source, context.person, context.module_base)));
    const float f2 =
        TRY(read_f32(source, context.module_base + to_build_rva(F_ATTRIBUTE_SCALE), "F 0x4c0750c"));
    // Applies to the undoubled figure too, as it stands outside the block above.
    if (k >= HIGH_ATTRIBUTE) h = scaled(h, f2);

    const std::int32_t value = TRY(read_i16(source, context.person + 0x260, "C +0x260"));
    // Stands in for the first team's +0xa8 value when the club has no first team.
    std::int32_t base = NO_TEAM_VALUE;
    if (const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, context.club))) {
        base = TRY(read_i16(source, *team0 + 0xa8, "team0 +0xa8"));
    }
    const std::int32_t v = TRY(read_i16(source, context.person + 0x262, "C +0x262"));
    // The operands are 16-bit: q cannot overflow; H - q may, and wraps as the game's does.
    const std::int32_t q = std::max(2 * (value - base) + 8 * std::max(v - base, 0), 0);
    // With a figure of 3000, a base of 2800 and +0x262 at 2900, q is 2 * 200 + 8 * 100 = 1200; an
    // H of 6000 then adds 4800. If q exceeds H the addend is held at 0, so the deduction cannot
    // eat into the score.
    return wrapping_add(score, std::max(wrapping_sub(h, q), 0));
}

Ported<std::int32_t> cur_club_bonus_entry(const reader::MemorySource& source, EvalContext context,
                                          std::uint64_t current, std::int32_t score) {
    using namespace bonus_entries;
    if (score < SCORE_FLOOR) return score;
    const std::uint64_t p = TRY(person_base(source, context.person));
    // Checked before `current`, so a contract of kind 1 here is refused even when there is no
    // current club to give a bonus for.
    if (const std::uint64_t slots = TRY(read_u64(source, p + 0x90, "person +0x90"))) {
        const std::uint64_t loan = TRY(read_u64(source, slots, "person +0x90 [0]"));
        if (loan != 0 && TRY(contract_vt88(source, context.module_base, loan)) == 1) {
            return refuse("0x3763150 @0x37631c0: LOAN contract vt+0x90 path not ported");
        }
    }
    if (current == 0) return score;
    if (TRY(club_team0_has_manager(source, context.module_base, current))) return score;
    if (!TRY(transfer_window_today(source, current, context.person, context.module_base))) return score;
    const std::int32_t v = TRY(read_i16(source, context.person + 0x260, "C +0x260"));
    const std::uint8_t age =
        TRY(person_age(source, context.person, context.module_base, context.day, context.year));
    // From 23 on the whole figure counts, below that half of it, rounded toward zero: 2501 at age
    // 22 adds 1250.
    return wrapping_add(score, age >= ADULT_AGE ? v : v / 2);
}

Ported<std::int32_t> contract_inputs_bonus_entry(const reader::MemorySource& source, EvalContext context,
                                                 std::int32_t score) {
    using namespace bonus_entries;
    // The switch is read before the score is compared, so this read can fail even for a score
    // below the floor.
    if (TRY(global_u8(source, context.module_base, G_BONUS_SWITCH, "G 0x581c357")) != 1) return score;
    if (score < INPUTS_SCORE_FLOOR) return score;
    const std::uint8_t mode = TRY(global_u8(source, context.module_base, G_GAME_MODE, "G 0x581c350"));
    if (mode >= 1 && mode <= 3) return score;
    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, context.club));
    if (!team0) return score;
    const std::uint64_t records = TRY(global_u64(source, context.module_base, G_RECORDS, "G 0x580ea58"));
    const std::uint64_t cache = TRY(global_u64(source, context.module_base, G_RECORD_CACHE, "G 0x581cdf0"));
    const std::uint64_t cache_begin = TRY(read_u64(source, cache + 0x20, "record cache begin"));
    const std::uint64_t cache_end = TRY(read_u64(source, cache + 0x28, "record cache end"));
    // Just an empty cache is handled; with entries in it the game's lookup would take the scan
    // that is refused here.
    if (cache_begin != cache_end) {
        return refuse("0x37661a0 record cache scan (lazy resolution, vt+0x678) not ported");
    }
    const std::uint64_t sub_object = TRY(person_vbase4(source, context.person));
    // The lookup must find nothing. A record that is found would need a further virtual call, so
    // it is refused.
    if (TRY(club_record_lookup(source, context.module_base, RecordLookupForm::Slot19, records + 0x18,
                               sub_object, *team0)) != 0) {
        return refuse("0x37661a0: record vt+0x150 not resolved");
    }
    // A value of 1 grants the bonus without the contract test; with other values the test has to
    // answer true.
    if (TRY(read_u8(source, records + 0x802, "G 0x580ea58 +0x802")) != 1) {
        const bool inputs =
            TRY(oracle_contract_inputs(source, context, context.person, transfer_window_check));
        if (!inputs) return score;
    }
    const std::int32_t value = TRY(read_i16(source, context.person + 0x260, "C +0x260"));
    return wrapping_add(score, value);
}

Ported<std::uint64_t> club_team0_current_competition(const reader::MemorySource& source, std::uint64_t club) {
    const std::optional<std::uint64_t> team0 = TRY(read_pair(source, club + 0x18, "club teams"));
    if (!team0 || *team0 == 0) return std::uint64_t{0};
    // The +0x58 competition wins when present, and +0x50 is read just as the fallback. The result
    // can still be 0, which away_club takes as not away.
    if (const std::uint64_t second = TRY(read_u64(source, *team0 + 0x58, "team0 +0x58"))) return second;
    return read_u64(source, *team0 + 0x50, "team0 +0x50");
}

} // namespace tessary::interest27::native
