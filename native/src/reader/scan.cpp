/*
 * Locates an array of equally spaced records in a memory source by the pattern of its contents
 * alone. find_player_list drives the work: a byte search for the seed gives one anchor,
 * walk_player_list widens it in both directions, and when the result is missing or short the blind
 * search runs and the longer span wins. Both searches take their chunks from for_each_chunk, but
 * they settle a hit with fresh reads from the source, so a chunk that has gone stale does not
 * decide alone. No state outlives a call.
 */
#include "reader/scan.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <span>
#include <unordered_set>
#include <vector>

#include "reader/fixed_width.hpp"

namespace tessary::reader {

namespace {

struct Identity {
    std::uint32_t index = 0;
    std::uint32_t uid = 0;
    std::uint32_t copy = 0;
};

// Zeroed memory fails on both index and uid, and the repeated uid sets a record apart from
// ordinary small integers: (12350, 29179241, 29179241) passes, (12350, 7, 8) does not.
bool qualifies(const Identity& id) {
    return id.index >= 1 && id.index <= MAX_PLAYER_INDEX && id.uid != 0 && id.copy == id.uid;
}

// The three identity fields read from memory at the moment of the test; nothing when any read fails.
std::optional<Identity> read_identity(const MemorySource& source, std::uint64_t anchor) {
    auto index = read_game_u32(source, anchor);
    if (!index) return std::nullopt;
    auto uid = read_game_u32(source, anchor + 4);
    if (!uid) return std::nullopt;
    auto copy = read_game_u32(source, anchor + 8);
    if (!copy) return std::nullopt;
    return Identity{*index, *uid, *copy};
}

Identity identity_in(std::span<const std::uint8_t> chunk, std::size_t at) {
    return Identity{load_le<std::uint32_t>(chunk, at), load_le<std::uint32_t>(chunk, at + 4),
                    load_le<std::uint32_t>(chunk, at + 8)};
}

// Reads every region of the full list in overlapping steps and hands each step's bytes to the visitor,
// which answers false to end the walk. A step that cannot be read is passed over.
void for_each_chunk(const MemorySource& source,
                    const std::function<bool(std::uint64_t address, std::span<const std::uint8_t>)>& visit) {
    for (const MemoryRegion& region : source.all_regions()) {
        for (std::uint64_t offset = 0; offset < region.size; offset += LIST_SCAN_STEP) {
            std::uint64_t length = std::min(LIST_SCAN_READ, region.size - offset);
            auto bytes = source.read(region.base + offset, length);
            if (!bytes || bytes->empty()) continue;
            if (!visit(region.base + offset, *bytes)) return;
        }
    }
}

// The first address whose 12 bytes are the seed's (index, uid, uid) and which, read again, qualifies.
std::optional<std::uint64_t> find_seed(const MemorySource& source, const PlayerSeed& seed) {
    std::array<std::uint8_t, 12> pattern{};
    std::uint32_t words[3] = {seed.index, seed.uid, seed.uid};
    std::memcpy(pattern.data(), words, pattern.size());

    std::optional<std::uint64_t> hit;
    for_each_chunk(source, [&](std::uint64_t address, std::span<const std::uint8_t> chunk) {
        auto at = chunk.begin();
        while (true) {
            // The search moves byte by byte, so a seed record is found at any alignment, while the
            // blind search tests only every fourth byte.
            at = std::search(at, chunk.end(), pattern.begin(), pattern.end());
            if (at == chunk.end()) return true;
            std::uint64_t candidate = address + static_cast<std::uint64_t>(at - chunk.begin());
            auto identity = read_identity(source, candidate);
            if (identity && qualifies(*identity)) {
                hit = candidate;
                return false;
            }
            // Without this step the next search would find the same rejected match again,
            // endlessly.
            ++at;
        }
    });
    return hit;
}

// Whether the MIN_PLAYER_RUN - 1 records after the anchor all qualify with rising index.
bool run_follows(const MemorySource& source, std::uint64_t anchor, std::uint32_t index) {
    std::uint32_t previous = index;
    for (std::uint64_t k = 1; k < MIN_PLAYER_RUN; ++k) {
        // With 32 records wanted, k runs to 31 and the last record read lies 30,008 bytes above
        // the anchor, possibly past the end of the chunk in hand, so these reads go to the source.
        auto next = read_identity(source, anchor + k * PLAYER_STRIDE);
        if (!next || !qualifies(*next) || next->index <= previous) return false;
        previous = next->index;
    }
    return true;
}

} // namespace

std::optional<std::uint32_t> read_game_u32(const MemorySource& source, std::uint64_t address) {
    return read_le<std::uint32_t>(source, address);
}

PlayerSpan walk_player_list(const MemorySource& source, std::uint64_t anchor) {
    auto start_index = read_game_u32(source, anchor);
    if (!start_index) return PlayerSpan{anchor, anchor, 1};

    std::uint64_t steps = 0;
    std::uint64_t first = anchor;
    std::uint32_t index = *start_index;
    // The second condition keeps first - PLAYER_STRIDE from wrapping below address zero.
    for (std::uint64_t i = 0; i < MAX_WALK_STEPS && first >= PLAYER_STRIDE; ++i) {
        auto candidate = read_identity(source, first - PLAYER_STRIDE);
        if (!candidate || !qualifies(*candidate) || candidate->index >= index) break;
        first -= PLAYER_STRIDE;
        index = candidate->index;
        ++steps;
    }

    std::uint64_t last = anchor;
    // The backward walk has left index at the first record's value, so the forward walk needs the
    // anchor's own again; if that read fails, the span ends at the anchor.
    if (auto again = read_game_u32(source, anchor)) {
        index = *again;
        for (std::uint64_t i = 0; i < MAX_WALK_STEPS; ++i) {
            auto candidate = read_identity(source, last + PLAYER_STRIDE);
            if (!candidate || !qualifies(*candidate) || candidate->index <= index) break;
            last += PLAYER_STRIDE;
            index = candidate->index;
            ++steps;
        }
    }
    // Two steps back and three forward give steps 5 and count 6, which matches (last - first) /
    // 968 + 1 = 4840 / 968 + 1.
    return PlayerSpan{first, last, steps + 1};
}

bool validate_player_list(const MemorySource& source, std::uint64_t first, std::uint64_t last) {
    if (last < first) return false;
    std::uint64_t count = (last - first) / PLAYER_STRIDE + 1;
    // Of 1,000 records every 10th is sampled, of 32 records each one. A span of fewer than 10
    // records can never pass.
    std::uint64_t step = std::max<std::uint64_t>(1, count / 100);
    std::unordered_set<std::uint32_t> uids;
    for (std::uint64_t i = 0; i < count; i += step) {
        if (auto uid = read_game_u32(source, first + i * PLAYER_STRIDE + 4)) uids.insert(*uid);
        if (uids.size() >= MIN_DISTINCT_SAMPLED_UIDS) return true;
    }
    return false;
}

std::optional<PlayerSpan> scan_player_runs(const MemorySource& source) {
    std::optional<PlayerSpan> best;
    std::optional<std::uint64_t> resume; // addresses below it lie inside a run already walked
    for_each_chunk(source, [&](std::uint64_t address, std::span<const std::uint8_t> chunk) {
        std::size_t p = 0;
        while (p + 12 <= chunk.size()) {
            std::uint64_t anchor = address + p;
            if (resume && anchor < *resume) {
                // Jump to the first tested position at or above the threshold.
                std::uint64_t gap = *resume - address;
                // A gap of 970 gives 972. The result may lie past the chunk's end, which ends this
                // loop, and resume carries the rest of the skip into the next chunk.
                p = static_cast<std::size_t>((gap + 3) / 4 * 4);
                continue;
            }
            Identity identity = identity_in(chunk, p);
            // The 12 bytes in hand are tested first, since run_follows costs up to 93 small reads
            // from the source.
            if (!qualifies(identity) || !run_follows(source, anchor, identity.index)) {
                p += 4;
                continue;
            }
            PlayerSpan span = walk_player_list(source, anchor);
            if (validate_player_list(source, span.first, span.last) && (!best || span.count > best->count))
                best = span;
            // Set even for a span that failed the sampling check, so that its remaining records do
            // not each start the same walk again.
            resume = span.last + PLAYER_STRIDE;
            p = static_cast<std::size_t>(std::max<std::uint64_t>(p + 4, span.last - address + PLAYER_STRIDE));
        }
        return true;
    });
    return best;
}

std::optional<PlayerSpan> find_player_list(const MemorySource& source, std::optional<PlayerSeed> seed) {
    std::optional<PlayerSpan> seed_span;
    if (seed) {
        if (auto hit = find_seed(source, *seed)) seed_span = walk_player_list(source, *hit);
    }

    std::optional<PlayerSpan> taken;
    if (seed_span && seed_span->count >= SEED_SPAN_ENOUGH) {
        taken = seed_span;
    } else {
        auto blind = scan_player_runs(source);
        // On equal counts the seed's span stays. It also stays when there is no blind result,
        // however short it is, and the check below decides.
        if (blind && (!seed_span || blind->count > seed_span->count))
            taken = blind;
        else
            taken = seed_span;
    }
    if (!taken || !validate_player_list(source, taken->first, taken->last)) return std::nullopt;
    return taken;
}

} // namespace tessary::reader
