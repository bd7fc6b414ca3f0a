#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the staff selection. Each routine's arguments are those after the memory
// source and the module base, in the routine's order: staff_pick_by_score TEAM, staff_creation_tail CLUB JOB
// TEAM MUST_FIND ACCEPT ROLE_LIST OWN_CLUB LINKED_CLUB TEAM_TYPE, senior_contract_test CLUB PERSON,
// job_is_team_specific JOB and job_parent_link_case JOB TEAM_TYPE. A flag is 0 or 1, a job and a team type
// a byte (255: no team type). A person is answered as its address (0 for none).
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader staff_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
