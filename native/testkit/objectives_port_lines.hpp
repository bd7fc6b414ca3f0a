#pragma once

#include <string>
#include <string_view>

#include "interest27/native/evaluator_walks.hpp"
#include "port_arguments.hpp"

// memory_probe's port lines for the competition entry test and the club teams objectives term. Each
// routine's arguments are those after the memory source and the module base (the context for the entry),
// in the routine's order: competition_entry COMPETITION TEAM, team_current_competition TEAM TEAM_50,
// competition_entry_flag COMPETITION ALLOW_MISSING, club_level CLUB, stage_rank_compare KIND KIND,
// objective_matches_stage OBJECTIVE RECORD, objective_stage_bonus PERSON OBJECTIVE RECORD,
// club_teams_objectives_entry SCORE (on the ctx line's context, the league stage entry as its stage
// callable). A RECORD is a stage record as one word, its six fields joined by commas:
// FIRST_ID,SECOND_ID,ENTRY,POSITION,KIND,TARGET (the position and the target signed bytes). Tests are
// answered as true or false, addresses in hexadecimal, the flag, ranks and levels in decimal,
// objective_stage_bonus as whether it applies (true or false) and the value (0 when it does not apply).
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader objectives_port_reader(std::string_view routine);

// A stage record given as one word of six comma-joined fields in that order.
interest27::native::StageRecord stage_record_argument(PortArguments& args);

} // namespace tessary::testkit::probe
