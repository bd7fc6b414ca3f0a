/*
 * Adds to a running score the gap between a club's level figure and an estimate of a contracted
 * person, after caps and multipliers. The main routine leaves early with the score untouched or
 * with a fixed penalty, then builds the level figure, builds the estimate, lets the contract's
 * history and dates adjust the level figure, and scales the difference. Reads that fail or cases
 * not carried out come back as refusals through TRY and end the evaluation. Two things are shared
 * between steps: the caller's state cell, which must be brought up to date before the manager flag
 * is taken from it, and the thread's oracle state, which the walks over the contract's ring ask
 * for choices in a fixed order.
 */
#include "interest27/native/club_interest_inputs.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_finance.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/club_move.hpp"
#include "interest27/native/contract_checks.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/manager_level.hpp"
#include "interest27/native/person_contract_term.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/oracle/oracle.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace interest_inputs {

// Scores of -100000 and lower are below this bound and pass through unchanged; -99999 is the
// lowest score that is still evaluated.
constexpr std::int32_t FIRST_PASSED = -99'999;
constexpr std::int32_t GRADE_PENALTY = 10'000;
constexpr std::int32_t VETERAN_PENALTY = 50'000;
constexpr std::uint8_t VETERAN_AGE = 30;
constexpr std::int16_t VETERAN_STANDING = 6250;
constexpr std::uint8_t LEVEL_CASE = 9;
constexpr std::int32_t NO_LEVEL_CAP = 25'000;
constexpr std::int32_t NO_TEAM_LEVEL = 6000;
constexpr std::int32_t LEVEL_FLOOR = 8500;
constexpr std::int32_t HIGH_ESTIMATE = 30'000;
constexpr std::int32_t ABLE_CAP = 37'000;
constexpr std::int32_t FLAGGED_CAP = 36'000;
constexpr std::int32_t RING_CAP = 38'000;
constexpr std::int8_t ABLE_ATTRIBUTE = 14;
constexpr std::uint8_t YOUNG_AGE = 23;
constexpr std::int16_t YOUNG_RECORD_LIMIT = 11;
constexpr std::int32_t YOUNG_VALUE_LIMIT = 7'500'000;
constexpr std::uint8_t RELATIONS_AGE = 24;
constexpr std::uint64_t RELATIONS_LIMIT = 1'600'000;
constexpr std::uint8_t UNDER_AGE = 22;
constexpr std::int16_t UNDER_AGE_STANDING = 5250;
constexpr std::int32_t UNDER_AGE_CAP = 20'000;
constexpr std::int16_t NO_TEAM_STANDING = 1500;
// A manager address equal to this offset counts as no manager in manager_flag.
constexpr std::uint64_t COMPLETE_OBJECT_OFFSET = 0x440;
// A length in bytes, refused from this value up: 100,000 links of 8 bytes make 800,000 and still
// pass.
constexpr std::uint64_t LINKS_LIMIT = 800'008;
constexpr std::int64_t NATION_771 = 771;
constexpr std::uint32_t COMPETITION_11 = 11;
constexpr std::uint32_t COMPETITION_16 = 16;
constexpr std::uint32_t COMPETITION_1FF73 = 0x1ff73;
// Keeps the upper end of the day gap inside 16 bits, whose largest value is 32767; the lower end
// has no such bound.
constexpr std::int32_t CONTRACT_DAYS_CAP = 30'000;
constexpr std::int16_t NEAR_DAYS = 200;
constexpr std::int16_t FAR_DAYS = 400;

constexpr std::uint64_t PLAIN_CONTRACT_FUNCTION = 0x319a50;
constexpr std::uint64_t DATE_FUNCTION = 0x23ca7e0;
constexpr std::uint64_t TODAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TEAM_SLOT_A = 0x166ab70;
constexpr std::uint64_t TEAM_SLOT_B = 0x3b55d30;

// The base of an f32 table, read at four bytes per step with the result of contract_57_bits_0_3 as
// index. Of the constants after it, those with F_ are read as single precision and those with D_
// as double, so a constant must keep to the reader that fits its prefix.
constexpr std::uint32_t K_5046080 = 0x5046080;
constexpr std::uint32_t F_4C02C40 = 0x4c02c40;
constexpr std::uint32_t F_4D905E0 = 0x4d905e0;
constexpr std::uint32_t F_4D8B628 = 0x4d8b628;
constexpr std::uint32_t F_4C03F70 = 0x4c03f70;
constexpr std::uint32_t F_4E90824 = 0x4e90824;
constexpr std::uint32_t F_4D8E5D8 = 0x4d8e5d8;
constexpr std::uint32_t F_4E99EF8 = 0x4e99ef8;
constexpr std::uint32_t F_4D904A4 = 0x4d904a4;
constexpr std::uint32_t F_5046094 = 0x5046094;
constexpr std::uint32_t F_4C058B4 = 0x4c058b4;
constexpr std::uint32_t D_4D8E6C8 = 0x4d8e6c8;
constexpr std::uint32_t D_5046088 = 0x5046088;
constexpr std::uint32_t D_4C33EE8 = 0x4c33ee8;
constexpr std::uint32_t D_4D90780 = 0x4d90780;
constexpr std::uint32_t D_4D907B0 = 0x4d907b0;
constexpr std::uint32_t D_4DF3E08 = 0x4df3e08;
constexpr std::uint32_t D_4C43C58 = 0x4c43c58;
constexpr std::uint32_t D_4D905D0 = 0x4d905d0;
constexpr std::uint32_t D_4FE6100 = 0x4fe6100;
constexpr std::uint32_t D_5046098 = 0x5046098;

// Every choice point of the ring offers its options 0 and 1.
constexpr std::array<std::uint64_t, 2> CHOICES{0, 1};

// Each call passes the same two options, so nothing but the order of the calls tells one choice
// point from another. Adding, dropping or moving a call shifts the meaning of the choices after
// it.
Ported<std::uint64_t> choose() {
    return oracle::oracle_choose(oracle::thread_oracle_state(), CHOICES);
}

// The byte is taken as signed, so 0xff reads as -1. The grade floor of -2 and the comparisons of
// competition bytes depend on this.
Ported<std::int8_t> read_s8(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int8_t>(TRY(read_u8(source, address, label)));
}

// value × the f32 constant at `rva`, in single precision, converted saturating.
Ported<std::int32_t> scaled(const reader::MemorySource& source, std::uint64_t module_base, std::int32_t value,
                            std::uint32_t rva) {
    return single_scaled(value, TRY(global_f32(source, module_base, rva)));
}

// A club's first-team standing, 1500 without a first team.
Ported<std::int16_t> standing_or_default(const reader::MemorySource& source, std::uint64_t club) {
    const std::optional<std::int16_t> standing = TRY(club_team_value_raw(source, club));
    return standing.value_or(NO_TEAM_STANDING);
}

// The manager flag M: its value, or the refusal kept back until a step uses it.
struct ManagerFlag {
    std::uint8_t value = 0;
    std::optional<Refusal> pending;
    // A held refusal ends the evaluation at the first step that asks for the flag; a path that
    // never asks still gives a score.
    Ported<std::uint8_t> get() const {
        if (pending) return refuse(*pending);
        return value;
    }
};

// Tries the cheapest source first: a known cell of 1 answers without reading the club. Otherwise a
// manager of the first team gives 1, and only then may the cell give 0. Errors are stored in the
// result and not returned, because it is not yet known whether the flag will be needed.
ManagerFlag manager_flag(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t club,
                         const StateCell& cell) {
    if (cell.known != 0 && cell.value == 1) return ManagerFlag{.value = 1};
    const Ported<std::optional<std::uint64_t>> team0 = club_first_team(source, club);
    if (!team0) return ManagerFlag{.pending = team0.error()};
    if (team0->has_value()) {
        const Ported<std::optional<std::uint64_t>> manager = first_team_manager(source, module_base, **team0);
        if (!manager) return ManagerFlag{.pending = manager.error()};
        if (manager->has_value() && **manager != COMPLETE_OBJECT_OFFSET) return ManagerFlag{.value = 1};
    }
    // Reached only when no manager was found. A known value such as 2 settles the flag at 0, while
    // a known 0 or an unknown cell leaves it undecided and stores a refusal.
    if (cell.known != 0 && cell.value != 0) return ManagerFlag{.value = 0};
    return ManagerFlag{.pending = Refusal("0xec1620 result unknown")};
}

// The first team of `cur`'s teams: those of the club that owns it through a link of kind 4..8 or 20 (while
// bit 4 of its +0x163 is clear), else its own; 0 for none.
Ported<std::uint64_t> other_first_team(const reader::MemorySource& source, std::uint64_t cur) {
    std::uint64_t owner = 0;
    // With bit 4 set the links are not read at all; the owner stays 0 and the club's own teams are
    // used below.
    if ((TRY(read_u8(source, cur + 0x163, "OTHER +0x163")) & 0x10) == 0) {
        const std::uint64_t begin = TRY(read_u64(source, cur + 0x118, "OTHER +0x118"));
        const std::uint64_t end = TRY(read_u64(source, cur + 0x120, "OTHER +0x120"));
        // The order of the two tests matters little to the result, but both are needed: the first
        // catches a reversed pair, the second keeps a damaged length from starting a very long
        // walk.
        if (end < begin || end - begin >= LINKS_LIMIT) return refuse("OTHER +0x118 bounds");
        for (std::uint64_t at = begin; at < end; at += 8) {
            const std::uint64_t link = TRY(read_u64(source, at, "OTHER link"));
            // A link holds its owner at +0 and the owned club at +8, so links in which `cur` is
            // not the owned side are passed over. A link of another kind does not end the search;
            // the first one of a fitting kind does.
            if (TRY(read_u64(source, link + 8, "link +8")) != cur) continue;
            const std::uint8_t kind = TRY(read_u8(source, link + 0x30, "link +0x30"));
            if ((kind >= 4 && kind <= 8) || kind == 20) {
                owner = TRY(read_u64(source, link, "link owner"));
                break;
            }
        }
    }
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    if (owner != 0) {
        begin = TRY(read_u64(source, owner + 0x18, "owner teams"));
        end = TRY(read_u64(source, owner + 0x20, "owner teams end"));
    } else {
        begin = TRY(read_u64(source, cur + 0x18, "OTHER teams"));
        end = TRY(read_u64(source, cur + 0x20, "OTHER teams end"));
    }
    // An empty list must be caught here, since the read below would otherwise take whatever lies
    // at its end as a team.
    if (begin == end) return std::uint64_t{0};
    return read_u64(source, begin, "team");
}

// ocomp: the current competition of `cur`'s first team, or its +0x50 when that is none and the team has a
// club; 0 without a team.
Ported<std::uint64_t> other_competition(const reader::MemorySource& source, std::uint64_t team) {
    // Lets the result of other_first_team be passed straight in: its 0 for no team becomes 0 for
    // no competition without a read.
    if (team == 0) return std::uint64_t{0};
    const std::uint64_t competition = TRY(team_current_competition(source, team));
    if (competition != 0) return competition;
    if (TRY(read_u64(source, team + 0x30, "team +0x30")) == 0) return std::uint64_t{0};
    return read_u64(source, team + 0x50, "team +0x50");
}

// The f64 constant chosen by the club's first-team standing: v × D(with) with a first team, else D(without).
Ported<double> standing_threshold(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t club, std::uint32_t with, std::uint32_t without) {
    const std::optional<std::int16_t> standing = TRY(club_team_value_raw(source, club));
    if (standing) return static_cast<double>(*standing) * TRY(global_f64(source, module_base, with));
    return global_f64(source, module_base, without);
}

// The threshold test of the contract-date test.
Ported<std::int32_t> threshold_test(const reader::MemorySource& source, const EvalContext& context,
                                    std::int32_t x) {
    // At most one of the two factors is applied. A person above the threshold who has no team by
    // person_competition_team takes the first and never reaches the flag test; one who has such a
    // team, or is not above, goes on to the contract flag.
    const std::int16_t r = TRY(read_i16(source, context.person + 0x262, "C +0x262"));
    const double threshold =
        TRY(standing_threshold(source, context.module_base, context.club, D_4C33EE8, D_4D90780));
    if (static_cast<double>(r) > threshold && !TRY(person_competition_team(source, context, context.club)))
        return scaled(source, context.module_base, x, F_4C058B4);
    if (TRY(contract_flag_2a_bit1(source, context.module_base, context.person)))
        return scaled(source, context.module_base, x, F_4C02C40);
    return x;
}

// The standing test of the contract-date test.
Ported<std::int32_t> standing_test(const reader::MemorySource& source, const EvalContext& context,
                                   std::int32_t x) {
    // A person below the club's standing takes this factor alone; the threshold test is for those
    // who meet it, so the two scalings never add up.
    if (!TRY(person_meets_club_standing(source, context.person, context.club)))
        return scaled(source, context.module_base, x, F_4D904A4);
    return threshold_test(source, context, x);
}

// The level figure X scaled by the contract's date: near its end, far from it, or between.
Ported<std::int32_t> contract_date_test(const reader::MemorySource& source, const EvalContext& context,
                                        std::uint64_t contract, std::int32_t x) {
    const std::uint64_t module_base = context.module_base;
    const GameDate first = TRY(contract_date_k(source, module_base, contract));
    // Two special dates are sorted out before any day count. Day 2 of 1900 from contract_date_k
    // leads to the standing test, and day 1 of 1900 in the stored fields to the threshold test.
    // The second check reads the fields directly, so it also holds when bit 3 of +0x2b makes
    // contract_date_k answer with a date a year from today.
    if ((first.day & GAME_DAY_MASK) == 2 && first.year == UNSET_DATE_YEAR)
        return standing_test(source, context, x);
    if (TRY(read_u16(source, contract + 0x4a, "contract +0x4a")) == UNSET_DATE_YEAR &&
        (TRY(read_u16(source, contract + 0x48, "contract +0x48")) & GAME_DAY_MASK) == 1)
        return threshold_test(source, context, x);
    const GameDate end = TRY(contract_date_k(source, module_base, contract));
    const GameDate today = TRY(read_today(source, module_base));
    // Each year counts as 365 days and leap days are ignored. An end on day 10 of 2026 seen from
    // day 300 of 2025 gives 365 + 10 - 300 = 75.
    const std::int32_t gap =
        wrapping_add(wrapping_mul(365, std::int32_t{end.year} - std::int32_t{today.year}),
                     std::int32_t{end.day & GAME_DAY_MASK} - std::int32_t{today.day & GAME_DAY_MASK});
    // The game keeps the capped gap in 16 bits: a gap far in the past wraps to a positive one.
    const auto days = static_cast<std::int16_t>(std::min(gap, CONTRACT_DAYS_CAP));
    // Gaps under 200, including negative ones that did not wrap, take the standing test, and gaps
    // of 400 and more the threshold test. From 200 to 399 the person's standing decides, as in
    // standing_test, but with a different factor when it is not met.
    if (days < NEAR_DAYS) return standing_test(source, context, x);
    if (days >= FAR_DAYS) return threshold_test(source, context, x);
    if (TRY(person_meets_club_standing(source, context.person, context.club)))
        return threshold_test(source, context, x);
    return scaled(source, module_base, x, F_5046094);
}

// The relations multiplier of a negative term: by how far the person's C +0x260 stands above the club's
// first team.
Ported<std::int32_t> standing_multiplier(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t club, std::int16_t p) {
    // The comparison is strict and in double precision, so a standing exactly on a bound falls to
    // the next lower multiplier.
    const auto above = [&](std::uint32_t rva, double scale) -> Ported<bool> {
        return static_cast<double>(p) > scale * TRY(global_f64(source, module_base, rva));
    };
    // An empty result and a first entry of 0 are kept apart: both skip the comparison with the
    // team's own figure, but they use different bounds for the multiplier 10 further down.
    const std::optional<std::uint64_t> first = TRY(read_pair(source, club + 0x18, "club teams"));
    if (first && *first != 0) {
        const auto tr = static_cast<double>(TRY(read_i16(source, *first + 0xa8, "team0 +0xa8")));
        // The tests run from the largest multiplier down and the first hit wins, so their order
        // must stay as it is.
        if (TRY(above(D_4D907B0, tr))) return 20;
        if (TRY(above(D_4DF3E08, tr))) return 10;
        if (TRY(above(D_4C43C58, tr))) return 5;
        if (TRY(above(D_4D905D0, tr))) return 2;
        return 1;
    }
    // Without a team the standing is held against fixed bounds. With no first entry, 2000 fails
    // 2100 but passes 1950 and gives 10, while 1900 gives 5.
    if (p > 2100) return 20;
    if (first) {
        if (TRY(above(D_4FE6100, 1.0))) return 10;
    } else if (p > 1950) {
        return 10;
    }
    if (p > 1800) return 5;
    if (TRY(above(D_5046098, 1.0))) return 2;
    return 1;
}

// Whether a relation of the person toward the club of kind 3 with a non-zero value holds the multiplier
// back: the first relation toward the club of that kind decides.
Ported<bool> relation_found(const reader::MemorySource& source, std::uint64_t person_base,
                            std::uint64_t club) {
    const std::uint64_t relations = TRY(read_u64(source, person_base + 0x58, "P relations"));
    if (relations == 0) return false;
    const std::uint64_t begin = TRY(read_u64(source, relations, "relations begin"));
    const std::uint64_t end = TRY(read_u64(source, relations + 8, "relations end"));
    // The subtraction is unsigned, so an end below the begin turns into a huge length and is
    // refused by the same test. The limit allows 100,000 entries of 16 bytes.
    if (end - begin > RELATIONS_LIMIT) return refuse("relations bounds");
    for (std::uint64_t at = begin; at < end; at += 16) {
        if (TRY(read_u64(source, at, "relation target")) != club) continue;
        if (TRY(read_u8(source, at + 0xb, "relation kind")) != 3) continue;
        return TRY(read_u8(source, at + 0xc, "relation value")) != 0;
    }
    return false;
}

// The items of the contract's history ring the interest inputs consider, newest first: undated (day 1 of
// 1900) and of grade -2 or more, each handed with its grade to `visit` (-> Ported<bool>, true ending the
// walk) after the item's +0x16 is read.
template <class Visit>
Ported<void> walk_ring(const reader::MemorySource& source, std::uint64_t contract, Visit&& visit) {
    // The count sits at the ring's first byte, the item pointers start at +8 and the start index
    // is at +0x58, which leaves room for ten pointers between them. A missing ring and a count of
    // 0 both end the walk without a visit, and without a refusal.
    const std::uint64_t ring = TRY(read_u64(source, contract + 0x30, "contract ring"));
    if (ring == 0) return {};
    const std::uint8_t count = TRY(read_u8(source, ring, "ring count"));
    if (count == 0) return {};
    const std::uint8_t start = TRY(read_u8(source, ring + 0x58, "ring start"));
    for (std::uint64_t j = 1; j <= count; ++j) {
        // The ring wraps after its last slot.
        std::uint64_t slot = std::uint64_t{start} + count - j;
        // One subtraction is enough as long as the start index and the count stay within the ring.
        // With ten slots, start 7 and count 5, the first step gives 7 + 5 - 1 = 11 and so slot 1,
        // then 0, 9, 8 and 7.
        if (slot >= CONTRACT_RING_SLOTS) slot -= CONTRACT_RING_SLOTS;
        const std::uint64_t item = TRY(read_u64(source, ring + 8 + 8 * slot, "ring item"));
        if (item == 0) continue;
        if (TRY(read_u16(source, item + 6, "ring item +6")) != UNSET_DATE_YEAR) continue;
        if ((TRY(read_u16(source, item + 4, "ring item +4")) & GAME_DAY_MASK) != 1) continue;
        const std::int8_t grade = TRY(read_s8(source, item + 0x18, "ring item +0x18"));
        if (grade < -2) continue;
        // The value is dropped, but a failed read must still refuse before `visit` runs and asks
        // for a choice.
        TRY_VOID(read_u16(source, item + 0x16, "ring item +0x16"));
        if (TRY(visit(item, grade))) return {};
    }
    return {};
}

} // namespace interest_inputs
} // namespace

// `contract` must be the person's own contract and `cur` a club other than the evaluated one; both
// are checked and refused otherwise. `cell` is read and written, and the change stays with the
// caller even when a later step refuses. The result wraps on overflow, like the arithmetic leading
// to it.
Ported<std::int32_t> eval_club_interest_inputs(const reader::MemorySource& source, const EvalContext& context,
                                               std::uint64_t cur, std::uint64_t contract, std::uint8_t mode,
                                               std::uint8_t fifth_argument, std::uint64_t search_context,
                                               StateCell& cell, std::int32_t score) {
    using namespace interest_inputs;
    // Comes before the state cell is touched, so a score already that low leaves the cell as it
    // was.
    if (score < FIRST_PASSED) return score;
    const std::uint64_t module_base = context.module_base;
    const std::uint64_t person = context.person;
    const std::uint64_t club = context.club;

    // The state cell; a refusal of the nation finance test leaves it unknown and goes no further.
    if (cell.known != 0 && cell.value == 0) {
        // The answer is not taken through TRY, because a refusal here must not end the evaluation.
        // It only matters later, if the manager flag is asked for and finds no manager either.
        const Ported<std::uint8_t> answer = club_nation_finance(source, context);
        if (answer) {
            cell = StateCell{.known = 1, .value = *answer};
        } else {
            cell.known = 0;
        }
    }
    // Must follow the update above: the flag is worked out from the cell as it stands now and is
    // not refreshed afterwards.
    const ManagerFlag m = manager_flag(source, module_base, club, cell);

    const std::uint64_t person_base = TRY(virtual_base(source, person, 8, 8, "person vbtable"));
    // The contract passed in is compared with the one the person holds, so that the fields read
    // from the person and those read from the contract belong together.
    const std::uint64_t reread = TRY(read_u64(source, person_base + 0x88, "P +0x88 contract"));
    if (reread == 0) return refuse("null contract: h_375b430::ability_vs_level_375b430");
    if (reread != contract) return refuse("contract re-read differs from the branch's K");
    // The contract's offsets used below belong to the plain class, so the class is settled through
    // this slot before they are read.
    TRY_VOID(expect_virtual_target(source, contract, 0x88, module_base, PLAIN_CONTRACT_FUNCTION,
                                   "contract vt+0x88"));
    if (cur == 0)
        return refuse("contract with OTHER = 0 (L_375b5e8, f80 = 0, o60 = 0) not executed in the reference");
    if (cur == club) return refuse("contract with OTHER == CLUB (f80 path) not executed in the reference");

    // In these modes a contract without the marks tested here may end the evaluation with the
    // score unchanged. With bit 5 of byte 57 clear it is byte c3 that decides, by being 3; with
    // the bit set it is the age, at 17 or younger.
    if ((mode == 4 || mode == 5 || mode == 7) && !TRY(contract_57_bits_0_3(source, module_base, contract))) {
        if ((TRY(contract_byte_57(source, contract, module_base)) & 0x20) == 0) {
            if (TRY(contract_byte_c3(source, contract, module_base)) == 3) return score;
        } else if (TRY(context_person_age(source, context)) <= 17) {
            return score;
        }
    }

    // Without a first team, comp0 and t60 stay 0, and later steps test for 0 before they read
    // through either.
    const std::optional<std::uint64_t> t0 = TRY(club_first_team(source, club));
    std::uint64_t comp0 = 0;
    std::uint64_t t60 = 0;
    if (t0) {
        comp0 = TRY(team_current_competition(source, *t0));
        t60 = TRY(read_u64(source, *t0 + 0x60, "team0 +0x60"));
    }
    // May be 0 as well. If comp0 is also 0, the standing check below takes the two clubs as
    // playing in the same competition.
    const std::uint64_t ocomp = TRY(other_competition(source, TRY(other_first_team(source, cur))));

    // Ids are read as unsigned 32 bits into a wider signed value, so -1 for clubs of different or
    // unknown nations can match no id.
    std::int64_t nation = -1;
    const std::uint64_t other_nation = TRY(read_u64(source, cur + 0xd8, "OTHER nation"));
    if (other_nation != 0) {
        if (other_nation == TRY(read_u64(source, club + 0xd8, "CLUB nation")))
            nation = TRY(read_u32(source, other_nation + 0xc, "nation id"));

        // The standing check: the club against `cur`, weighed by whether they play the same competition.
        const float f1 = ocomp == comp0 ? TRY(read_f32(source,
                                                       module_base + to_build_rva(K_5046080) +
                                                           4 * std::uint64_t{TRY(contract_57_bits_0_3(
                                                                   source, module_base, contract))},
                                                       "K 0x5046080[i]"))
                                        : TRY(global_f32(source, module_base, F_4C02C40));
        const float f2 = TRY(global_f32(source, module_base, F_4D905E0));
        const std::optional<std::int16_t> club_standing = TRY(club_team_value_raw(source, club));
        const std::optional<std::int16_t> other_standing = TRY(club_team_value_raw(source, cur));
        const float a = club_standing ? static_cast<float>(*club_standing) : f2;
        const float b = other_standing ? static_cast<float>(*other_standing) : f2;
        // Stands for a current club that outranks the evaluated one after weighting. The
        // contract's level is read before `fifth_argument` is looked at, so a refusal from it
        // counts for every argument. Only arguments 3 and 4 with a level of 7 or more take the
        // penalty, which turns a score of 0 into -10000.
        if (f1 * b > a) {
            const std::uint8_t level = TRY(contract_level(source, context, contract));
            if ((fifth_argument == 3 || fifth_argument == 4) && level >= 7)
                return wrapping_sub(score, GRADE_PENALTY);
        }
    }

    // Also used further down for the estimate, the relations step and the cap for the young. Here
    // an age of 30 or more with a standing of at least 6250 ends the evaluation with the large
    // penalty, provided the club's competition byte is above 0.
    const std::uint8_t age = TRY(context_person_age(source, context));
    if (comp0 != 0 && age >= VETERAN_AGE &&
        TRY(read_i16(source, person + 0x262, "C +0x262")) >= VETERAN_STANDING &&
        TRY(read_s8(source, comp0 + 0x1aa, "comp +0x1aa")) > 0)
        return wrapping_sub(score, VETERAN_PENALTY);

    // The club's level figure X.
    std::int32_t x = TRY(club_level_case(source, module_base, club, LEVEL_CASE,
                                         TRY(club_idn_level(source, module_base, club))));
    if (x == 0) {
        const std::optional<std::int16_t> standing = TRY(club_team_value_raw(source, club));
        // A standing of 5000 gives 20000, and one of 7000 would give 28000 and is held at 25000.
        // The 6000 used without a first team lies under the floor applied below.
        x = standing ? std::min(4 * std::int32_t{*standing}, NO_LEVEL_CAP) : NO_TEAM_LEVEL;
    }
    if (TRY(read_u8(source, club + 0x16a, "CLUB +0x16a")) == 3 &&
        TRY(read_s8(source, cur + 0x16a, "OTHER +0x16a")) <= 2)
        x = TRY(scaled(source, module_base, x, F_4D8B628));
    // The floor is applied once, before the nation, finance and history steps, so whatever they
    // make of the figure stands.
    x = std::max(x, LEVEL_FLOOR);

    // The nation and finance steps; H marks that the level step was reached.
    bool h = false;
    // Mode 3 skips the step and leaves H false, which also keeps it from the eightfold scaling
    // later. Mode 8 skips only the nation entry and still takes this step.
    bool level_step = mode != 3;
    if (comp0 != 0 && TRY(read_s8(source, comp0 + 0x1aa, "comp +0x1aa")) == 0 && mode != 3 && mode != 8)
        x = TRY(club_nation_entry(source, context, club, x));
    if (level_step) {
        h = true;
        bool finance = true;
        if (comp0 != 0 && ocomp != 0) {
            const std::int8_t own = TRY(read_s8(source, comp0 + 0x1aa, "comp +0x1aa"));
            const std::int8_t other = TRY(read_s8(source, ocomp + 0x1aa, "OTHER comp +0x1aa"));
            // The finance rules are left out when the club's competition byte is more than 1 above
            // the other's: 3 against 1 skips them, 2 against 1 does not. If either competition is
            // 0 they run.
            finance = std::int32_t{own} - std::int32_t{other} <= 1;
        }
        if (finance) {
            const std::uint64_t record = TRY(read_u64(source, club + 0x150, "CLUB +0x150"));
            if (record != 0 && comp0 != 0) {
                const std::uint8_t kind = TRY(read_u8(source, record + 0x34, "FIN +0x34"));
                const std::uint32_t id = TRY(read_u32(source, comp0 + 0xc, "comp id"));
                // This competition refuses whatever the record's kind, whereas the two below
                // matter only for kind 1.
                if (id == COMPETITION_11)
                    return refuse(
                        "competition 0xb rule (L_375bc55, 0x15ff500) not executed in the reference");
                if (kind == 1 && id == COMPETITION_16) x = TRY(scaled(source, module_base, x, F_4C03F70));
                if (kind == 1 && id == COMPETITION_1FF73)
                    return refuse("0xf9ff50 (competition 0x1ff73) not executed in the reference");
            }
        }
    }

    // The rater's estimate E.
    const std::uint8_t estimate_mode = age < 26 && (mode == 4 || mode == 5) ? 3 : 2;
    TRY_VOID(expect_virtual_target(source, contract, 0x88, module_base, PLAIN_CONTRACT_FUNCTION,
                                   "contract vt+0x88"));
    bool skip_form = false;
    // An argument under 8 is not enough by itself: without the contract's marks the decision falls
    // to mode 3 with an age under 23.
    if (fifth_argument < 8 && TRY(contract_57_bits_0_3(source, module_base, contract))) {
        skip_form = true;
    } else {
        skip_form = mode == 3 && age < 23;
    }
    if (search_context == 0) return refuse("0x10e5b10 fallback rater not ported");
    std::int32_t e = TRY(rater_estimate(source, context, estimate_mode, search_context, skip_form, true));

    // The manager flag is not asked for in this branch, so a refusal held in it does no harm here.
    // An estimate of 30000 or more is scaled first and then held at 37000; a lower one stays as it
    // is.
    if (static_cast<std::int8_t>(TRY(contract_150(source, person, module_base))) > ABLE_ATTRIBUTE) {
        if (e >= HIGH_ESTIMATE) e = TRY(scaled(source, module_base, e, F_4E90824));
        e = std::min(e, ABLE_CAP);
    } else {
        if (TRY(m.get()) == 1) {
            const std::uint64_t record = TRY(read_u64(source, person + 0x110, "C +0x110"));
            // A missing record counts as a low one, so a person without it can still take the
            // reduction for the young.
            const bool low_record =
                record == 0 || TRY(read_i16(source, record + 0xa, "C+0x110 +0xa")) < YOUNG_RECORD_LIMIT;
            if (age <= YOUNG_AGE && low_record &&
                TRY(read_i32(source, person + 0x244, "C +0x244")) <= YOUNG_VALUE_LIMIT)
                e = TRY(scaled(source, module_base, e, F_4D8E5D8));
        }
        // A negative value means the byte's top bit is set. The estimate is then scaled and not
        // capped, and this can come on top of the same factor applied just above.
        if (TRY(read_s8(source, contract + 0x2b, "contract +0x2b")) < 0) {
            e = TRY(scaled(source, module_base, e, F_4D8E5D8));
        } else {
            // Contracts with the marks take 36000 straight away and do not walk the ring, so they
            // use up no choices here.
            const std::int32_t cap = TRY(contract_57_bits_0_3(source, module_base, contract))
                                         ? FLAGGED_CAP
                                         : TRY(ring_rater_cap(source, contract, RING_CAP));
            e = std::min(e, cap);
        }
    }

    // The history block.
    if (TRY(read_u64(source, club + 0x108, "CLUB +0x108")) != 0) {
        // This check asks for its choices after those of the cap above; the two must not change
        // places.
        if (TRY(ring_best_item_check(source, module_base, contract))) {
            if (mode != 3 && mode != 8) {
                const std::int16_t r = TRY(read_i16(source, person + 0x262, "C +0x262"));
                const double threshold =
                    TRY(standing_threshold(source, module_base, club, D_4D8E6C8, D_5046088));
                // The level figure is scaled only for a person under the threshold, and not when
                // the first team's +0x60 entry has a higher byte at +0x1aa than the current
                // competition.
                if (static_cast<double>(r) < threshold) {
                    bool held = false;
                    if (t60 != 0 && comp0 != 0) {
                        const std::int8_t own = TRY(read_s8(source, comp0 + 0x1aa, "comp +0x1aa"));
                        held = own < TRY(read_s8(source, t60 + 0x1aa, "team0 +0x60 +0x1aa"));
                    }
                    if (!held) {
                        const std::uint32_t rva =
                            static_cast<std::int8_t>(TRY(contract_150(source, person, module_base))) >= 15
                                ? F_4E99EF8
                                : F_4D904A4;
                        x = TRY(scaled(source, module_base, x, rva));
                    }
                }
            }
        } else {
            // Looks whether the person's team belongs to the same club as the evaluated first
            // team; that case refuses. A person without a team passes on to the date test.
            if (t0) {
                const std::uint64_t team = TRY(person_team_228(source, module_base, person));
                if (team != 0 && TRY(read_u8(source, team + 0x2f, "team +0x2f")) == 0) {
                    const std::uint64_t team_club = TRY(read_u64(source, team + 0x30, "team +0x30"));
                    if (team_club != 0 && team_club == TRY(read_u64(source, *t0 + 0x30, "team0 +0x30")))
                        return refuse("person vt+0x398 path (L_375cae0) not executed in the reference");
                }
            }
            if (mode != 1 && mode != 2) x = TRY(contract_date_test(source, context, contract, x));
        }
    }

    // Positive when the club's figure lies above the estimate. With 20000 against 18000 the gap is
    // 2000, and the plain factor of 4 makes it 8000.
    std::int32_t d = wrapping_sub(x, e);

    // Scaling.
    bool general = true;
    if (comp0 != 0 && ocomp != 0 && (mode == 3 || mode == 8)) {
        if (nation == NATION_771 && TRY(read_s8(source, comp0 + 0x1aa, "comp +0x1aa")) >= 2 &&
            TRY(read_s8(source, ocomp + 0x1aa, "OTHER comp +0x1aa")) == 0) {
            // Replaces the gap altogether, so the level figure and the estimate no longer count: a
            // value of 2000 gives -20000.
            d = wrapping_mul(-10, TRY(read_i16(source, person + 0x260, "C +0x260")));
            general = false;
        }
    } else if (mode == 1 || mode == 2) {
        general = false;
    }
    if (general) {
        bool stronger_other = false;
        // H is tested first, so mode 3 does not ask for the manager flag here and cannot be
        // refused by it.
        if (h && TRY(m.get()) == 1)
            stronger_other = TRY(standing_or_default(source, club)) < TRY(standing_or_default(source, cur));
        if (stronger_other) {
            d = wrapping_mul(d, 8);
        } else {
            // Only a negative gap in mode 3 takes 10: -1000 becomes -10000, while 1000 becomes
            // 4000.
            d = wrapping_mul(d, mode == 3 && d < 0 ? 10 : 4);
        }
    }

    if (d > 0) {
        // The shift turns the flag into a factor, 1 for 0 and 2 for 1. The flag is asked for only
        // when the finance test holds.
        if (TRY(club_finance_competition(source, club))) d = wrapping_mul(d, 1 << TRY(m.get()));
        // The byte lies in a virtual base, so its place is found through the signed displacement
        // in the table's second entry. When its bit 0 is set, a gap of 20000 shrinks to 2000 with
        // the divisor 10, or to 800 with 25.
        const std::uint64_t table = TRY(read_u64(source, person + 8, "C vbtable"));
        const std::int32_t displacement = TRY(read_i32(source, table + 4, "C vbtable[4]"));
        const std::uint64_t flags = person + static_cast<std::uint64_t>(std::int64_t{displacement}) + 0x20;
        if ((TRY(read_u8(source, flags, "C +vbt4+0x20")) & 1) != 0) {
            const std::uint32_t divisor =
                TRY(read_u16(source, person_base + 0x114, "P +0x114")) <= 49 ? 10 : 25;
            d = static_cast<std::int32_t>(static_cast<std::uint32_t>(d) / divisor);
        }
    } else if (d < 0 && age >= RELATIONS_AGE) {
        // Read before the mode is tested, so a refusal from the relations ends modes 1 and 2 too,
        // although they do not use the answer.
        const bool found = TRY(relation_found(source, person_base, club));
        if (mode != 1 && mode != 2 && !found) {
            const std::int16_t p = TRY(read_i16(source, person + 0x260, "C +0x260"));
            d = wrapping_mul(d, TRY(standing_multiplier(source, module_base, club, p)));
        }
    }

    // Limits gains only; a negative gap passes unchanged. At 21 with a standing of 5250 or less, a
    // gap of 32000 adds 20000.
    if (age < UNDER_AGE && TRY(read_i16(source, person + 0x262, "C +0x262")) <= UNDER_AGE_STANDING)
        d = std::min(d, UNDER_AGE_CAP);
    return wrapping_add(score, d);
}

Ported<bool> person_meets_club_standing(const reader::MemorySource& source, std::uint64_t person,
                                        std::uint64_t club) {
    const std::int16_t p = TRY(read_i16(source, person + 0x260, "C +0x260"));
    // Equal standings count as met. A club without a first team is met from 1500 up.
    return TRY(interest_inputs::standing_or_default(source, club)) <= p;
}

Ported<std::uint64_t> person_team_228(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t person) {
    using namespace interest_inputs;
    const std::uint64_t sub = TRY(virtual_base(source, person, 8, 4, "person vbtable[4]")) + 8;
    // The slot's function is not called. Its address tells which class the person has, and the
    // class fixes where the team pointer lies.
    const std::uint64_t target = TRY(virtual_target(source, sub, 0x228, module_base, "person vt+0x228"));
    std::uint64_t offset = 0;
    if (target == TEAM_SLOT_A) {
        offset = 0x158;
    } else if (target == TEAM_SLOT_B) {
        offset = 0x250;
    } else {
        return refuse("person vt+0x228: untranscribed class");
    }
    // The offset is taken downward from the address that vtordisp_back gives, not from the start
    // of the person.
    return read_u64(source, TRY(vtordisp_back(source, sub)) - offset, "person team (vt+0x228)");
}

Ported<bool> contract_flag_2a_bit1(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t person) {
    using namespace interest_inputs;
    const std::uint64_t base = TRY(virtual_base(source, person, 8, 8, "person vbtable"));
    const std::uint64_t contract = TRY(read_u64(source, base + 0x88, "person contract"));
    if (contract == 0) return false;
    TRY_VOID(expect_virtual_target(source, contract, 0x88, module_base, PLAIN_CONTRACT_FUNCTION,
                                   "contract vt+0x88"));
    // The plain contract's byte decides only while no slot contract is present; a filled first
    // slot refuses.
    const std::uint64_t slots = TRY(read_u64(source, base + 0x90, "person +0x90"));
    if (slots != 0 && TRY(read_u64(source, slots, "person +0x90 [0]")) != 0)
        return refuse("0xb08ee0 @0xb08f44 ([P+0x90] slot contract vt+0x88/0x90) not ported");
    return (TRY(read_u8(source, contract + 0x2a, "contract +0x2a")) & 0x02) != 0;
}

Ported<GameDate> contract_date_k(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t contract) {
    using namespace interest_inputs;
    TRY_VOID(expect_virtual_target(source, contract, 0xe8, module_base, DATE_FUNCTION, "contract vt+0xe8"));
    if ((TRY(read_u8(source, contract + 0x2b, "contract +0x2b")) & 0x08) == 0) {
        const std::uint16_t day = TRY(read_u16(source, contract + 0x48, "date day"));
        const std::uint16_t year = TRY(read_u16(source, contract + 0x4a, "date year"));
        return GameDate{.day = day, .year = year};
    }
    // The low half of the dword holds the day and the high half the year. 0x07e90064 is day 100 of
    // 2025 and gives day 100 of 2026.
    const std::uint32_t today = TRY(read_u32(source, module_base + to_build_rva(TODAY_RVA), "date dword"));
    const auto word = static_cast<std::uint16_t>(today);
    const auto year = static_cast<std::uint16_t>((today >> 16) + 1);
    // The next year's length is what counts. Day 366 before a year of 365 days meets 366 - 1 = 365
    // and becomes day 365.
    const std::uint16_t length = game_year_length(year);
    // A day past the next year's end (the leap day of a leap year followed by a common one) becomes its
    // last day; the word's upper bits stay.
    if ((word & GAME_DAY_MASK) - 1 == length)
        return GameDate{.day = static_cast<std::uint16_t>((word & ~GAME_DAY_MASK) | length), .year = year};
    return GameDate{.day = word, .year = year};
}

Ported<bool> ring_best_item_check(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t contract) {
    using namespace interest_inputs;
    // One choice is asked before anything is read, and an answer of 1 settles the check. The flag
    // in byte 57 does the same without a walk.
    if (TRY(choose()) == 1) return true;
    if ((TRY(contract_byte_57(source, contract, module_base)) & 0x08) != 0) return true;
    std::optional<std::uint64_t> best;
    std::int8_t best_grade = -1;
    TRY_VOID(walk_ring(source, contract, [&](std::uint64_t item, std::int8_t grade) -> Ported<bool> {
        // The choice is asked for every item handed over, even one whose kind or grade rules it
        // out afterwards. A non-zero answer passes over the item.
        if (TRY(choose()) != 0) return false;
        const std::uint8_t kind = TRY(read_u8(source, item + 0x19, "ring item +0x19"));
        // Equal grades replace the earlier pick, and since the walk runs from the newest back, the
        // oldest of the best wins: grades 3, 4, 4 pick the last 4. The start at -1 keeps items of
        // grade -2 from being picked.
        if (kind != 19 && kind != 20 && grade >= best_grade) {
            best = item;
            best_grade = grade;
        }
        return false;
    }));
    if (!best) return false;
    const std::int8_t grade = TRY(read_s8(source, *best + 0x18, "ring item +0x18"));
    const std::uint8_t kind = TRY(read_u8(source, *best + 0x19, "ring item +0x19"));
    // Grades of 5 and more pass unless the kind is one of two, grades 3 and 4 only with one of two
    // others, and lower grades fail.
    if (grade > 4) return kind != 12 && kind != 37;
    if (grade == 3 || grade == 4) return kind == 11 || kind == 31;
    return false;
}

Ported<std::int32_t> ring_rater_cap(const reader::MemorySource& source, std::uint64_t contract,
                                    std::int32_t cap) {
    using namespace interest_inputs;
    TRY_VOID(walk_ring(source, contract, [&](std::uint64_t, std::int8_t grade) -> Ported<bool> {
        // Items under grade 2 are passed over before the choice, so unlike in ring_best_item_check
        // they use none up. The first item kept lowers the cap, for instance from 38000 to 36000,
        // and ends the walk; `cap` is a copy, so the caller sees the change only in the result.
        if (grade < 2) return false;
        if (TRY(choose()) != 0) return false;
        cap = FLAGGED_CAP;
        return true;
    }));
    return cap;
}

Ported<double> global_f64(const reader::MemorySource& source, std::uint64_t module_base, std::uint32_t rva) {
    // The offset goes through to_build_rva before the module's base is added, so callers hand over
    // the constants as they are declared above.
    return read_f64(source, module_base + to_build_rva(rva), "double constant");
}

} // namespace tessary::interest27::native
