#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the league-standing term of a person's interest. Each routine's arguments
// are those after the memory source and the module base, in the routine's order: person_links_nation_entry
// SCORE (on the ctx line's person and club), club_main_competition, club_team0_a8 and club_team0_objective
// a CLUB, earliest_open_objective LIST, competition_by_id ID, competition_reputation COMPETITION FACTOR,
// person_rating_1_20 PERSON, person_contract_flags PERSON_BASE, links_contract_end_date CONTRACT,
// contract_ring_threshold PERSON PERSON_BASE CONTRACT PREV. competition_reputation answers the reputation,
// the scaled value and whether it is weighted; links_contract_end_date the day word then the year;
// contract_ring_threshold the threshold then the loan flag.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader links_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
