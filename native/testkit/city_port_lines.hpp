#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the competition season gate and the city and nationality term. Each
// routine's arguments are those after the memory source, the context and the module base, in the
// routine's order, on the ctx line's person and club: contract_competition_nation and club_city_nationality
// OTHER_CLUB SCORE (OTHER_CLUB 0 for none), city_rejoin_entry and competition_rejoin_entry SCORE,
// person_nation_entry SUB_OBJECT USE_TEAM_CLUB (0 or 1), club_nation_slot CLUB, team_city TEAM. The scores
// answer in signed decimal, the lookups a pointer (0x0 for none).
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader city_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
