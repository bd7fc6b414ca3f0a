#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "native_exec/machine.hpp"
#include "recruit27/paths.hpp"

// The call arguments of the recruitment runs, laid out in a run's scratch memory, and what the recruitment
// checks take from the paths they return.
namespace tessary::recruit27 {

// The search context of the recruitment rules: four opaque words, in the order the rules' record holds
// them.
struct SearchContext {
    std::uint64_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;
    bool operator==(const SearchContext&) const = default;
};

// A zeroed 64-byte scratch block holding the context as the game's record does; its address.
Step<std::uint64_t> build_search_context(Machine& machine, const SearchContext& context);

// The score routine's arguments: a 64-byte block, a 16-byte block holding the candidate at +8, the context.
Step<std::vector<std::uint64_t>> score_arguments(Machine& machine, std::uint64_t candidate,
                                                 const SearchContext& context);
// The threshold routine's arguments: a 64-byte block holding (flag, 1) at +24, then as the score routine's.
Step<std::vector<std::uint64_t>> threshold_arguments(Machine& machine, std::uint8_t flag,
                                                     std::uint64_t candidate, const SearchContext& context);

// The same builders as enumerate_paths takes them.
ArgumentBuilder score_argument_builder(std::uint64_t candidate, const SearchContext& context);
ArgumentBuilder threshold_argument_builder(std::uint8_t flag, std::uint64_t candidate,
                                           const SearchContext& context);

// What a score check takes from one path: the first value observed as "score", and how the path ended.
struct ScoreSummary {
    std::optional<std::int64_t> score;
    Step<std::uint64_t> result = std::unexpected(StopReason::budget());
    bool operator==(const ScoreSummary&) const = default;
};

// One summary per path, in path order.
std::vector<ScoreSummary> score_summaries(std::span<const PathOutcome> paths);
// The first value observed as "q" of each path that observed one, in path order.
std::vector<std::int64_t> threshold_values(std::span<const PathOutcome> paths);

} // namespace tessary::recruit27
