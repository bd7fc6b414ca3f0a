#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port line for the interest score of a person held by another club, on the ctx line's
// person, club, day, year, flags, mode and fifth argument: club_evaluator, with the production table of its
// twenty terms.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader club_eval_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
