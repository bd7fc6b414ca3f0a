#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the home-return term of a person's interest, on the ctx line's person,
// club, day and year: person_nation_dates SCORE, home_return_check, ring_has_item_622 CONTRACT.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader home_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
