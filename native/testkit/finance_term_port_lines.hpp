#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the money term of a person's interest, on the ctx line's context:
// club_finance_nation CONTRACT STATE SCORE (answers the score, then the state as the routine left it),
// finance_first_team FINANCE CLUB (the team or none), rival_club_check OTHER COMPETITION,
// person_employer_club PV and person_job PV.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader finance_term_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
