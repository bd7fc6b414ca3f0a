#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the club and team eligibility tables. Each routine's arguments are those
// after the memory source, the module base and the evaluation context, in the routine's order:
// club_team_table TABLE_OWNER TEAM COUNTERPART OTHER_TEAM PERSON_SUB (0 for no other team or person; on the
// ctx line's day and year), club_pair_excluded CLUB_ID COUNTERPART_ID PERSON_FLAG TEAM_ID,
// team_competition_above TEAM THRESHOLD, team_competition_pair TEAM, club_row_key ROW, sorted_row_key ROW,
// row_age_window TEAM PERSON_SUB CODE MAXIMUM MINIMUM (the ages signed bytes; on the ctx line's day and
// year), row_person_check TEAM SUB_ROW. Answers: booleans true or false (row_person_check true for going on
// to the club tables), keys in signed decimal, team_competition_pair whether the team has both then the
// competition.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader eligibility_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
