#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the rules entry and the contract clauses term. Each routine's arguments are
// those after the memory source, the module base and the context (the ctx line's), in the routine's order:
// rules_entry CLUB, candidate_rules RULES CANDIDATE TEAM0, inherited_item_vector OBJECT DEPTH,
// list_has_kind3_item BEGIN END, vector_is_empty VECTOR, candidate_full_person CANDIDATE,
// nation_group_relation_rule CANDIDATE TEAM, nation_entry_rule RULES CANDIDATE NATION, contract_clauses
// CUR D E SCORE, contract_clause_term D E, clause_in_list BEGIN COUNT TYPE, current_club_flag CLUB,
// evaluated_club_first_team CLUB and person_byte_150 PERSON. The clauses term's squad-status estimate always
// refuses. A pointer (0 for none) is answered in hex, a score or a byte in decimal.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader rules_entry_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
