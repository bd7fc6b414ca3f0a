#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the interest evaluators' last routines: the manager level path with its
// competition tests and constant readers, the club links, the club switch and the competition-object
// dates, the club evaluator's hook adapters with the league stage callable, the candidate-offer path, the
// club-evaluator hooks and their readers, the club finance test, the evaluators' walks (no answers are
// handed to them here: they run as the ported routines do) and the contract-history ring hooks. Each
// routine's arguments are those after the memory source, the module base and the evaluation context, in
// the routine's order; a routine taking an evaluation context runs on the ctx line's whole context.
//
// manager_level_path takes the flag pair as one word VALIDITY,VALUE and the running value, and answers the
// new value followed by the pair as the routine left it (a refusal as any line's, its text only). ring_find
// names its predicate type_6, type_9, type_10, type_24, type_30, type_12_s2, type_41_s2, code_675 or
// second_code. The league stage callable's line, league_stage_dispatch, takes the way it is called (0 by
// reference, 1 by mutable reference, 2 by value), the team and the competition, and runs on the environment
// of the ctx line's context; walk_club_teams_objectives is handed that callable called by reference. Dates
// are answered as the day word then the year, lists as their elements (in order, blank-separated) or `empty`,
// a routine that passes as `none`, a stage record as FIRST_ID SECOND_ID ENTRY POSITION KIND TARGET.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader hook_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
