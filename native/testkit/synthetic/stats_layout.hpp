#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "reader/stats.hpp"
#include "synthetic/person_layout.hpp"

// The game's statistics structures: per-competition statistics rows, and the season block and career
// counters behind a person's anchor.
namespace tessary::testkit::synthetic {

// Every field of a statistics row the reader looks at, in the row's own widths.
struct StatRowLayout {
    std::uint32_t player_index = 0;
    std::uint32_t competition = 0;
    std::uint16_t rating_sum = 0;
    std::uint8_t apps = 0;
    std::uint8_t rated_apps = 0;
    std::uint16_t goals = 0;
    std::uint16_t yellow_cards = 0;
    float xg = 0, xa = 0, xa_open = 0, npxg = 0;
    std::uint32_t minutes = 0;
    std::uint16_t passes_att = 0, passes_comp = 0, tackles_att = 0, tackles_won = 0, dribbles = 0, shots = 0,
                  shots_on_target = 0, fouls = 0, matches_won = 0, shots_blocked = 0, crosses_att = 0,
                  crosses_comp = 0;
    std::uint32_t key_passes = 0;
    std::uint16_t interceptions = 0, saves_held = 0, saves_parried = 0, saves_tipped = 0, headers_att = 0,
                  headers_won = 0, chances_created = 0, blocks = 0, possession_won = 0, possession_lost = 0,
                  clearances = 0, progressive_passes = 0, sprints = 0, offsides = 0;
    std::uint8_t assists = 0;
    std::uint8_t goals_conceded = 0;
};

std::array<std::uint8_t, reader::STAT_ROW_SIZE> encode_stat_row(const StatRowLayout& row);

// The rows one after another in a fresh block; gives the first row's address.
std::uint64_t lay_out_stat_rows(GameWriter& writer, const std::vector<StatRowLayout>& rows);

// The season block (and its detail block when the block has one) behind the person at the anchor. Scaled
// detail figures are stored rounded to the nearest unit of the game's scale. Apps are not stored: the
// game keeps starts and substitute appearances.
void lay_out_season_block(GameWriter& writer, std::uint64_t anchor, const reader::SeasonBlock& block);

// The raw counters of a person's career array that the reader uses.
struct CareerArrayLayout {
    std::uint16_t league_goals = 0; // index 3
    std::uint16_t goals = 0;        // index 4
    std::uint16_t apps_bound = 0;   // index 5
    std::uint16_t apps = 0;         // index 7
};
void lay_out_career_array(GameWriter& writer, std::uint64_t anchor, const CareerArrayLayout& career);

} // namespace tessary::testkit::synthetic
