#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the team accessors and the person item lists. Each routine's arguments are
// those after the memory source and the module base, in the routine's order:
// accessor_team_competition_with_id CHECK_CURRENT COMPETITION TEAM ID (the accessors' form of
// team_competition_with_id, whose line the score's form keeps), competition_entry_flag_strict COMPETITION,
// team_season_check TEAM, date_add_days DAY_WORD YEAR DAYS (DAYS from -32768 to 32767),
// person_438_entries_check TABLE SUB_OBJECT, person_f8_items_check PERSON and global_f8_items_check PERSON;
// read_today_day_year takes nothing. A flag is 0 or 1. Dates are answered as the day then the year, a
// competition as its address or `none`, a pass as `none`.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader accessor_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
