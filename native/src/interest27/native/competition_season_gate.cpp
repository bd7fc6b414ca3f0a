#include "interest27/native/competition_season_gate.hpp"

#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_links.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/season_phase.hpp"
#include "interest27/native/shared_queries.hpp"
#include "interest27/native/team_accessors.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace season_gate {

constexpr std::uint64_t SEASON_COMPETITION_ID_RVA = 0x5820e58;
constexpr std::uint32_t NO_SEASON_ID = 0xffff'ffffU;
constexpr std::uint32_t SEASON_CLOSED_FLAGS = 0x20040;
constexpr std::uint8_t SEASON_STATE_OVER = 3;
constexpr std::uint16_t SEASON_ROUND_NONE = 0xfffd;
constexpr std::uint8_t STAGE_STATE_OVER = 3;
constexpr std::uint8_t STAGE_STATE_RUNNING = 1;

constexpr bool unset_date_word(std::uint32_t date) {
    return is_unset_date(game_date_day(date), game_date_year(date));
}

// Whether the clubs' main competitions are too far apart in level for the league table to matter: more
// than one level, or more than none between clubs of different nations.
Ported<bool> levels_apart(const reader::MemorySource& source, std::uint64_t club, std::uint64_t competition,
                          std::uint64_t other_club, std::uint64_t other_competition) {
    const std::uint64_t nation = TRY(read_u64(source, club + 0xd8, "CLUB nation"));
    const std::uint64_t other_nation = TRY(read_u64(source, other_club + 0xd8, "OTHER nation"));
    const int level =
        static_cast<std::int8_t>(TRY(read_u8(source, competition + 0x1aa, "CLUB competition +0x1aa")));
    const int other_level =
        static_cast<std::int8_t>(TRY(read_u8(source, other_competition + 0x1aa, "OTHER competition +0x1aa")));
    const int same = nation == other_nation ? 1 : 0;
    return level - other_level > same || other_level - level > same;
}

// The season tests of a season other than the one the game is playing: true when the score passes on
// unchanged, false when the season's phase decides.
Ported<bool> season_not_live(const reader::MemorySource& source, std::uint64_t season) {
    if ((TRY(read_u32(source, season + 0x34, "season +0x34")) & SEASON_CLOSED_FLAGS) != 0) return true;
    if (TRY(read_u8(source, season + 0x4a8, "season +0x4a8")) == SEASON_STATE_OVER) return true;
    if (TRY(read_u64(source, season + 0x4f8, "season +0x4f8")) != 0) return true;
    const std::uint64_t stage = TRY(read_u64(source, season + 0x370, "season +0x370"));
    const std::uint16_t round = TRY(read_u16(source, season + 0x39e, "season +0x39e"));
    if (stage == 0) return round == SEASON_ROUND_NONE;
    const std::uint8_t state = TRY(read_u8(source, stage + 0x22c, "season +0x370 +0x22c"));
    if (round == SEASON_ROUND_NONE || state == STAGE_STATE_OVER) return true;
    if (state != STAGE_STATE_RUNNING) return false;
    const std::uint8_t kind = TRY(read_u8(source, season + 0x3a6, "season +0x3a6"));
    if ((kind >= 105 && kind <= 110) || kind == 8) return true;
    return refuse("0x3cc490 (from 0x125e8d0) not ported");
}

// The season's phase today, its unset start and end dates taken from its stages.
Ported<std::uint8_t> season_phase_today(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t season) {
    std::uint32_t start = TRY(read_u32(source, season + 0x4d4, "season start"));
    if (unset_date_word(start)) start = TRY(object_children_walk(source, season)).value_or(UNSET_GAME_DATE);
    std::uint32_t end = TRY(read_u32(source, season + 0x4d8, "season end"));
    if (unset_date_word(end)) end = TRY(object_first_child(source, season));
    const GameDate today = TRY(read_today_day_year(source, module_base));
    const std::uint8_t after = TRY(read_u8(source, season + 0x3a7, "season +0x3a7"));
    return date_year_day_math(today.day, today.year, game_date_day(start), game_date_year(start),
                              game_date_day(end), game_date_year(end), after != 0, false);
}

} // namespace season_gate
} // namespace

Ported<std::int32_t> contract_competition_nation(const reader::MemorySource& source,
                                                 const EvalContext& context, std::uint64_t other_club,
                                                 std::int32_t score) {
    using namespace season_gate;
    if (score < SCORE_RULED_OUT) return score;
    const std::optional<TeamCompetition> own = TRY(club_team0_competition(source, context.club));
    if (!own) return score;
    if (other_club != 0) {
        const std::optional<TeamCompetition> other = TRY(club_team0_competition(source, other_club));
        if (other &&
            TRY(levels_apart(source, context.club, own->competition, other_club, other->competition)))
            return score;
    }
    // The game asks for the club's competition a second time before it looks at the season.
    const std::optional<TeamCompetition> again = TRY(club_team0_competition(source, context.club));
    if (!again) return score;
    const std::uint64_t season = TRY(read_u64(source, again->competition + 0xb0, "competition season"));
    if (season == 0) return score;

    const std::uint32_t playing =
        TRY(read_u32(source, context.module_base + to_build_rva(SEASON_COMPETITION_ID_RVA), "G 0x5820e58"));
    const std::uint64_t owner = TRY(read_u64(source, season + 0x120, "season +0x120"));
    const std::uint32_t id =
        owner != 0 ? TRY(read_u32(source, owner + 0xc, "season +0x120 id")) : NO_SEASON_ID;
    if (playing != id && TRY(season_not_live(source, season))) return score;

    if (TRY(season_phase_today(source, context.module_base, season)) < SEASON_PHASE_SECOND_THIRD)
        return score;
    return refuse("0x21b9d50 (league table, protected stubs) not ported");
}

} // namespace tessary::interest27::native
