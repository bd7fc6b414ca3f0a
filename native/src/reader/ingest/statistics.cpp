/*
 * Gathers the season and career figures of the read players from memory and writes both to the
 * database. Season totals start as sums of the competition rows; where a player's season block can
 * be read, its figures then take their place. Career totals come from memory too, but their
 * international and youth figures are taken from the player record. Everything is merged before
 * the first write.
 */
#include "reader/ingest/statistics.hpp"

#include "db/writers/player_stats.hpp"
#include "reader/block_reads.hpp"

namespace tessary::ingest {

namespace {

// Turns 0 into absent, so that later code can test for presence alone.
template <class T> std::optional<std::uint32_t> above_zero(const std::optional<T>& value) {
    if (!value || *value == 0) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

// The block's figures replace the summed ones; xa_open, matches won and the keeper's saves exist only in
// the competition rows and stay.
void merge_block(reader::StatTotals& t, const reader::SeasonBlock& block) {
    // Assigns and never adds, so the summed figures are not counted twice. The flag marks totals
    // that come from a block.
    t.has_season_block = true;
    t.apps = block.apps, t.minutes = block.minutes, t.goals = block.goals, t.assists = block.assists;
    t.yellow_cards = block.yellow_cards, t.red_cards = block.red_cards;
    t.player_of_match = block.player_of_match, t.clean_sheets = block.clean_sheets;
    t.goals_conceded = block.goals_conceded, t.rating_sum = block.rating_sum, t.rated_apps = block.rated_apps;
    t.pen_taken = block.pen_taken, t.pen_scored = block.pen_scored, t.starts = block.starts;
    t.sub_apps = block.sub_apps;
    // A block without detail leaves the fields below at their summed values and does not set the
    // detail flag.
    if (!block.detail) return;
    const reader::SeasonDetail& d = *block.detail;
    t.has_season_detail = true;
    t.xg = d.xg, t.xa = d.xa, t.npxg = d.npxg;
    t.shots = d.shots, t.shots_on_target = d.shots_on_target, t.shots_blocked = d.shots_blocked;
    t.key_passes = d.key_passes, t.chances_created = d.chances_created, t.passes_att = d.passes_att;
    t.passes_comp = d.passes_comp, t.tackles_att = d.tackles_att, t.tackles_won = d.tackles_won;
    t.interceptions = d.interceptions, t.headers_att = d.headers_att, t.headers_won = d.headers_won;
    t.crosses_att = d.crosses_att, t.crosses_comp = d.crosses_comp, t.dribbles = d.dribbles,
    t.fouls = d.fouls;
    t.blocks = d.blocks, t.clearances = d.clearances, t.possession_won = d.possession_won;
    t.possession_lost = d.possession_lost, t.progressive_passes = d.progressive_passes, t.sprints = d.sprints;
    t.offsides = d.offsides, t.gk_xg_prevented = d.gk_xg_prevented, t.finishing_delta = d.finishing_delta;
    t.distance_km = d.distance_km, t.errors_to_goals = d.errors_to_goals, t.pressures_att = d.pressures_att;
    t.pressures_comp = d.pressures_comp, t.fouls_drawn = d.fouls_drawn, t.op_crosses_att = d.op_crosses_att;
    t.op_crosses_comp = d.op_crosses_comp, t.op_key_passes = d.op_key_passes,
    t.shots_outside = d.shots_outside;
    t.goals_outside = d.goals_outside, t.fk_shots = d.fk_shots, t.key_tackles = d.key_tackles;
}

} // namespace

MergedStats merge_season_blocks(const reader::MemorySource& memory,
                                const std::vector<reader::NativePlayer>& players,
                                reader::SeasonTotalsByUid season) {
    // The sums are moved in and corrected in place; the career map starts empty.
    MergedStats merged{std::move(season), {}};
    for (const reader::NativePlayer& player : players) {
        // Both reads below start from this address, so without one the player keeps his summed
        // season and gets no career row.
        if (player.anchor_addr == 0) continue;
        if (auto career = reader::read_career_totals(memory, player.anchor_addr)) {
            // Overwrites whatever the career read put in these four fields, also with absent when
            // the record holds 0 or nothing.
            career->intl_caps = above_zero(player.native_caps);
            career->intl_goals = above_zero(player.native_intl_goals);
            career->youth_apps = above_zero(player.native_u21_apps);
            career->youth_goals = above_zero(player.native_u21_goals);
            // A player who never played anywhere has nothing worth a career row.
            if (career->intl_caps || career->youth_apps || career->career_apps > 0) {
                // For a repeated uid the later player's career replaces the earlier one.
                merged.career.insert_or_assign(player.uid, *career);
            }
        }
        if (auto block = reader::read_player_season_block(memory, player.anchor_addr)) {
            // Indexing creates empty totals for a player without competition rows, so a block
            // alone is enough to give him a season row.
            merge_block(merged.season[player.uid], *block);
        }
    }
    return merged;
}

Result<std::int64_t> ingest_stats(db::Connection& connection, const reader::MemorySource& memory,
                                  const std::vector<reader::NativePlayer>& players) {
    reader::PlayersByIndex players_by_index;
    for (const reader::NativePlayer& player : players) {
        // Index 0 is left out of the map. If two players share an index, the later one takes it.
        if (player.index != 0) players_by_index.insert_or_assign(player.index, player.uid);
    }
    auto rows = reader::read_native_stats(memory, players_by_index);
    // The season blocks and career arrays are a few small reads per player next to his record: served from
    // whole blocks, as the full read's resolution is, rather than one process read each.
    reader::BlockReads blocks(memory);
    // The rows are summed with the same index map they were read with, so both steps assign an
    // index to the same uid.
    auto merged = merge_season_blocks(blocks, players, reader::sum_native_stats(rows, players_by_index));
    // Season goes first: if it fails, the career rows are not attempted.
    TRY(db::write_season_stats(connection, merged.season));
    TRY(db::write_player_career_all(connection, merged.career));
    // Counts the players with season totals; one who has only a career row is not included.
    return static_cast<std::int64_t>(merged.season.size());
}

} // namespace tessary::ingest
