#pragma once

#include <cstdint>
#include <string_view>

#include "recruit27/env.hpp"

// What the interpreter's set-up knows of the synthetic game module (testkit/routines/synthetic_game.S):
// its stubs, protected code, wall, allocator, identity site, game variables and the routine the
// recruitment score run enters. RVAs hold for every module base.
namespace tessary::testkit::synthetic {

// The RVA of a label of the module's routines; panics when there is no such label.
std::uint32_t routine_rva(std::string_view label);

// The stubs: `stub_value` (a value stub answering 3 or 5), `stub_bool` (0 or 1, called from
// `score_bool_return` only) and `stub_branch` (to `branch_taken` or `branch_fall`); `stub_value` and
// `stub_branch` are modelled in plain runs too. `protected_routine` must never run; the trap code is the
// wall; `game_alloc` is the allocator and `identity_site` the identity site; there is no weighted draw.
// The recruitment score routine is `score_candidate`; Gate 1's entry is the FM27 module's stand-in Gate 1
// routine (FM27_GATE1_RVA) and SCORE's the FM27 module's SCORE routine (FM27_SCORE_RVA; an FM26 module has
// no code at either); the build has none of the other callers' routines.
recruit27::ImageFacts module_image_facts();

} // namespace tessary::testkit::synthetic
