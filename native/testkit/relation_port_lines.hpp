#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the person links and relations term and the club record lookup:
// person_links_relations OTHER_CLUB CONTRACT SCORE (on the ctx line's whole context; 0 for no other club
// or contract), days_until_date DAY YEAR, club_record_lookup FORM RECORDS PERSON TEAM, record_kind FORM
// RECORD and record_lazy_value RECORD, where FORM is `manager` (the manager records' form, five record
// classes) or `slot19` (the club evaluator's slot-19 form, four). The term and the day count answer signed
// decimals, the lookup and the lazy value a pointer in hexadecimal, the kind a decimal byte.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader relation_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
