#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for Gate 1's routines: its object calls, its player and rule lists, its clause
// check with the date roll and the competition cache, its club and team checks, its offers, history and id
// search, the club walk and the entry. Each routine's arguments are those after the memory source, the
// module base and the evaluation context, in the routine's order; gate1_entry takes its whole input as one
// record.
namespace tessary::testkit::probe {

// The reader of the Gate 1 routine of that name, or null when Gate 1 has no routine of that name.
PortReader gate1_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
