#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the transfer window and its club rules. Each routine's arguments are those
// after the memory source and the module base, in the routine's order: transfer_window DAY YEAR CLUB PERSON
// HOLDER, transfer_window_check CLUB PERSON HOLDER (at the ctx line's day and year), transfer_window_today
// CLUB PERSON, registration_entry_window CLUB V TEAM COMPETITION FIRST_PASS ENTRY, registration_entry_flag
// ENTRY, window_club_rules DAY YEAR PERSON TEAM RULE_LIST KIND FLAGS COMPETITION, person_links P4,
// person_current_club P4 and person_contract_holder P4 TABLE BELOW. HOLDER is 0 for the club's own, a kind
// a byte, a flag 0 or 1. Answers are true or false, addresses in hexadecimal, person_links the begin and
// the count or `none`.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader window_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
