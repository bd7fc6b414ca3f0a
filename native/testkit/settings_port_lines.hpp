#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the stage-position routines of a league stage: the refinement of a cached
// record's kind and the record computed from a league sub-stage's settings. Each routine's arguments are
// those after the memory source and the module base, in the routine's order: position_kind_refinement
// RECORD STAGE TEAM, team_club_link_check TEAM RECORD, sub_stage_team_row SUB_STAGE TEAM,
// league_stage_settings_position LEAGUE_STAGE INDEX WITH_RECORD WITH_COUNT. A RECORD is one word, its
// fields joined by commas: FIRST_ID,SECOND_ID,ENTRY,VALUE,KIND,POSITION,EXTRA; an INDEX or a POSITION is
// a signed byte, WITH_RECORD and WITH_COUNT 0 or 1 (a default record and a count slot of 0 are handed in).
// The refinement and the check answer the record as they left it, its fields blank-separated (the entry
// in hexadecimal, the others in decimal); sub_stage_team_row answers the row in hexadecimal;
// league_stage_settings_position answers its byte, then the record or `none`, then the count or `none`.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader settings_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
