#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the club interest inputs and rule G3's gate, on the ctx line's context:
// eval_club_interest_inputs CUR CONTRACT MODE FIFTH_ARGUMENT SEARCH_CONTEXT KNOWN,VALUE SCORE (the new
// score, then the state cell as the routine left it: known, value); g3_gate; g3_inputs (the record's
// fields as NAME=VALUE words in their order, `unread` for an input not read, lists by their length,
// dates as DAY/YEAR); person_current_team_club Q; person_job_team V; club_relation_list CLUB (each copy
// as TARGET:+0xa:+0xb:+0xc:+0xd, blank-separated, or `empty`).
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader interest_inputs_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
