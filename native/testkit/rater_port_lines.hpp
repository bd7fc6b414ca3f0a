#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the rater routines: the rater estimate and its candidate readers, the
// rater's view of a candidate with its small routines, the form adjustment, and the staff job level with
// its readers. Each routine's arguments are those after the memory source, the module base and the
// evaluation context, in the routine's order; the routines that take an evaluation context run on the ctx
// line's. staff_attribute is the staff byte on the 1..20 scale; attribute_reader takes the candidate, then
// the attribute's number.
namespace tessary::testkit::probe {

// The reader of the rater routine of that name, or null when no rater routine has that name.
PortReader rater_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
