/*
 * Works out how much a score loses when the person already has a plain contract at a club, and
 * hands the score back unchanged where he is spared. person_team_competition_penalty first finds
 * the contract, team and club, then goes through the sparing tests in order: season_spares, the
 * contract ring's clause check, contract_date_horizon and the contract's own bytes.
 * contract_date_horizon also picks the Horizon, whose day limit and day count size the amount.
 * Nothing is kept between calls. A read or helper that fails ends the calculation with its
 * refusal, so the order of the reads decides which refusal comes out.
 */
#include "interest27/native/person_team_competition.hpp"

#include <algorithm>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/club_links.hpp"
#include "interest27/native/contract_accessors.hpp"
#include "interest27/native/contract_expiry.hpp"
#include "interest27/native/contract_ring.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/human_manager.hpp"
#include "interest27/native/season_phase.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace team_competition {

constexpr std::int32_t PASSED_THROUGH_BELOW = -99'999;
constexpr std::uint8_t DEFAULT_WEIGHT_BASE = 5;
// The fifth argument is subtracted from this: 5 gives a factor of 6, 11 gives 0, and a value above
// 11 makes the factor negative.
constexpr std::int32_t WEIGHT_TOP = 11;
// Above this many days since the person's date the first team's season is looked at.
constexpr std::int32_t SEASON_TEST_AFTER_DAYS = 119;
constexpr std::int32_t LONG_HORIZON = 250;
constexpr std::int32_t SHORT_HORIZON = 100;
constexpr std::uint8_t SETTLED_AGE = 26;
constexpr std::uint8_t YOUNG_AGE = 23;
constexpr std::int32_t RECENT_DAYS = 61;
constexpr std::int32_t DATE_GAP_CAP = 30'000;
constexpr std::int32_t FAR_DAYS = 300;
constexpr std::uint8_t FLAGS_57_SPARING = 0x09; // bits 0 and 3
// Both bits must be set to spare the person, unlike FLAGS_57_SPARING, where either one is enough.
constexpr std::uint64_t FLAGS_28_SPARING = (std::uint64_t{1} << 31) | (std::uint64_t{1} << 42);
constexpr std::uint64_t YOUTH_MODE_RVA = 0x581c350;

constexpr bool unset_date_word(std::uint32_t date) {
    return is_unset_date(game_date_day(date), game_date_year(date));
}

// 365 days a year from `from` to `to`, the days by their low 9 bits.
constexpr std::int32_t days_between(const GameDate& from, const GameDate& to) {
    // Leap days are not counted. From day 300 of 2025 to day 10 of 2026 this gives 365 + (10 -
    // 300) = 75, and the result is negative when `to` is the earlier date.
    return 365 * (std::int32_t{to.year} - std::int32_t{from.year}) +
           (std::int32_t{static_cast<std::uint16_t>(to.day & GAME_DAY_MASK)} -
            std::int32_t{static_cast<std::uint16_t>(from.day & GAME_DAY_MASK)});
}

constexpr bool is_day_2_of_1900(const GameDate& date) {
    return (date.day & GAME_DAY_MASK) == 2 && date.year == UNSET_DATE_YEAR;
}

// Two's-complement products and differences that wrap at 32 bits, as the game's do.
constexpr std::int32_t wrapping_mul(std::int32_t a, std::int32_t b) {
    // The product is taken unsigned because signed overflow is undefined in C++; the cast back
    // keeps the same 32 bits.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Whether the first team of the contract's club is at a point of its season that spares the person: before
// the season or in its first third, when its competition ranks above that of its +0x60 object.
Ported<bool> season_spares(const reader::MemorySource& source, std::uint64_t module_base,
                           std::uint64_t club) {
    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, club));
    if (!team0) return false;
    const std::uint64_t first = TRY(read_u64(source, *team0 + 0x30, "team0 +0x30"));
    const std::uint64_t other = TRY(read_u64(source, *team0 + 0x60, "team0 +0x60"));
    if (first == 0) return false;
    const std::uint64_t competition = TRY(read_u64(source, *team0 + 0x50, "team0 competition"));
    if (other == 0 || competition == 0) return false;
    // Both rank bytes are signed, so 0xff compares as -1. Equal ranks do not spare.
    const auto level =
        static_cast<std::int8_t>(TRY(read_u8(source, competition + 0x1aa, "competition +0x1aa")));
    const auto other_level =
        static_cast<std::int8_t>(TRY(read_u8(source, other + 0x1aa, "team0 +0x60 +0x1aa")));
    if (level <= other_level) return false;
    const std::uint64_t season = TRY(read_u64(source, competition + 0xb0, "competition season"));
    if (season == 0) return false;
    std::uint32_t start = TRY(read_u32(source, season + 0x4d4, "season start"));
    // A stored bound wins when it is set. Only an unset one is looked up through the season's
    // children, and a start not found there either stays the unset date.
    if (unset_date_word(start)) start = TRY(object_children_walk(source, season)).value_or(UNSET_GAME_DATE);
    std::uint32_t end = TRY(read_u32(source, season + 0x4d8, "season end"));
    if (unset_date_word(end)) end = TRY(object_first_child(source, season));
    const GameDate today = TRY(read_today_date(source, module_base));
    const std::uint8_t after = TRY(read_u8(source, season + 0x3a7, "season +0x3a7"));
    const std::uint8_t phase =
        date_year_day_math(today.day, today.year, game_date_day(start), game_date_year(start),
                           game_date_day(end), game_date_year(end), after != 0, false);
    return phase == SEASON_PHASE_BEFORE || phase == SEASON_PHASE_FIRST_THIRD;
}

// The horizon, whether the young person's share is taken whole, and the day count the penalty runs on.
struct Horizon {
    // The penalty applies only while `since` is below this, so with 250 the last count penalised
    // is 249.
    std::int32_t days = LONG_HORIZON;
    // False only on the short horizon, where a person of 23 or under has the amount cut.
    bool whole = true;
    // Counted from the person's stored date on the long horizon, from the contract's +0x44 date on
    // the short one.
    std::int32_t since = 0;
};

// The contract-date test: nothing when the contract spares the person outright, else the horizon.
Ported<std::optional<Horizon>> contract_date_horizon(const reader::MemorySource& source,
                                                     std::uint64_t module_base, std::uint64_t contract,
                                                     std::int32_t since) {
    // The answer whenever one of the next tests rules the short horizon out; it carries the
    // caller's day count unchanged.
    const Horizon long_horizon{LONG_HORIZON, true, since};
    if (TRY(contract_ring_best_item(source, module_base, contract))) return long_horizon;
    const GameDate today = TRY(read_today_date(source, module_base));
    const GameDate signed_on = TRY(read_game_date(source, contract + 0x44));
    const std::int32_t gap = days_between(signed_on, today);
    // The short horizon needs a contract date later than the person's stored date: with `since` at
    // 400, a gap of 40 goes on and a gap of 400 stops here.
    if (gap >= since) return long_horizon;
    const std::uint8_t kind = TRY(evaluator_contract_byte_c3(source, module_base, contract));
    if (kind == 2 || kind == 4 || kind == 16) return long_horizon;
    if (is_day_2_of_1900(TRY(contract_date(source, module_base, contract)))) return long_horizon;
    if (!TRY(contract_date_unset(source, contract))) {
        const GameDate end = TRY(contract_date(source, module_base, contract));
        // The game keeps the capped gap in 16 bits: a gap far in the past wraps to a positive one.
        const auto left = static_cast<std::int16_t>(std::min(days_between(today, end), DATE_GAP_CAP));
        // Under 300 days left keeps the long horizon. The cap stops a far future end from turning
        // negative, but a past one can still wrap: 40,000 days back becomes 65,536 - 40,000 =
        // 25,536 and passes as far off.
        if (left < FAR_DAYS) return long_horizon;
    }
    if (gap >= RECENT_DAYS && TRY(evaluator_contract_byte_c3(source, module_base, contract)) == 4)
        return std::optional<Horizon>{};
    return Horizon{SHORT_HORIZON, false, gap};
}

constexpr bool sparing_56(std::uint8_t value) {
    return (value >= 1 && value <= 6) || (value >= 15 && value <= 20);
}

} // namespace team_competition
} // namespace

Ported<std::int32_t> person_team_competition_penalty(const reader::MemorySource& source,
                                                     const EvalContext& context, std::uint8_t fifth_argument,
                                                     std::uint8_t mode, std::int32_t score) {
    using namespace team_competition;
    if (score < PASSED_THROUGH_BELOW) return score;
    const std::int32_t a = fifth_argument != 0 ? fifth_argument : DEFAULT_WEIGHT_BASE;
    const std::uint64_t base = context.module_base;

    // This is the virtual base that holds the contract and date fields. The age and ring helpers
    // take the original context.person instead, so the two addresses must not be swapped.
    const std::uint64_t person = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    const std::uint64_t contract = TRY(read_u64(source, person + 0x88, "person contract"));
    // A missing contract refuses instead of sparing. The zero test has to come first so that no
    // slot is asked on a null address.
    if (contract == 0 || TRY(contract_vt88(source, base, contract)) != CONTRACT_KIND_PLAIN)
        return refuse(
            "0x37620b0 @0x3762122: person team through vt+0x228/0x3f0 (no FULL contract) not ported");

    const std::uint64_t team = TRY(read_u64(source, contract + 0x18, "contract team"));
    if (team == 0) return score;
    const std::uint8_t untied = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team club"));
    if (untied != 0 || club == 0) return score;

    // Placed after the team and club tests, so modes 3 and 8 still get the score back when the
    // contract leads to no club.
    if (mode == 3 || mode == 8)
        return refuse("0x37620b0 MODE 3/8 path (G 0x581f370 vt+0x220, 0x27b3e60, 0x1986480) not ported");

    const GameDate stored = TRY(read_game_date(source, person + 0xfc));
    std::int32_t since = TRY(days_since_game_date(source, base, stored.day, stored.year));
    // The season is read only from day 120 on; before that its reads, and any refusal from them,
    // are skipped.
    if (since > SEASON_TEST_AFTER_DAYS && TRY(season_spares(source, base, club))) return score;

    if (!TRY(contract_ring_clause_check(source, base, context.person, contract))) return score;

    bool flagged = false;
    // `flagged` can be set only when this answers false. It turns the contract-date test off,
    // which leaves the long horizon in force.
    if (!TRY(club_team0_has_manager(source, base, club)))
        flagged = (TRY(evaluator_contract_byte_57(source, base, contract)) & FLAGS_57_SPARING) != 0;
    bool date_test = false;
    // Modes 4, 5 and 7 run the date test at any age, the others only from 26 up.
    if (mode == 4 || mode == 5 || mode == 7)
        date_test = !flagged;
    else
        date_test = !flagged &&
                    TRY(person_age(source, context.person, base, context.day, context.year)) >= SETTLED_AGE;

    Horizon horizon{LONG_HORIZON, true, since};
    if (date_test) {
        const std::optional<Horizon> found = TRY(contract_date_horizon(source, base, contract, since));
        if (!found) return score;
        horizon = *found;
    }
    // A person 400 days past his stored date with a contract 40 days old is now inside the short
    // horizon and pays for 101 - 40 = 61 days, where the long one would have spared him.
    since = horizon.since;

    bool penalise = false;
    if (!TRY(club_team0_has_manager(source, base, club))) {
        const std::uint8_t value = TRY(contract_byte_56(source, base, contract));
        // A value of 1 to 6 or 15 to 20 lets the penalty go ahead inside the horizon without the
        // FLAGS_57_SPARING test below.
        if (sparing_56(value)) {
            if (horizon.days <= since) return score;
            penalise = true;
        }
    }
    if (!penalise) {
        // Fetched before the horizon is tested, so a refusal here comes out even for someone past
        // the horizon.
        const std::uint8_t flags = TRY(evaluator_contract_byte_57(source, base, contract));
        if (horizon.days <= since) return score;
        if ((flags & FLAGS_57_SPARING) != 0) return score;
    }

    const std::uint64_t flags_28 = TRY(read_u64(source, contract + 0x28, "contract +0x28"));
    if ((flags_28 & FLAGS_28_SPARING) == FLAGS_28_SPARING) return score;
    const auto weight = static_cast<std::int8_t>(TRY(read_u8(source, person + 0x52, "person +0x52")));
    const std::uint8_t kind = TRY(evaluator_contract_byte_c3(source, base, contract));
    // With `a` 5, weight 10, a 250-day horizon, `since` 50 and a kind other than 2: 6 * 10 = 60,
    // times 251 - 50 = 201 is 12,060, times 100 is 1,206,000. Kind 2 makes it ten times as much.
    std::int32_t amount = team_competition::wrapping_mul(WEIGHT_TOP - a, weight);
    amount = team_competition::wrapping_mul(amount, team_competition::wrapping_sub(horizon.days + 1, since));
    amount = team_competition::wrapping_mul(amount, kind == 2 ? 1000 : 100);
    // In practice this concerns modes 4, 5 and 7 alone, since the other modes reach the short
    // horizon only from age 26.
    if (!horizon.whole &&
        TRY(person_age(source, context.person, base, context.day, context.year)) <= YOUNG_AGE) {
        const std::uint8_t youth_mode =
            TRY(read_u8(source, base + to_build_rva(YOUTH_MODE_RVA), "G 0x581c350"));
        // The amount is a multiple of 4 even after wrapping, so both shifts divide exactly,
        // negative amounts included: 6,000 becomes 1,500 when the byte is 1 to 3, else 3,000.
        amount >>= (youth_mode >= 1 && youth_mode <= 3) ? 2 : 1;
    }
    return team_competition::wrapping_sub(score, amount);
}

} // namespace tessary::interest27::native
