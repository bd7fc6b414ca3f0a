/*
 * Builds both lookup tables of a profile from one list of pairs. The profile points into this
 * object's own vectors, so it is usable only while the object lives.
 */
#include "translating_profile.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tessary::testkit {

using interest27::native::RvaPair;

namespace {

// Where an empty table points: present, but holding nothing.
constexpr RvaPair NO_PAIRS[1] = {};

// Sorting first puts equal keys side by side, where adjacent_find sees them. Pairs (1, 5) and (2,
// 5) pass as forward keys but repeat 5 in reverse.
void sort_unique(std::vector<RvaPair>& table, const char* what) {
    std::ranges::sort(table, {}, &RvaPair::key);
    auto repeated = std::ranges::adjacent_find(table, {}, &RvaPair::key);
    if (repeated != table.end()) throw std::invalid_argument(std::string("repeated ") + what + " RVA");
}

} // namespace

TranslatingProfile::TranslatingProfile(std::vector<RvaPair> forward_pairs, std::string label)
    : label_(std::move(label)), forward_(std::move(forward_pairs)) {
    for (const RvaPair& pair : forward_)
        reverse_.push_back({.key = pair.value, .value = pair.key});
    sort_unique(forward_, "reference");
    sort_unique(reverse_, "running-build");
    // Pointers are taken last, once the vectors have stopped growing.
    profile_ = {
        .digest = "",
        .label = label_,
        .forward = forward_.empty() ? NO_PAIRS : forward_.data(),
        .forward_count = forward_.size(),
        .reverse = reverse_.empty() ? NO_PAIRS : reverse_.data(),
        .reverse_count = reverse_.size(),
        .finance_flag_offset = 0x8a5,
        .needs_experimental = false,
    };
}

} // namespace tessary::testkit
