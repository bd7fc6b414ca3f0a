#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the club evaluator's own terms, on the ctx line's context:
// person_team_club B8, getter_object V A B, club_first_team_competition CLUB,
// cur_finance_flag_term PERSON CUR SCORE and contract_ring_term P CONTRACT SCORE (the score, then `applied`
// or `not_applied`; the ring term asks its codes of hook_jump_table), club_objectives_term PERSON CUR SCORE,
// human_manager_mode_term SCORE, k_times_c260 PERSON RVA and person_c260 PERSON.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader evaluator_terms_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
