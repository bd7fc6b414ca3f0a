#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port line for the secondary-competition term of a person's interest
// (club_records_secondary FIFTH KIND STATE SCORE), on the ctx line's whole context; the fifth argument is
// given apart from the context's, as the evaluator hands it over.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when it is not this term's.
PortReader secondary_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
