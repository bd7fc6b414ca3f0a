#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the manager details, event lists and manager records, each routine's
// arguments after the memory source, the module base and the context, in its order:
// competition_id_entry CLUB, details_competition_nation_flag COMPETITION (the manager details' form of
// competition_nation_flag, whose line the score's form keeps), previous_club_term S,
// previous_club_proximity PERSON CLUB, club_city CLUB, team_chain_city TEAM, manager_event_term S,
// manager_event_check RECORD, event_list_by_date OBJECT SPAN, event_cutoff_date SPAN, event_matches EVENT
// RECORD, manager_details S, manager_human_object M, manager_job_club PERSON OBJECT MODE, manager_records S,
// club_teams_manager S, human_attribute MANAGER INDEX, find_manager_record CONTAINER PERSON FIRST_TEAM,
// manager_record_current RECORD and jump_table_float_constant FLAGS A B C. A manager-link RECORD is one word
// of ten fields, A,B,C,X18,WANTED,SPAN,TYPE,KIND,BYTE,MASK (WANTED and TYPE may be negative). The terms
// answer signed decimals, event_cutoff_date the year then the day field, event_list_by_date its events
// blank-separated or `empty`, jump_table_float_constant a signed decimal or `none`.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader manager_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
