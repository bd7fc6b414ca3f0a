#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the club team and contract veto, on the ctx line's person, club, day, year
// and club level: club_team_contract OTHER_CLUB CONTRACT, club_rating_vs_requirement CONTRACT,
// club_policy_gate CONTRACT, team_contract_entry (0 for no club or contract).
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader team_contract_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
