#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the score routines: the score entry, the search context and the score
// cache, the first team's manager records and the object tables, the person's club, contracts and club
// links, the SCORE level loop with its small routines, and the person's team, main contract and staff job.
// Each routine's arguments are those after the memory source, the module base, today's date and the
// evaluation context, in the routine's order: the date is the ctx line's, and score_club_entry takes the
// whole ctx line's context. The routines that reach SCORE's operations use the production table.
namespace tessary::testkit::probe {

// The reader of the score routine of that name, or null when no score routine has that name.
PortReader score_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
