/*
 * Writes the statistics structures of a game process into memory through a GameWriter, at the
 * offsets where a reader looks for them. Statistics rows are encoded one at a time into a
 * fixed-size byte array and then placed back to back, while the season block and the career
 * counters hang off pointers stored just below a person's anchor. The caller supplies the anchor,
 * and the memory below it must already be writable. Fields without a source value are not written,
 * except in a statistics row, where they are zero.
 */
#include "synthetic/stats_layout.hpp"

#include <cmath>
#include <cstring>

namespace tessary::testkit::synthetic {

namespace {

// The width written is that of T, so the field types in StatRowLayout decide how many bytes each
// offset takes; changing a type there can overwrite the neighbouring field. Nothing checks the
// offset, so at plus sizeof(T) must stay within the row.
template <class T> void put(std::array<std::uint8_t, reader::STAT_ROW_SIZE>& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// Rounds to the nearest unit, halves away from zero: 10.26 at scale 10 gives 103. The value must
// not be negative and must fit 16 bits once scaled.
std::uint16_t scaled(double value, double scale) {
    return static_cast<std::uint16_t>(std::lround(value * scale));
}
// Goes through int16_t so that a negative figure is kept as two's complement: -0.5 at scale 100
// gives -50, stored as 0xffce.
std::uint16_t scaled_signed(double value, double scale) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * scale)));
}

} // namespace

std::array<std::uint8_t, reader::STAT_ROW_SIZE> encode_stat_row(const StatRowLayout& r) {
    // Value-initialised, so the gaps between the offsets below read as zero.
    std::array<std::uint8_t, reader::STAT_ROW_SIZE> b{};
    put(b, 0x00, r.player_index);
    put(b, 0x04, r.competition);
    put(b, 0x08, r.rating_sum);
    put(b, 0x0a, r.apps);
    put(b, 0x0b, r.rated_apps);
    put(b, 0x0c, r.goals);
    put(b, 0x0e, r.yellow_cards);
    put(b, 0x18, r.xg);
    put(b, 0x1c, r.xa);
    put(b, 0x20, r.xa_open);
    put(b, 0x24, r.npxg);
    put(b, 0x34, r.minutes);
    put(b, 0x38, r.passes_att);
    put(b, 0x3a, r.passes_comp);
    put(b, 0x3c, r.tackles_att);
    put(b, 0x3e, r.tackles_won);
    put(b, 0x40, r.dribbles);
    put(b, 0x42, r.shots);
    put(b, 0x44, r.shots_on_target);
    put(b, 0x46, r.fouls);
    put(b, 0x48, r.matches_won);
    put(b, 0x4c, r.shots_blocked);
    put(b, 0x4e, r.crosses_att);
    put(b, 0x50, r.crosses_comp);
    put(b, 0x58, r.key_passes);
    put(b, 0x5e, r.interceptions);
    put(b, 0x62, r.saves_held);
    put(b, 0x64, r.saves_parried);
    put(b, 0x66, r.saves_tipped);
    put(b, 0x68, r.headers_att);
    put(b, 0x6a, r.headers_won);
    put(b, 0x70, r.chances_created);
    put(b, 0x72, r.blocks);
    put(b, 0x76, r.possession_won);
    put(b, 0x78, r.possession_lost);
    put(b, 0x7a, r.clearances);
    put(b, 0x7e, r.progressive_passes);
    put(b, 0x80, r.sprints);
    put(b, 0x8c, r.offsides);
    put(b, 0x9a, r.assists);
    put(b, 0x9c, r.goals_conceded);
    return b;
}

std::uint64_t lay_out_stat_rows(GameWriter& writer, const std::vector<StatRowLayout>& rows) {
    // At least one row is allocated, so an empty list still gets a block of its own, whose address
    // is returned with no row written.
    std::uint64_t block =
        writer.allocate(std::max<std::uint64_t>(reader::STAT_ROW_SIZE, rows.size() * reader::STAT_ROW_SIZE));
    for (std::size_t i = 0; i < rows.size(); ++i)
        writer.write_bytes(block + i * reader::STAT_ROW_SIZE, encode_stat_row(rows[i]));
    return block;
}

// The block is reached in two steps: the pointer at anchor - 0x188 leads to a holder, whose
// pointer at 0x48 leads to the 24-byte block.
void lay_out_season_block(GameWriter& writer, std::uint64_t anchor, const reader::SeasonBlock& s) {
    std::uint64_t holder = writer.allocate(0x50);
    std::uint64_t block = writer.allocate(24);
    writer.write_u64(anchor - 0x188, holder);
    writer.write_u64(holder + 0x48, block);
    writer.write_u16(block + 0x08, static_cast<std::uint16_t>(s.rating_sum));
    writer.write_u16(block + 0x0a, static_cast<std::uint16_t>(s.minutes));
    // The order here is the storage order, one byte each from 0x0c: starts at 0x0c, yellow cards
    // at 0x16, clean sheets at 0x17, the block's last byte. Reordering the list moves the fields,
    // and a count above 255 keeps only its low byte.
    const std::uint32_t bytes[] = {s.starts,          s.sub_apps,       s.rated_apps,   s.goals,
                                   s.assists,         s.goals_conceded, s.pen_taken,    s.pen_scored,
                                   s.player_of_match, s.red_cards,      s.yellow_cards, s.clean_sheets};
    for (std::size_t i = 0; i < std::size(bytes); ++i)
        writer.write_u8(block + 0x0c + i, static_cast<std::uint8_t>(bytes[i]));
    // Without detail figures the pointer at the start of the block stays as the allocation left
    // it.
    if (!s.detail) return;

    const reader::SeasonDetail& d = *s.detail;
    std::uint64_t detail = writer.allocate(120);
    writer.write_u64(block, detail);
    // Offsets are relative to the detail block, and values are cut to their low 16 bits.
    auto u16 = [&](std::uint64_t at, std::uint32_t value) {
        writer.write_u16(detail + at, static_cast<std::uint16_t>(value));
    };
    u16(0x08, d.passes_att);
    u16(0x0a, d.passes_comp);
    u16(0x0c, d.tackles_att);
    u16(0x0e, d.tackles_won);
    u16(0x10, d.headers_att);
    u16(0x12, d.headers_won);
    u16(0x14, d.dribbles);
    u16(0x16, d.fouls);
    u16(0x18, d.fouls_drawn);
    u16(0x1a, d.shots);
    u16(0x1c, d.shots_on_target);
    u16(0x28, d.errors_to_goals);
    // Kept in tenths, unlike the expected-goals figures below, which are kept in hundredths.
    u16(0x2e, scaled(d.distance_km, 10));
    u16(0x30, d.offsides);
    u16(0x34, d.op_crosses_comp);
    u16(0x36, d.key_passes);
    u16(0x38, d.key_tackles);
    u16(0x3c, d.interceptions);
    u16(0x3e, d.chances_created);
    u16(0x40, d.blocks);
    u16(0x44, d.possession_lost);
    u16(0x46, d.possession_won);
    u16(0x48, scaled(d.xg, 100));
    u16(0x4a, scaled(d.xa, 100));
    u16(0x4c, d.clearances);
    u16(0x50, d.fk_shots);
    u16(0x52, d.goals_outside);
    u16(0x5a, d.op_crosses_att);
    u16(0x5c, d.shots_outside);
    // Can fall below zero, as can the finishing delta, so both take the signed form.
    u16(0x5e, scaled_signed(d.gk_xg_prevented, 100));
    u16(0x60, d.sprints);
    u16(0x64, d.progressive_passes);
    u16(0x66, d.pressures_att);
    u16(0x68, d.pressures_comp);
    u16(0x6a, d.op_key_passes);
    u16(0x6c, scaled(d.npxg, 100));
    u16(0x6e, scaled_signed(d.finishing_delta, 100));
    u16(0x70, d.crosses_att);
    u16(0x72, d.crosses_comp);
    u16(0x74, d.shots_blocked);
}

// Eight 16-bit counters, each at twice its index: index 3 is byte 6, index 7 is byte 14. Indices 0
// to 2 and 6 are not written. The pointer to them sits at anchor - 0x180, right after the season
// holder's.
void lay_out_career_array(GameWriter& writer, std::uint64_t anchor, const CareerArrayLayout& career) {
    std::uint64_t array = writer.allocate(16);
    writer.write_u16(array + 6, career.league_goals);
    writer.write_u16(array + 8, career.goals);
    writer.write_u16(array + 10, career.apps_bound);
    writer.write_u16(array + 14, career.apps);
    writer.write_u64(anchor - 0x180, array);
}

} // namespace tessary::testkit::synthetic
