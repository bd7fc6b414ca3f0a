/*
 * Builds the arguments of a score or threshold call in a machine's scratch memory, and reduces the
 * paths that come back to the values the checks use. Both argument functions allocate their own
 * first block and then share one helper for the candidate block and the context, so the three
 * addresses come out in the same order. A failed allocation or write is returned at once, so no
 * partial argument list gets out.
 */
#include "recruit27/run_args.hpp"

#include <array>

namespace tessary::recruit27 {

namespace {

constexpr std::uint64_t SEARCH_CONTEXT_BYTES = 64;
constexpr std::uint64_t ARGUMENT_BLOCK_BYTES = 64;
constexpr std::uint64_t CANDIDATE_BLOCK_BYTES = 16;

StepVoid write_argument_word(Machine& machine, std::uint64_t address, std::uint64_t value) {
    return machine.write_value(address, 8, {value, 0});
}

// The 16-byte block with the candidate at +8.
Step<std::uint64_t> write_candidate_block(Machine& machine, std::uint64_t candidate) {
    auto block = machine.alloc_scratch(CANDIDATE_BLOCK_BYTES);
    if (!block) return block;
    if (auto written = write_argument_word(machine, *block + 8, candidate); !written)
        return std::unexpected(written.error());
    return block;
}

// The order of the returned vector is the order of the call's arguments, with the block the caller
// prepared in front.
Step<std::vector<std::uint64_t>> finish_recruit_arguments(Machine& machine, std::uint64_t first,
                                                          std::uint64_t candidate,
                                                          const SearchContext& context) {
    auto second = write_candidate_block(machine, candidate);
    if (!second) return std::unexpected(second.error());
    auto third = build_search_context(machine, context);
    if (!third) return std::unexpected(third.error());
    return std::vector<std::uint64_t>{first, *second, *third};
}

// A label that was never recorded and a label with an empty list both give nothing, so front() is
// reached only when there is a value.
std::optional<std::int64_t> first_observed_value(const PathOutcome& path, const std::string& label) {
    auto values = path.observations.find(label);
    if (values == path.observations.end() || values->second.empty()) return std::nullopt;
    return values->second.front();
}

} // namespace

Step<std::uint64_t> build_search_context(Machine& machine, const SearchContext& context) {
    auto block = machine.alloc_scratch(SEARCH_CONTEXT_BYTES);
    if (!block) return block;
    // The record does not follow the numbering: w1 lies at +8 and w0 at +16, then w2 at +24 and w3
    // at +32. Nothing is written to the first eight bytes or from +40 on.
    const std::array<std::pair<std::uint64_t, std::uint64_t>, 4> words = {
        {{8, context.w1}, {16, context.w0}, {24, context.w2}, {32, context.w3}}};
    for (const auto& [offset, value] : words)
        if (auto written = write_argument_word(machine, *block + offset, value); !written)
            return std::unexpected(written.error());
    return block;
}

Step<std::vector<std::uint64_t>> score_arguments(Machine& machine, std::uint64_t candidate,
                                                 const SearchContext& context) {
    auto first = machine.alloc_scratch(ARGUMENT_BLOCK_BYTES);
    if (!first) return std::unexpected(first.error());
    return finish_recruit_arguments(machine, *first, candidate, context);
}

Step<std::vector<std::uint64_t>> threshold_arguments(Machine& machine, std::uint8_t flag,
                                                     std::uint64_t candidate, const SearchContext& context) {
    auto first = machine.alloc_scratch(ARGUMENT_BLOCK_BYTES);
    if (!first) return std::unexpected(first.error());
    // Two single bytes, the flag at +24 and the constant 1 at +25, not two words.
    const std::array<std::uint8_t, 2> flags = {flag, 1};
    if (auto written = machine.write_memory(*first + 24, flags); !written)
        return std::unexpected(written.error());
    return finish_recruit_arguments(machine, *first, candidate, context);
}

ArgumentBuilder score_argument_builder(std::uint64_t candidate, const SearchContext& context) {
    // Captured by copy, so the closure stays usable after the caller's context is gone. Nothing is
    // allocated until it is called, and each call builds new blocks in the machine it is given.
    return [candidate, context](Machine& machine) { return score_arguments(machine, candidate, context); };
}

ArgumentBuilder threshold_argument_builder(std::uint8_t flag, std::uint64_t candidate,
                                           const SearchContext& context) {
    return [flag, candidate, context](Machine& machine) {
        return threshold_arguments(machine, flag, candidate, context);
    };
}

std::vector<ScoreSummary> score_summaries(std::span<const PathOutcome> paths) {
    std::vector<ScoreSummary> summaries;
    summaries.reserve(paths.size());
    // A path without a score still gets its entry, so summary i belongs to path i.
    for (const PathOutcome& path : paths)
        summaries.push_back({first_observed_value(path, "score"), path.result});
    return summaries;
}

std::vector<std::int64_t> threshold_values(std::span<const PathOutcome> paths) {
    std::vector<std::int64_t> values;
    // Paths without a value are left out here, so positions need not match the input: 5, none, 7
    // gives {5, 7}.
    for (const PathOutcome& path : paths)
        if (auto value = first_observed_value(path, "q")) values.push_back(*value);
    return values;
}

} // namespace tessary::recruit27
