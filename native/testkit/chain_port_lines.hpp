#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the club-link chain and its contract kinds, the team entry, the block
// chain, the sorted-row search, the team's manager check and the run-time type cast. Each routine's
// arguments are those after the memory source, the module base and the evaluation context, in the
// routine's order: contract_kind_entry CONTRACT and person_vbase_path CLUB run on the ctx line's context,
// club_link_chain B8 CLUB, contract_link_match CONTRACT TARGET, club_link_pair A B, club_link_to_self CLUB,
// team_club TEAM, block_chain_count FIRST_BLOCK, sorted_rows_find FIRST LAST ROW_SIZE KEY (its key function
// the signed 32-bit value at row +0, label "row key"), team_manager_check TEAM, rtti_dynamic_cast OBJECT.
// Answers: contracts, links, entries and objects in hexadecimal (0x0 for null), none for no link or row,
// kinds, counts and the manager check in decimal; club_link_pair its flag (true or false) then the link
// object; contract_link_match `held`, `linked` and the link object, or `neither`.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader chain_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
