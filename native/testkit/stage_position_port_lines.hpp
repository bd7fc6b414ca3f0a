#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for a league stage's position records and a team's stage position: the cache
// lookup, the position routine and its count, the scan of the stage above, the team's statistics object,
// the manager slot check, the team stage position with the club vision objective check, the best vision
// objective and its competition tests, the stage rule competition and the competition lookup by id. Each
// routine's arguments are those after the memory source and the module base, in the routine's order:
// stage_cache_slot STAGE INDEX WITH_RECORD WITH_COUNT, stage_position_record STAGE INDEX WITH_RECORD
// WITH_COUNT A5 TEAM, stage_position_count STAGE INDEX RECORD A5 TEAM, parent_stage_slot_scan STAGE LIMIT
// RECORD, team_stage_stats STAGE TEAM, team_manager_slot_check TEAM, stage_team_position STAGE INDEX
// RECORD A5 TEAM MODE, club_vision_objective_check TEAM CLUB STAGE RECORD LIMIT, vision_best_objective
// OBJECTIVES TEAM COMPETITION, objective_team_competition ID TEAM COMPETITION, objective_stage_competition
// ID COMPETITION, stage_rule_competition STAGE, competition_by_id ID. A RECORD is one word, its fields
// joined by commas: FIRST_ID,SECOND_ID,ENTRY,VALUE,KIND,POSITION,EXTRA; an INDEX, a LIMIT or a POSITION is
// a signed byte, WITH_RECORD and WITH_COUNT 0 or 1 (a default record and a count slot of 0 are handed in).
// A record is answered as the routine left it, its fields blank-separated (the entry in hexadecimal, the
// others in decimal); the lookups answer their byte, then the record or `none`, then the count or `none`;
// stage_position_count answers the count, then the record; addresses are answered in hexadecimal, tests as
// true or false.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader stage_position_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
