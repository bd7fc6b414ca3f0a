#pragma once

#include <cstdint>
#include <memory>

#include "interest27/native/build_profile.hpp"
#include "recruit27/env.hpp"

// What the interpreted runs know of each supported build of the game module (see build_image_facts.cpp,
// the one place their values are kept): its stubs, protected code, wall, allocator, identity and draw
// sites, game variables and the entries of the routines the callers run.
namespace tessary::recruit27 {

// An RVA not yet known for a build: it lies past any image the game module maps, so no hooked address,
// wall or list matches it and a read or an entry there fails instead of running on something else.
inline constexpr std::uint32_t UNKNOWN_FACT_RVA = 0xffffffff;

// The entries of the game's routines that the interpreted evaluations run, as the reference build names
// them; every build's facts hold them so, and the callers translate them through the active profile.
inline constexpr std::uint32_t GATE1_ENTRY_RVA = 0xb20a20;
inline constexpr std::uint32_t SCORE_ENTRY_RVA = 0x3752ee0;

// The facts of that compiled-in build (by the profile's label), or null for a build without facts.
std::shared_ptr<const ImageFacts> build_image_facts(const interest27::native::BuildProfile& profile);

} // namespace tessary::recruit27
