/*
 * Finds the save's year by counting one vote per player and then picking the winner in a single
 * walk over the counts.
 */
#include "reader/ingest/save_year.hpp"

#include <unordered_map>

namespace tessary::ingest {

std::uint32_t vote_save_year(const std::vector<reader::NativePlayer>& players) {
    std::unordered_map<std::uint32_t, std::uint64_t> votes;
    for (const auto& player : players) {
        if (player.birth_year == 0 || player.age == 0) continue;
        ++votes[std::uint32_t{player.birth_year} + std::uint32_t{player.age}];
    }
    std::uint32_t year = 0;
    std::uint64_t best = 0;
    for (const auto& [candidate, count] : votes) {
        // The map's order is unspecified; the tie rule makes the result independent of it.
        if (count > best || (count == best && candidate > year)) {
            year = candidate;
            best = count;
        }
    }
    return year;
}

} // namespace tessary::ingest
