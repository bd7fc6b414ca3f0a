#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the rater judgement and the club level routines: the judgement modes with
// the position weight and the staff attribute list, the rater table's own operations with its stubs and the
// team score closure, the club level routines, the club's first team, an object's link list and the nation
// entry of a person's team's club. Each routine's arguments are those after the memory source, the module
// base, today's date and the evaluation context, in the routine's order: the date is the ctx line's, and
// club_nation_entry and team_score_closure run on the ctx line's whole context. The routines that reach
// the rater table use the production table.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader club_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
