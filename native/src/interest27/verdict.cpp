/*
 * Folds the outcomes of several paths into one decision, giving a definite answer only when all
 * paths agree.
 */
#include "interest27/verdict.hpp"

#include <algorithm>

namespace tessary::interest27 {

GateDecision gate_decision(std::span<const std::optional<std::uint8_t>> answers) {
    // all_of is true for an empty span, so without this line no answers at all would read as
    // Rejects.
    if (answers.empty()) return GateDecision::Undecided;
    const auto all = [&](std::uint8_t wanted) {
        // An empty optional never equals a number, so one refused path fails both tests.
        return std::ranges::all_of(answers, [wanted](const auto& answer) { return answer == wanted; });
    };
    if (all(1)) return GateDecision::Rejects;
    if (all(0)) return GateDecision::LetsThrough;
    return GateDecision::Undecided;
}

Verdict score_verdict(std::span<const ScorePath> paths, std::int32_t threshold) {
    // The empty check keeps all_reach from turning no paths into INTERESTED.
    if (paths.empty() || std::ranges::any_of(paths, &ScorePath::refused))
        return unknown_because(REASON_NOT_COVERED);
    const auto reaches = [threshold](const ScorePath& path) {
        return !path.lowest && path.value >= threshold;
    };
    const auto some_reach = std::ranges::any_of(paths, reaches);
    const auto all_reach = std::ranges::all_of(paths, reaches);
    if (all_reach) return INTERESTED;
    if (!some_reach) return NOT_INTERESTED;
    return unknown_because(REASON_BETWEEN);
}

} // namespace tessary::interest27
