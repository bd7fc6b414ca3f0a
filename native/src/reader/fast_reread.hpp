#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "reader/memory.hpp"
#include "reader/record.hpp"

namespace tessary::reader {

// A tracked player as stored with the last full read: his anchor's game address and his uid.
using TrackedAnchor = std::pair<std::uint64_t, std::uint32_t>;

// The result of re-reading tracked players in place.
struct FastRead {
    // One per anchor that still holds its player, in input order: the window's values (attributes,
    // positions, condition, reputations, value, ...) and anchor_addr; nothing that lives behind a pointer.
    std::vector<NativePlayer> records;
    std::uint64_t matched = 0;
    // Anchors whose memory could not be read or decoded, or that now hold another uid.
    std::uint64_t failed = 0;
};

// Re-reads each player's record window at his stored anchor instead of scanning the game's memory. A
// player-coach's player part lies below his anchor, so an anchor whose object is of the combined class is
// decoded there, its identity and birth date taken from the anchor itself. Never fails as a whole:
// matched + failed always equals the number of anchors.
FastRead read_fast(const MemorySource& memory, std::span<const TrackedAnchor> anchors);

} // namespace tessary::reader
