/*
 * Works out how far a caller's level byte lies above or below the level a person would have at the
 * evaluated club, turns that gap into a signed term and adds it to a running score.
 * contract_clause_term builds the raw term from the person's two 16-bit values and the first
 * team's value; contract_clauses then scales it by the person's flag, his contract's clauses and
 * his current club. Very low results are replaced by a ruled-out score, which later calls pass
 * through untouched. A squad status is asked of the caller's estimator in one narrow case.
 */
#include "interest27/native/contract_clauses.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rater_estimate.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace clauses_term {

// The three values work together: a term of -100000 is under the floor of -99999, the score then
// becomes -100001, and a score that low makes contract_clauses return at once.
constexpr std::int32_t RULED_OUT = -100'000;
constexpr std::int32_t BELOW_RULED_OUT = -100'001;
constexpr std::int32_t TERM_FLOOR = -99'999;

// The first three are multiplied by the first team's value to give a bar. The last is a bar by
// itself, for a club without a first team.
constexpr std::uint64_t F_STANDING = 0x4c058b4;
constexpr std::uint64_t F_STRONG = 0x4c1f020;
constexpr std::uint64_t F_FIVEFOLD = 0x4c074fc;
constexpr std::uint64_t F_FIVEFOLD_ALONE = 0x4df4414;

constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
// Either clause doubles the term, and a contract holding both is still doubled just once.
constexpr std::uint8_t DOUBLING_CLAUSE = 63;
constexpr std::uint8_t SECOND_DOUBLING_CLAUSE = 54;

constexpr std::array<std::uint32_t, 8> COUNTING_CLUBS{602, 630, 676, 679, 868, 915, 1708, 1736};
// Asked of a club whose id is not in the list above.
constexpr std::int16_t COUNTING_TEAM_VALUE = 9500;

bool level_byte_3_or_8(std::uint8_t e) {
    return e == 3 || e == 8;
}

Ported<float> read_constant(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t rva,
                            Refusal label) {
    return read_f32(source, module_base + to_build_rva(rva), label);
}

Ported<std::uint8_t> age(const reader::MemorySource& source, const EvalContext& context) {
    return person_age(source, context.person, context.module_base, context.day, context.year);
}

// The level the person's standing is measured against.
Ported<std::int32_t> level(const reader::MemorySource& source, const EvalContext& context, std::uint8_t e,
                           std::uint8_t years) {
    // Below 22 the standing is not read: the level is 3, or 6 at exactly 21 when e is 3 or 8.
    if (years < 22) return years == 21 && level_byte_3_or_8(e) ? 6 : 3;
    const std::int16_t standing = TRY(read_i16(source, context.person + 0x262, "C +0x262"));
    const std::uint64_t team0 = TRY(evaluated_club_first_team(source, context.club));
    // Without a first team a fixed bar replaces the team's: 1426 gives 8, 1425 gives 7.
    if (team0 == 0) return standing >= 1426 ? 8 : 7;
    const std::int16_t team_value = TRY(read_i16(source, team0 + 0xa8, "team0 +0xa8"));
    const float factor = TRY(read_constant(source, context.module_base, F_STANDING, "F 0x4c058b4"));
    const float bar = static_cast<float>(team_value) * factor;
    // Written as a negation so that a standing equal to the bar, or a bar that is not a number,
    // also gives 7.
    if (!(static_cast<float>(standing) > bar)) return 7;
    // The competition at +0x58 goes before the one at +0x50; with neither, the level stays at 8.
    std::uint64_t competition = TRY(read_u64(source, team0 + 0x58, "team0 +0x58"));
    if (competition == 0) competition = TRY(read_u64(source, team0 + 0x50, "team0 +0x50"));
    if (competition == 0) return 8;
    const auto stage =
        static_cast<std::int8_t>(TRY(read_u8(source, competition + 0x1aa, "competition +0x1aa")));
    return stage > 0 ? 9 : 8;
}

// Q for a person below his level whose standing calls for a multiplier.
Ported<std::int32_t> multiplied(const reader::MemorySource& source, const EvalContext& context,
                                std::uint64_t team0, std::int16_t p, std::int32_t q) {
    bool strong = false;
    if (team0 == 0) {
        if (p > 1275) {
            strong = true;
        } else {
            const float bar =
                TRY(read_constant(source, context.module_base, F_FIVEFOLD_ALONE, "F 0x4df4414"));
            if (static_cast<float>(p) > bar) return wrapping_mul(5, q);
        }
    } else {
        const std::int16_t team_value = TRY(read_i16(source, team0 + 0xa8, "team0 +0xa8"));
        const float strong_factor = TRY(read_constant(source, context.module_base, F_STRONG, "F 0x4c1f020"));
        // The stronger bar is tested first, and the fivefold one is read only when it is not
        // passed.
        if (static_cast<float>(p) > strong_factor * static_cast<float>(team_value)) {
            strong = true;
        } else {
            const float factor = TRY(read_constant(source, context.module_base, F_FIVEFOLD, "F 0x4c074fc"));
            if (static_cast<float>(p) > static_cast<float>(team_value) * factor) return wrapping_mul(5, q);
        }
    }
    if (!strong) return q;
    const auto byte =
        static_cast<std::int8_t>(TRY(person_byte_150(source, context.module_base, context.person)));
    // Signed byte: 15 and up multiplies by 30, anything lower by 10. As q comes from a negative
    // gap, a positive p makes the result more negative.
    return wrapping_mul(byte >= 15 ? 30 : 10, q);
}

Ported<bool> holds_doubling_clause(const reader::MemorySource& source, const EvalContext& context) {
    const std::uint64_t base = TRY(virtual_base(source, context.person, 0x8, 0x8, "person vbtable"));
    const std::uint64_t contract = TRY(read_u64(source, base + 0x88, "person contract"));
    // No contract means no clause, while a contract of another class is refused below before its
    // clause list is read.
    if (contract == 0) return false;
    TRY_VOID(expect_virtual_target(source, contract, 0x88, context.module_base, PLAIN_CONTRACT,
                                   "contract vt+0x88"));
    const GameVector clauses = TRY(read_vector(source, contract + 0x68, 8, "contract clauses"));
    if (TRY(clause_in_list(source, clauses.begin, clauses.count, DOUBLING_CLAUSE))) return true;
    return clause_in_list(source, clauses.begin, clauses.count, SECOND_DOUBLING_CLAUSE);
}

Ported<std::uint8_t> refused_estimate(std::uint64_t) {
    return refuse("0x15ff830 squad-status estimate (0x3782870 @0x3782f16) not ported");
}

} // namespace clauses_term
} // namespace

SquadEstimator refusing_squad_estimator() {
    // The estimator keeps just the address of its callable, so the lambda has to be static: a
    // local one would be gone once this returns.
    static constexpr auto refusing = [](std::uint64_t team) { return clauses_term::refused_estimate(team); };
    return SquadEstimator(refusing);
}

Ported<std::int32_t> contract_clauses(const reader::MemorySource& source, const EvalContext& context,
                                      std::uint64_t cur, std::uint8_t d, std::uint8_t e,
                                      const SquadEstimator& estimator, std::int32_t score) {
    using namespace clauses_term;
    if (d == 0 || score < RULED_OUT) return score;
    std::int32_t v = TRY(contract_clause_term(source, context, d, e, estimator));
    const std::uint64_t sub = TRY(virtual_base(source, context.person, 0x8, 0x4, "person vbtable[4]"));
    const std::uint8_t flags = TRY(read_u8(source, sub + 0x20, "person flags +0x20"));
    // The flag takes precedence: when it is set, the clauses are not looked at. The division drops
    // the fraction towards zero, so -100 becomes -33.
    if ((flags & 0x1) != 0) {
        v /= 3;
    } else if (v > 0 && TRY(holds_doubling_clause(source, context))) {
        v = wrapping_mul(2, v);
    }
    // This comes after the scaling, so the flag can lift a ruled-out term over the floor: -100000
    // / 3 is -33333, which is added to the score like any other term.
    if (v < TERM_FLOOR) return BELOW_RULED_OUT;
    // Only a gain is cut, and only for a current club other than the evaluated one. A term of 300
    // doubled by a clause and then cut here goes 300, 600, 200.
    if (v > 0 && cur != 0 && cur != context.club && TRY(current_club_flag(source, cur))) v /= 3;
    return wrapping_add(score, v);
}

Ported<std::int32_t> contract_clause_term(const reader::MemorySource& source, const EvalContext& context,
                                          std::uint8_t d, std::uint8_t e, const SquadEstimator& estimator) {
    using namespace clauses_term;
    // Ruled out before anything is read; d of 5 is ruled out the same way up to the age of 21.
    if (d == 1) return RULED_OUT;
    if (d == 5 && TRY(age(source, context)) <= 21) return RULED_OUT;
    const std::uint8_t years = TRY(age(source, context));
    const std::int32_t at_level = TRY(level(source, context, e, years));
    if (level_byte_3_or_8(e)) TRY_VOID(age(source, context));

    // The gap is positive when d is above the level. A d of 6 below its level counts one step
    // more: against level 7 it gives -2 instead of -1.
    std::int32_t n = d - at_level;
    if (d == 6 && n < 0) n -= 1;
    // The one place the estimator is called, so a refusing estimator matters just for d of 9 or
    // more and a gap of at least 2. Example: d 9 at level 7 with status 7 lowers the gap from 2 to
    // 1.
    if (d >= 9 && n > 1) {
        const std::uint64_t team0 = TRY(evaluated_club_first_team(source, context.club));
        const std::uint8_t status = TRY(estimator(team0));
        if (d - status >= 2) n -= 1;
    }

    const std::int16_t p = TRY(read_i16(source, context.person + 0x260, "C +0x260"));
    const std::uint64_t team0 = TRY(evaluated_club_first_team(source, context.club));
    // Stands in for the team's value when the club has no first team.
    std::int32_t b = 1500;
    if (team0 != 0) b = TRY(read_i16(source, team0 + 0xa8, "team0 +0xa8"));
    // Negative when p is above the team's value, which then lowers a gain and softens a loss.
    const std::int32_t big_p = wrapping_mul(5, b - p);
    std::int32_t q = wrapping_mul(n, p);
    // Example: b 6000, p 5000 and a gap of 1 give 5000 + 5000 = 10000. With b at 3000 the sum is
    // -10000 + 5000, and the floor makes it 0, so a positive gap does not cost anything.
    if (n > 0) return std::max(wrapping_add(big_p, q), 0);
    if (n == 0) return 0;

    if (d < 7) {
        const std::int16_t standing = TRY(read_i16(source, context.person + 0x262, "C +0x262"));
        bool plain = false;
        // From 4000 on the multiplier is tried without reading the byte. From 2250 to 3999 the
        // byte must be 15 or more, and below 2250 q stays plain.
        if (standing <= 3999) {
            const auto byte =
                static_cast<std::int8_t>(TRY(person_byte_150(source, context.module_base, context.person)));
            plain = standing < 2250 || byte < 15;
        }
        if (!plain) q = TRY(multiplied(source, context, team0, p, q));
    }
    // Example: b 6000, p 5000 and a gap of -1 without a multiplier give -5000 - 5000 = -10000. The
    // cap at 0 keeps a negative gap from becoming a gain.
    return std::min(wrapping_sub(q, big_p), 0);
}

Ported<bool> clause_in_list(const reader::MemorySource& source, std::uint64_t begin, std::uint64_t count,
                            std::uint8_t type) {
    // A count of 0 reads nothing and gives false, so an empty list needs no valid start address.
    for (std::uint64_t i = 0; i < count; ++i)
        if (TRY(read_u8(source, begin + 8 * i + 0x6, "clause type")) == type) return true;
    return false;
}

Ported<bool> current_club_flag(const reader::MemorySource& source, std::uint64_t club) {
    using namespace clauses_term;
    const std::uint32_t id = TRY(read_u32(source, club + 0xc, "CUR id"));
    // A listed id settles the answer before the team list is read.
    if (std::ranges::find(COUNTING_CLUBS, id) != COUNTING_CLUBS.end()) return true;
    const std::optional<std::uint64_t> team0 = TRY(read_pair(source, club + 0x18, "CUR teams"));
    if (!team0 || *team0 == 0) return false;
    return TRY(read_i16(source, *team0 + 0xa8, "CUR team0 +0xa8")) >= COUNTING_TEAM_VALUE;
}

Ported<std::uint64_t> evaluated_club_first_team(const reader::MemorySource& source, std::uint64_t club) {
    const std::optional<std::uint64_t> team0 = TRY(read_pair(source, club + 0x18, "CLUB teams"));
    // A missing team and a null one both become 0, the value the callers test for.
    return team0.value_or(0);
}

Ported<std::uint8_t> person_byte_150(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t person) {
    return contract_150(source, person, module_base);
}

} // namespace tessary::interest27::native
