#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the interest score of a person without a current club, on the ctx line's
// person, club, day, year, flags, mode and fifth argument: person_evaluator (with the production table of
// its eight terms) and prev_club_relations SCORE.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader person_eval_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
