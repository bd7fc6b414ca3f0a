/*
 * Adds a bonus to the score for the secondary competition of the club's first team. Early exits on
 * score, kind and state come first, then a walk over the game's record list that can refuse the
 * whole term. After that the first team yields its main and secondary competitions, and the club
 * yields the competition it seeds into. The bonus starts from the secondary competition's
 * reputation, is scaled by the seeding match and may be multiplied when the main competition's
 * reputation is far higher.
 */
#include "interest27/native/club_records_secondary.hpp"

#include <bit>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_nation_state.hpp"
#include "interest27/native/club_relations_form.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace records_secondary {

// The list pointer is read from inside this global, at the field offset that follows.
constexpr std::uint64_t RECORD_HOLDER = 0x5820710;
constexpr std::uint64_t RECORD_LIST_FIELD = 0x850;
constexpr std::uint64_t TODAY_DAY = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR = 0x57ca3ba;
constexpr std::uint64_t SEEDED_FACTOR = 0x4c4c130;
constexpr std::uint64_t UNSEEDED_FACTOR = 0x4c05894;
constexpr std::uint64_t FIVEFOLD_RATIO = 0x4c43c60;
constexpr std::uint64_t THREEFOLD_RATIO = 0x4d90660;
// A score of -99999 still runs the term, -100000 returns at once.
constexpr std::int32_t LOW_FLOOR = -99'999;
constexpr std::int16_t LEAGUE_STANDING = 140;
constexpr std::int32_t POINTS_PER_REPUTATION = 50;
constexpr std::uint32_t DAYS_BACK = 21;

std::uint64_t global(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

struct DayOfYear {
    std::uint32_t day;
    std::uint32_t year;
};

// The record's date (day in the low 9 bits, year in the high 16) three weeks earlier: across the new
// year the day is counted in the earlier year, with its leap day.
DayOfYear three_weeks_before(std::uint32_t stored) {
    // Days count from 0: day 30 becomes day 9 of the same year, and day 21 becomes day 0.
    const std::uint32_t day = stored & GAME_DAY_MASK;
    const std::uint32_t year = stored >> 16;
    if (day >= DAYS_BACK) return {day - DAYS_BACK, year};
    // The mask keeps the year in 16 bits, so year 0 steps back to 65535.
    const std::uint32_t earlier = (year - 1) & 0xffff;
    const std::uint32_t leap = is_game_leap_year(static_cast<std::uint16_t>(earlier)) ? 1 : 0;
    // 344 is 365 less 21. Day 20 of 2023 becomes day 364 of 2022, that year's last; day 20 of 2025
    // becomes day 365 of 2024, a leap year.
    return {day + 344 + leap, earlier};
}

// Refuses when a record of the person (his base at byte 4 plus 8 is the owner key) lies less than three
// weeks ahead of today, or anywhere before; records of other owners and null records are passed over.
Ported<void> walk_records(const reader::MemorySource& source, const EvalContext& context) {
    const std::uint64_t owner = TRY(virtual_base(source, context.person, 8, 4, "person vbtable[4]")) + 8;
    const std::uint64_t list = TRY(read_u64(
        source, global(context.module_base, RECORD_HOLDER) + RECORD_LIST_FIELD, "G 0x5820710 +0x850"));
    const GameVector records = TRY(read_vector(source, list, 8, "G 0x5820710 records"));
    for (std::uint64_t i = 0; i < records.count; ++i) {
        const std::uint64_t record = TRY(read_u64(source, records.begin + 8 * i, "record"));
        if (record == 0) continue;
        if (TRY(read_u64(source, record + 0x10, "record +0x10")) != owner) continue;
        const DayOfYear moved = three_weeks_before(TRY(read_u32(source, record + 0x20, "record date")));
        const std::uint32_t today_year =
            TRY(read_u16(source, global(context.module_base, TODAY_YEAR), "today year"));
        // The years are compared first, and the days count only when they are equal.
        if (today_year > moved.year) return refuse("0xd12030 record path (vt+0x670 …) not ported");
        if (today_year < moved.year) continue;
        const std::uint32_t today_day =
            TRY(read_u16(source, global(context.module_base, TODAY_DAY), "today day")) & GAME_DAY_MASK;
        // A record dated day 100 moves to day 79: today at day 80 passes, day 81 refuses.
        if (today_day > moved.day + 1) return refuse("0xd12030 record path (vt+0x670 …) not ported");
    }
    return {};
}

} // namespace records_secondary
} // namespace

Ported<std::int32_t> club_records_secondary(const reader::MemorySource& source, const EvalContext& context,
                                            std::uint8_t fifth_argument, std::uint8_t kind,
                                            std::uint32_t state, std::int32_t score) {
    using namespace records_secondary;
    if (score < LOW_FLOOR) return score;
    if (kind == 3 || kind == 8) return refuse("0x118d9e0 (KIND 3/8) not ported");
    if (state == 0) return refuse("0xec1620 (STATE 0: cache lookup) not ported");
    if (state != 1) return score;
    // Runs before the fifth argument is tested, so a record can refuse the term even where the
    // score would have come back unchanged.
    TRY_VOID(walk_records(source, context));

    const std::uint64_t base = context.module_base;
    const std::uint64_t club = context.club;
    const std::uint64_t teams_begin = TRY(read_u64(source, club + 0x18, "club teams begin"));
    const std::uint64_t teams_end = TRY(read_u64(source, club + 0x20, "club teams end"));
    const bool has_teams = teams_begin != teams_end;
    std::uint64_t comp = 0;
    if (has_teams) {
        const std::uint64_t team0 = TRY(read_u64(source, teams_begin, "club team0"));
        // The main competition is taken only from a team whose +0x30 is set; otherwise comp stays
        // 0 and the later comparisons with it are skipped.
        if (team0 != 0 && TRY(read_u64(source, team0 + 0x30, "team0 +0x30")) != 0)
            comp = TRY(read_u64(source, team0 + 0x50, "team0 +0x50"));
    }
    // Only values of 7 and above can earn the bonus.
    if (fifth_argument < 7) return score;

    const std::uint64_t seed = TRY(continent_seeding_competition(source, club, base));
    std::uint64_t sec = 0;
    if (has_teams) {
        const std::uint64_t team0 = TRY(read_u64(source, teams_begin, "club team0"));
        const std::uint64_t holder = TRY(read_u64(source, team0 + 0xa0, "team0 +0xa0"));
        sec = TRY(read_u64(source, holder + 0xe0, "team0 +0xa0 +0xe0"));
        // The holder's competition takes precedence; the team's own +0x98 is read only when that
        // is 0.
        if (sec == 0) sec = TRY(read_u64(source, team0 + 0x98, "team0 +0x98"));
    }
    // With a main competition alone there is no bonus: a missing or inactive season returns the
    // score, while a live one leads into the refused branch.
    if (comp != 0 && sec == 0) {
        const std::uint64_t season = TRY(read_u64(source, comp + 0xb0, "comp +0xb0"));
        if (season == 0) return score;
        if (TRY(competition_live(source, season, base)))
            return refuse("0x375fee0 @0x3760126 (0x1256f50/0x126bd20/0x1f4c340/0x1215490) not ported");
        return score;
    }
    // Reached with sec at 0 only when comp is 0 too, because the block above has returned in the
    // other case.
    if (sec == 0) return score;

    std::int16_t sec_reputation = 0;
    if (comp != 0) {
        const std::int16_t comp_reputation = TRY(read_i16(source, comp + 0x188, "COMP reputation"));
        sec_reputation = TRY(read_i16(source, sec + 0x188, "SEC reputation"));
        // A main competition below 140 that still outranks the secondary one ends the term: 120
        // against 100 returns the score, while 140 against 100 and 90 against 100 go on.
        if (comp_reputation < LEAGUE_STANDING && comp_reputation > sec_reputation) return score;
        // Read as signed: a positive byte ends the term, while zero and negative values go on.
        // Only zero allows the multiplier further down.
        if (static_cast<std::int8_t>(TRY(read_u8(source, comp + 0x1aa, "COMP +0x1aa"))) > 0) return score;
    } else {
        sec_reputation = TRY(read_i16(source, sec + 0x188, "SEC reputation"));
    }

    // A reputation of 120 gives 6000. The largest 16-bit value gives 1638350, which fits in 32
    // bits, and a negative reputation counts as 0.
    std::int32_t bonus = sec_reputation > 0 ? POINTS_PER_REPUTATION * sec_reputation : 0;
    if (seed != 0) {
        // The factor depends on whether the secondary competition is the very one the nation seeds
        // into. Without a seeding competition the bonus stays unscaled.
        const float factor = sec == seed
                                 ? TRY(read_f32(source, global(base, SEEDED_FACTOR), "K 0x4c4c130"))
                                 : TRY(read_f32(source, global(base, UNSEEDED_FACTOR), "K 0x4c05894"));
        bonus = single_scaled(bonus, factor);
    }
    if (comp != 0 && bonus > 0 && TRY(read_u8(source, comp + 0x1aa, "COMP +0x1aa")) == 0) {
        const double comp_reputation = TRY(read_i16(source, comp + 0x188, "COMP reputation"));
        const double secondary = TRY(read_i16(source, sec + 0x188, "SEC reputation"));
        const double fivefold = TRY(read_f64(source, global(base, FIVEFOLD_RATIO), "K 0x4c43c60"));
        const double threefold = TRY(read_f64(source, global(base, THREEFOLD_RATIO), "K 0x4d90660"));
        // The branch that multiplies by 5 is tried first, so a reputation meeting both thresholds
        // turns 6000 into 30000 and not 18000. Meeting neither leaves the bonus as it is.
        if (comp_reputation >= fivefold * secondary)
            bonus = wrapping_mul(bonus, 5);
        else if (comp_reputation >= threefold * secondary)
            bonus = wrapping_mul(bonus, 3);
    }
    // Also reached with a bonus of 0, which gives back the score unchanged.
    return wrapping_add(score, bonus);
}

} // namespace tessary::interest27::native
