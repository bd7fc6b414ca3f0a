#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the oracle's contract inputs. Each routine's arguments are those after the
// memory source and the context, in the routine's order: oracle_contract_inputs PERSON, contract_club_gate
// PERSON V (a byte), contract_team_club CONTRACT and c_f8_pair_check PERSON. The window check the first two
// are handed is transfer_window_check at the ctx line's day and year. Answers are true or false, the club in
// hexadecimal or `none`, and `none` for c_f8_pair_check's pass.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader contract_inputs_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
