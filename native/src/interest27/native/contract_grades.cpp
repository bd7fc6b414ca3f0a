/*
 * Picks the competition of another club that a person's move is weighed against, and grades the
 * contract that decides whether to weigh it. The search first runs gates on the person's contract,
 * nations and rating, two of them through contract_grade, which takes the larger of the
 * person-based grade and a per-type table entry. Past the gates, a competition held by the other
 * club's first team wins; failing that, a known competition in mid-season opens the search for the
 * team's best cup. Nothing is cached between calls: values are read afresh from the memory source,
 * and TRY hands a failed read or refusal straight to the caller.
 */
#include "interest27/native/contract_grades.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_links.hpp"
#include "interest27/native/contract_accessors.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/season_phase.hpp"

namespace tessary::interest27::native {
namespace {
namespace grades {

// These six are offsets from the module base and go through to_build_rva before the base is added.
constexpr std::uint64_t GRADE_TABLE = 0x5046294;
constexpr std::uint64_t DATE_STYLE = 0x581c353;
constexpr std::uint64_t DATE_MODE = 0x581c351;
constexpr std::uint64_t SEASON_COMPETITION_ID = 0x5820e58;
constexpr std::uint64_t TODAY_DAY = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR = 0x57ca3ba;

// The person classes of the contract's person, by the target of its slot 0x648, and how far each steps
// back to the person.
constexpr std::uint64_t PERSON_CLASS_A = 0x166cac0;
constexpr std::uint64_t PERSON_CLASS_B = 0x3b581a0;
constexpr std::uint64_t PERSON_CLASS_A_BACK = 0x288;
constexpr std::uint64_t PERSON_CLASS_B_BACK = 0x380;
constexpr std::uint64_t PERSON_RATING_148 = 0x1669020;

constexpr std::uint32_t COMPETITION_40 = 40;
constexpr std::uint32_t NATION_787 = 787;
constexpr std::uint8_t RING_SLOTS = 10;
constexpr std::uint8_t RING_TYPE_12 = 12;
constexpr std::uint8_t WEIGHED_FIFTH_ARGUMENT = 7;
constexpr std::int16_t RATED_ABOVE = 5'999;
constexpr std::uint8_t OLD_ABOVE_AGE = 24;

constexpr std::uint32_t SEASON_NOT_LIVE_BITS = 0x20040;
constexpr std::uint16_t SEASON_MARKER_FFFD = 0xfffd;
constexpr std::uint64_t COMPETITION_ITEM_SIZE = 24;
// Equals 24 times 100'001 and is compared with >=, so 100'000 items is the longest vector walked.
constexpr std::uint64_t COMPETITIONS_SPAN_LIMIT = 2'400'024;
constexpr std::array<std::uint8_t, 5> CUP_TYPES = {2, 4, 12, 21, 22};
constexpr std::array<std::uint32_t, 10> SKIPPED_CUPS = {209944,   72005980, 72005981, 72005982, 72005983,
                                                        72006065, 72007057, 72007058, 72007061, 72019009};

// The date word masked to its day and year, compared with the unset date.
constexpr bool unset_word(std::uint32_t date) {
    // The mask keeps bits 0 to 8 (day) and the upper 16 (year). Bits 9 to 15 are dropped, so a day
    // word of 0x0201 still counts as day 1.
    return (date & 0xffff'01ffU) == UNSET_GAME_DATE;
}

// Whether the ring holds, from its last item back, an undated item of type 12 (the walk stops at the first).
Ported<bool> ring_has_undated_12(const reader::MemorySource& source, std::uint64_t contract) {
    const std::uint64_t ring = TRY(read_u64(source, contract + 0x30, "contract +0x30 ring"));
    if (ring == 0) return false;
    const std::uint8_t count = TRY(read_u8(source, ring, "ring count"));
    if (count == 0) return false;
    const std::uint8_t start = TRY(read_u8(source, ring + 0x58, "ring start"));
    for (std::uint32_t k = count; k >= 1; --k) {
        // The filled slots start at `start` and run upward, wrapping past slot 9. With start 8 and
        // count 3 the walk visits slots 0, 9 and 8: 8 + 3 - 1 = 10 wraps to 0.
        std::uint32_t slot = start + k - 1;
        if (slot >= RING_SLOTS) slot -= RING_SLOTS;
        const std::uint64_t entry = TRY(read_u64(source, ring + 8 + 8 * std::uint64_t{slot}, "ring entry"));
        if (entry == 0) continue;
        // Undated means year 1900 and day 1. The mask on the next test is needed because the day
        // word carries more than the day in its upper bits.
        if (TRY(read_u16(source, entry + 6, "ring entry +6")) != UNSET_DATE_YEAR) continue;
        if ((TRY(read_u16(source, entry + 4, "ring entry +4")) & GAME_DAY_MASK) != 1) continue;
        if (TRY(read_u8(source, entry + 0x19, "ring entry type")) == RING_TYPE_12) return true;
    }
    return false;
}

// The first team of the club's team vector, when there is one.
Ported<std::optional<std::uint64_t>> first_team(const reader::MemorySource& source, std::uint64_t club) {
    const std::optional<std::uint64_t> team = TRY(read_pair(source, club + 0x18, "club teams"));
    // A null first element is treated like an empty vector, so callers test only the optional and
    // can use the address without a null check.
    if (!team || *team == 0) return std::optional<std::uint64_t>{};
    return team;
}

// The competition-40 branch of the young test: refuses where the game takes its unported path.
Ported<void> competition_40_check(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t team0) {
    // An empty result means the caller may go on; this check yields no answer of its own and
    // matters only through its refusal.
    if (TRY(read_u8(source, module_base + to_build_rva(DATE_STYLE), "G 0x581c353")) != 1) return {};
    const std::uint8_t mode = TRY(read_u8(source, module_base + to_build_rva(DATE_MODE), "G 0x581c351"));
    if (mode == 1 || mode == 2) return {};
    std::uint64_t comp = TRY(read_u64(source, team0 + 0x50, "team0 +0x50"));
    const std::uint64_t club = TRY(read_u64(source, team0 + 0x30, "team0 +0x30"));
    bool is_40 =
        comp != 0 && club != 0 && TRY(read_u32(source, comp + 0xc, "competition +0xc")) == COMPETITION_40;
    // The first test also needs a non-null +0x30. When it fails, a non-null +0x58 replaces the
    // competition; otherwise the one from +0x50 stays and is tested again by id alone, so a team
    // with a null +0x30 can still reach the entry test.
    if (!is_40) {
        const std::uint64_t other = TRY(read_u64(source, team0 + 0x58, "team0 +0x58"));
        if (other != 0) comp = other;
        if (comp == 0) return {};
        if (TRY(read_u32(source, comp + 0xc, "competition +0xc")) != COMPETITION_40) return {};
    }
    const std::uint64_t list = TRY(read_u64(source, comp + 0x60, "competition +0x60"));
    if (list == 0) return {};
    // The byte selects a pointer from the array at +0x108: index 2 reads list + 0x118.
    const std::uint8_t index = TRY(read_u8(source, comp + 0xf9, "competition +0xf9"));
    const std::uint64_t entry =
        TRY(read_u64(source, list + 0x108 + 8 * std::uint64_t{index}, "competition entry"));
    // A set top bit ends the check quietly; a clear one leads to the path that cannot be answered
    // here, so it refuses rather than guess.
    if ((TRY(read_u8(source, entry + 0x566, "entry +0x566")) & 0x80) == 0)
        return refuse("0x1943bd0 type-0x28 competition path (vt+0x680, 0x11c36b0) not ported");
    return {};
}

// Whether the season object's state lets the phase decide (the live-season tests).
Ported<bool> season_live(const reader::MemorySource& source, std::uint64_t season) {
    // Bits 6 and 17: either one alone is enough to rule the season out.
    if ((TRY(read_u32(source, season + 0x34, "X +0x34")) & SEASON_NOT_LIVE_BITS) != 0) return false;
    if (TRY(read_u8(source, season + 0x4a8, "X +0x4a8")) == 3) return false;
    if (TRY(read_u64(source, season + 0x4f8, "X +0x4f8")) != 0) return false;
    const std::uint64_t stage = TRY(read_u64(source, season + 0x370, "X +0x370"));
    // Without a stage object the marker word alone decides; the state and kind tests below need
    // the stage.
    if (stage == 0) return TRY(read_u16(source, season + 0x39e, "X +0x39e")) != SEASON_MARKER_FFFD;
    const std::uint8_t state = TRY(read_u8(source, stage + 0x22c, "X +0x370 +0x22c"));
    if (state == 3) return false;
    if (TRY(read_u16(source, season + 0x39e, "X +0x39e")) == SEASON_MARKER_FFFD) return false;
    // The kind byte counts only in state 1, where 8, 23 and the range 105 to 122, both ends
    // included, are not live. In other states that get this far the season is live.
    if (state != 1) return true;
    const std::uint8_t kind = TRY(read_u8(source, season + 0x3a6, "X +0x3a6"));
    return kind != 8 && kind != 23 && (kind < 105 || kind > 122);
}

// Whether the competition is a cup the best-competition search keeps.
Ported<bool> kept_cup(const reader::MemorySource& source, std::uint64_t competition) {
    if (TRY(read_u64(source, competition + 0x60, "competition +0x60")) != 0) return false;
    const std::uint8_t type = TRY(read_u8(source, competition + 0xf8, "competition +0xf8"));
    if (std::ranges::find(CUP_TYPES, type) == CUP_TYPES.end()) return false;
    const std::uint32_t id = TRY(read_u32(source, competition + 0xc, "competition id"));
    return std::ranges::find(SKIPPED_CUPS, id) == SKIPPED_CUPS.end();
}

// The word is signed, so a stored 0xffff is -1 and ranks below 0.
Ported<std::int16_t> reputation(const reader::MemorySource& source, std::uint64_t competition) {
    return static_cast<std::int16_t>(TRY(read_u16(source, competition + 0x188, "competition reputation")));
}

// Grade 7's age test: bit 0 of the class-read byte +0x57 or bit 3 of the raw one sends a person over 24
// out of the weighing.
Ported<bool> grade_7_too_old(const reader::MemorySource& source, const EvalContext& context,
                             std::uint64_t contract) {
    // The accessor's byte and the raw byte are tested for different bits, so one cannot stand in
    // for the other. The age is worked out only when one of the bits is set; 24 still passes and
    // 25 does not.
    const std::uint8_t flags = TRY(evaluator_contract_byte_57(source, context.module_base, contract));
    const std::uint8_t raw = TRY(read_u8(source, contract + 0x57, "contract +0x57"));
    if ((flags & 0x01) == 0 && (raw & 0x08) == 0) return false;
    return TRY(person_age(source, context.person, context.module_base, context.day, context.year)) >
           OLD_ABOVE_AGE;
}

} // namespace grades
} // namespace

// Zero is an ordinary answer meaning nothing to weigh, distinct from a refusal. The gates run from
// cheap contract tests to grades, and their order also decides which failed read or refusal
// surfaces first.
Ported<std::uint64_t> other_club_competition(const reader::MemorySource& source, const EvalContext& context,
                                             std::uint64_t other_club, std::uint8_t fifth_argument,
                                             std::uint64_t other_comp, bool comp_known) {
    using namespace grades;
    const std::uint64_t nation = TRY(read_u64(source, context.club + 0xd8, "CLUB nation"));
    const std::uint64_t other_nation = TRY(read_u64(source, other_club + 0xd8, "OTHER nation"));
    const std::uint64_t base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    const std::uint64_t contract = TRY(read_u64(source, base + 0x88, "person contract"));
    if (contract == 0) return 0;
    if (TRY(contract_vt88(source, context.module_base, contract)) != CONTRACT_KIND_PLAIN) return 0;
    if ((TRY(read_u8(source, contract + 0x28, "contract +0x28")) & 0x01) != 0) return 0;
    // An undated type 12 item ends the search unless the fifth argument is 7. The ring is walked
    // before the argument is looked at, so a failed ring read surfaces even for 7.
    if (TRY(ring_has_undated_12(source, contract)) && fifth_argument != WEIGHED_FIFTH_ARGUMENT) return 0;

    if (TRY(contract_grade(source, context, contract)) == 7 &&
        TRY(grade_7_too_old(source, context, contract)))
        return 0;
    // Nation 787 is ruled out only when it differs from the club's own nation; a move within it
    // passes.
    if (other_nation != 0 && other_nation != nation &&
        TRY(read_u32(source, other_nation + 0xc, "OTHER nation id")) == NATION_787)
        return 0;
    // Grades of 7 and up skip the rating test. Below that the signed word must exceed 5'999, so
    // 5'999 stops the search and 6'000 passes.
    if (TRY(contract_grade(source, context, contract)) <= 6 &&
        static_cast<std::int16_t>(TRY(read_u16(source, context.person + 0x262, "C +0x262"))) <= RATED_ABOVE)
        return 0;

    // The order of preference is the holder's +0xe0, then the team's +0x98. A null +0x98 is the
    // final answer only when the caller knows no competition; otherwise control drops to the
    // season test below.
    if (const std::optional<std::uint64_t> team0 = TRY(first_team(source, other_club))) {
        const std::uint64_t holder = TRY(read_u64(source, *team0 + 0xa0, "OTHER team0 +0xa0"));
        const std::uint64_t held = TRY(read_u64(source, holder + 0xe0, "OTHER team0 +0xa0 +0xe0"));
        if (held != 0) return held;
        const std::uint64_t own = TRY(read_u64(source, *team0 + 0x98, "OTHER team0 +0x98"));
        if (own != 0 || !comp_known) return own;
    } else if (!comp_known) {
        return 0;
    }

    // From here comp_known holds. other_comp serves only as a season test: the result comes from
    // the other club's team, not from other_comp itself.
    if (other_comp == 0 || !TRY(competition_in_season(source, context.module_base, other_comp))) return 0;
    const std::optional<std::uint64_t> team0 = TRY(first_team(source, other_club));
    if (!team0) return 0;
    return team_best_competition(source, *team0);
}

// The table can raise a grade but not lower it: a person grade of 3 with a table entry of 6 gives
// 6, with an entry of 2 stays 3. Types outside 1 to 22 skip the table, which keeps the index in
// range.
Ported<std::uint8_t> contract_grade(const reader::MemorySource& source, const EvalContext& context,
                                    std::uint64_t contract) {
    const std::uint8_t grade = TRY(contract_person_grade(source, context, contract));
    const std::uint8_t type = TRY(contract_byte_54(source, context.module_base, contract));
    if (type < GRADE_TABLE_FIRST_TYPE || type > GRADE_TABLE_LAST_TYPE) return grade;
    const std::uint64_t table = context.module_base + to_build_rva(grades::GRADE_TABLE);
    const std::uint8_t listed = TRY(read_u8(source, table + type - 1, "table 0x5046294"));
    return std::max(listed, grade);
}

// Works down a ladder whose first match returns, mostly on the signed byte +0x5b, so the order of
// the tests is part of the result. Grade 2 does not come from here; contract_grade can still get
// it from the table.
Ported<std::uint8_t> contract_person_grade(const reader::MemorySource& source, const EvalContext& context,
                                           std::uint64_t contract) {
    using namespace grades;
    const std::uint64_t base = context.module_base;
    std::uint64_t person = TRY(read_u64(source, contract + 8, "contract +8"));
    if (person == 0) return 0;
    const std::uint64_t rva = TRY(virtual_target(source, person, 0x648, base, "contract person vt+0x648"));
    std::uint64_t back = 0;
    if (rva == PERSON_CLASS_A) {
        back = PERSON_CLASS_A_BACK;
    } else if (rva == PERSON_CLASS_B) {
        back = PERSON_CLASS_B_BACK;
    } else {
        return refuse("contract person vt+0x648: untranscribed class");
    }
    // The stored pointer addresses a subobject. The later reads at fixed offsets, and the age,
    // need the person's own start, reached by the vtordisp step and then the class's distance.
    person = TRY(vtordisp_back(source, person)) - back;
    if (person == 0) return 0;

    // Signed, so 0xf5 is -11. The byte is read again at several steps instead of being kept.
    const auto byte_5b = [&]() -> Ported<std::int8_t> {
        return static_cast<std::int8_t>(TRY(read_u8(source, contract + 0x5b, "contract +0x5b")));
    };
    std::int8_t v = TRY(byte_5b());
    if (v >= 85) return TRY(contract_byte_54(source, base, contract)) == 1 ? 10 : 9;
    if (v >= 60) return 8;
    const std::uint8_t type = TRY(contract_byte_54(source, base, contract));
    // These types reach 7 whatever +0x5b holds below 60, provided the signed +0x5c is not
    // negative.
    if (type >= 16 && type <= 19 &&
        static_cast<std::int8_t>(TRY(read_u8(source, contract + 0x5c, "contract +0x5c"))) >= 0)
        return 7;
    v = TRY(byte_5b());
    if (v >= 30) {
        // The rating is read directly from +0x150, which stands for the virtual call only while
        // slot 0x348 leads to the known function; another target refuses.
        TRY_VOID(expect_virtual_target(source, person, 0x348, base, PERSON_RATING_148,
                                       "person vt+0x348: untranscribed class"));
        if (static_cast<std::int8_t>(TRY(read_u8(source, person + 0x150, "person +0x150"))) < 18) return 7;
        v = TRY(byte_5b());
    }

    std::uint64_t club = 0;
    // The club stays 0 unless the team's +0x2f is zero, and a zero club makes under_22_check skip
    // its competition 40 branch.
    if (const std::uint64_t team = TRY(read_u64(source, contract + 0x10, "contract +0x10")); team != 0)
        if (TRY(read_u8(source, team + 0x2f, "contract team +0x2f")) == 0)
            club = TRY(read_u64(source, team + 0x30, "contract team +0x30"));
    // Asked before the byte is compared, so a refusal from the competition 40 branch applies to
    // high and low values alike.
    const bool young = TRY(under_22_check(source, context, person, club));
    // Example: a byte of 40 with a rating of 20 falls through the step above and gives 4 at age
    // 21, 6 at age 22.
    if (v > 9) return young ? 4 : 6;
    if (young) return 3;
    // Here the person is 22 or older and the byte at most 9: -11 gives 1, while -10 to 9 gives 5.
    return TRY(byte_5b()) < -10 ? 1 : 5;
}

Ported<bool> under_22_check(const reader::MemorySource& source, const EvalContext& context,
                            std::uint64_t person, std::uint64_t club) {
    // Run for its refusal only; it does not change the age answer, and a club without a first team
    // skips it.
    if (club != 0)
        if (const std::optional<std::uint64_t> team0 = TRY(grades::first_team(source, club)))
            TRY_VOID(grades::competition_40_check(source, context.module_base, *team0));
    return TRY(person_age(source, person, context.module_base, context.day, context.year)) < YOUNG_BELOW_AGE;
}

Ported<bool> competition_in_season(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t competition) {
    using namespace grades;
    const std::uint64_t season = TRY(read_u64(source, competition + 0xb0, "competition +0xb0"));
    if (season == 0) return false;
    const std::uint32_t current =
        TRY(read_u32(source, module_base + to_build_rva(SEASON_COMPETITION_ID), "G 0x5820e58"));
    const std::uint64_t owner = TRY(read_u64(source, season + 0x120, "X +0x120"));
    // A season without an owner gets the id 0xffffffff, so it normally fails to match the current
    // id and must pass season_live. A match skips those tests.
    const std::uint32_t id = owner != 0 ? TRY(read_u32(source, owner + 0xc, "X +0x120 id")) : 0xffff'ffffU;
    if (current != id && !TRY(season_live(source, season))) return false;

    std::uint32_t start = TRY(read_u32(source, season + 0x4d4, "season start"));
    // An unset stored date falls back to the season's child objects; a start not found there stays
    // unset and goes into the phase calculation as such.
    if (unset_word(start)) start = TRY(object_children_walk(source, season)).value_or(UNSET_GAME_DATE);
    std::uint32_t end = TRY(read_u32(source, season + 0x4d8, "season end"));
    if (unset_word(end)) end = TRY(object_first_child(source, season));
    const std::uint16_t day = TRY(read_u16(source, module_base + to_build_rva(TODAY_DAY), "today day"));
    const std::uint16_t year = TRY(read_u16(source, module_base + to_build_rva(TODAY_YEAR), "today year"));
    const std::uint8_t after = TRY(read_u8(source, season + 0x3a7, "season +0x3a7"));
    const std::uint8_t phase = date_year_day_math(day, year, game_date_day(start), game_date_year(start),
                                                  game_date_day(end), game_date_year(end), after != 0, false);
    return phase == SEASON_PHASE_FIRST_THIRD || phase == SEASON_PHASE_SECOND_THIRD;
}

Ported<std::uint64_t> team_best_competition(const reader::MemorySource& source, std::uint64_t team) {
    using namespace grades;
    const std::uint64_t holder = TRY(read_u64(source, team + 0xa0, "team +0xa0"));
    const std::uint64_t begin = TRY(read_u64(source, holder + 0x50, "competitions begin"));
    const std::uint64_t end = TRY(read_u64(source, holder + 0x58, "competitions end"));
    if (begin == end) return 0;
    // The loop ends on at != end, so a span that is not a multiple of 24 would step over the end:
    // 30 bytes would go from 24 to 48. Reversed bounds are refused for the same reason.
    if (end < begin || (end - begin) % COMPETITION_ITEM_SIZE != 0 || end - begin >= COMPETITIONS_SPAN_LIMIT)
        return refuse("team competitions bounds");
    std::uint64_t best = 0;
    for (std::uint64_t at = begin; at != end; at += COMPETITION_ITEM_SIZE) {
        const std::uint64_t competition = TRY(read_u64(source, at, "competition item"));
        if (competition == 0 || !TRY(kept_cup(source, competition))) continue;
        // The first kept cup is taken without a comparison, so even a negative reputation can win
        // when it stands alone.
        if (best == 0) {
            best = competition;
            continue;
        }
        const std::int16_t candidate = TRY(reputation(source, competition));
        // Strictly greater, so a tie keeps the earlier item: reputations 50, 70, 70 yield the
        // second.
        if (candidate > TRY(reputation(source, best))) best = competition;
    }
    return best;
}

} // namespace tessary::interest27::native
