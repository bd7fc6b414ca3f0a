#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the interest modifiers of relations, links, club moves, nation changes and
// nationality, the contract checks they are built from, rule G3's decision over its gathered inputs and its
// relation readers, and the small services beside them: the person's slot-0x1c8 call, the contract's kind
// by its slot 0x88, the contract clause walk and the contract's team-and-person grade (no answers are
// handed to the grade here: it runs its port). Each routine's arguments are those after the memory source,
// the module base and the evaluation context, in the routine's order; a routine taking an evaluation context
// runs on the ctx line's whole context, the clause walk with the production table's team score closure.
//
// scan_rule_list touches no memory: it takes the gathered inputs as words, PERSON CURRENT_NATION
// CLUB_NATION CLUB_STATE CURRENT_CLUB LIST_A LIST_B LIST_C CONTRACT CLUB, where a value the gatherer could
// not read is `unread`, a list is `unread`, `empty` or its copies joined by `/` (each TARGET:B0:B1:B2:B3,
// a byte 0 to 255 or -128 to -1), the person's list may also be `absent`, and CONTRACT is one word
// STATE,DATE,FLAGS,SECOND_DATE,USABLE,KIND,FIRST,SECOND,TODAY with dates as DAY:YEAR (TODAY may be
// `unread`); the states and yes-or-no inputs are the bytes the gatherer stores. It answers `value false`,
// `value true` or `value unread`. The relation readers answer a copy as TARGET:B0:B1:B2:B3 (bytes in
// decimal), collect_relations the copies joined by `/` or `empty`.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader modifier_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
