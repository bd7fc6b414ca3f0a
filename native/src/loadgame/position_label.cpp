/*
 * Pairs each position byte with the label at the same index; a shorter input is read only to its
 * end.
 */
#include "loadgame/position_label.hpp"

#include <algorithm>

namespace tessary::loadgame {

std::vector<std::pair<std::string, std::uint32_t>> position_label(std::span<const std::uint8_t> positions) {
    std::vector<std::pair<std::string, std::uint32_t>> labels;
    auto count = std::min(positions.size(), POSITION_LABELS.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Bytes 0, 20, 15 give just DL with 15: GK is zero and SW is skipped.
        if (positions[i] == 0 || POSITION_LABELS[i] == "SW") continue;
        labels.emplace_back(std::string(POSITION_LABELS[i]), positions[i]);
    }
    return labels;
}

} // namespace tessary::loadgame
