#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the staff selection. Each routine's arguments are those after the memory
// source and the module base, in the routine's order: staff_pick_by_score TEAM, staff_creation_tail CLUB JOB
// TEAM MUST_FIND ACCEPT ROLE_LIST OWN_CLUB LINKED_CLUB TEAM_TYPE, senior_contract_test CLUB PERSON,
// job_is_team_specific JOB and job_parent_link_case JOB TEAM_TYPE; staff_select_team_rater TEAM (answers
// the holder, then the rater), rater_ops_club_rater CLUB, rater_ops_first_team_manager CLUB,
// staff_select_rater_pick CLUB CHOICE CHECK MUST_FIND, club_senior_team CLUB, staff_select_role_holder CLUB
// JOB TEAM MUST_FIND ACCEPT, role_holder_link_walk CLUB JOB TEAM MUST_FIND ACCEPT TEAM_TYPE,
// parent_club_team_search CLUB TEAM (a team type in decimal), first_team_manager_flag CLUB,
// staff_club_parent_link CLUB (the role holder's club_parent_link: found, then the target), club_link_next
// CLUB (whether the walk goes on, then the next club), club_role_list CLUB, club_flag_163_bit4 CLUB and
// team_link_gate X. A flag is 0 or 1, a job and a team type a byte (255: no team type). A person is
// answered as its address (0 for none).
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader staff_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
