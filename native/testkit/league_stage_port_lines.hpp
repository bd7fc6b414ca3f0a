#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the league stage entry's own routines: the stage's statistics object, the
// sub-stage search, the sweep of a team record's places and the league stage callable (the entry itself is
// the hook routines' league_stage_entry DAY YEAR TEAM COMPETITION). Each routine's arguments are those
// after the memory source and the module base, in the routine's order: stage_stats_object STAGE
// COMPETITION, sub_stage_object_search STAGE, record_position_sweep STAGE RECORD PACKED MID A5 TEAM
// WITH_COUNT, league_stage_callback DAY YEAR TEAM COMPETITION (the callable built from the day and year,
// then called with the team and competition). MID is a signed byte, WITH_COUNT 0 or 1 (a count slot of 0
// is handed in). Addresses are answered in hexadecimal; sub_stage_object_search answers its byte, then the
// competition; record_position_sweep answers `done`, then the count slot or `none`; league_stage_callback
// answers the stage record's first id, second id, entry (hexadecimal), position, kind and target.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader league_stage_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
