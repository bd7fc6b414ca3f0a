#pragma once

#include <string>
#include <vector>

#include "interest27/native/build_profile.hpp"

// A `BuildProfile` that translates, made for a test from its forward pairs (reference RVA, running-build
// RVA) in any order: the forward table is those pairs sorted, the reverse table their swaps sorted. No
// pairs give both tables present and empty, so every RVA misses both ways.
namespace tessary::testkit {

class TranslatingProfile {
public:
    // A key repeated in either direction throws std::invalid_argument.
    explicit TranslatingProfile(std::vector<interest27::native::RvaPair> forward_pairs,
                                std::string label = "translating test build");
    TranslatingProfile(const TranslatingProfile&) = delete;
    TranslatingProfile& operator=(const TranslatingProfile&) = delete;

    const interest27::native::BuildProfile& profile() const { return profile_; }

private:
    std::string label_;
    std::vector<interest27::native::RvaPair> forward_;
    std::vector<interest27::native::RvaPair> reverse_;
    interest27::native::BuildProfile profile_;
};

} // namespace tessary::testkit
