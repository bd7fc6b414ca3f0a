#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the club evaluator's contract term of a person under contract and the
// routines it reads, on the ctx line's context (its MODE is the level byte e, its CLUB_LEVEL the byte d):
// eval_person_contract CUR CONTRACT SCORE, eval_contract_team_k D CONTRACT E, youth_test PERSON CLUB,
// clause_list_has_type BEGIN COUNT TYPE, current_club_counts CLUB, ring_item_choice LEVEL ITEM GRADE
// (answers the choice, a blank and the level as the routine left it; under the choices line's oracle),
// squad_status_estimate TEAM (the production rater operations), contract_57_bits_0_3 CONTRACT,
// contract_level_byte_54 CONTRACT, global_f32 RVA, context_person_age, and team_current_competition_read
// TEAM (the team's own +0x58, else +0x50; the line team_current_competition is the objectives term's form,
// which is handed the +0x50). The contract's grade eval_contract_team_person and contract_level are the
// modifier lines'.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader person_contract_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
