#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interest27/native/stage_queries.hpp"
#include "port_arguments.hpp"

// memory_probe's port lines for the stage queries: sub-stage classes and settings rules, the league stage's
// competition stage, the stage-kind switch, the live test and a team's competition record. Each routine's
// arguments are those after the memory source and the module base, in the routine's order:
// read_pointer_list ADDRESS LABEL, settings_rule_kind RULE, sub_stage_rule_460 SUB_STAGE,
// sub_stage_rule_4a8 SUB_STAGE, sub_stage_rule_4a0 SUB_STAGE, sub_stage_settings SUB_STAGE,
// sub_stage_kind_2f0 SUB_STAGE, sub_stage_slot_flag SUB_STAGE SLOT, league_stage_competition_stage
// LEAGUE_STAGE, stage_kind_jump STAGE, stage_live STAGE, team_competition_record TEAM COMPETITION
// STAGE_BYTE, stage_kind_excluded STAGE. A stage byte is a byte. Addresses are answered in hexadecimal,
// kinds and bytes as decimals, sub_stage_rule_4a0 as a signed decimal, tests as true or false;
// read_pointer_list answers the number of items, then each item in hexadecimal.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader stage_port_reader(std::string_view routine);

// A stage position record as the stage routines' port lines print it: first id, second id, entry (hex),
// value, kind, position and extra byte.
std::string stage_position_text(const interest27::native::StagePosition& record);

// A signed byte, given as a number from -128 to 127 (`what` names it in the complaint).
std::int8_t signed_byte(PortArguments& args, std::string_view what);

// A stage position record given as seven words in that order (the position a signed byte).
interest27::native::StagePosition stage_position_argument(PortArguments& args);

} // namespace tessary::testkit::probe
