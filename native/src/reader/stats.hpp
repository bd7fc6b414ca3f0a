#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "reader/memory.hpp"

// Players' match statistics out of game memory: the per-competition statistics rows found by a scan and
// summed into season totals, and the season block and career counters reached from a player's anchor.
namespace tessary::reader {

inline constexpr std::size_t STAT_ROW_SIZE = 168;

// The game's player index (never 0) -> the player's uid.
using PlayersByIndex = std::unordered_map<std::uint32_t, std::uint32_t>;

// One statistics row that passed the plausibility tests, copied out of game memory.
struct NativeStatRow {
    std::array<std::uint8_t, STAT_ROW_SIZE> bytes{};
    std::uint64_t address = 0;
    std::uint64_t fingerprint = 0;
    std::uint32_t player_index = 0;
    std::uint32_t competition_key = 0;
    bool operator==(const NativeStatRow&) const = default;
};

// One player's season totals.
struct StatTotals {
    std::int64_t apps = 0, minutes = 0, goals = 0, assists = 0;
    double xg = 0, xa = 0, xa_open = 0, npxg = 0;
    std::int64_t shots = 0, shots_on_target = 0, shots_blocked = 0, key_passes = 0, chances_created = 0,
                 passes_att = 0, passes_comp = 0, tackles_att = 0, tackles_won = 0, interceptions = 0,
                 headers_att = 0, headers_won = 0, crosses_att = 0, crosses_comp = 0, dribbles = 0, fouls = 0,
                 blocks = 0, clearances = 0, possession_won = 0, possession_lost = 0, progressive_passes = 0,
                 sprints = 0, offsides = 0, yellow_cards = 0, red_cards = 0, player_of_match = 0,
                 clean_sheets = 0, matches_won = 0, saves_held = 0, saves_parried = 0, saves_tipped = 0,
                 goals_conceded = 0, rating_sum = 0, rated_apps = 0;
    double gk_xg_prevented = 0, finishing_delta = 0, distance_km = 0;
    std::int64_t errors_to_goals = 0, pressures_att = 0, pressures_comp = 0, fouls_drawn = 0,
                 op_crosses_att = 0, op_crosses_comp = 0, op_key_passes = 0, shots_outside = 0,
                 goals_outside = 0, fk_shots = 0, key_tackles = 0, pen_taken = 0, pen_scored = 0, starts = 0,
                 sub_apps = 0;
    bool from_rows = false;
    bool has_season_block = false;
    bool has_season_detail = false;

    // The average match rating; nothing without a rated appearance.
    std::optional<double> average_rating() const {
        if (rated_apps <= 0) return std::nullopt;
        return static_cast<double>(rating_sum) / (static_cast<double>(rated_apps) * 10.0);
    }
    bool operator==(const StatTotals&) const = default;
};

// A player's season detail block, decoded (expected goals and the like scaled back to their units).
struct SeasonDetail {
    std::uint32_t passes_att = 0, passes_comp = 0, tackles_att = 0, tackles_won = 0, headers_att = 0,
                  headers_won = 0, dribbles = 0, fouls = 0, shots = 0, shots_on_target = 0, shots_blocked = 0,
                  key_passes = 0, interceptions = 0, chances_created = 0, blocks = 0, clearances = 0,
                  possession_won = 0, possession_lost = 0, progressive_passes = 0, sprints = 0, offsides = 0,
                  crosses_att = 0, crosses_comp = 0;
    double xg = 0, xa = 0, npxg = 0, gk_xg_prevented = 0, finishing_delta = 0, distance_km = 0;
    std::uint32_t errors_to_goals = 0, fouls_drawn = 0, op_crosses_att = 0, op_crosses_comp = 0,
                  op_key_passes = 0, shots_outside = 0, goals_outside = 0, fk_shots = 0, key_tackles = 0,
                  pressures_att = 0, pressures_comp = 0;
    bool operator==(const SeasonDetail&) const = default;
};

// A player's season block; apps is starts plus substitute appearances.
struct SeasonBlock {
    std::uint32_t rating_sum = 0, rated_apps = 0, apps = 0, starts = 0, sub_apps = 0, minutes = 0, goals = 0,
                  assists = 0, goals_conceded = 0, pen_taken = 0, pen_scored = 0, player_of_match = 0,
                  red_cards = 0, yellow_cards = 0, clean_sheets = 0;
    std::optional<SeasonDetail> detail;
    bool operator==(const SeasonBlock&) const = default;
};

// A player's all-time figures. The reader fills the career counters; the international and youth figures
// come from the player record and are left to the caller.
struct CareerTotals {
    std::optional<std::uint32_t> intl_caps, intl_goals, youth_apps, youth_goals;
    std::uint32_t career_goals = 0, career_apps = 0, career_league_goals = 0, career_league_apps = 0;
    bool operator==(const CareerTotals&) const = default;
};

// A read's season totals and all-time figures, keyed by uid.
using SeasonTotalsByUid = std::unordered_map<std::uint32_t, StatTotals>;
using CareerTotalsByUid = std::unordered_map<std::uint32_t, CareerTotals>;

// The 64-bit FNV-1a fingerprint of a row's identifying figures; two copies of one row share it.
std::uint64_t stat_row_fingerprint(const std::uint8_t* row);

// Whether the 168 bytes at `row` form a plausible statistics row of one of the players marked in the bit
// set (bit i of word i / 64 for player index i, indices up to `highest_index`).
bool is_plausible_stat_row(const std::uint8_t* row, const std::vector<std::uint64_t>& known_indices,
                           std::uint32_t highest_index);

// The bit set of the player indices a statistics row may carry, and the highest of them.
struct KnownPlayerIndices {
    std::vector<std::uint64_t> bits;
    std::uint32_t highest = 0;
};
KnownPlayerIndices mark_known_player_indices(const PlayersByIndex& players_by_index);

// Scans the scan regions for statistics rows of the known players, each distinct row once.
std::vector<NativeStatRow> read_native_stats(const MemorySource& source,
                                             const PlayersByIndex& players_by_index);

// uid -> the season totals of every player with at least one row of a competition in use.
std::unordered_map<std::uint32_t, StatTotals> sum_native_stats(const std::vector<NativeStatRow>& rows,
                                                               const PlayersByIndex& players_by_index);

std::optional<SeasonBlock> read_player_season_block(const MemorySource& source, std::uint64_t anchor);
std::optional<CareerTotals> read_career_totals(const MemorySource& source, std::uint64_t anchor);

} // namespace tessary::reader
