#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"

// The game's own SCORE routine run through the interpreter, for the evaluations the reproduction cannot
// follow. It runs only on a thread where the interpreter is armed (ScopedGate1Interpreter of
// interpreted_gate1.hpp: one switch for both interpreted evaluations); elsewhere it reports that it did not
// run.
namespace tessary::interest27::interp {

// The refusal when no path of the routine returned.
inline constexpr native::Refusal INTERPRETED_SCORE_NO_ANSWER{"interpreted SCORE: no complete answer"};
// The refusal when the routine's address lies outside the game module the interpreter runs over.
inline constexpr native::Refusal INTERPRETED_SCORE_NOT_IN_MODULE{
    "interpreted SCORE: routine outside the game module"};

// Nothing when it did not run; otherwise the routine's SCORE value for the context's person and club, or
// why it has none. `score_object` is the game object the routine is a virtual function of and `routine` its
// address in the running game.
//
// The routine is called as the game calls it: the SCORE object in RCX, the person in RDX, the club in R8,
// the mode in R9 and the fifth argument (the club level) on the stack, above the callee's shadow space.
//
// When its paths return more than one value, the value is an unknown point of the oracle: outside an
// enumeration the answer is the oracle's refusal; inside one, the next recorded choice picks among the
// values in ascending order (as signed 32-bit numbers), and with no choice left the point is recorded with
// the number of values and the answer is the oracle's marker.
//
// The thread keeps its last run: called again with the same SCORE object, routine, person, club, mode and
// fifth argument under the same armed configuration, it answers from that run without running the routine
// again (the oracle's driver repeats the evaluation once per choice).
std::optional<native::Ported<std::int32_t>>
interpreted_score(std::uint64_t score_object, std::uint64_t routine, const native::EvalContext& ctx);

} // namespace tessary::interest27::interp
