#pragma once

#include <cstdint>

#include "synthetic/gate1_layout.hpp"
#include "synthetic/image.hpp"

// The FM27 module's own SCORE routine (testkit/routines/synthetic_score.S) and the game object whose
// virtual slot 0xd0 holds it, the object at G 0x581f370: what the interpreter runs when an evaluation asks
// the game's SCORE.
namespace tessary::testkit::synthetic {

// Where the module holds the routine (its code section) and the global of the object that holds it.
inline constexpr std::uint32_t FM27_SCORE_RVA = 0x3752ee0;
inline constexpr std::uint32_t FM27_SCORE_OBJECT_RVA = 0x581f370;
inline constexpr std::uint64_t FM27_SCORE_SLOT = 0xd0;

// Writes the routine at module base + the build's RVA of FM27_SCORE_RVA.
void write_score_routine(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas);

// The routine and a SCORE object (0x20 bytes) whose table holds it in slot 0xd0 and nothing else, at
// G 0x581f370; gives the object.
std::uint64_t lay_out_score_object(GameWriter& writer, std::uint64_t module_base, const BuildRvas& rvas);

// The world's share: the routine, and slot 0xd0 of the table of the object an earlier share laid out at
// G 0x581f370 (its table reaches past the slot) pointed at it; the object's other slots stay.
void lay_out_score_routine_world(ImageBuilder& builder, GameWriter& writer);

} // namespace tessary::testkit::synthetic
