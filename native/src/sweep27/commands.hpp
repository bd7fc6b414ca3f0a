#pragma once

#include <vector>

#include "app/command.hpp"
#include "interest27/session.hpp"
#include "sweep27/sweep.hpp"

// The background sweep's commands: start, status, cancel and the size of a thorough sweep.
namespace tessary::sweep27 {

std::vector<app::Command> sweep_commands();

// The production evaluator of a sweep: the transfer verdict over the running game, opened on the calling
// thread under the game's conditions in their order, each refusal "sweep27." and the verdicts' code; it
// stays valid while the game holds the read's day.
OpenEvaluator live_evaluator(interest27::SaveFacts facts, bool experimental);

// A refusal of the transfer verdicts' conditions ("interest27." and a code) as "sweep27." and the same
// code; any other error text unchanged.
std::string as_sweep_error(std::string error);

// Stops a running sweep and waits for its thread: the program's exit.
void stop_sweep_on_exit();

} // namespace tessary::sweep27
