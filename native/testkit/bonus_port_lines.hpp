#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the club evaluator's bonus entries, on the ctx line's context:
// contract_bonus_entry CONTRACT SCORE, cur_club_bonus_entry CLUB SCORE (0 for no current club),
// contract_inputs_bonus_entry SCORE (each answers the next score) and club_team0_current_competition CLUB.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader bonus_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
