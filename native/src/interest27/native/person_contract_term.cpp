/*
 * Adds the contract's share to a person's running score. eval_person_contract handles the early
 * exits, asks eval_contract_team_k for a signed term, then scales that term and adds it. The term
 * grows from the distance between the evaluation depth and a level, which is built up in a fixed
 * order from the contract, a table, the history ring and several overrides, and from the person's
 * value against the standing of the club's first team. Very low scores act as markers that later
 * steps recognise, and branches that are not carried out refuse.
 */
#include "interest27/native/person_contract_term.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/contract_accessors.hpp"
#include "interest27/native/contract_checks.hpp"
#include "interest27/native/contract_clauses.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/rater_ops.hpp"
#include "interest27/native/score_entry.hpp"
#include "interest27/oracle/oracle.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace contract_term {

// A term below TERM_FLOOR turns the whole result into BELOW_RULED_OUT, and a score already below
// RULED_OUT is handed back as it came. A term of RULED_OUT, -100000, is thus reported as -100001
// unless it was divided first.
constexpr std::int32_t RULED_OUT = -100'000;
constexpr std::int32_t BELOW_RULED_OUT = -100'001;
constexpr std::int32_t TERM_FLOOR = -99'999;

// The functions of the contract class whose fields are read here, by slot.
constexpr std::uint64_t CLAUSES_FUNCTION = 0x319a50;    // slot 0x88
constexpr std::uint64_t LEVEL_KIND_FUNCTION = 0x319ad0; // slot 0xf8
constexpr std::uint64_t FLAGS_57_FUNCTION = 0x319b20;   // slot 0x120

// The level the contract's kind byte (1 to 22) stands for: byte kind - 1 of this table.
constexpr std::uint64_t LEVEL_TABLE_RVA = 0x5046294;
constexpr std::uint8_t LEVEL_TABLE_KINDS = 22;

// These are addresses of floats in the game's data, read through global_f32, not the bit patterns
// of the factors.
constexpr std::uint32_t F_FIVEFOLD_ALONE = 0x4df4414;
constexpr std::uint32_t F_STRONG = 0x4c1f020;
constexpr std::uint32_t F_FIVEFOLD = 0x4c074fc;

// The youth competition's id and the season switches that send the youth test to it.
constexpr std::uint32_t YOUTH_COMPETITION = 40;
constexpr std::uint64_t G_SEASON_SWITCH = 0x581c353;
constexpr std::uint64_t G_SEASON_PHASE = 0x581c351;

constexpr std::uint8_t DOUBLING_CLAUSE = 63;
constexpr std::uint8_t SECOND_DOUBLING_CLAUSE = 54;
constexpr std::array<std::uint8_t, 3> GUARDED_MODES{4, 5, 7};
// Ids of clubs that count whatever the value of their first team; see current_club_counts.
constexpr std::array<std::uint32_t, 8> COUNTING_CLUBS{602, 630, 676, 679, 868, 915, 1708, 1736};
constexpr std::int16_t COUNTING_TEAM_VALUE = 9499;
// Stands in for the standing of a missing first team, on the evaluated side and on the contract
// side alike.
constexpr std::int16_t NO_TEAM_STANDING = 1500;

constexpr std::uint8_t FLAG_57_BIT_0 = 0x01;
constexpr std::uint8_t FLAG_57_BIT_3 = 0x08;
constexpr std::uint8_t FLAG_57_BIT_5 = 0x20;

// The item kinds a chosen ring item passes over.
constexpr std::array<std::uint8_t, 4> PASSED_KINDS{19, 20, 37, 8};
// Offered to the oracle for a ring item: 0 passes it over, 1 tries to take it.
constexpr std::array<std::uint64_t, 2> RING_CHOICES{0, 1};
constexpr std::int8_t LOWEST_RING_GRADE = -2;

constexpr Refusal NULL_CONTRACT{"eval_3782870_k: K == 0 is h_375f0d0::eval_3782870"};
constexpr Refusal TEAM_OF_CLUB{
    "0x3782870: contract team of CLUB (r13: 0x1957c10 / 0x1ab2410) not executed in the reference"};
constexpr Refusal LOW_LEVEL_TEAM{"0x3782870 @0x3782c16 not executed in the reference"};
constexpr Refusal HIGH_LEVEL{"0x3782870 @0x3782cff not executed in the reference"};
constexpr Refusal YOUTH_ENTRY{"0x1943bd0 @0x1943c7c (person vt+0x680, 0x11c36b0) not ported"};

// Set and value share one type parameter, so a value of another integer type does not compile
// instead of being converted silently.
template <class T, std::size_t N> bool among(const std::array<T, N>& set, T value) {
    return std::ranges::find(set, value) != set.end();
}

Ported<std::int8_t> read_i8(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int8_t>(TRY(read_u8(source, address, label)));
}

// The sign matters to the callers' tests against 15: a stored 200 reads as -56 and fails them.
Ported<std::int8_t> signed_150(const reader::MemorySource& source, const EvalContext& context) {
    return static_cast<std::int8_t>(TRY(contract_150(source, context.person, context.module_base)));
}

// The first team of `club`, 0 without one.
Ported<std::uint64_t> first_team_or_0(const reader::MemorySource& source, std::uint64_t club) {
    // A failed lookup still refuses; just the absence of a team becomes 0.
    return TRY(club_first_team(source, club)).value_or(0);
}

// The clause list of a contract behind the class check of its slot 0x88.
Ported<GameVector> checked_clauses(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t contract) {
    TRY_VOID(
        expect_virtual_target(source, contract, 0x88, module_base, CLAUSES_FUNCTION, "contract vt+0x88"));
    return read_vector(source, contract + 0x68, 8, "contract clauses");
}

// Whether the person's own contract (read afresh) holds a clause of `type`.
Ported<bool> own_contract_has_clause(const reader::MemorySource& source, const EvalContext& context,
                                     std::uint64_t base, std::uint8_t type) {
    const std::uint64_t own = TRY(read_u64(source, base + 0x88, "person contract"));
    if (own == 0) return false;
    const GameVector clauses = TRY(checked_clauses(source, context.module_base, own));
    if (clauses.count == 0) return false;
    return clause_list_has_type(source, clauses.begin, clauses.count, type);
}

// Whether the move guard of the modes 4, 5 and 7 keeps the score as it is.
Ported<bool> move_guarded(const reader::MemorySource& source, const EvalContext& context,
                          std::uint64_t contract) {
    // Bit 0 or 3 lifts the guard at once. Otherwise bit 5 selects the test: when clear, byte 0xc3
    // must be 3; when set, the person must be 17 or younger.
    if (TRY(contract_57_bits_0_3(source, context.module_base, contract))) return false;
    const std::uint8_t flags = TRY(contract_byte_57(source, contract, context.module_base));
    if ((flags & FLAG_57_BIT_5) == 0)
        return TRY(contract_byte_c3(source, contract, context.module_base)) == 3;
    return TRY(context_person_age(source, context)) <= 17;
}

// The level L after the contract's history ring: the undated items, newest first, offered to the oracle.
Ported<void> walk_ring(const reader::MemorySource& source, std::uint64_t contract, std::uint8_t& level) {
    const std::uint64_t ring = TRY(read_u64(source, contract + 0x30, "contract ring"));
    if (ring == 0) return {};
    const std::uint8_t count = TRY(read_u8(source, ring, "ring count"));
    if (count == 0) return {};
    const std::uint8_t start = TRY(read_u8(source, ring + 0x58, "ring start"));
    // The ring holds ten pointers from +8, which end where the start index lies at +0x58. Start 7
    // and count 5 visit slots 1, 0, 9, 8, 7. One subtraction is enough to wrap while start is
    // below 10 and count at most 10.
    for (std::uint64_t j = 1; j <= count; ++j) {
        std::uint64_t slot = std::uint64_t{start} + count - j;
        if (slot >= 10) slot -= 10;
        const std::uint64_t item = TRY(read_u64(source, ring + 8 + 8 * slot, "ring item"));
        if (item == 0) continue;
        // An item counts as undated when its year is the unset year and its masked day is 1; dated
        // items are skipped without asking the oracle.
        if (TRY(read_u16(source, item + 6, "ring item +6")) != UNSET_DATE_YEAR) continue;
        if ((TRY(read_u16(source, item + 4, "ring item +4")) & GAME_DAY_MASK) != 1) continue;
        const std::int8_t grade = TRY(read_i8(source, item + 0x18, "ring item +0x18"));
        if (grade < LOWEST_RING_GRADE) continue;
        // The value is dropped, but a failed read here refuses before the oracle is asked.
        TRY_VOID(read_u16(source, item + 0x16, "ring item +0x16"));
        // A taken item ends the walk; otherwise the next older one is tried.
        if (TRY(ring_item_choice(source, level, item, grade))) return {};
    }
    return {};
}

// The squad-status estimate of the evaluated club's first team.
Ported<std::uint8_t> evaluated_club_estimate(const reader::MemorySource& source, const EvalContext& context) {
    const std::uint64_t team0 = TRY(first_team_or_0(source, context.club));
    return squad_status_estimate(source, context, team0);
}

// Whether the contract's team is of a club (+0x2f clear); its club then, else nothing. T is not 0.
Ported<std::optional<std::uint64_t>> team_club(const reader::MemorySource& source, std::uint64_t team) {
    // An empty result differs from a club of 0: the first means the flag is set, the second that
    // the pointer itself is null.
    if (TRY(read_u8(source, team + 0x2f, "contract team +0x2f")) != 0) return std::optional<std::uint64_t>{};
    return std::optional<std::uint64_t>{TRY(read_u64(source, team + 0x30, "contract team +0x30"))};
}

// P corrected for a person above the evaluated club's standing whose contract team belongs to a club.
Ported<std::int32_t> corrected_gap(const reader::MemorySource& source, std::uint64_t contract_club,
                                   std::uint64_t team0, std::int32_t gap, std::int32_t big_p) {
    const std::uint64_t contract_team0 = TRY(first_team_or_0(source, contract_club));
    std::uint64_t contract_comp = 0;
    if (contract_team0 != 0) contract_comp = TRY(team_current_competition(source, contract_team0));
    std::int32_t contract_standing = NO_TEAM_STANDING;
    if (team0 != 0) {
        const std::uint64_t comp = TRY(team_current_competition(source, team0));
        // The larger factor replaces the caller's 5 * gap when the evaluated team's competition
        // has a byte of 2 or more and the contract team's has 0. A missing competition on either
        // side leaves the gap as passed in.
        if (comp != 0 && contract_comp != 0 && TRY(read_i8(source, comp + 0x1aa, "comp +0x1aa")) >= 2 &&
            TRY(read_u8(source, contract_comp + 0x1aa, "contract comp +0x1aa")) == 0)
            big_p = wrapping_mul(25, gap);
    }
    std::int32_t standing = NO_TEAM_STANDING;
    if (team0 != 0) standing = TRY(read_i16(source, team0 + 0xa8, "team0 +0xa8"));
    if (contract_team0 != 0)
        contract_standing = TRY(read_i16(source, contract_team0 + 0xa8, "contract team0 +0xa8"));
    // The minimum lets the standings lower the result but not raise it. With a gap of -100,
    // standing 5000 and contract standing 5200, -500 becomes -500 - 2000 = -2500, or -4500 with
    // the larger factor.
    return wrapping_add(big_p, wrapping_mul(10, std::min(wrapping_sub(standing, contract_standing), 0)));
}

// Q for a person below his level whose standing calls for a multiplier.
Ported<std::int32_t> multiplied(const reader::MemorySource& source, const EvalContext& context,
                                std::uint64_t team0, std::int16_t p, std::int32_t q) {
    bool strong = false;
    // Without a first team there is no standing to scale, so p is compared with fixed limits; with
    // one, the limits are multiples of its standing.
    if (team0 == 0) {
        if (p > 1275) {
            strong = true;
        } else if (static_cast<float>(p) > TRY(global_f32(source, context.module_base, F_FIVEFOLD_ALONE))) {
            return wrapping_mul(5, q);
        }
    } else {
        const std::int16_t standing = TRY(read_i16(source, team0 + 0xa8, "team0 +0xa8"));
        const float strong_factor = TRY(global_f32(source, context.module_base, F_STRONG));
        // The strong test goes first and wins when both limits are passed.
        if (static_cast<float>(p) > strong_factor * static_cast<float>(standing)) {
            strong = true;
        } else {
            const float factor = TRY(global_f32(source, context.module_base, F_FIVEFOLD));
            if (static_cast<float>(p) > static_cast<float>(standing) * factor) return wrapping_mul(5, q);
        }
    }
    if (!strong) return q;
    // The caller passes a q built from a negative n, so for a positive p a larger factor means a
    // heavier penalty.
    return wrapping_mul(TRY(signed_150(source, context)) >= 15 ? 30 : 10, q);
}

} // namespace contract_term
} // namespace

Ported<std::int32_t> eval_person_contract(const reader::MemorySource& source, const EvalContext& context,
                                          std::uint64_t cur, std::uint64_t contract, std::int32_t score) {
    using namespace contract_term;
    const std::uint8_t d = context.fifth_argument();
    const std::uint8_t e = context.mode;
    // A missing contract goes wholly to the clause evaluator, ahead of the depth and ruled-out
    // checks, so those do not apply to it here.
    if (contract == 0) return contract_clauses(source, context, cur, d, 4, refusing_squad_estimator(), score);
    if (d == 0 || score < RULED_OUT) return score;
    // A person without a current club, or already at the evaluated one, gets neither the move
    // guard nor the later division by 3.
    const bool other_club = cur != 0 && cur != context.club;
    if (among(GUARDED_MODES, e) && other_club && TRY(move_guarded(source, context, contract))) return score;

    std::int32_t v = TRY(eval_contract_team_k(source, context, d, contract, e));
    const std::uint64_t sub = TRY(virtual_base(source, context.person, 8, 4, "person vbtable[4]"));
    const std::uint8_t flags = TRY(read_u8(source, sub + 0x20, "person flags +0x20"));
    // With this flag the term is divided whatever its sign, and the clause test is skipped. The
    // division comes before the floor check, so a term of -100000 becomes -33333 and is added as
    // an ordinary penalty.
    if ((flags & 0x1) != 0) {
        v /= 3;
    } else if (v > 0) {
        const std::uint64_t base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
        // Holding both clauses still doubles once. The person's own contract is searched, which
        // need not be the contract passed in.
        if (TRY(own_contract_has_clause(source, context, base, DOUBLING_CLAUSE)) ||
            TRY(own_contract_has_clause(source, context, base, SECOND_DOUBLING_CLAUSE)))
            v = wrapping_mul(2, v);
    }
    if (v < TERM_FLOOR) return BELOW_RULED_OUT;
    // Applied after the doubling: a term of 900 with a doubling clause becomes 1800, then 600 when
    // the current club counts. Because other_club holds, cur is not 0 in this call.
    if (v > 0 && other_club && TRY(current_club_counts(source, cur))) v /= 3;
    return wrapping_add(score, v);
}

Ported<std::int32_t> eval_contract_team_k(const reader::MemorySource& source, const EvalContext& context,
                                          std::uint8_t d, std::uint64_t contract, std::uint8_t e) {
    using namespace contract_term;
    // These two depth rules come before the null check, so they give RULED_OUT even without a
    // contract.
    if (d == 5 && TRY(context_person_age(source, context)) <= 21) return RULED_OUT;
    if (d == 1) return RULED_OUT;
    if (contract == 0) return refuse(NULL_CONTRACT);
    const std::uint64_t base = context.module_base;

    std::uint8_t level = TRY(eval_contract_team_person(source, context, contract));
    const std::uint8_t kind = TRY(contract_level_byte_54(source, base, contract));
    // The table can raise the level but not lower it. Kind 0 and kinds above 22 have no entry and
    // leave it alone.
    if (kind >= 1 && kind <= LEVEL_TABLE_KINDS) {
        const std::uint8_t listed =
            TRY(read_u8(source, base + to_build_rva(LEVEL_TABLE_RVA) + (kind - 1), "table 0x5046294"));
        level = std::max(level, listed);
    }
    // Must follow the table step, because taking a ring item cuts a level above 8 down to 8.
    TRY_VOID(walk_ring(source, contract, level));
    if (level == 1 && TRY(contract_57_bits_0_3(source, base, contract))) {
        const std::uint8_t status = TRY(evaluated_club_estimate(source, context));
        // A level of 1 is rated again from the club's estimate: below 6 keeps 1, exactly 6 gives
        // 5, above 6 gives 6.
        level = status < 6 ? 1 : status == 6 ? 5 : 6;
    }

    const std::uint64_t team = TRY(read_u64(source, contract + 0x10, "contract team"));
    if (team != 0) {
        const std::optional<std::uint64_t> club = TRY(team_club(source, team));
        // A team whose +0x2f is set yields no club and passes this test.
        if (club && *club == context.club) return refuse(TEAM_OF_CLUB);
    }
    // These overrides run in order, and the level ranges tested below expect their result.
    if (level == 4) level = 7;
    if (level == 6 && TRY(signed_150(source, context)) >= 15) level = 7;

    const bool short_mode = d <= 6;
    // The pointer at +0x18 is read last, so a failed read there can refuse only when the other
    // conditions hold.
    if ((TRY(contract_byte_57(source, contract, base)) & FLAG_57_BIT_5) == 0 && short_mode && level < 5 &&
        TRY(read_u64(source, contract + 0x18, "contract +0x18")) != 0)
        return refuse(LOW_LEVEL_TEAM);
    if ((TRY(contract_byte_57(source, contract, base)) & FLAG_57_BIT_5) == 0 && short_mode && level > 8)
        return refuse(HIGH_LEVEL);
    // For these two modes a person of 21 or more is set to level 6 from any lower level, which
    // raises level 1 as well as 5. The age is compared as a signed byte.
    if ((e == 3 || e == 8) && static_cast<std::int8_t>(TRY(context_person_age(source, context))) >= 21 &&
        level < 7)
        level = 6;

    // Positive when the depth lies above the level, negative when below. At depth 6 a shortfall
    // counts one step more: level 8 gives -2, then -3.
    std::int32_t n = std::int32_t{d} - std::int32_t{level};
    if (n < 0 && d == 6) n -= 1;
    // The step is taken off only above 1, so n stays positive. Depth 10 with level 7 and estimate
    // 8 goes from 3 to 2.
    if (d >= 9 && n > 1 && std::int32_t{d} - TRY(evaluated_club_estimate(source, context)) >= 2) n -= 1;

    const std::int16_t p = TRY(read_i16(source, context.person + 0x260, "C +0x260"));
    const std::uint64_t team0 = TRY(first_team_or_0(source, context.club));
    std::int32_t b = NO_TEAM_STANDING;
    if (team0 != 0) b = TRY(read_i16(source, team0 + 0xa8, "team0 +0xa8"));
    // Negative when the person's value exceeds the club's standing; just then can the contract
    // team's club alter big_p.
    const std::int32_t gap = b - p;
    std::int32_t big_p = wrapping_mul(5, gap);
    if (team != 0 && gap < 0) {
        const std::optional<std::uint64_t> club = TRY(team_club(source, team));
        if (club && *club != 0) big_p = TRY(corrected_gap(source, *club, team0, gap, big_p));
    }

    std::int32_t q = wrapping_mul(n, p);
    // With n above 0 the term is a bonus that cannot drop below 0. For n 2, p 3000 and standing
    // 4000 it is 5000 + 6000 = 11000.
    if (n > 0) return std::max(wrapping_add(big_p, q), 0);
    if (n == 0) return 0;
    if (d < 7) {
        const std::int16_t r2 = TRY(read_i16(source, context.person + 0x262, "C +0x262"));
        // The multiplier is skipped for r2 below 2250, and up to 3999 also when the signed byte is
        // below 15. From 4000 on it is tried whatever that byte holds.
        if (r2 <= 3999) {
            const std::int8_t byte_150 = TRY(signed_150(source, context));
            if (r2 < 2250 || byte_150 < 15) return std::min(wrapping_sub(q, big_p), 0);
        }
        q = TRY(multiplied(source, context, team0, p, q));
    }
    // The penalty cannot rise above 0. With n -1, p 3000 and big_p 5000 it is -8000; a tenfold q
    // makes it -35000. A negative big_p softens it.
    return std::min(wrapping_sub(q, big_p), 0);
}

Ported<bool> youth_test(const reader::MemorySource& source, const EvalContext& context, std::uint64_t person,
                        std::uint64_t club) {
    using namespace contract_term;
    const std::uint64_t base = context.module_base;
    // The season part below can end in a refusal but does not answer yes or no itself; when it
    // falls through, the age test decides.
    const std::uint64_t team0 = club == 0 ? 0 : TRY(first_team_or_0(source, club));
    if (team0 != 0 && TRY(read_u8(source, base + to_build_rva(G_SEASON_SWITCH), "G 0x581c353")) == 1) {
        const std::uint8_t phase = TRY(read_u8(source, base + to_build_rva(G_SEASON_PHASE), "G 0x581c351"));
        if (phase != 1 && phase != 2) {
            const std::uint64_t listed = TRY(read_u64(source, team0 + 0x50, "team0 +0x50"));
            const std::uint64_t owner = TRY(read_u64(source, team0 + 0x30, "team0 +0x30"));
            std::uint64_t comp = 0;
            // The listed competition is taken directly when the team also has an owner. Otherwise
            // the current one is tried, with the listed one standing in for a null current, so a
            // team without an owner can still reach it that way.
            if (listed != 0 && owner != 0 &&
                TRY(read_u32(source, listed + 0xc, "competition id")) == YOUTH_COMPETITION) {
                comp = listed;
            } else {
                std::uint64_t current = TRY(read_u64(source, team0 + 0x58, "team0 +0x58"));
                if (current == 0) current = listed;
                if (current != 0 &&
                    TRY(read_u32(source, current + 0xc, "competition id")) == YOUTH_COMPETITION)
                    comp = current;
            }
            if (comp != 0) {
                const std::uint64_t entries = TRY(read_u64(source, comp + 0x60, "competition +0x60"));
                if (entries != 0) {
                    const std::uint8_t index = TRY(read_u8(source, comp + 0xf9, "competition +0xf9"));
                    const std::uint64_t entry = TRY(
                        read_u64(source, entries + 0x108 + 8 * std::uint64_t{index}, "competition entry"));
                    // A negative byte means the age test applies; zero or above leads to the
                    // branch that refuses.
                    if (TRY(read_i8(source, entry + 0x566, "entry +0x566")) >= 0) return refuse(YOUTH_ENTRY);
                }
            }
        }
    }
    return TRY(person_age(source, person, base, context.day, context.year)) < 22;
}

Ported<bool> clause_list_has_type(const reader::MemorySource& source, std::uint64_t begin,
                                  std::uint64_t count, std::uint8_t type) {
    std::optional<std::uint64_t> match;
    // Clauses are 8-byte records held in place, with a signed value at +4 and the type at +6.
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t clause = begin + 8 * i;
        if (TRY(read_u8(source, clause + 6, "clause type")) != type) continue;
        if (!match) {
            // The answer depends on whether a match exists, not on which one is held. For
            // replaceable types a second match also reads the held clause's value, and that read
            // can refuse.
            match = clause;
        } else if (contract_term::among(CLAUSE_REPLACEMENT_TYPES, type) &&
                   TRY(read_i16(source, *match + 4, "clause +4")) >= 0) {
            match = clause;
        }
    }
    return match.has_value();
}

Ported<bool> current_club_counts(const reader::MemorySource& source, std::uint64_t club) {
    using namespace contract_term;
    const std::uint32_t id = TRY(read_u32(source, club + 0xc, "CUR id"));
    // A listed id answers before the team is looked up, so no team read can refuse for these
    // clubs.
    if (among(COUNTING_CLUBS, id)) return true;
    const std::uint64_t team0 = TRY(first_team_or_0(source, club));
    if (team0 == 0) return false;
    // The limit is strict: 9499 does not count, 9500 does.
    return TRY(read_i16(source, team0 + 0xa8, "CUR team0 +0xa8")) > COUNTING_TEAM_VALUE;
}

Ported<bool> ring_item_choice(const reader::MemorySource& source, std::uint8_t& level, std::uint64_t item,
                              std::int8_t grade) {
    using namespace contract_term;
    // The oracle is asked before the kind is read and the grade is tested, so even an item that is
    // then passed over uses up a choice. Moving this call would change the sequence of choices.
    if (TRY(oracle::oracle_choose(oracle::thread_oracle_state(), RING_CHOICES)) == 0) return false;
    const std::uint8_t kind = TRY(read_u8(source, item + 0x19, "ring item +0x19"));
    if (grade < 2 || among(PASSED_KINDS, kind)) return false;
    // Levels up to 7 stay as they are; 9 and above come down to 8. The reference carries the
    // change back through walk_ring.
    if (level > 7) level = 8;
    return true;
}

Ported<std::uint8_t> squad_status_estimate(const reader::MemorySource& source, const EvalContext& context,
                                           std::uint64_t team) {
    // The estimate is the cached score routine asked for this team with rater 0, so it depends on
    // the context's date as well as on the person.
    const ScoreContext request{.person = context.person, .team = team, .rater = 0};
    return score_cache_lookup(source, context.module_base, context.day, context.year, request,
                              SCORE_CACHE_CHECK, production_rater_ops());
}

Ported<bool> contract_57_bits_0_3(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t contract) {
    using namespace contract_term;
    TRY_VOID(
        expect_virtual_target(source, contract, 0x120, module_base, FLAGS_57_FUNCTION, "contract vt+0x120"));
    // Bit 0 comes from the first read and bit 3 from the second. A byte of 0x01 or 0x08 gives
    // true, 0x20 alone gives false.
    const std::uint8_t first = TRY(read_u8(source, contract + 0x57, "contract +0x57"));
    const std::uint8_t second = TRY(read_u8(source, contract + 0x57, "contract +0x57"));
    return (first & FLAG_57_BIT_0) != 0 || (second & FLAG_57_BIT_3) != 0;
}

Ported<std::uint8_t> contract_level_byte_54(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t contract) {
    // The check guards the offset: +0x54 is taken as the kind byte just for the class with this
    // function in slot 0xf8.
    TRY_VOID(expect_virtual_target(source, contract, 0xf8, module_base, contract_term::LEVEL_KIND_FUNCTION,
                                   "contract vt+0xf8"));
    return read_u8(source, contract + 0x54, "contract +0x54");
}

Ported<std::uint64_t> team_current_competition(const reader::MemorySource& source, std::uint64_t team) {
    const std::uint64_t current = TRY(read_u64(source, team + 0x58, "team +0x58"));
    if (current != 0) return current;
    // May still be 0 when both pointers are null, which callers must test before reading from it.
    return read_u64(source, team + 0x50, "team +0x50");
}

Ported<float> global_f32(const reader::MemorySource& source, std::uint64_t module_base, std::uint32_t rva) {
    // The constant is a reference RVA and has to be mapped to the running build before the module
    // base is added.
    return read_f32(source, module_base + to_build_rva(rva), "float constant");
}

Ported<std::uint8_t> context_person_age(const reader::MemorySource& source, const EvalContext& context) {
    return person_age(source, context.person, context.module_base, context.day, context.year);
}

} // namespace tessary::interest27::native
