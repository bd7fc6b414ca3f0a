#pragma once

#include <cstdint>
#include <optional>

#include "reader/memory.hpp"

// Finds the game's player array: a block of player records laid one after another at a fixed spacing,
// each anchor holding (index, uid, uid) with the index rising from record to record. It is found either
// from one known player's record or by a blind search for long runs of such records. Everything goes
// straight to the memory source (no cache); nothing is written, logged or reported as an error: every
// failure ends with no span.
namespace tessary::reader {

// Bytes from the anchor of one player record to the anchor of the next.
inline constexpr std::uint64_t PLAYER_STRIDE = 968;
// A record qualifies with an index in 1..MAX_PLAYER_INDEX.
inline constexpr std::uint32_t MAX_PLAYER_INDEX = 300'000;
// The blind search wants this many qualifying records with rising index in a row.
inline constexpr std::uint64_t MIN_PLAYER_RUN = 32;
// A span found from the seed with at least this many records makes the blind search unnecessary.
inline constexpr std::uint64_t SEED_SPAN_ENOUGH = 1'000;
// A walk goes at most this many records before and after its start.
inline constexpr std::uint64_t MAX_WALK_STEPS = 80'000;
// The search reads in steps of 4 MiB; each read overlaps the next by 16 bytes, so that a 12-byte
// pattern straddling two steps is seen whole in one of them.
inline constexpr std::uint64_t LIST_SCAN_STEP = 4 * 1024 * 1024;
inline constexpr std::uint64_t LIST_SCAN_READ = LIST_SCAN_STEP + 16;
// The sampling check wants at least this many distinct uids among about 100 sampled records.
inline constexpr std::size_t MIN_DISTINCT_SAMPLED_UIDS = 10;

// One known player whose record starts the search.
struct PlayerSeed {
    std::uint32_t index = 0;
    std::uint32_t uid = 0;
};
inline constexpr PlayerSeed PLAYER_LIST_SEED{12350, 29179241};

// The player array: the anchors of its first and last record and the number of records,
// count == (last - first) / PLAYER_STRIDE + 1.
struct PlayerSpan {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t count = 0;
    bool operator==(const PlayerSpan&) const = default;
};

// The little-endian value of the 4 bytes at an address; nothing on a failed or short read.
std::optional<std::uint32_t> read_game_u32(const MemorySource& source, std::uint64_t address);

// The player array, from the seed's record when one is given (else, or when that gives fewer than
// SEED_SPAN_ENOUGH records, from the blind search), and only when it passes the sampling check.
std::optional<PlayerSpan> find_player_list(const MemorySource& source, std::optional<PlayerSeed> seed);

// The span reached from one anchor by stepping backward while the index falls and forward while it
// rises; at least the anchor itself.
PlayerSpan walk_player_list(const MemorySource& source, std::uint64_t anchor);

// The blind search: the longest run of at least MIN_PLAYER_RUN records that passes the sampling check
// (the first met on equal counts).
std::optional<PlayerSpan> scan_player_runs(const MemorySource& source);

// The sampling check: about 100 records spread over the span must show at least 10 distinct uids.
bool validate_player_list(const MemorySource& source, std::uint64_t first, std::uint64_t last);

} // namespace tessary::reader
