/*
 * Turns the gap in reputation between the main competitions of the evaluated club and the previous
 * club into a change of a running score. person_links_nation_walk drives it: tests that leave the
 * score alone come first, then the contract threshold and a drawn choice, then the two standings,
 * an adjustment for the previous club's objectives, and the bonus with its multipliers. The other
 * functions supply single reads or decisions to that walk. Refusals travel up through TRY, so a
 * refused step ends the term without a score. Choices are drawn from the oracle along the way, so
 * moving a test across a draw changes which choices are asked for.
 */
#include "interest27/native/person_links_nation.hpp"

#include <array>
#include <bit>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_finance.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/club_hooks.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/competition_lookup.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/relation_modifiers.hpp"
#include "interest27/native/rtti_cast.hpp"
#include "interest27/native/score_main.hpp"
#include "interest27/oracle/oracle.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace links_nation_term {

// Two kinds of address follow: the _RVA ones locate data and go through global(), while the
// _TARGET ones are handed to expect_virtual_target as the function a virtual slot must hold.
constexpr std::uint32_t NATION_133 = 133;
constexpr std::uint32_t NATION_787 = 787;
constexpr std::int16_t C262_LIMIT = 6999;
constexpr std::uint64_t FACTOR_RVA = 0x4d8b628;
constexpr std::uint64_t PULL_FACTOR_RVA = 0x4c05854;
constexpr std::uint64_t STEP_DOWN_FACTOR_RVA = 0x4c2a5f0;
constexpr std::uint64_t RATIO_A_RVA = 0x4dba988;
constexpr std::uint64_t RATIO_B_RVA = 0x4c33ee8;
constexpr std::uint64_t OBJECTIVES_GLOBAL_RVA = 0x581f5c8;
constexpr std::uint64_t OBJECTIVES_GLOBAL_TARGET = 0x1bcc510;
constexpr std::uint64_t TODAY_DAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;
constexpr std::uint64_t RATING_TARGET = 0x166c400;
constexpr std::uint64_t CONTRACT_FLAGS_TARGET = 0x319b20;
// Stands in for the team's +0xa8 in the comparison of the two clubs near the end of the walk, so a
// club without a first team still takes part in it.
constexpr std::int16_t NO_FIRST_TEAM_A8 = 1500;
constexpr std::uint64_t MAX_LINKS = 100'000;
constexpr std::uint8_t RING_SLOTS = 10;
// The two values lie on either side of both possible thresholds, 5 and 7: 0 ends the term and 255
// lets it go on.
constexpr std::array<std::uint64_t, 2> THRESHOLD_CHOICES{0, 255};
constexpr std::array<std::uint64_t, 2> RING_CHOICES{0, 1};

// Data addresses in this source are formed here, because the constants must pass through
// to_build_rva before the module base is added.
std::uint64_t global(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

// (a's day − b's day) + 365 × (a's year − b's year), days of the year without their flag bits.
std::int32_t day_difference(GameDate a, GameDate b) {
    // The mask has to come off both days before subtracting, or a flag bit would count as a large
    // number of days.
    const std::int32_t days =
        static_cast<std::int32_t>(a.day & GAME_DAY_MASK) - static_cast<std::int32_t>(b.day & GAME_DAY_MASK);
    const std::int32_t years = static_cast<std::int32_t>(a.year) - static_cast<std::int32_t>(b.year);
    // Each year counts as 365 days, leap years included. Day 10 of one year against day 360 of the
    // year before gives 10 − 360 + 365 = 15.
    return wrapping_add(days, wrapping_mul(365, years));
}

// Strict order: two equal dates are not earlier than each other, which lets the first of several
// equal objectives win in earliest_open_objective.
bool earlier(GameDate a, GameDate b) {
    if (a.year != b.year) return a.year < b.year;
    return (a.day & GAME_DAY_MASK) < (b.day & GAME_DAY_MASK);
}

// Day and year are neighbouring 16-bit values, the day first. The day keeps its flag bits here;
// day_difference and earlier mask them when they compare.
Ported<GameDate> today(const reader::MemorySource& source, std::uint64_t module_base) {
    const std::uint16_t year = TRY(read_u16(source, global(module_base, TODAY_YEAR_RVA), "G 0x57ca3ba"));
    const std::uint16_t day = TRY(read_u16(source, global(module_base, TODAY_DAY_RVA), "G 0x57ca3b8"));
    return GameDate{day, year};
}

// The date the walk counts from, up to today, for its 30-day and 500-day limits. It is returned as
// stored, with no test for an unset date.
Ported<GameDate> person_date(const reader::MemorySource& source, std::uint64_t person_base) {
    const std::uint16_t day = TRY(read_u16(source, person_base + 0xfc, "person +0xfc"));
    const std::uint16_t year = TRY(read_u16(source, person_base + 0xfe, "person +0xfe"));
    return GameDate{day, year};
}

// A begin/end vector of 8-byte entries, refused with `bounds` when its shape is not one.
Ported<GameVector> entry_vector(const reader::MemorySource& source, std::uint64_t address,
                                Refusal begin_label, Refusal end_label, Refusal bounds) {
    const std::uint64_t begin = TRY(read_u64(source, address, begin_label));
    const std::uint64_t end = TRY(read_u64(source, address + 8, end_label));
    // The order test must come first, since the subtraction is unsigned and would wrap. Equal
    // pointers pass as an empty vector, and 100,000 entries is the largest count accepted.
    if (end < begin || (end - begin) % 8 != 0 || (end - begin) / 8 > MAX_LINKS) return refuse(bounds);
    return GameVector{begin, (end - begin) / 8};
}

// Types that qualify whatever their competition is. Types 1 and 34 are missing here because the
// caller accepts them only after looking at the competition.
bool objective_type_qualifies_always(std::uint8_t type) {
    return (type >= 2 && type <= 8) || type == 15 || type == 16 || (type >= 27 && type <= 32) ||
           (type >= 35 && type <= 38);
}

} // namespace links_nation_term
} // namespace

// A result of 0 covers both a club without a first team and a team whose two competition fields
// are empty; the walk treats the two alike and leaves the score unchanged.
Ported<std::uint64_t> club_main_competition(const reader::MemorySource& source, std::uint64_t club) {
    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, club));
    if (!team0) return std::uint64_t{0};
    const std::uint64_t competition = TRY(read_u64(source, *team0 + 0x58, "team0 +0x58"));
    if (competition != 0) return competition;
    return read_u64(source, *team0 + 0x50, "team0 +0x50");
}

Ported<std::int16_t> club_team0_a8(const reader::MemorySource& source, std::uint64_t club) {
    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, club));
    if (!team0) return links_nation_term::NO_FIRST_TEAM_A8;
    return static_cast<std::int16_t>(TRY(read_u16(source, *team0 + 0xa8, "team0 +0xa8")));
}

Ported<std::uint64_t> club_team0_objective(const reader::MemorySource& source, std::uint64_t club) {
    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, club));
    if (!team0) return std::uint64_t{0};
    const std::uint64_t record = TRY(read_u64(source, *team0 + 0xa0, "team0 +0xa0"));
    const std::uint64_t objective = TRY(read_u64(source, record + 0xc8, "team0+0xa0 +0xc8"));
    if (objective == 0) return std::uint64_t{0};
    const std::uint8_t kind = TRY(read_u8(source, objective + 0x74, "objective +0x74"));
    // Other kinds count as having no objective list, so the walk then makes no adjustment for
    // objectives.
    if (kind != 1 && kind != 3 && kind != 4) return std::uint64_t{0};
    return read_u64(source, objective + 0x78, "objective +0x78");
}

// One pass over the list that keeps the best date so far. Null entries, unfit types, entries whose
// state bytes do not match and unset dates are skipped, and an empty list gives 0.
Ported<std::uint64_t> earliest_open_objective(const reader::MemorySource& source, std::uint64_t module_base,
                                              std::uint64_t list) {
    using namespace links_nation_term;
    const GameVector entries =
        TRY(entry_vector(source, list, "objectives begin", "objectives end", "objectives bounds"));
    std::optional<GameDate> best_date;
    std::uint64_t best = 0;
    for (std::uint64_t i = 0; i < entries.count; ++i) {
        const std::uint64_t entry = TRY(read_u64(source, entries.begin + 8 * i, "objective entry"));
        if (entry == 0) continue;
        const std::uint32_t id = TRY(read_u32(source, entry + 8, "objective +8"));
        // The lookup runs before the type is tested, so a refusal here ends the search even for an
        // entry whose type would have been skipped.
        const std::uint64_t competition = TRY(competition_by_id(source, module_base, id));
        const std::uint8_t type = TRY(read_u8(source, entry + 0x2c, "objective +0x2c"));
        if (type > 38) continue;
        bool qualifies = objective_type_qualifies_always(type);
        // These two types need a competition that has a non-zero +0x60 and a +0xf8 below 2.
        if (!qualifies && (type == 1 || type == 34) && competition != 0) {
            const std::uint64_t owner = TRY(read_u64(source, competition + 0x60, "comp +0x60"));
            qualifies = owner != 0 && TRY(read_u8(source, competition + 0xf8, "comp +0xf8")) < 2;
        }
        if (!qualifies) continue;
        if (TRY(read_u8(source, entry + 0x38, "objective +0x38")) != 1) continue;
        if (TRY(read_u8(source, entry + 0x39, "objective +0x39")) != 0) continue;
        const std::uint16_t day = TRY(read_u16(source, entry + 0x24, "objective +0x24"));
        const std::uint16_t year = TRY(read_u16(source, entry + 0x26, "objective +0x26"));
        if (is_unset_date(day, year)) continue;
        const GameDate date{day, year};
        // An equal date does not replace the one held, so the order of the list settles ties.
        if (best_date && !earlier(date, *best_date)) continue;
        best_date = date;
        // The cast runs only for an entry that becomes the new best. Its date is kept whatever the
        // cast gives, so a 0 from the cast stays the answer unless an earlier date follows.
        best = TRY(rtti_dynamic_cast(source, module_base, entry));
    }
    return best;
}

// Gives both the raw and the scaled reputation, so that the caller can take either one regardless
// of the weight. The product loses its fraction: 7001 × 0.5 = 3500.5 becomes 3500.
Ported<CompetitionStanding> competition_reputation(const reader::MemorySource& source,
                                                   std::uint64_t competition, float factor) {
    const auto reputation =
        static_cast<std::int16_t>(TRY(read_u16(source, competition + 0x188, "comp +0x188")));
    const auto weight = static_cast<std::int8_t>(TRY(read_u8(source, competition + 0x1aa, "comp +0x1aa")));
    const float product = factor * static_cast<float>(reputation);
    return CompetitionStanding{reputation, truncating_to_i32(product), weight > 0};
}

// The bytes lie before the virtual base, at an origin found through the displacement stored just
// ahead of it. The slot check comes first because these offsets belong to the one ported version
// of the function.
Ported<std::int32_t> person_rating_1_20(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t person) {
    using namespace links_nation_term;
    const std::uint64_t object = TRY(person_vbase4(source, person));
    TRY_VOID(expect_virtual_target(source, object, 0x590, module_base, RATING_TARGET, "person vt+0x590"));
    const auto vtordisp = static_cast<std::int32_t>(TRY(read_u32(source, object - 4, "vtordisp")));
    // The displacement is signed and must be widened as signed before the subtraction, otherwise a
    // negative one would move the origin by about 4 GB.
    const std::uint64_t origin = object - static_cast<std::uint64_t>(static_cast<std::int64_t>(vtordisp));
    const auto scale = static_cast<std::int8_t>(TRY(read_u8(source, origin - 0x10, "person −0x10")));
    const auto rating = static_cast<std::int8_t>(TRY(read_u8(source, origin - 0xf6, "person −0xf6")));
    // A negative scale byte marks a rating kept on the 1..100 scale; otherwise the stored rating
    // is already on 1..20 and is returned as it is.
    if (scale < 0) return static_cast<std::int32_t>(attribute_on_twenty_scale(rating));
    return static_cast<std::int32_t>(rating);
}

Ported<bool> person_contract_flags(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t person_base) {
    using namespace links_nation_term;
    const std::uint64_t contract = TRY(read_u64(source, person_base + 0x88, "person contract"));
    // The kind is asked only of a contract that exists. A missing contract and one of another kind
    // both answer false, which leaves the step-down multipliers of the walk available.
    if (contract == 0 || TRY(contract_vt88(source, module_base, contract)) != CONTRACT_KIND_PLAIN)
        return false;
    TRY_VOID(expect_virtual_target(source, contract, 0x120, module_base, CONTRACT_FLAGS_TARGET,
                                   "contract vt+0x120"));
    return (TRY(read_u8(source, contract + 0x57, "contract +0x57")) & 0x9) != 0;
}

Ported<GameDate> links_contract_end_date(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t contract) {
    return contract_end_date_as(source, module_base, contract, {"contract vt+0xe8", "date dword"});
}

// Works in two parts: the end date and the ring give the threshold, then the previous club and the
// contract's flags give the loan flag. Without a previous club the second part is skipped and the
// flag stays false.
Ported<ContractThreshold> contract_ring_threshold(const reader::MemorySource& source, std::uint64_t person,
                                                  std::uint64_t module_base, std::uint64_t person_base,
                                                  std::uint64_t contract, std::uint64_t prev_club) {
    using namespace links_nation_term;
    ContractThreshold answer;
    const GameDate end = TRY(links_contract_end_date(source, module_base, contract));
    bool walk_ring = true;
    std::uint8_t found = 5;
    // The unset year with day 2 is a marker of its own, apart from the unset date, which has day
    // 1. It gives 7 at once and no ring choice is drawn.
    if (end.year == UNSET_DATE_YEAR && (end.day & GAME_DAY_MASK) == 2) {
        answer.threshold = 7;
        walk_ring = false;
    } else {
        const std::uint16_t stored_year = TRY(read_u16(source, contract + 0x4a, "contract +0x4a"));
        bool unset = false;
        if (stored_year == UNSET_DATE_YEAR)
            unset = (TRY(read_u16(source, contract + 0x48, "contract +0x48")) & GAME_DAY_MASK) == 1;
        // With an unset stored date the days left are not computed and found stays 5. The ring is
        // still walked, so its choices are still drawn although they cannot change the threshold.
        if (!unset) {
            const GameDate again = TRY(links_contract_end_date(source, module_base, contract));
            const GameDate now = TRY(today(source, module_base));
            std::int32_t days = day_difference(again, now);
            // The cap keeps a distant end date within 16 signed bits: 40,000 days would otherwise
            // become −25,536 and look like a contract that has run out.
            if (days > 30000) days = 30000;
            const auto left =
                static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(days)));
            // Up to 200 days left gives 7 without a walk; 201 to 400 makes 7 available to the ring
            // walk; more than 400 leaves 5 either way.
            if (left <= 200) {
                answer.threshold = 7;
                walk_ring = false;
            } else {
                found = left <= 400 ? 7 : 5;
            }
        }
    }
    if (walk_ring) {
        answer.threshold = 5;
        const std::uint64_t ring = TRY(read_u64(source, contract + 0x30, "contract ring"));
        const std::uint8_t count = ring == 0 ? 0 : TRY(read_u8(source, ring, "ring count"));
        const std::uint8_t start = count == 0 ? 0 : TRY(read_u8(source, ring + 0x58, "ring start"));
        // Goes backwards from the last filled slot. With start 8 and count 4 the slots are 1, 0, 9
        // and 8. A null ring or a count of 0 skips the loop.
        for (std::uint32_t k = count; k >= 1; --k) {
            std::uint32_t slot = start + k - 1;
            if (slot >= RING_SLOTS) slot -= RING_SLOTS;
            const std::uint64_t item = TRY(read_u64(source, ring + 8 + 8 * std::uint64_t{slot}, "ring item"));
            if (item == 0) continue;
            // Only items whose date is unset, that is the unset year with day 1, can lead to a
            // choice.
            if (TRY(read_u16(source, item + 6, "ring item +6")) != UNSET_DATE_YEAR) continue;
            if ((TRY(read_u16(source, item + 4, "ring item +4")) & GAME_DAY_MASK) != 1) continue;
            if (static_cast<std::int8_t>(TRY(read_u8(source, item + 0x18, "ring item +0x18"))) <= 2) continue;
            const std::uint8_t kind = TRY(read_u8(source, item + 0x19, "ring item +0x19"));
            if (kind == 19 || kind == 20) continue;
            // One choice is drawn for each item that passes the tests, until a 0 accepts found and
            // stops the walk. If every draw is 1, the threshold stays 5.
            if (TRY(oracle::oracle_choose_with_key(RING_CHOICES)) == 0) {
                answer.threshold = found;
                break;
            }
        }
    }
    if (prev_club == 0) return answer;
    TRY_VOID(expect_virtual_target(source, contract, 0x120, module_base, CONTRACT_FLAGS_TARGET,
                                   "contract vt+0x120"));
    // The loan reads below happen only when bit 0 of the flags is set, so the refusal for a kind-1
    // entry cannot arise for other contracts.
    if ((TRY(read_u8(source, contract + 0x57, "contract +0x57")) & 1) == 0) return answer;
    const std::uint64_t loans = TRY(read_u64(source, person_base + 0x90, "person +0x90"));
    if (loans != 0) {
        const std::uint64_t first = TRY(read_u64(source, loans, "person +0x90 [0]"));
        if (first != 0 && TRY(contract_vt88(source, module_base, first)) == 1)
            return refuse("0x375d9b0: [P+0x90] kind-1 contract vt+0x90 block (0x375dca0) not transcribed");
    }
    const std::uint64_t loan = TRY(read_u64(source, person + 0x130, "C +0x130"));
    if (loan != 0) answer.loan_flag = TRY(read_u8(source, loan + 0x28, "C+0x130 +0x28")) != 0;
    return answer;
}

// Returns the score untouched at each early exit. Their order matters, because the later ones come
// after oracle draws and after reads that can refuse.
Ported<std::int32_t> person_links_nation_walk(const reader::MemorySource& source, const EvalContext& context,
                                              std::uint64_t prev_club, std::uint8_t mode,
                                              std::int32_t score) {
    using namespace links_nation_term;
    const std::uint64_t base = context.module_base;
    // A score already this low is passed on before anything is read.
    if (score < -99'999) return score;
    const std::uint64_t person_base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));

    if (prev_club != 0) {
        const std::uint64_t nation = TRY(read_u64(source, prev_club + 0xd8, "PREV +0xd8"));
        if (nation != 0 && TRY(read_u32(source, nation + 0xc, "PREV nation id")) == NATION_133) {
            const std::uint64_t record = TRY(read_u64(source, prev_club + 0x150, "PREV +0x150"));
            if (record != 0 && TRY(read_u8(source, record + 0x34, "PREV+0x150 +0x34")) == 1 &&
                static_cast<std::int16_t>(TRY(read_u16(source, context.person + 0x262, "C +0x262"))) >
                    C262_LIMIT)
                return score;
        }
    }

    const std::uint64_t club_nation = TRY(read_u64(source, context.club + 0xd8, "CLUB nation"));
    // A club without a nation is not screened out here: a club_nation of 0 goes into the test as
    // it is.
    if (TRY(nation_entry(source, person_base + 8, 1, club_nation))) return score;

    const std::uint64_t links = TRY(read_u64(source, person_base + 0xa8, "person links"));
    if (links != 0) {
        const GameVector items =
            TRY(entry_vector(source, links, "links begin", "links end", "person links bounds"));
        for (std::uint64_t i = 0; i < items.count; ++i) {
            const std::uint64_t link = TRY(read_u64(source, items.begin + 8 * i, "link item"));
            // Only links of type 3 are resolved; one that leads to the evaluated club ends the
            // term.
            if (TRY(read_u8(source, link + 0xb, "link type")) != 3) continue;
            if (TRY(resolve_link(source, link)) == context.club) return score;
        }
    }

    ContractThreshold threshold;
    // Stays true for a contract that is not of the plain kind as well as for a missing one.
    bool no_contract = true;
    const std::uint64_t contract = TRY(read_u64(source, person_base + 0x88, "person contract"));
    if (contract != 0 && TRY(contract_vt88(source, base, contract)) == CONTRACT_KIND_PLAIN) {
        threshold =
            TRY(contract_ring_threshold(source, context.person, base, person_base, contract, prev_club));
        no_contract = false;
    } else {
        const std::uint64_t present = TRY(read_u64(source, person_base + 0xe8, "person +0xe8"));
        if (present != 0) {
            const std::int32_t estimate = TRY(rater_estimate(source, context, 2, 0, false, false));
            // Without a plain contract, a person whose estimate falls below the level at the club
            // in +0xe8 gets no change. An equal estimate goes on.
            if (estimate < TRY(club_level_check(source, base, present, context.person, 7))) return score;
        }
        threshold = ContractThreshold{5, false};
    }

    const std::uint64_t c0 = TRY(club_main_competition(source, context.club));
    // Tested only after the threshold and the club's competition have been worked out, so their
    // draws and refusals happen without a previous club too.
    if (prev_club == 0) return score;
    const std::uint64_t c1 = TRY(club_main_competition(source, prev_club));

    bool foreign_league = false;
    const std::uint64_t club_nation_again = TRY(read_u64(source, context.club + 0xd8, "CLUB nation"));
    const std::uint64_t prev_nation = TRY(read_u64(source, prev_club + 0xd8, "PREV nation"));
    if (club_nation_again != 0 && prev_nation != 0 && club_nation_again != prev_nation &&
        TRY(read_u8(source, club_nation_again + 0x1ec, "CLUB nation +0x1ec")) == 1)
        foreign_league = TRY(read_u32(source, prev_nation + 0xc, "PREV nation id")) == NATION_787;

    if (c0 == 0 || c1 == 0) return score;
    // The draw comes after the test for missing competitions, so no choice is asked for when
    // either one is 0.
    if (TRY(oracle::oracle_choose(oracle::thread_oracle_state(), THRESHOLD_CHOICES)) < threshold.threshold)
        return score;

    const float factor = TRY(read_f32(source, global(base, FACTOR_RVA), "K 0x4d8b628"));
    const CompetitionStanding s0 = TRY(competition_reputation(source, c0, factor));
    const CompetitionStanding s1 = TRY(competition_reputation(source, c1, factor));
    // The loan flag overrides the weights on both sides: the evaluated club counts with its raw
    // reputation and the previous club with its scaled one. foreign_league changes only the
    // evaluated club's side.
    const std::int32_t high = foreign_league || threshold.loan_flag ? s0.reputation : s0.value();
    std::int32_t w = threshold.loan_flag ? s1.scaled : s1.value();

    if (w < high) {
        const std::uint64_t holder =
            TRY(read_u64(source, global(base, OBJECTIVES_GLOBAL_RVA), "G 0x581f5c8"));
        TRY_VOID(expect_virtual_target(source, holder, 0x78, base, OBJECTIVES_GLOBAL_TARGET,
                                       "G 0x581f5c8 vt+0x78"));
        const std::uint64_t objective = TRY(club_team0_objective(source, prev_club));
        std::optional<std::int32_t> pull;
        if (objective != 0) {
            const std::uint64_t entry = TRY(earliest_open_objective(source, base, objective));
            if (entry != 0) {
                const std::uint32_t id = TRY(read_u32(source, entry + 8, "objective +8"));
                const std::uint64_t competition = TRY(competition_by_id(source, base, id));
                if (competition != 0) pull = TRY(competition_reputation(source, competition, factor)).value();
            }
        }
        // An objective in a stronger competition lifts the previous club's side and so shrinks the
        // gain. With w 5000, pull 7000 and a share of 0.25 the lift is 500 and w becomes 5500. The
        // cap is high, not pull, so the gain cannot turn negative here.
        if (pull && w < *pull) {
            const auto own =
                static_cast<std::int8_t>(TRY(read_u8(source, person_base + 0x51, "person +0x51")));
            const std::int32_t rating = TRY(person_rating_1_20(source, base, context.person));
            const float divisor = TRY(read_f32(source, global(base, PULL_FACTOR_RVA), "K 0x4c05854"));
            const float share = static_cast<float>(wrapping_add(own, rating)) / divisor;
            const float lift = static_cast<float>(wrapping_sub(*pull, w)) * share;
            w = std::min(high, wrapping_add(w, truncating_to_i32(lift)));
        }
    }

    const std::int32_t gain = wrapping_sub(high, w);
    std::int32_t bonus = wrapping_mul(gain, 100);
    // These modes keep the plain factor of 100. Mode 3 also drops gains of 100 or less, which
    // includes every step down; mode 7 and mode 8 have no such floor.
    if (mode == 3 || mode == 7 || mode == 8) {
        if (mode == 3 && gain < 101) return score;
    } else {
        bool multipliers = !TRY(club_finance_competition(source, context.club));
        if (multipliers) {
            const std::uint32_t id = TRY(read_u32(source, c0 + 0xc, "CLUB comp id"));
            multipliers = id != 130931 && id != 5632126 && id != 7880000 && id != 7920263;
        }
        if (multipliers) {
            const auto c150 = static_cast<std::int8_t>(TRY(contract_150(source, context.person, base)));
            // Without a plain contract and with a value of 15 or more, the multipliers apply only
            // while the person's date is less than 30 days back. Today must be a set date for that
            // count.
            if (no_contract && c150 >= 15) {
                const GameDate now = TRY(today(source, base));
                if (is_unset_date(now.day, now.year))
                    return refuse("today is the null date (G 0x57e4130 path @0x375e50d)");
                const GameDate since = TRY(person_date(source, person_base));
                multipliers = day_difference(now, since) < 30;
            }
        }
        if (multipliers) {
            const double ka = TRY(read_f64(source, global(base, RATIO_A_RVA), "K 0x4dba988"));
            const double kb = TRY(read_f64(source, global(base, RATIO_B_RVA), "K 0x4c33ee8"));
            const double h = high;
            const double v = w;
            // The ka tests come before the kb tests in each pair, so the order decides the factor
            // when both hold. The first pair rewards a step up; the second multiplies a negative
            // gain, so −2000 with factor 600 gives −1,200,000. Set contract flags leave a step
            // down at factor 100.
            if (h > ka * v) {
                bonus = wrapping_mul(gain, 500);
            } else if (h > kb * v) {
                bonus = wrapping_mul(gain, 300);
            } else if (v > ka * h && !TRY(person_contract_flags(source, base, person_base))) {
                bonus = wrapping_mul(gain, 600);
            } else if (v > kb * h && !TRY(person_contract_flags(source, base, person_base))) {
                bonus = wrapping_mul(gain, 400);
            }
        }
        // Doubles the penalty for a drop from above 16999 to 16000 or less. With high 16000 and w
        // 17000, a bonus of −100,000 becomes −200,000. The shift is done unsigned so that overflow
        // wraps.
        if (high < 16001 && w > 16999)
            bonus = static_cast<std::int32_t>(static_cast<std::uint32_t>(bonus) << 1);
    }

    // From here on the gain is negative. Level and upward moves have already returned with their
    // full bonus.
    if (w <= high) return wrapping_add(score, bonus);
    const std::int16_t a1 = TRY(club_team0_a8(source, prev_club));
    const std::int16_t a0 = TRY(club_team0_a8(source, context.club));
    // The penalty can be softened only when the previous club's first team has the higher +0xa8;
    // otherwise it counts in full.
    if (a1 <= a0) return wrapping_add(score, bonus);
    const GameDate now = TRY(today(source, base));
    if (is_unset_date(now.day, now.year)) return refuse("today is the null date (G 0x57e4130 path)");
    const GameDate since = TRY(person_date(source, person_base));
    // A person date later than today gives a negative difference and also passes this limit.
    if (day_difference(now, since) <= 500) {
        const float step = TRY(read_f32(source, global(base, STEP_DOWN_FACTOR_RVA), "K 0x4c2a5f0"));
        bonus = truncating_to_i32(static_cast<float>(bonus) * step);
    }
    return wrapping_add(score, bonus);
}

// Mode 7 means this entry takes the plain 100 per point of gain, with no multipliers and no
// minimum gain. A refusal from rejoined_club ends it before the walk starts.
Ported<std::int32_t> person_links_nation_entry(const reader::MemorySource& source, const EvalContext& context,
                                               std::int32_t score) {
    const std::uint64_t club = TRY(rejoined_club(source, context));
    return walk_person_links_nation(source, context, club, 7, score);
}

} // namespace tessary::interest27::native
