#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the other club's competition and the contract grades
// (other_club_competition OTHER_CLUB FIFTH OTHER_COMP COMP_KNOWN, contract_grade CONTRACT,
// contract_person_grade CONTRACT, under_22_check PERSON CLUB, competition_in_season COMPETITION,
// team_best_competition TEAM) and for the loan and record term (loan_contract_block SCORE). Each routine's
// arguments are those after the memory source, the module base and the evaluation context, in the routine's
// order; a routine taking an evaluation context runs on the ctx line's whole context.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader grade_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
