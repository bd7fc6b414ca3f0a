/*
 * Reads the first item of the club's team vector and folds an empty vector and a null item into
 * one empty answer.
 */
#include "interest27/native/club_first_team.hpp"

#include "core/result.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

Ported<std::optional<std::uint64_t>> club_first_team(const reader::MemorySource& source, std::uint64_t club) {
    const std::optional<std::uint64_t> first = TRY(read_pair(source, club + 0x18, "club teams"));
    if (!first || *first == 0) return std::optional<std::uint64_t>{};
    return first;
}

} // namespace tessary::interest27::native
