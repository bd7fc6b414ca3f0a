/*
 * Collects player statistics by three routes. The first has no pointer to start from:
 * read_native_stats walks the scan regions, lets is_plausible_stat_row judge each offset with the
 * index bitmap from mark_known_player_indices and drops copies by fingerprint, and
 * sum_native_stats adds the kept rows up per uid. The other two, read_player_season_block and
 * read_career_totals, start at a player's anchor, follow pointers stored below it and check
 * figures against limits before returning them. Rows carry the player's index and not his uid, so
 * the scan and the sum need the same index map to agree.
 */
#include "reader/stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "reader/fixed_width.hpp"

namespace tessary::reader {

namespace {

// Byte offsets of the statistics row's fields.
namespace row {
// The fields differ in width, and the width is chosen where a field is read: APPS and RATED_APPS
// are neighbouring single bytes, which a 16-bit read would merge. The furthest field is CONCEDED
// at 0x9c, so a row must be at least 157 bytes long.
constexpr std::size_t INDEX = 0x00, COMPETITION = 0x04, RATING_SUM = 0x08, APPS = 0x0a, RATED_APPS = 0x0b,
                      GOALS = 0x0c, YELLOW = 0x0e, XG = 0x18, XA = 0x1c, XA_OPEN = 0x20, NPXG = 0x24,
                      MINUTES = 0x34, PASSES_ATT = 0x38, PASSES_COMP = 0x3a, TACKLES_ATT = 0x3c,
                      TACKLES_WON = 0x3e, DRIBBLES = 0x40, SHOTS = 0x42, SHOTS_ON_TARGET = 0x44, FOULS = 0x46,
                      MATCHES_WON = 0x48, SHOTS_BLOCKED = 0x4c, CROSSES_ATT = 0x4e, CROSSES_COMP = 0x50,
                      KEY_PASSES = 0x58, INTERCEPTIONS = 0x5e, SAVES_HELD = 0x62, SAVES_PARRIED = 0x64,
                      SAVES_TIPPED = 0x66, HEADERS_ATT = 0x68, HEADERS_WON = 0x6a, CHANCES = 0x70,
                      BLOCKS = 0x72, POSSESSION_WON = 0x76, POSSESSION_LOST = 0x78, CLEARANCES = 0x7a,
                      PROGRESSIVE = 0x7e, SPRINTS = 0x80, OFFSIDES = 0x8c, ASSISTS = 0x9a, CONCEDED = 0x9c;
} // namespace row

constexpr std::uint64_t STATS_SCAN_STEP = 4 * 1024 * 1024;
constexpr std::uint64_t MIN_STATS_REGION = 4096;

// Pointers the per-player reads follow: anything in the user address range.
constexpr std::uint64_t USER_MIN = 0x10000;
constexpr std::uint64_t USER_END = 0x7FFF'FFFF'FFFF;

// Copies the bytes because the offset need not be aligned for T. There is no bounds check; the
// caller must know that at + sizeof(T) lies within the buffer.
template <class T> T field(const std::uint8_t* bytes, std::size_t at) {
    T value{};
    std::memcpy(&value, bytes + at, sizeof(T));
    return value;
}
std::uint32_t u8(const std::uint8_t* r, std::size_t at) {
    return r[at];
}
std::uint32_t u16(const std::uint8_t* r, std::size_t at) {
    return field<std::uint16_t>(r, at);
}
std::uint32_t u32(const std::uint8_t* r, std::size_t at) {
    return field<std::uint32_t>(r, at);
}
float f32(const std::uint8_t* r, std::size_t at) {
    return field<float>(r, at);
}

// A single recorded save is enough. The answer decides how the outfield fields are treated, both
// in is_plausible_stat_row and in sum_native_stats.
bool is_keeper_row(const std::uint8_t* r) {
    return u16(r, row::SAVES_HELD) != 0 || u16(r, row::SAVES_PARRIED) != 0 || u16(r, row::SAVES_TIPPED) != 0;
}

// An expected-goals style figure: finite, not negative, below 200, and not a denormal-sized crumb.
bool plausible_expectation(float value) {
    if (!std::isfinite(value) || value < 0.0f || value >= 200.0f) return false;
    // A small integer lying where a float is expected is caught here: 5 read as a float is about
    // 7e-45, above zero but far below the limit. Exactly 0 stays valid, for a player without any
    // such figure.
    return value == 0.0f || static_cast<double>(value) >= 0.000001;
}

bool usable(std::uint64_t pointer) {
    return pointer >= USER_MIN && pointer < USER_END;
}

std::optional<std::uint64_t> read_user_pointer(const MemorySource& source, std::uint64_t address) {
    auto value = read_le<std::uint64_t>(source, address);
    if (!value || !usable(*value)) return std::nullopt;
    return value;
}

// The fingerprint leaves the index out, so both are needed: two players with the same figures must
// not count as copies of one row.
struct SeenKey {
    std::uint32_t index;
    std::uint64_t fingerprint;
    bool operator==(const SeenKey&) const = default;
};
struct SeenHash {
    std::size_t operator()(const SeenKey& k) const noexcept {
        return std::hash<std::uint64_t>{}(k.fingerprint ^
                                          (static_cast<std::uint64_t>(k.index) * 0x9E3779B97F4A7C15ull));
    }
};

} // namespace

// An FNV-1a hash over 27 bytes from ten fields. Their order and widths are part of the result:
// after a change to either, fingerprints no longer match those made before. Rows of one player
// that differ only in a field not mixed in here, such as the appearances, count as the same row.
std::uint64_t stat_row_fingerprint(const std::uint8_t* r) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    auto mix = [&](std::size_t at, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            hash ^= r[at + i];
            hash *= 0x100000001b3ull;
        }
    };
    mix(row::MINUTES, 4);
    mix(row::GOALS, 2);
    mix(row::ASSISTS, 1);
    mix(row::XG, 4);
    mix(row::XA, 4);
    mix(row::KEY_PASSES, 4);
    mix(row::SHOTS, 2);
    mix(row::CHANCES, 2);
    mix(row::INTERCEPTIONS, 2);
    mix(row::PASSES_ATT, 2);
    return hash;
}

bool is_plausible_stat_row(const std::uint8_t* r, const std::vector<std::uint64_t>& known_indices,
                           std::uint32_t highest_index) {
    // Cheapest tests first: most offsets of a scan fail on the index or the minutes.
    std::uint32_t index = u32(r, row::INDEX);
    // This test has to come before the bitmap lookup, because the caller's vector need only reach
    // the word of highest_index.
    if (index == 0 || (index & 0x8000'0000u) != 0 || index > highest_index) return false;
    // Index 12350 is bit 62 of word 192. The shift binds tighter than the &, so the shifted word
    // is masked with 1.
    if ((known_indices[index / 64] >> (index % 64) & 1) == 0) return false;
    std::uint32_t minutes = u32(r, row::MINUTES);
    if (minutes < 1 || minutes > 6000) return false;
    std::uint32_t key_passes = u32(r, row::KEY_PASSES);
    if (key_passes > 300) return false;
    float xg = f32(r, row::XG), xa = f32(r, row::XA);
    if (!std::isfinite(xg) || xg < 0.0f || xg >= 200.0f) return false;
    if (!std::isfinite(xa) || xa < 0.0f || xa >= 200.0f) return false;
    std::uint32_t apps = u8(r, row::APPS), rated = u8(r, row::RATED_APPS);
    // Each appearance must account for at least one minute, and a test further down caps it at
    // 150, so 10 appearances allow 10 to 1,500 minutes.
    if (apps < 1 || apps > minutes) return false;
    if (rated > apps) return false;
    if (apps * 150 < minutes) return false;
    if (rated != 0) {
        // The sum is kept in tenths: 690 over 10 rated appearances is 690 / 100 = 6.9. The
        // condition above also keeps the divisor from being zero.
        double rating = u16(r, row::RATING_SUM) / (rated * 10.0);
        if (rating < 1.0 || rating > 10.0) return false;
    }
    if (!plausible_expectation(xg) || !plausible_expectation(xa)) return false;
    if (!plausible_expectation(f32(r, row::XA_OPEN)) || !plausible_expectation(f32(r, row::NPXG)))
        return false;
    for (std::size_t at : {row::INTERCEPTIONS, row::SAVES_HELD, row::SAVES_PARRIED, row::SAVES_TIPPED})
        if (u16(r, at) > 600) return false;
    std::uint32_t headers = u16(r, row::HEADERS_ATT), crosses = u16(r, row::CROSSES_ATT),
                  shots = u16(r, row::SHOTS), tackles = u16(r, row::TACKLES_ATT),
                  passes = u16(r, row::PASSES_ATT);
    if (headers < u16(r, row::HEADERS_WON) || crosses < u16(r, row::CROSSES_COMP) ||
        shots < u16(r, row::SHOTS_ON_TARGET) || tackles < u16(r, row::TACKLES_WON) ||
        passes < u16(r, row::PASSES_COMP))
        return false;
    std::uint32_t assists = u8(r, row::ASSISTS);
    if (crosses > 600 || headers > 600 || tackles > 600 || passes > 6000 || u16(r, row::CHANCES) > 400 ||
        shots > 600 || assists > 80)
        return false;
    // The outfield fields of a keeper row hold other things, so a large number there does not
    // speak against the row.
    if (u16(r, row::GOALS) > 100 && !is_keeper_row(r)) return false;
    // An assist is taken to be a key pass as well, so 5 key passes with 6 assists fail.
    return key_passes >= assists;
}

KnownPlayerIndices mark_known_player_indices(const PlayersByIndex& players_by_index) {
    // No row carries an index with the top bit set: a garbage index there sizes nothing.
    auto usable = [](std::uint32_t index) { return (index & 0x8000'0000u) == 0; };
    KnownPlayerIndices known;
    for (const auto& [index, uid] : players_by_index)
        if (usable(index)) known.highest = std::max(known.highest, index);
    // The bitmap stays empty in this case, so no lookup may follow; read_native_stats returns on a
    // highest of 0 before it tests any row.
    if (known.highest == 0) return known;
    // A highest index of 300 needs 300 / 64 + 1 = 5 words. The size must be known before a bit can
    // be set, hence the two passes over the map. With the top bit excluded, the bitmap cannot
    // exceed 256 MiB.
    known.bits.assign(known.highest / 64 + 1, 0);
    for (const auto& [index, uid] : players_by_index)
        if (usable(index)) known.bits[index / 64] |= 1ull << (index % 64);
    return known;
}

std::vector<NativeStatRow> read_native_stats(const MemorySource& source,
                                             const PlayersByIndex& players_by_index) {
    KnownPlayerIndices known_indices = mark_known_player_indices(players_by_index);
    std::uint32_t highest = known_indices.highest;
    if (highest == 0) return {};
    const std::vector<std::uint64_t>& known = known_indices.bits;

    std::vector<NativeStatRow> rows;
    std::unordered_set<SeenKey, SeenHash> seen;
    for (const MemoryRegion& region : source.regions()) {
        if (region.size < MIN_STATS_REGION) continue;
        for (std::uint64_t offset = 0; offset < region.size; offset += STATS_SCAN_STEP) {
            // Each step reaches one row beyond its 4 MiB, so a row that starts near its end is whole.
            std::uint64_t length = std::min(region.size, offset + STATS_SCAN_STEP + STAT_ROW_SIZE) - offset;
            auto buffer = source.read(region.base + offset, length);
            if (!buffer || buffer->size() < length) continue;
            const std::uint8_t* data = buffer->data();
            // A row that starts exactly 4 MiB into a step is met twice, at the end of this step
            // and at offset 0 of the next; the seen set drops the second.
            for (std::size_t at = 0; at + STAT_ROW_SIZE <= buffer->size(); at += 4) {
                const std::uint8_t* r = data + at;
                if (!is_plausible_stat_row(r, known, highest)) continue;
                std::uint32_t index = u32(r, row::INDEX);
                std::uint64_t fingerprint = stat_row_fingerprint(r);
                // Of several copies of a row the first met is kept.
                if (!seen.insert({index, fingerprint}).second) continue;
                NativeStatRow& kept = rows.emplace_back();
                std::memcpy(kept.bytes.data(), r, STAT_ROW_SIZE);
                kept.address = region.base + offset + at;
                kept.fingerprint = fingerprint;
                kept.player_index = index;
                kept.competition_key = u32(r, row::COMPETITION);
            }
        }
    }
    return rows;
}

std::unordered_map<std::uint32_t, StatTotals> sum_native_stats(const std::vector<NativeStatRow>& rows,
                                                               const PlayersByIndex& players_by_index) {
    // A competition is in use when rows of several players carry its key; stray keys are leftovers.
    constexpr std::size_t MIN_PLAYERS_IN_USE = 4;
    // Holds distinct indices, so many rows of one player count once: three players with ten rows
    // each leave a key out of use, four with one row each bring it in. The count is final only
    // after every row has been seen, so the sums need a second loop.
    std::unordered_map<std::uint32_t, std::unordered_set<std::uint32_t>> players_of_key;
    for (const NativeStatRow& r : rows)
        players_of_key[r.competition_key].insert(r.player_index);

    std::unordered_map<std::uint32_t, StatTotals> totals;
    for (const NativeStatRow& stat : rows) {
        if (players_of_key[stat.competition_key].size() < MIN_PLAYERS_IN_USE) continue;
        auto uid = players_by_index.find(stat.player_index);
        if (uid == players_by_index.end()) continue;
        // This creates the entry, so a player has one only if at least one of his rows passed both
        // tests above.
        StatTotals& t = totals[uid->second];
        const std::uint8_t* r = stat.bytes.data();
        t.from_rows = true;
        t.apps += u8(r, row::APPS);
        t.minutes += u32(r, row::MINUTES);
        t.rating_sum += u16(r, row::RATING_SUM);
        t.rated_apps += u8(r, row::RATED_APPS);
        t.passes_att += u16(r, row::PASSES_ATT);
        t.passes_comp += u16(r, row::PASSES_COMP);
        t.interceptions += u16(r, row::INTERCEPTIONS);
        t.possession_won += u16(r, row::POSSESSION_WON);
        t.possession_lost += u16(r, row::POSSESSION_LOST);
        t.clearances += u16(r, row::CLEARANCES);
        t.progressive_passes += u16(r, row::PROGRESSIVE);
        t.sprints += u16(r, row::SPRINTS);
        if (is_keeper_row(r)) {
            // A keeper row's outfield bytes mean something else and are not added.
            t.saves_held += u16(r, row::SAVES_HELD);
            t.saves_parried += u16(r, row::SAVES_PARRIED);
            t.saves_tipped += u16(r, row::SAVES_TIPPED);
            t.goals_conceded += u8(r, row::CONCEDED);
            continue;
        }
        t.goals += u16(r, row::GOALS);
        t.assists += u8(r, row::ASSISTS);
        t.xg += f32(r, row::XG);
        t.xa += f32(r, row::XA);
        t.xa_open += f32(r, row::XA_OPEN);
        t.npxg += f32(r, row::NPXG);
        t.shots += u16(r, row::SHOTS);
        t.shots_on_target += u16(r, row::SHOTS_ON_TARGET);
        t.shots_blocked += u16(r, row::SHOTS_BLOCKED);
        t.key_passes += u32(r, row::KEY_PASSES);
        t.chances_created += u16(r, row::CHANCES);
        t.tackles_att += u16(r, row::TACKLES_ATT);
        t.tackles_won += u16(r, row::TACKLES_WON);
        t.headers_att += u16(r, row::HEADERS_ATT);
        t.headers_won += u16(r, row::HEADERS_WON);
        t.crosses_att += u16(r, row::CROSSES_ATT);
        t.crosses_comp += u16(r, row::CROSSES_COMP);
        t.dribbles += u16(r, row::DRIBBLES);
        t.fouls += u16(r, row::FOULS);
        t.blocks += u16(r, row::BLOCKS);
        t.offsides += u16(r, row::OFFSIDES);
        t.yellow_cards += u16(r, row::YELLOW);
        t.matches_won += u16(r, row::MATCHES_WON);
    }
    return totals;
}

std::optional<SeasonBlock> read_player_season_block(const MemorySource& source, std::uint64_t anchor) {
    if (anchor == 0) return std::nullopt;
    // The value only checks that the anchor leads to a plausible record; it is not returned.
    auto ability = read_le<std::uint16_t>(source, anchor - 0x2c);
    if (!ability || *ability < 1 || *ability > 200) return std::nullopt;
    auto holder = read_user_pointer(source, anchor - 0x188);
    if (!holder) return std::nullopt;
    // Two hops lead to the figures: the pointer at anchor - 0x188 gives the holder, and the one at
    // its +0x48 gives the block.
    auto block = read_user_pointer(source, *holder + 0x48);
    if (!block) return std::nullopt;

    std::array<std::uint16_t, 8> words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The words cover bytes 0x08 to 0x17 of the block. One unreadable word gives up the whole
        // block, so that no zero passes for a real figure.
        auto word = read_le<std::uint16_t>(source, *block + 0x08 + 2 * i);
        if (!word) return std::nullopt;
        words[i] = *word;
    }
    // From word 2 on, each word packs two byte counters: 0x0305 in word 2 means 5 starts and 3
    // substitute appearances, 8 in all.
    auto low = [&](std::size_t i) -> std::uint32_t { return words[i] & 0xff; };
    auto high = [&](std::size_t i) -> std::uint32_t { return words[i] >> 8; };
    SeasonBlock s;
    s.rating_sum = words[0];
    s.minutes = words[1];
    s.starts = low(2);
    s.sub_apps = high(2);
    s.rated_apps = low(3);
    s.goals = high(3);
    s.assists = low(4);
    s.goals_conceded = high(4);
    s.pen_taken = low(5);
    s.pen_scored = high(5);
    s.player_of_match = low(6);
    s.red_cards = high(6);
    s.yellow_cards = low(7);
    s.clean_sheets = high(7);
    s.apps = s.starts + s.sub_apps;
    if (s.minutes > 12'000 || s.apps > 120 || s.rated_apps > 120 || s.goals > 200) return std::nullopt;
    if (s.rated_apps != 0) {
        double rating = s.rating_sum / (s.rated_apps * 10.0);
        if (rating < 0.0 || rating > 10.0) return std::nullopt;
    }

    constexpr std::size_t DETAIL_BYTES = 120;
    // The block's first 8 bytes point to the detail. The figures in s have passed their limits by
    // now, so from here on a failure costs only the detail.
    auto detail_at = read_user_pointer(source, *block);
    if (!detail_at) return s;
    auto bytes = source.read(*detail_at, DETAIL_BYTES);
    if (!bytes || bytes->size() < DETAIL_BYTES) return s;
    const std::uint8_t* d = bytes->data();
    // Serves the two figures that can fall below zero: a stored -35 gives -0.35, where an unsigned
    // read would give 655.01.
    auto i16 = [&](std::size_t at) { return static_cast<double>(field<std::int16_t>(d, at)); };
    SeasonDetail detail;
    // The highest offset read below is 0x74, which ends at byte 118 and fits the 120 bytes checked
    // above. An added field must stay within them, or DETAIL_BYTES must grow.
    detail.passes_att = u16(d, 0x08);
    detail.passes_comp = u16(d, 0x0a);
    detail.tackles_att = u16(d, 0x0c);
    detail.tackles_won = u16(d, 0x0e);
    detail.headers_att = u16(d, 0x10);
    detail.headers_won = u16(d, 0x12);
    detail.dribbles = u16(d, 0x14);
    detail.fouls = u16(d, 0x16);
    detail.fouls_drawn = u16(d, 0x18);
    detail.shots = u16(d, 0x1a);
    detail.shots_on_target = u16(d, 0x1c);
    detail.errors_to_goals = u16(d, 0x28);
    detail.distance_km = u16(d, 0x2e) / 10.0;
    detail.offsides = u16(d, 0x30);
    detail.op_crosses_comp = u16(d, 0x34);
    detail.key_passes = u16(d, 0x36);
    detail.key_tackles = u16(d, 0x38);
    detail.interceptions = u16(d, 0x3c);
    detail.chances_created = u16(d, 0x3e);
    detail.blocks = u16(d, 0x40);
    detail.possession_lost = u16(d, 0x44);
    detail.possession_won = u16(d, 0x46);
    detail.xg = u16(d, 0x48) / 100.0;
    detail.xa = u16(d, 0x4a) / 100.0;
    detail.clearances = u16(d, 0x4c);
    detail.fk_shots = u16(d, 0x50);
    detail.goals_outside = u16(d, 0x52);
    detail.op_crosses_att = u16(d, 0x5a);
    detail.shots_outside = u16(d, 0x5c);
    detail.gk_xg_prevented = i16(0x5e) / 100.0;
    detail.sprints = u16(d, 0x60);
    detail.progressive_passes = u16(d, 0x64);
    detail.pressures_att = u16(d, 0x66);
    detail.pressures_comp = u16(d, 0x68);
    detail.op_key_passes = u16(d, 0x6a);
    detail.npxg = u16(d, 0x6c) / 100.0;
    detail.finishing_delta = i16(0x6e) / 100.0;
    detail.crosses_att = u16(d, 0x70);
    detail.crosses_comp = u16(d, 0x72);
    detail.shots_blocked = u16(d, 0x74);
    s.detail = detail;
    return s;
}

std::optional<CareerTotals> read_career_totals(const MemorySource& source, std::uint64_t anchor) {
    if (anchor == 0) return std::nullopt;
    auto array = read_user_pointer(source, anchor - 0x180);
    if (!array) return std::nullopt;
    std::array<std::uint32_t, 4> counters{}; // indices 3, 4, 5 and 7
    // The indices count 16-bit elements, so 2 * index gives the byte offsets 6, 8, 10 and 14.
    constexpr std::array<std::uint64_t, 4> INDICES = {3, 4, 5, 7};
    for (std::size_t i = 0; i < INDICES.size(); ++i) {
        auto value = read_le<std::uint16_t>(source, *array + 2 * INDICES[i]);
        if (!value) return std::nullopt;
        counters[i] = *value;
    }
    // The names take the counters in the order of INDICES: league_goals comes from index 3, apps
    // from index 7.
    auto [league_goals, goals, apps_bound, apps] = counters;
    // The + 1 lets one counter run ahead of the other by one: 11 league goals with 10 goals pass,
    // 12 do not. The counters were widened to 32 bits, so adding 1 cannot wrap.
    if (apps > 4000 || apps_bound > 4000 || goals + 1 < league_goals || goals > 2000 || apps > apps_bound + 1)
        return std::nullopt;
    CareerTotals career;
    career.career_goals = goals;
    career.career_apps = apps;
    career.career_league_goals = league_goals;
    career.career_league_apps = apps;
    return career;
}

} // namespace tessary::reader
