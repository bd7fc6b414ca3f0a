#include "reader/read_players.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "reader/block_reads.hpp"
#include "reader/full_read.hpp"
#include "reader/game_string.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "json/encode.hpp"

namespace tessary::reader {

namespace {

// Events are best effort: a send that goes nowhere changes nothing.
void send_progress(const app::AppHandle& app, std::string_view phase, std::uint64_t done,
                   std::uint64_t total) {
    app.emit(READ_PROGRESS_EVENT, json::encode(ReadProgress{std::string(phase), done, total}));
}

void send_batch(const app::AppHandle& app, std::vector<NativePlayer> players) {
    app.emit(READ_BATCH_EVENT, json::encode(ReadBatch{std::move(players)}));
}

enum class Outcome { Accepted, Skipped, NoPositions };
struct Position {
    Outcome outcome = Outcome::Skipped;
    std::optional<NativePlayer> player;
};

bool has_position(const NativePlayer& player) {
    return std::any_of(player.positions.begin(), player.positions.end(),
                       [](std::uint8_t v) { return v != 0; });
}

// One position of the span: its record window decoded, with the anchor, the display name and the age set.
// A window that cannot be read or decoded and a uid already taken are skipped. The names are read from
// `names`.
Position read_position(const MemorySource& names, std::uint64_t anchor, std::uint16_t season,
                       std::unordered_set<std::uint32_t>& seen,
                       std::optional<std::span<const std::uint8_t>> window) {
    if (anchor < ANCHOR_IN_WINDOW) return {};
    if (!window) return {};
    auto player = decode_record(*window, ANCHOR_IN_WINDOW);
    if (!player) return {};
    if (!has_position(*player)) return {Outcome::NoPositions, std::nullopt};
    // The first record of a uid in reading order is the one kept.
    if (!seen.insert(player->uid).second) return {};
    player->anchor_addr = anchor;
    player->name = std::nullopt;
    if (player->full_name_ptr != 0) {
        if (auto full = read_game_string(names, player->full_name_ptr))
            player->name = short_display_name(*full);
    }
    player->age = age_in_season(player->birth_year, season);
    return {Outcome::Accepted, std::move(player)};
}

} // namespace

std::uint16_t span_season_year(const MemorySource& source, std::uint64_t first_anchor) {
    if (first_anchor < SEASON_YEAR_BELOW_ANCHOR) return BATCHED_DEFAULT_SEASON;
    auto value = read_game_u32(source, first_anchor - SEASON_YEAR_BELOW_ANCHOR);
    if (!value || *value < SEASON_YEAR_MIN || *value > SEASON_YEAR_MAX) return BATCHED_DEFAULT_SEASON;
    return static_cast<std::uint16_t>(*value);
}

std::uint16_t age_in_season(std::uint16_t birth_year, std::uint16_t season) {
    if (birth_year < 1 || birth_year > season) return 0;
    return static_cast<std::uint16_t>(season - birth_year);
}

std::vector<NativePlayer> read_players_batched(const MemorySource& source, std::optional<PlayerSeed> seed,
                                               const app::AppHandle& progress,
                                               std::vector<NativePlayer>& batch) {
    // The list's walk (a few small reads per record), the season and the names, which lie close together,
    // are read through whole blocks; the record windows are read in batches below.
    BlockReads blocks(source);
    auto span = find_player_list(blocks, seed);
    if (!span) return {};
    const std::uint16_t season = span_season_year(blocks, span->first);

    std::vector<NativePlayer> players;
    players.reserve(span->count);
    std::unordered_set<std::uint32_t> seen;
    seen.reserve(span->count);

    // The windows are read ahead in batches; a window the batch could not give whole is asked of the source
    // again on its own, so each is exactly what a single read gives.
    constexpr std::size_t AHEAD = 512;
    Bytes ahead(AHEAD * RECORD_WINDOW_SIZE);
    std::vector<BatchRead> reads;
    std::size_t next_read = 0;
    std::optional<Bytes> alone;
    auto window_at = [&](std::uint64_t anchor) -> std::optional<std::span<const std::uint8_t>> {
        if (next_read == reads.size()) {
            reads.clear();
            next_read = 0;
            for (std::uint64_t at = anchor; at <= span->last && reads.size() < AHEAD; at += PLAYER_STRIDE) {
                auto slot = std::span(ahead).subspan(reads.size() * RECORD_WINDOW_SIZE, RECORD_WINDOW_SIZE);
                reads.push_back(at < ANCHOR_IN_WINDOW ? BatchRead{} : BatchRead{at - ANCHOR_IN_WINDOW, slot});
            }
            source.read_batch(reads);
        }
        const BatchRead& read = reads[next_read++];
        if (anchor < ANCHOR_IN_WINDOW) return std::nullopt;
        if (read.got == RECORD_WINDOW_SIZE) return read.out;
        alone = source.read(anchor - ANCHOR_IN_WINDOW, RECORD_WINDOW_SIZE);
        if (!alone) return std::nullopt;
        return std::span<const std::uint8_t>(*alone);
    };

    std::uint64_t visited = 0;
    for (std::uint64_t anchor = span->first; anchor <= span->last; anchor += PLAYER_STRIDE) {
        ++visited;
        Position position = read_position(blocks, anchor, season, seen, window_at(anchor));
        switch (position.outcome) {
        case Outcome::NoPositions:
            // A record without any position familiarity is no player; its position is not counted
            // towards a progress event.
            continue;
        case Outcome::Skipped:
            break;
        case Outcome::Accepted: {
            NativePlayer& player = *position.player;
            batch.push_back(player);
            if (batch.size() >= READ_BATCH_SIZE) {
                std::vector<NativePlayer> full = std::exchange(batch, {});
                batch.reserve(READ_BATCH_SIZE);
                send_batch(progress, std::move(full));
            }
            players.push_back(std::move(player));
            break;
        }
        }
        if (visited % READ_PROGRESS_EVERY == 0) send_progress(progress, READING_PHASE, visited, span->count);
    }
    send_progress(progress, READING_PHASE, visited, span->count);

    std::stable_sort(players.begin(), players.end(),
                     [](const NativePlayer& a, const NativePlayer& b) { return a.index < b.index; });
    return players;
}

std::vector<NativePlayer> read_all_for_scout(const MemorySource& source) {
    return read_all(source).players;
}

Result<ReadPlayersResult> read_players(const app::AppHandle& app, const ReadPreflight& preflight) {
    send_progress(app, SCANNING_PHASE, 0, 0);
    auto pid = find_fm_process();
    if (!pid) return fail("Football Manager is not running");
    TRY_VOID(preflight(*pid));
    std::unique_ptr<ProcessMemory> memory = TRY(open_game_process(*pid));

    std::vector<NativePlayer> batch;
    batch.reserve(READ_BATCH_SIZE);
    auto players = read_players_batched(*memory, PLAYER_LIST_SEED, app, batch);
    if (!batch.empty()) send_batch(app, std::move(batch));
    app.emit(READ_DONE_EVENT, nullptr);
    memory.reset();

    ReadPlayersResult result;
    result.count = players.size();
    result.players = std::move(players);
    return result;
}

} // namespace tessary::reader
