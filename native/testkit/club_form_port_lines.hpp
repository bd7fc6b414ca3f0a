#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the club-form and playing-style terms of a person's interest: the form term
// and its reads, and the vision-objective test with the attribute groups. Each routine's arguments are
// those after the memory source, the module base and the context, in the routine's order:
// club_relations_form OTHER_CLUB SCORE, club_form OBJECTIVE, competition_live SEASON,
// relation_target_club TARGET, getter_field_address OBJECT VBPTR_OFFSET FIELD_OFFSET, club_objective_test
// OTHER_CLUB SCORE, person_attribute_group PERSON, sum_person_attributes PERSON SCALED OFFSETS, the offsets
// one word joined by commas. Scores and form bytes are answered in decimal, addresses in hexadecimal,
// tests as true or false.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader club_form_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
