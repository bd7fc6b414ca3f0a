/*
 * Adjusts a candidate's score for a club by comparing the objective of the club's first team with
 * the stage that team has reached in its competition. The walk passes a series of gates, and a
 * gate that fails returns the score unchanged. It first finds a usable objective, then weighs the
 * club's scaled level against the candidate's present club or, without one, against an estimate of
 * the candidate, and last works out a clamped bonus or penalty. Stage records come through a
 * callback given to the walk, which serves both the present club's first team and the target
 * club's. Objective and stage are compared by a rank looked up from their kinds in the game's
 * memory.
 */
#include "interest27/native/club_teams_objectives.hpp"

#include <algorithm>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/competition_entry.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/league_stage_entry.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/score_person_club.hpp"

namespace tessary::interest27::native {
namespace {
namespace teams_objectives {

// An address for the reference build: it goes through to_build_rva before the module base is
// added, as the level factor's does.
constexpr std::uint64_t RANK_TABLE_RVA = 0x4df0ea4;
constexpr std::uint8_t RANKED_KINDS = 22;
constexpr std::uint64_t LEVEL_FACTOR_RVA = 0x4d8e68c;
constexpr std::uint8_t LEVEL_CASE = 10;
// A score of exactly -100,000 is still worked on; anything lower is returned as it came.
constexpr std::int32_t SCORE_FLOOR = -100'000;

Ported<std::int8_t> read_i8(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int8_t>(TRY(read_u8(source, address, label)));
}

Ported<std::uint32_t> kind_rank(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint8_t kind) {
    // Keeps the index inside the 22 four-byte entries: kind 21 reads at offset 84, and kind 22 or
    // more ranks 0 without a read.
    if (kind >= RANKED_KINDS) return std::uint32_t{0};
    return read_u32(source, module_base + to_build_rva(RANK_TABLE_RVA) + 4 * std::uint64_t{kind},
                    "G 0x4df0ea4");
}

// The current objective object of the first team (kinds 1, 3 and 4 of a non-negative threshold), or 0.
Ported<std::uint64_t> team_objective(const reader::MemorySource& source, std::uint64_t team0) {
    // Follows the team's record to its current objective and from there to the object the later
    // steps read. Zero at either of the last two pointers, another kind or a negative threshold
    // all come back as 0.
    const std::uint64_t record = TRY(read_u64(source, team0 + 0xa0, "team0 +0xa0"));
    const std::uint64_t current = TRY(read_u64(source, record + 0xc8, "team0+0xa0 +0xc8"));
    if (current == 0) return std::uint64_t{0};
    const std::uint8_t kind = TRY(read_u8(source, current + 0x74, "objective +0x74"));
    if (kind != 1 && kind != 3 && kind != 4) return std::uint64_t{0};
    const std::uint64_t objective = TRY(read_u64(source, current + 0x80, "objective +0x80"));
    if (objective == 0) return std::uint64_t{0};
    if (TRY(read_i8(source, objective + 0x23, "OBJ +0x23")) < 0) return std::uint64_t{0};
    return objective;
}

// Whether the present club's standing lets the bonus be worked out (the walk's step to the bonus), for a
// candidate with a contract team `present`.
Ported<bool> present_club_allows(const reader::MemorySource& source, const EvalContext& context,
                                 const StageCallback& stage, std::uint64_t present, float level,
                                 std::uint64_t objective) {
    const std::int32_t present_level = TRY(club_level(source, context.module_base, present));
    // The level passed in is the target club's, already scaled; a present club above it ends the
    // walk without a bonus.
    if (level < static_cast<float>(present_level)) return false;
    const std::optional<std::uint64_t> first = TRY(read_pair(source, present + 0x18, "PC teams"));
    // A present club without a first team has no standing to compare, so it does not block the
    // bonus.
    if (!first) return true;
    if (TRY(read_u64(source, *first + 0x30, "T1 +0x30")) == 0) return false;
    const std::uint64_t competition = TRY(read_u64(source, *first + 0x50, "T1 +0x50"));
    if (competition == 0) return false;
    // Must hold before the stage is asked for; a false or empty result blocks the bonus.
    if (!TRY(competition_entry(source, context.module_base, competition, *first))) return false;
    const StageRecord record = TRY(stage(*first, competition));
    const std::uint8_t objective_kind = TRY(read_u8(source, objective + 0x22, "OBJ +0x22"));
    const std::uint8_t rank =
        TRY(stage_rank_compare(source, context.module_base, objective_kind, record.kind));
    // The objective is the first side of the comparison, so 0 means it ranks above the stage of
    // the present club's team. At equal rank the bonus needs a stage that does not match and a
    // threshold below the record's target; a stage of higher rank blocks it.
    if (rank == 0) return true;
    if (rank == 1 && !TRY(objective_matches_stage(source, objective, record)))
        return TRY(read_i8(source, objective + 0x23, "OBJ +0x23")) < record.target;
    return false;
}

} // namespace teams_objectives
} // namespace

Ported<std::int32_t> club_teams_objectives_walk(const reader::MemorySource& source,
                                                const EvalContext& context, std::uint8_t fifth_argument,
                                                const StageCallback& stage, std::int32_t score) {
    namespace walk = teams_objectives;
    if (fifth_argument < 5 || score < walk::SCORE_FLOOR) return score;
    const std::uint64_t base = context.module_base;
    const std::uint64_t sub_object = TRY(person_vbase4(source, context.person));
    // Bit 0 of this byte in the person's virtual base takes the candidate out of the walk.
    if ((TRY(read_u8(source, sub_object + 0x20, "person vbtable[4] +0x20")) & 1) != 0) return score;
    const std::optional<std::uint64_t> team0 = TRY(club_first_team(source, context.club));
    if (!team0) return score;
    const std::uint64_t objective = TRY(walk::team_objective(source, *team0));
    if (objective == 0) return score;

    const std::int32_t level = TRY(club_level(source, base, context.club));
    const float factor = TRY(read_f32(source, base + to_build_rva(walk::LEVEL_FACTOR_RVA), "K 0x4d8e68c"));
    const float scaled = static_cast<float>(level) * factor;
    const std::optional<std::uint64_t> present = TRY(person_contract_team(source, base, context.person));
    if (!present) {
        const std::int32_t estimate = TRY(rater_estimate(source, context, 2, 0, false, false));
        // Written as a negated comparison, so a scaled level that is not a number also leaves the
        // score unchanged.
        if (!(static_cast<float>(estimate) <= scaled)) return score;
    } else if (!TRY(walk::present_club_allows(source, context, stage, *present, scaled, objective))) {
        return score;
    }

    if (TRY(read_u64(source, *team0 + 0x30, "team0 +0x30")) == 0) return score;
    const std::uint64_t competition = TRY(read_u64(source, *team0 + 0x50, "team0 +0x50"));
    if (competition == 0) return score;
    // This record is for the target club's own first team; the one read for the present club
    // served just as a gate.
    const StageRecord record = TRY(stage(*team0, competition));
    const std::optional<std::int32_t> bonus =
        TRY(objective_stage_bonus(source, base, context.person, objective, record));
    if (!bonus) return score;
    // Added as unsigned so that an overflow wraps instead of being undefined: 2147483647 plus 1
    // becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(score) + static_cast<std::uint32_t>(*bonus));
}

Ported<std::int32_t> club_teams_objectives_entry(const reader::MemorySource& source,
                                                 const EvalContext& context, std::int32_t score) {
    // The callback is bound to the context's day and year, so the stages it gives belong to the
    // evaluated date.
    const StageCallback stage = league_stage_callback(source, context.module_base, context.day, context.year);
    return walk_club_teams_objectives(source, context, context.fifth_argument(), stage, score);
}

Ported<std::int32_t> club_level(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint64_t club) {
    // Works in two stages: the level found for the club is handed to the case adjustment, whose
    // result is what the walk compares.
    const std::int32_t level = TRY(club_idn_level(source, module_base, club));
    return club_level_case(source, module_base, club, teams_objectives::LEVEL_CASE, level);
}

Ported<std::uint8_t> stage_rank_compare(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint8_t a, std::uint8_t b) {
    // Gives 0 when a ranks above b, 1 when they are equal and 2 when a ranks below. Ranks 5 and 3
    // give 0. Two kinds outside the table both rank 0 and so count as equal.
    const std::uint32_t ra = TRY(teams_objectives::kind_rank(source, module_base, a));
    const std::uint32_t rb = TRY(teams_objectives::kind_rank(source, module_base, b));
    if (rb < ra) return std::uint8_t{0};
    return rb == ra ? std::uint8_t{1} : std::uint8_t{2};
}

Ported<bool> objective_matches_stage(const reader::MemorySource& source, std::uint64_t objective,
                                     const StageRecord& record) {
    const std::uint8_t kind = TRY(read_u8(source, objective + 0x22, "OBJ +0x22"));
    // Kind 1 matches when both ids agree.
    if (kind == 1) {
        if (TRY(read_u32(source, objective + 0x10, "OBJ +0x10")) != record.first_id) return false;
        return TRY(read_u32(source, objective + 0x14, "OBJ +0x14")) == record.second_id;
    }
    if (kind == 10) {
        const std::uint64_t wanted = TRY(read_u64(source, objective + 0x18, "OBJ +0x18"));
        // A record of another kind holds no entry to compare, and 0 on either side counts as a
        // match. Kind 10 thus fails when both entries are present and differ.
        const std::uint64_t held = record.kind == 10 ? record.entry : 0;
        return wanted == 0 || held == 0 || wanted == held;
    }
    // Kinds other than 1 and 10 have nothing further to compare and match at once.
    return true;
}

Ported<std::optional<std::int32_t>> objective_stage_bonus(const reader::MemorySource& source,
                                                          std::uint64_t module_base, std::uint64_t person,
                                                          std::uint64_t objective,
                                                          const StageRecord& record) {
    using Bonus = std::optional<std::int32_t>;
    const std::int8_t threshold = TRY(teams_objectives::read_i8(source, objective + 0x23, "OBJ +0x23"));
    // A position below the threshold earns neither bonus nor penalty.
    if (record.position < threshold) return Bonus{};
    const std::uint8_t objective_kind = TRY(read_u8(source, objective + 0x22, "OBJ +0x22"));
    const std::uint8_t rank = TRY(stage_rank_compare(source, module_base, objective_kind, record.kind));
    // A signed 16-bit value widened to 32 bits, so neither multiple below can overflow: -3 times
    // -32768 is 98304.
    const std::int32_t l = static_cast<std::int16_t>(TRY(read_u16(source, person + 0x260, "C +0x260")));
    std::int32_t value = 0;
    // An objective ranked above the stage gives twice the value, one ranked below takes three
    // times: 100 gives 200 or -300 before the clamp. A negative value turns the signs round.
    if (rank == 0) {
        value = 2 * l;
    } else if (rank == 2) {
        value = -3 * l;
    } else {
        // At equal rank a matching stage or an equal target gives none. Otherwise a threshold of 2
        // against a target of 5 takes the positive branch, and 5 against 2 the negative one.
        if (TRY(objective_matches_stage(source, objective, record))) return Bonus{};
        if (threshold == record.target) return Bonus{};
        value = threshold < record.target ? 2 * l : -3 * l;
    }
    // The limits apply to the finished multiple, not to the value read from the person.
    return Bonus{std::clamp(value, OBJECTIVE_BONUS_MIN, OBJECTIVE_BONUS_MAX)};
}

} // namespace tessary::interest27::native
