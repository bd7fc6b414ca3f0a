/*
 * Corrects a score for a person's move by weighing the team values of two clubs against each other
 * and against the person's own value. person_c262 drives the work: it takes one value from the
 * context's club and one from `from`, scales them by competition, clauses, contract state and
 * elapsed days, and adds the resulting total to the score. The other functions supply its inputs,
 * among them the person's contract and team, the days since a stored date and the competition
 * test. Scaling factors are read from the running module, and the differences and sums use
 * wrapping arithmetic.
 */
#include "interest27/native/club_move.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/contract_checks.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/rater_table.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace club_move {

constexpr std::int32_t NO_FIRST_TEAM_VALUE = 6000;
constexpr std::int32_t MAX_TEAM_VALUE = 36000;
// A raw value of 9000 already reaches the cap of 36000; a higher one adds nothing.
constexpr std::int32_t TEAM_VALUE_FACTOR = 4;

// The clause types whose kept clause is looked at again when a later one matches.
constexpr std::array<std::uint8_t, 20> VALUED_CLAUSE_TYPES{3,  4,  5,  8,  9,  10, 11, 13, 14, 15,
                                                           19, 20, 21, 22, 24, 25, 26, 29, 40, 41};
constexpr std::uint8_t CLAUSE_TYPE_63 = 63;
constexpr std::uint8_t CLAUSE_TYPE_54 = 54;

constexpr std::uint32_t COMPETITION_11 = 11;
constexpr std::uint8_t PERSON_SUB_BIT_4 = 0x10;
constexpr std::uint8_t COMPETITION_AGE = 30;
constexpr std::uint8_t LOW_SCORE_LEVEL = 7;
// Compared with a strict "less than", so 1440 days still count as recent and 1441 do not.
constexpr std::int32_t RECENT_MOVE_DAYS = 1441;
constexpr std::uint8_t FLAG_57_BIT_5 = 0x20;

constexpr std::uint64_t TODAY_RVA = 0x57ca3b8;
constexpr std::uint64_t FALLBACK_YEAR_RVA = 0x57e4130;
constexpr std::uint16_t LATEST_FALLBACK_YEAR = 2026;

constexpr std::uint64_t K_COMPETITION_TEAM = 0x4c03f70;
constexpr std::uint64_t K_CLAUSED_CONTRACT = 0x4c435bc;
constexpr std::uint64_t K_LOW_ESTIMATE = 0x4c02c40;
constexpr std::uint64_t K_LONG_AWAY = 0x4d8b628;
constexpr std::uint64_t K_SHORT_AWAY = 0x4d8e5d8;
constexpr std::uint8_t MOVE_LEVEL_KIND = 7;

constexpr bool gregorian_leap(std::uint16_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// value × the constant, converted with saturation.
Ported<std::int32_t> scaled(const reader::MemorySource& source, std::uint64_t module_base, std::int32_t value,
                            std::uint64_t rva) {
    return single_scaled(value, TRY(read_k_f32(source, module_base, rva)));
}

// The competition of a first team: +0x58, else +0x50; 0 for none.
Ported<std::uint64_t> team0_competition(const reader::MemorySource& source, std::uint64_t team0) {
    const std::uint64_t competition = TRY(read_u64(source, team0 + 0x58, "team0 +0x58"));
    if (competition != 0) return competition;
    return read_u64(source, team0 + 0x50, "team0 +0x50");
}

Ported<bool> competition_is_11(const reader::MemorySource& source, std::uint64_t competition) {
    return TRY(read_u32(source, competition + 0xc, "competition id")) == COMPETITION_11;
}

// The club gap, weighted by how wide it is.
constexpr std::int32_t tiered_gap(std::int32_t gap) {
    // The widest band is tested first, and the factor applies to the whole gap, not just to the
    // part beyond the limit. The result therefore jumps at each limit: -1000 stays -1000, -1001
    // becomes -2002, -2500 becomes -10000 and -4001 becomes -24006. Positive gaps pass unchanged.
    if (gap < -4000) return wrapping_mul(gap, 6);
    if (gap < -3000) return wrapping_mul(gap, 5);
    if (gap < -2000) return wrapping_mul(gap, 4);
    if (gap < -1000) return wrapping_mul(gap, 2);
    return gap;
}

} // namespace club_move
} // namespace

// A club without a first team gets the fixed 6000, which equals a raw value of 1500. Only the
// upper end is limited, so a negative raw value stays negative.
Ported<std::int32_t> club_team_value(const reader::MemorySource& source, std::uint64_t club) {
    const std::optional<std::int16_t> value = TRY(club_team_value_raw(source, club));
    if (!value) return club_move::NO_FIRST_TEAM_VALUE;
    return std::min(club_move::TEAM_VALUE_FACTOR * *value, club_move::MAX_TEAM_VALUE);
}

// Takes a reference address and maps it to the running build itself, so callers must pass the
// constant unmapped.
Ported<float> read_k_f32(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t rva) {
    return read_f32(source, module_base + to_build_rva(rva), "K 0x375e700");
}

Ported<PersonContract> person_contract(const reader::MemorySource& source, std::uint64_t person_base,
                                       std::uint64_t module_base) {
    const std::uint64_t contract = TRY(read_u64(source, person_base + 0x88, "person contract"));
    if (contract == 0) return PersonContract{};
    const std::uint8_t kind = TRY(contract_vt88(source, module_base, contract));
    // The contract is returned even when it is not plain, so callers have to test `plain` before
    // relying on it as one.
    return PersonContract{.plain = kind == CONTRACT_KIND_PLAIN, .contract = contract};
}

Ported<bool> contract_has_clause(const reader::MemorySource& source, std::uint64_t contract,
                                 std::uint8_t type) {
    const GameVector clauses = TRY(read_vector(source, contract + 0x68, 8, "contract clauses"));
    std::optional<std::uint64_t> kept;
    for (std::uint64_t i = 0; i < clauses.count; ++i) {
        // The vector holds the 8-byte clauses themselves, not pointers to them: the type is at +6
        // and a signed value at +4 of the element.
        const std::uint64_t clause = clauses.begin + 8 * i;
        if (TRY(read_u8(source, clause + 6, "clause +6")) != type) continue;
        if (!kept) {
            kept = clause;
            continue;
        }
        const std::uint8_t kept_type = TRY(read_u8(source, *kept + 6, "clause +6"));
        if (std::ranges::find(club_move::VALUED_CLAUSE_TYPES, kept_type) ==
            club_move::VALUED_CLAUSE_TYPES.end())
            continue;
        if (static_cast<std::int16_t>(TRY(read_u16(source, *kept + 4, "clause +4"))) >= 0) kept = clause;
    }
    // `kept` is never cleared once set, so a single clause of the type is enough for true,
    // whichever clause is kept at the end.
    return kept.has_value();
}

Ported<bool> team_has_club(const reader::MemorySource& source, std::uint64_t team) {
    if (team == 0) return false;
    // A non-zero byte at +0x2f makes the team count as having no club, whatever stands at +0x30.
    if (TRY(read_u8(source, team + 0x2f, "team +0x2f")) != 0) return false;
    return TRY(read_u64(source, team + 0x30, "team +0x30")) != 0;
}

Ported<bool> team0_competition_is_11(const reader::MemorySource& source, std::uint64_t club) {
    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, club));
    if (!team0) return false;
    const std::uint64_t competition = TRY(club_move::team0_competition(source, *team0));
    if (competition == 0) return false;
    return club_move::competition_is_11(source, competition);
}

Ported<std::int32_t> days_since_person_date(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t person_base) {
    GameDate today = TRY(read_game_date(source, module_base + to_build_rva(club_move::TODAY_RVA)));
    // With no current date set, the middle of a fallback year stands in for today, and that year
    // is capped at 2026. A stored year of 2030 gives day 182 of 2026; 2024, a leap year, gives day
    // 183.
    if (is_unset_date(today.day, today.year)) {
        const std::uint16_t year = std::min(
            TRY(read_u16(source, module_base + to_build_rva(club_move::FALLBACK_YEAR_RVA), "G 0x57e4130")),
            club_move::LATEST_FALLBACK_YEAR);
        today = {.day = static_cast<std::uint16_t>(club_move::gregorian_leap(year) ? 183 : 182),
                 .year = year};
    }
    const GameDate since = TRY(read_game_date(source, person_base + 0xfc));
    // Every year counts as 365 days, leap years included. From day 360 of 2025 to day 10 of 2026
    // this gives 365 + 10 - 360 = 15. A stored date later than today gives a negative count.
    return (std::int32_t{today.year} - std::int32_t{since.year}) * 365 + (today.day & GAME_DAY_MASK) -
           (since.day & GAME_DAY_MASK);
}

Ported<std::uint64_t> person_team(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t person_base) {
    const std::uint64_t contract = TRY(read_u64(source, person_base + 0x88, "person contract"));
    // A plain contract settles the team, even if the team read from it is 0; the team or job
    // lookup serves the remaining cases.
    if (contract != 0 && TRY(contract_vt88(source, module_base, contract)) == CONTRACT_KIND_PLAIN)
        return read_u64(source, contract + 0x18, "contract +0x18");
    return person_base_team_or_job(source, module_base, person_base);
}

// The flag, the age of at least 30 and the competition of `club` must all hold first. After that
// either of two grounds suffices: the present team's club plays in competition 11 with a low
// first-team score, or the previous club plays there and the stored date is recent.
Ported<bool> person_competition_team(const reader::MemorySource& source, const EvalContext& context,
                                     std::uint64_t club) {
    const std::uint64_t sub_object = TRY(person_vbase4(source, context.person));
    if ((TRY(read_u8(source, sub_object + 0x19, "person-sub +0x19")) & club_move::PERSON_SUB_BIT_4) != 0)
        return false;
    if (TRY(person_age(source, context.person, context.module_base, context.day, context.year)) <
        club_move::COMPETITION_AGE)
        return false;
    // Passing 0 for the club skips this condition instead of failing it.
    if (club != 0 && !TRY(team0_competition_is_11(source, club))) return false;

    // A different base from `sub_object`: the contract at +0x88, the previous club at +0xe8 and
    // the date at +0xfc are all read relative to this one.
    const std::uint64_t base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    const std::uint64_t team = TRY(person_team(source, context.module_base, base));
    if (TRY(team_has_club(source, team))) {
        const std::uint64_t team_club = TRY(read_u64(source, team + 0x30, "team +0x30"));
        const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, team_club));
        if (team0) {
            const std::uint64_t competition = TRY(club_move::team0_competition(source, *team0));
            // If one of these tests fails, control goes on to the previous club below; the present
            // team alone cannot make the answer false.
            if (competition != 0 && TRY(club_move::competition_is_11(source, competition)) &&
                TRY(team_score_closure(source, context)(*team0)) <= club_move::LOW_SCORE_LEVEL)
                return true;
        }
    }

    const std::uint64_t previous = TRY(read_u64(source, base + 0xe8, "P +0xe8"));
    if (previous == 0) return false;
    if (!TRY(team0_competition_is_11(source, previous))) return false;
    return TRY(days_since_person_date(source, context.module_base, base)) < club_move::RECENT_MOVE_DAYS;
}

Ported<std::int32_t> person_c262(const reader::MemorySource& source, const EvalContext& context,
                                 std::uint64_t from, std::uint8_t kind, std::int32_t score) {
    using namespace club_move;
    const std::uint64_t module_base = context.module_base;
    if (score < SCORE_PASSED_UNCHANGED_BELOW) return score;

    std::int32_t a = TRY(club_team_value(source, context.club));
    std::int32_t b = TRY(club_team_value(source, from));
    const std::uint64_t base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));

    // At most one of the two scalings touches `a`: the clauses are looked at only when the
    // competition ground does not hold.
    if (TRY(person_competition_team(source, context, context.club))) {
        a = TRY(scaled(source, module_base, a, K_COMPETITION_TEAM));
    } else {
        const PersonContract held = TRY(person_contract(source, base, module_base));
        if (held.plain && (TRY(contract_has_clause(source, held.contract, CLAUSE_TYPE_63)) ||
                           TRY(contract_has_clause(source, held.contract, CLAUSE_TYPE_54))))
            a = TRY(scaled(source, module_base, a, K_CLAUSED_CONTRACT));
    }

    // Whether the boost may apply (F), and the contract it looks at.
    bool boost = true;
    const PersonContract held = TRY(person_contract(source, base, module_base));
    std::optional<std::uint64_t> ring_contract;
    // A plain contract with this bit clear goes straight to the level check below. In the other
    // cases the record at +0x110 is needed, and without it, or with a 0 in its word at +0xa, the
    // score comes back unchanged.
    if (held.plain && (TRY(contract_byte_57(source, held.contract, module_base)) & FLAG_57_BIT_5) == 0) {
        ring_contract = held.contract;
    } else {
        const std::uint64_t record = TRY(read_u64(source, context.person + 0x110, "C +0x110"));
        if (record == 0) return score;
        if (TRY(read_u16(source, record + 0xa, "C+0x110 +0xa")) == 0) return score;

        if (!TRY(person_contract(source, base, module_base)).plain) {
            const std::uint64_t previous = TRY(read_u64(source, base + 0xe8, "P +0xe8"));
            if (previous != 0) {
                const std::int32_t estimate =
                    TRY(rater_estimate(source, context, ESTIMATE_CURRENT, 0, false, false));
                const std::int32_t level =
                    TRY(club_level_check(source, module_base, previous, context.person, MOVE_LEVEL_KIND));
                // The candidate is computed from `a`, not from `b`, and the minimum lets it only
                // lower `b`.
                if (estimate < level) b = std::min(b, TRY(scaled(source, module_base, a, K_LOW_ESTIMATE)));
            }
        }
        const std::uint64_t team = TRY(person_team(source, module_base, base));
        if (!TRY(team_has_club(source, team))) {
            const std::int32_t days = TRY(days_since_person_date(source, module_base, base));
            // For a person whose team has no club, 90 days or more use the first constant, 30 to
            // 89 the second, and up to 29 days leave `b` alone.
            if (days > 89)
                b = TRY(scaled(source, module_base, b, K_LONG_AWAY));
            else if (days > 29)
                b = TRY(scaled(source, module_base, b, K_SHORT_AWAY));
        }
        if (held.plain) {
            const PersonContract again = TRY(person_contract(source, base, module_base));
            if (again.plain) ring_contract = again.contract;
        }
    }

    // This may be 0 or a contract that is not plain, but it goes unused then: rater_boost is
    // called only when `boost` is false, and that happens only after a ring contract has replaced
    // it.
    std::uint64_t contract = held.contract;
    if (ring_contract) {
        contract = *ring_contract;
        if (TRY(contract_ring_type12(source, contract)) == RING_TYPE12_FIVE) return score;
        const std::uint8_t level = TRY(contract_level(source, context, contract));
        boost = false;
        // Applies to levels 0 to 3, 5 and 6. It can come on top of the scaling by days above, in
        // which case `b` has been multiplied twice.
        if (level < 7 && level != 4) b = TRY(scaled(source, module_base, b, K_LONG_AWAY));
    }

    // For these two kinds the clubs are not compared, and only the shortfall against the person's
    // own value can change the score.
    const std::int32_t gap = kind == MOVE_KIND_3 || kind == MOVE_KIND_8 ? 0 : tiered_gap(wrapping_sub(a, b));
    const auto own = static_cast<std::int16_t>(TRY(read_u16(source, context.person + 0x262, "C +0x262")));
    // Negative when `a` lies below the person's own value, which is built like a club's: four
    // times the raw value, at most 36000. With a = 8000 and a raw 2200 this is 8000 - 8800 = -800.
    std::int32_t shortfall = wrapping_sub(a, std::min(TEAM_VALUE_FACTOR * own, MAX_TEAM_VALUE));
    // The factor applies to the whole shortfall once it passes -500: -500 stays as it is, while
    // -800 becomes -6400.
    if (shortfall < -500) shortfall = wrapping_mul(shortfall, 8);
    // A club above the person's own value earns nothing here, so only a positive gap can raise the
    // score.
    shortfall = std::min(shortfall, 0);
    // Continuing with a = 8000 and b = 9500, the gap of -1500 is doubled to -3000, and with the
    // shortfall of -6400 the total is -9400.
    std::int32_t total = wrapping_add(shortfall, gap);

    // Only a loss is passed on to rater_boost, and only when the two clubs differ; a total of 0 or
    // more is added as it stands.
    if (!boost && total < 0 && from != context.club)
        total = TRY(rater_boost(source, context, contract, kind, total));
    return wrapping_add(score, total);
}

} // namespace tessary::interest27::native
