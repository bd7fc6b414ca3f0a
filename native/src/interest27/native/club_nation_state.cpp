/*
 * Adjusts a score by the difference in reputation points between a competition picked for the
 * context's club and one picked for another club. club_nation_state runs a row of gates that hand
 * the score back unchanged, picks the two competitions, turns them into points, cancels their
 * common part or scales them by the seeding competition, and multiplies what is left by a
 * reputation ratio. The StateCell carries the eligibility answer from call to call, so calls that
 * share a cell depend on their order. The three functions at the end supply the seeding
 * competition, the points and the scaling.
 */
#include "interest27/native/club_nation_state.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/contract_grades.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/manager_details.hpp"
#include "interest27/native/person_records.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace nation_state {

// The bound itself still goes on: -99999 can be modified, while -100000 is returned as it came.
constexpr std::int32_t LOWEST_SCORE_GOING_ON = -99'999;
constexpr std::uint8_t FIRST_COMPARED_DEPTH = 7;
constexpr std::uint8_t NO_RECORD_TYPE = 0xff;
constexpr std::int16_t MINOR_COMPETITION_BELOW = 140;
constexpr std::int32_t POINTS_PER_REPUTATION = 50;
constexpr std::uint32_t FIRST_CONTINENT = 1;
constexpr std::uint32_t LAST_CONTINENT = 6;
constexpr std::uint32_t UNWEIGHTED_OTHER_CONTINENT = 5;
constexpr std::uint64_t CLUB_WEIGHTS_RVA = 0x5046128;
constexpr std::uint64_t OTHER_WEIGHTS_RVA = 0x5046158;
constexpr std::uint64_t DEFAULT_WEIGHT_RVA = 0x4c00790;
constexpr std::uint64_t FIVEFOLD_RATIO_RVA = 0x4c43c60;
constexpr std::uint64_t THREEFOLD_RATIO_RVA = 0x4d90660;
constexpr std::uint64_t OTHER_THREEFOLD_RATIO_RVA = 0x4d90410;
constexpr std::uint64_t SEEDED_FACTOR_RVA = 0x4c4c130;
constexpr std::uint64_t UNSEEDED_FACTOR_RVA = 0x4c05894;
constexpr std::uint64_t SEEDING_SLOT_108_RVA = 0x2a78e80;
constexpr std::uint64_t SEEDING_SLOT_110_RVA = 0x2a78e50;
constexpr std::int32_t SEEDING_SPAN_BELOW = 0x1000000;

std::uint64_t global(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

Ported<std::int8_t> read_i8(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int8_t>(TRY(read_u8(source, address, label)));
}

bool is_mode_3_or_8(std::uint8_t mode) {
    return mode == 3 || mode == 8;
}

// The main competition of the club's first team: its +0x50 when its +0x30 is set, else 0 (also without a
// first team).
Ported<std::uint64_t> main_competition(const reader::MemorySource& source, std::optional<std::uint64_t> team0,
                                       Refusal club_label, Refusal comp_label) {
    if (!team0) return 0;
    const std::uint64_t club = TRY(read_u64(source, *team0 + 0x30, club_label));
    if (club == 0) return 0;
    return read_u64(source, *team0 + 0x50, comp_label);
}

Ported<std::uint64_t> other_main_competition(const reader::MemorySource& source, std::uint64_t other_club) {
    const std::optional<std::uint64_t> team0 = TRY(read_pair(source, other_club + 0x18, "club teams"));
    return main_competition(source, team0, "OTHER team0 +0x30", "OTHER team0 +0x50");
}

// The continental weights of the two clubs' continents: true when the other club's continent weighs more,
// or when the continents differ in mode 3 or 8 (the score passes unchanged).
Ported<bool> other_continent_prevails(const reader::MemorySource& source, const EvalContext& context,
                                      std::uint64_t club_nation, std::uint64_t other_nation) {
    if (club_nation == 0 || other_nation == 0) return false;
    const std::uint64_t club_continent = TRY(read_u64(source, club_nation + 0xf0, "CLUB continent"));
    const std::uint64_t other_continent = TRY(read_u64(source, other_nation + 0xf0, "OTHER continent"));
    if (club_continent == 0 || other_continent == 0 || club_continent == other_continent) return false;
    const std::uint64_t base = context.module_base;
    const std::uint32_t club_id = TRY(read_u32(source, club_continent + 0xc, "CLUB continent id"));
    double club_weight = 0.0;
    // Ids count from 1, so continent 3 reads the double at byte 16 of the table. The range test
    // keeps the index within 0 to 5; any other id takes the default weight.
    if (club_id >= FIRST_CONTINENT && club_id <= LAST_CONTINENT)
        club_weight = TRY(read_f64(source, global(base, CLUB_WEIGHTS_RVA) + 8 * std::uint64_t{club_id - 1},
                                   "table 0x5046128"));
    else
        club_weight = TRY(read_f64(source, global(base, DEFAULT_WEIGHT_RVA), "K 0x4c00790"));
    const std::uint32_t other_id = TRY(read_u32(source, other_continent + 0xc, "OTHER continent id"));
    // Continent 5 gets no weight on this side, nor does an id outside 1 to 6, and for them the
    // mode alone decides. Equal weights also fall through to the mode.
    if (other_id >= FIRST_CONTINENT && other_id <= LAST_CONTINENT && other_id != UNWEIGHTED_OTHER_CONTINENT) {
        const double other_weight = TRY(read_f64(
            source, global(base, OTHER_WEIGHTS_RVA) + 8 * std::uint64_t{other_id - 1}, "table 0x5046158"));
        if (other_weight > club_weight) return true;
    }
    return is_mode_3_or_8(context.mode);
}

// d times 5 when `reputation` reaches K 0x4c43c60 times `against`, else times 3 when it reaches the second
// ratio, else times `otherwise`.
Ported<std::int32_t> multiplied(const reader::MemorySource& source, std::uint64_t module_base, std::int32_t d,
                                std::int16_t reputation, std::int16_t against, std::uint64_t second_rva,
                                Refusal second_label, std::int32_t otherwise) {
    // Both ratios are inclusive and the fivefold one is tested first, so a reputation that reaches
    // both gets 5. The second constant is read only when the first test fails, so a bad read of it
    // cannot refuse a fivefold case.
    const double fivefold = TRY(read_f64(source, global(module_base, FIVEFOLD_RATIO_RVA), "K 0x4c43c60"));
    if (static_cast<double>(reputation) >= fivefold * static_cast<double>(against)) return wrapping_mul(5, d);
    const double threefold = TRY(read_f64(source, global(module_base, second_rva), second_label));
    if (static_cast<double>(reputation) >= threefold * static_cast<double>(against))
        return wrapping_mul(3, d);
    return wrapping_mul(otherwise, d);
}

} // namespace nation_state
} // namespace

// Returns score + d, or the score unchanged when a gate stops it. For example, with 6000 points
// for sec and 4000 for x the common 4000 is cancelled and d is 2000; at a multiplier of 3 a score
// of 10000 becomes 16000.
Ported<std::int32_t> club_nation_state(const reader::MemorySource& source, const EvalContext& context,
                                       std::uint64_t other_club, StateCell& cell, std::int32_t score) {
    using namespace nation_state;
    const std::uint64_t base = context.module_base;
    const std::uint64_t club = context.club;
    if (score < LOWEST_SCORE_GOING_ON) return score;
    if (is_mode_3_or_8(context.mode) && TRY(competition_id_entry(source, context, club)) == 1) return score;
    // A cell with known 0 refuses at once. Value 0 asks for eligibility, value 1 goes on without
    // asking, and any other value passes the score. A yes is therefore kept, while a no leaves 0
    // and is asked again on the next call.
    if (cell.known == 0) return refuse(NATION_STATE_UNKNOWN);
    if (cell.value == 0) {
        const Ported<std::uint8_t> eligible = club_nation_finance(source, context);
        if (!eligible) {
            // Marking the cell unknown makes later calls with it refuse too, instead of taking the
            // leftover 0 as a state to start from.
            cell.known = 0;
            return refuse(eligible.error());
        }
        cell.known = 1;
        cell.value = *eligible != 0 ? 1 : 0;
        if (cell.value == 0) return score;
    } else if (cell.value != 1) {
        return score;
    }

    const std::uint64_t person_sub = TRY(person_vbase4(source, context.person));
    const std::uint64_t record = TRY(person_record_lookup(source, base, person_sub, 0, other_club));
    // A record for the other club ends the work unless its type is 0xff; no record at all and type
    // 0xff both go on.
    if (record != 0 && TRY(read_u8(source, record + 0x29, "record type")) != NO_RECORD_TYPE) return score;

    const std::optional<std::uint64_t> team0 = TRY(read_pair(source, club + 0x18, "club teams"));
    const std::uint64_t comp = TRY(main_competition(source, team0, "team0 +0x30", "team0 +0x50"));
    if (context.fifth_argument() < FIRST_COMPARED_DEPTH) return score;
    const std::uint64_t seed = TRY(continent_seeding_competition(source, club, base));

    // sec is the club's side of the comparison: first the +0xe0 of the team's +0xa0 object, then
    // the team's +0x98, and only then the search below.
    std::uint64_t sec = 0;
    if (team0) {
        const std::uint64_t holder = TRY(read_u64(source, *team0 + 0xa0, "team0 +0xa0"));
        sec = TRY(read_u64(source, holder + 0xe0, "team0 +0xa0 +0xe0"));
        if (sec == 0) sec = TRY(read_u64(source, *team0 + 0x98, "team0 +0x98"));
    }
    if (comp != 0 && sec == 0 && TRY(competition_in_season(source, base, comp))) {
        const std::optional<std::uint64_t> first = TRY(read_pair(source, club + 0x18, "club teams"));
        const std::uint64_t best = first ? TRY(team_best_competition(source, *first)) : 0;
        // A known seeding competition limits the search result: a best competition other than the
        // seed is dropped and sec stays 0. Without a seed, any result is taken.
        sec = (seed == 0 || best == seed) ? best : 0;
    }
    const bool comp_known = comp != 0;

    std::uint64_t x = 0;
    if (other_club != 0) {
        const std::uint64_t other_comp = TRY(other_main_competition(source, other_club));
        const std::uint64_t club_nation = TRY(read_u64(source, club + 0xd8, "CLUB nation"));
        const std::uint64_t other_nation = TRY(read_u64(source, other_club + 0xd8, "OTHER nation"));
        x = TRY(other_club_competition(source, context, other_club, context.fifth_argument(), other_comp,
                                       comp_known));
        // This gate comes after x is worked out, so a refusal from other_club_competition wins
        // over passing the score unchanged.
        if (TRY(other_continent_prevails(source, context, club_nation, other_nation))) return score;
    }

    std::int32_t g = 0;
    bool g_set = false;
    if (comp_known && sec != 0) {
        const std::int16_t rc = TRY(read_i16(source, comp + 0x188, "COMP reputation"));
        const std::int16_t rs = TRY(read_i16(source, sec + 0x188, "SEC reputation"));
        // A main competition under 140 that still outranks sec stops here: 120 against 100 passes
        // the score, while 150 against 100 goes on.
        if (rc < MINOR_COMPETITION_BELOW && rc > rs) return score;
        if (TRY(read_i8(source, comp + 0x1aa, "COMP +0x1aa")) > 0) {
            // Clearing sec leaves g at 0 and g_set false. From here on g_set being true implies a
            // non-null sec, which the reputation read in the d > 0 branch relies on.
            sec = 0;
        } else {
            g = std::max(std::int32_t{rs} * POINTS_PER_REPUTATION, 0);
            g_set = true;
        }
    } else if (sec != 0) {
        g = TRY(competition_reputation_points(source, sec));
        g_set = true;
    }

    std::int32_t h = x == 0 ? 0 : TRY(competition_reputation_points(source, x));
    // Neither side is negative, so m is 0 only when at least one side has no points. Taking m from
    // both leaves g - h as it was; its effect is that the seed scaling below is skipped whenever
    // both sides have points.
    const std::int32_t m = std::min(g, h);
    if (m != 0) {
        g = wrapping_sub(g, m);
        h = wrapping_sub(h, m);
    } else if (seed != 0) {
        // Each side is scaled by whether its own competition is the seed, so the two can get
        // different factors. A side without a competition stays 0.
        if (g_set) g = TRY(scale_by_k(source, base, g, sec == seed));
        if (x != 0) h = TRY(scale_by_k(source, base, h, x == seed));
    }

    std::int32_t d = wrapping_sub(g, h);
    // A gain grows with how far the club's main competition outranks sec, and stays as it is below
    // both ratios. It needs +0x1aa to be exactly 0, so a negative byte, which got past the earlier
    // test, leaves d unmultiplied.
    if (d > 0 && comp_known && g_set) {
        if (TRY(read_i8(source, comp + 0x1aa, "COMP +0x1aa")) == 0) {
            const std::int16_t rc = TRY(read_i16(source, comp + 0x188, "COMP reputation"));
            const std::int16_t rs = TRY(read_i16(source, sec + 0x188, "SEC reputation"));
            d = TRY(multiplied(source, base, d, rc, rs, THREEFOLD_RATIO_RVA, "K 0x4d90660", 1));
        }
    } else if (d < 0 && other_club != 0) {
        // The loss side mirrors this with the other club's main competition against x, but its
        // lowest multiplier is 2: a d of -1000 becomes -2000, -3000 or -5000.
        const std::uint64_t oc = TRY(other_main_competition(source, other_club));
        if (x != 0 && oc != 0 && TRY(read_u8(source, oc + 0x1aa, "OTHER competition +0x1aa")) == 0) {
            const std::int16_t ro = TRY(read_i16(source, oc + 0x188, "OTHER competition reputation"));
            const std::int16_t rx = TRY(read_i16(source, x + 0x188, "X reputation"));
            d = TRY(multiplied(source, base, d, ro, rx, OTHER_THREEFOLD_RATIO_RVA, "K 0x4d90410", 2));
        }
    }
    return wrapping_add(score, d);
}

// Finds the seeding competition through the club's nation and continent, giving 0 where a link is
// null. The entry slot is picked by the club's +0xb9 byte, so clubs of one continent can get
// different results.
Ported<std::uint64_t> continent_seeding_competition(const reader::MemorySource& source, std::uint64_t club,
                                                    std::uint64_t module_base) {
    using namespace nation_state;
    const std::uint64_t nation = TRY(read_u64(source, club + 0xd8, "CLUB nation"));
    if (nation == 0) return 0;
    const std::uint64_t continent = TRY(read_u64(source, nation + 0xf0, "nation continent"));
    if (continent == 0) return 0;
    const std::uint64_t entries = TRY(read_u64(source, continent + 0x60, "continent +0x60"));
    if (entries == 0) return 0;
    const std::uint8_t index = TRY(read_u8(source, club + 0xb9, "CLUB +0xb9"));
    const std::uint64_t entry =
        TRY(read_u64(source, entries + 0x38 + 8 * std::uint64_t{index}, "continent entry"));
    if (entry == 0) return 0;
    const std::uint32_t end = TRY(read_u32(source, entry + 0x8, "entry end"));
    const std::uint32_t begin = TRY(read_u32(source, entry + 0x0, "entry begin"));
    // The shift keeps the low 11 bits of the span and makes bit 10 the sign. A span of 7 gives
    // 0xe00000 and is too small, 8 gives 0x1000000 and passes, and 1024 turns negative and ends in
    // 0.
    if (static_cast<std::int32_t>((end - begin) << 21) < SEEDING_SPAN_BELOW) return 0;
    const std::uint64_t first = TRY(read_u64(source, entry + 0x1e0, "entry +0x1e0"));
    const std::uint64_t seeding = first == 0 ? 0 : TRY(read_u64(source, first + 0x80, "entry +0x1e0 +0x80"));
    if (seeding != 0) {
        // The plain field reads here stand in for virtual calls, so each slot is first checked
        // against the one function whose result they reproduce.
        TRY_VOID(expect_virtual_target(source, seeding, 0x108, module_base, SEEDING_SLOT_108_RVA,
                                       "seeding vt+0x108"));
        // The value is dropped; the read matters only because a failure still refuses.
        TRY_VOID(read_u64(source, seeding + 0x280, "seeding +0x280"));
        TRY_VOID(expect_virtual_target(source, seeding, 0x110, module_base, SEEDING_SLOT_110_RVA,
                                       "seeding vt+0x110"));
        const std::uint64_t competition = TRY(read_u64(source, seeding + 0x270, "seeding +0x270"));
        // A seeding object without a competition ends in 0 and does not fall back to the
        // continent's head entry, which is used only when there is no seeding object.
        if (competition == 0) return 0;
        return read_u64(source, competition + 0x120, "seeding comp +0x120");
    }
    const std::uint64_t head = TRY(read_u64(source, entries, "continent +0x60 [0]"));
    if (head == 0) return 0;
    return read_u64(source, head + 0x120, "continent +0x60 [0] +0x120");
}

Ported<std::int32_t> competition_reputation_points(const reader::MemorySource& source,
                                                   std::uint64_t competition) {
    const auto reputation =
        static_cast<std::int16_t>(TRY(read_u16(source, competition + 0x188, "competition reputation")));
    // A reputation of 120 gives 6000 points; zero and negative ones give 0, so callers can take
    // the minimum of two results without a sign check.
    return reputation > 0 ? std::int32_t{reputation} * nation_state::POINTS_PER_REPUTATION : 0;
}

Ported<std::int32_t> scale_by_k(const reader::MemorySource& source, std::uint64_t module_base,
                                std::int32_t value, bool alternative) {
    using namespace nation_state;
    // Only the chosen factor is read, so a failed read of the other one cannot refuse the call.
    const float factor = alternative
                             ? TRY(read_f32(source, global(module_base, SEEDED_FACTOR_RVA), "K 0x4c4c130"))
                             : TRY(read_f32(source, global(module_base, UNSEEDED_FACTOR_RVA), "K 0x4c05894"));
    return single_scaled(value, factor);
}

} // namespace tessary::interest27::native
