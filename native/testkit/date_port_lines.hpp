#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the game's dates and ages, the evaluators' contract accessors, the
// contract's date and expiry test and the season phase. Each routine's arguments are those after the
// memory source and the module base, in the routine's order: read_game_date ADDRESS, read_person_dob P
// VARIANT, person_age_years P VARIANT DAY YEAR, whole_years_between DAY YEAR DAY YEAR, days_to_today
// ADDRESS, contract_clause_present CONTRACT TYPE, contract_byte_54, evaluator_contract_byte_57,
// evaluator_contract_byte_c3, contract_date, contract_date_unset, contract_byte_56, contract_date_dword and
// contract_expiry_near a CONTRACT, id_refs_release_check S, days_since_game_date DAY YEAR,
// date_year_day_math TODAY_DAY TODAY_YEAR START_DAY START_YEAR END_DAY END_YEAR AFTER CLOSING;
// read_game_today and read_today_date take nothing. A variant and the two flags are 0 or 1. Dates are
// answered as the day word then the year; whole_years_between's nothing as `none`; id_refs_release_check's
// pass as `none`.
//
// The evaluators' contract bytes evaluator_contract_byte_57 and evaluator_contract_byte_c3 stand beside the
// modifiers' contract_byte_57 and contract_byte_c3, which name a refused class by the bare slot label.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader date_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
