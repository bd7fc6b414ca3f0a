#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "reader/memory.hpp"

// The human manager's scouting knowledge of players, and the extra nationalities a player holds. Both
// only read game memory and never fail: what cannot be read is simply not in the result.
namespace tessary::reader {

// The game keeps its knowledge as an array of entries of this size, each pointing at a person object.
inline constexpr std::uint64_t KNOWLEDGE_ENTRY_SIZE = 72;
// Shorter runs of plausible entries turn up by chance in ordinary memory; only longer ones are arrays.
inline constexpr std::uint64_t KNOWLEDGE_MIN_RUN = 8;
// A person holds at most this many nationality elements worth looking at.
inline constexpr std::size_t MAX_NATIONALITY_ELEMENTS = 64;

// One accepted knowledge entry: where it lies, whose it is and what the manager knows.
struct KnowledgeEntry {
    std::uint64_t address = 0;
    std::uint32_t uid = 0;
    std::uint8_t tier = 0;       // 1 known .. 5 extensive
    std::uint8_t percentile = 0; // 0..100
    bool operator==(const KnowledgeEntry&) const = default;
};

struct KnowledgeLevel {
    std::uint8_t tier = 0;
    std::uint8_t percentile = 0;
    bool operator==(const KnowledgeLevel&) const = default;
};

// uid -> what the manager knows of the player; a player who is not listed is unscouted.
using KnowledgeLevels = std::unordered_map<std::uint32_t, KnowledgeLevel>;

// Scans the memory for knowledge arrays and gives the entries of every accepted array, each entry once
// (the last entry of a uid within its array), arrays in ascending address order.
std::vector<KnowledgeEntry> find_knowledge_entries(const MemorySource& memory);

// The entries folded into one map: of several entries of a uid the higher tier wins, then the higher
// percentile.
KnowledgeLevels read_knowledge_levels(const MemorySource& memory);

// The nation ids the person at the anchor holds besides the primary nation, in the game's order and
// without repeats.
std::vector<std::int32_t> read_player_nationalities(const MemorySource& memory, std::uint64_t anchor);

} // namespace tessary::reader
