#include "interest27/native/club_records_secondary.hpp"

#include <bit>
#include <cstdint>
#include <optional>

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

constexpr std::int32_t LOWEST_SCORE_GOING_ON = -99'999;
constexpr std::uint8_t FIRST_SCORED_DEPTH = 7;
constexpr std::uint64_t RECORD_HOLDER_RVA = 0x5820710;
constexpr std::uint64_t RECORD_LIST_FIELD = 0x850;
constexpr std::uint64_t TODAY_DAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;
constexpr std::uint64_t SEEDED_FACTOR_RVA = 0x4c4c130;
constexpr std::uint64_t UNSEEDED_FACTOR_RVA = 0x4c05894;
constexpr std::uint64_t FIVEFOLD_RATIO_RVA = 0x4c43c60;
constexpr std::uint64_t THREEFOLD_RATIO_RVA = 0x4d90660;
constexpr std::int16_t MINOR_LEAGUE_BELOW = 140;
constexpr std::int32_t POINTS_PER_REPUTATION = 50;
constexpr std::uint16_t RECORD_LOOKBACK_DAYS = 21;
constexpr std::uint16_t BORROWED_YEAR_DAYS = 365 - RECORD_LOOKBACK_DAYS;

constexpr Refusal RECORD_PATH{"0xd12030 record path (vt+0x670 …) not ported"};

std::uint64_t global(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

Ported<std::int16_t> read_i16(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int16_t>(TRY(read_u16(source, address, label)));
}

Ported<std::int8_t> read_i8(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int8_t>(TRY(read_u8(source, address, label)));
}

Ported<double> read_f64(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return std::bit_cast<double>(TRY(read_u64(source, address, label)));
}

// The person's records of the game's record list: one dated within the last 21 days (or later) leads
// into the branch that is not ported.
Ported<void> record_walk(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t owner) {
    const std::uint64_t list = TRY(
        read_u64(source, global(module_base, RECORD_HOLDER_RVA) + RECORD_LIST_FIELD, "G 0x5820710 +0x850"));
    const GameVector records = TRY(read_vector(source, list, 8, "G 0x5820710 records"));
    for (std::uint64_t i = 0; i < records.count; ++i) {
        const std::uint64_t record = TRY(read_u64(source, records.begin + 8 * i, "record"));
        if (record == 0) continue;
        if (TRY(read_u64(source, record + 0x10, "record +0x10")) != owner) continue;
        const std::uint32_t date = TRY(read_u32(source, record + 0x20, "record date"));
        auto day = static_cast<std::uint16_t>(date & GAME_DAY_MASK);
        auto year = static_cast<std::uint16_t>(date >> 16);
        if (day >= RECORD_LOOKBACK_DAYS) {
            day = static_cast<std::uint16_t>(day - RECORD_LOOKBACK_DAYS);
        } else {
            year = static_cast<std::uint16_t>(year - 1);
            day = static_cast<std::uint16_t>(day + BORROWED_YEAR_DAYS + (is_game_leap_year(year) ? 1 : 0));
        }
        const std::uint16_t today_year =
            TRY(read_u16(source, global(module_base, TODAY_YEAR_RVA), "today year"));
        if (today_year > year) return refuse(RECORD_PATH);
        if (today_year < year) continue;
        const std::uint16_t today_day =
            TRY(read_u16(source, global(module_base, TODAY_DAY_RVA), "today day"));
        if ((today_day & GAME_DAY_MASK) > day + 1) return refuse(RECORD_PATH);
    }
    return {};
}

} // namespace records_secondary
} // namespace

Ported<std::int32_t> club_records_secondary(const reader::MemorySource& source, const EvalContext& context,
                                            std::uint8_t fifth_argument, std::uint8_t kind,
                                            std::int32_t state, std::int32_t score) {
    using namespace records_secondary;
    const std::uint64_t base = context.module_base;
    const std::uint64_t club = context.club;
    if (score < LOWEST_SCORE_GOING_ON) return score;
    if (kind == 3 || kind == 8) return refuse("0x118d9e0 (KIND 3/8) not ported");
    if (state == 0) return refuse("0xec1620 (STATE 0: cache lookup) not ported");
    if (state != 1) return score;

    const std::uint64_t owner = TRY(person_vbase4(source, context.person));
    TRY_VOID(record_walk(source, base, owner));

    std::uint64_t comp = 0;
    const std::uint64_t teams_begin = TRY(read_u64(source, club + 0x18, "club teams begin"));
    const std::uint64_t teams_end = TRY(read_u64(source, club + 0x20, "club teams end"));
    const bool has_teams = teams_begin != teams_end;
    if (has_teams) {
        const std::uint64_t team0 = TRY(read_u64(source, teams_begin, "club team0"));
        if (team0 != 0 && TRY(read_u64(source, team0 + 0x30, "team0 +0x30")) != 0)
            comp = TRY(read_u64(source, team0 + 0x50, "team0 +0x50"));
    }
    if (fifth_argument < FIRST_SCORED_DEPTH) return score;
    const std::uint64_t seed = TRY(continent_seeding_competition(source, club, base));

    std::optional<std::uint64_t> sec;
    if (has_teams) {
        const std::uint64_t team0 = TRY(read_u64(source, teams_begin, "club team0"));
        const std::uint64_t holder = TRY(read_u64(source, team0 + 0xa0, "team0 +0xa0"));
        std::uint64_t found = TRY(read_u64(source, holder + 0xe0, "team0 +0xa0 +0xe0"));
        if (found == 0) found = TRY(read_u64(source, team0 + 0x98, "team0 +0x98"));
        if (found != 0) sec = found;
    }
    if (comp != 0 && !sec) {
        const std::uint64_t season = TRY(read_u64(source, comp + 0xb0, "comp +0xb0"));
        if (season == 0) return score;
        if (TRY(competition_live(source, season, base)))
            return refuse("0x375fee0 @0x3760126 (0x1256f50/0x126bd20/0x1f4c340/0x1215490) not ported");
        return score;
    }
    if (!sec) return score;

    std::int16_t sec_reputation = 0;
    if (comp != 0) {
        const std::int16_t comp_reputation = TRY(read_i16(source, comp + 0x188, "COMP reputation"));
        sec_reputation = TRY(read_i16(source, *sec + 0x188, "SEC reputation"));
        if (comp_reputation < MINOR_LEAGUE_BELOW && comp_reputation > sec_reputation) return score;
        if (TRY(read_i8(source, comp + 0x1aa, "COMP +0x1aa")) > 0) return score;
    } else {
        sec_reputation = TRY(read_i16(source, *sec + 0x188, "SEC reputation"));
    }

    std::int32_t bonus = sec_reputation > 0 ? std::int32_t{sec_reputation} * POINTS_PER_REPUTATION : 0;
    if (seed != 0) {
        const float factor = *sec == seed
                                 ? TRY(read_f32(source, global(base, SEEDED_FACTOR_RVA), "K 0x4c4c130"))
                                 : TRY(read_f32(source, global(base, UNSEEDED_FACTOR_RVA), "K 0x4c05894"));
        bonus = single_scaled(bonus, factor);
    }
    if (comp != 0 && bonus > 0 && TRY(read_i8(source, comp + 0x1aa, "COMP +0x1aa")) == 0) {
        const std::int16_t comp_reputation = TRY(read_i16(source, comp + 0x188, "COMP reputation"));
        const std::int16_t again = TRY(read_i16(source, *sec + 0x188, "SEC reputation"));
        const double fivefold = TRY(read_f64(source, global(base, FIVEFOLD_RATIO_RVA), "K 0x4c43c60"));
        const double threefold = TRY(read_f64(source, global(base, THREEFOLD_RATIO_RVA), "K 0x4d90660"));
        const double club_reputation = comp_reputation;
        const double secondary = again;
        if (club_reputation >= fivefold * secondary) {
            bonus = wrapping_mul(bonus, 5);
        } else if (club_reputation >= threefold * secondary) {
            bonus = wrapping_mul(bonus, 3);
        }
    }
    return wrapping_add(score, bonus);
}

} // namespace tessary::interest27::native
