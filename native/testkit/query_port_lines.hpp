#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the shared club, team, nation and finance queries, the person accessors
// and the person records. Each routine's arguments are those after the memory source, the module base and
// the context, in the routine's order: club_team0_competition CLUB (the team then the competition, or
// `none`), global_table_lookup RVA INDEX, person_linked_to PERSON TARGET, record_list_score OBJECT CLUB
// COMPETITION NATION_ENTRY CONTINENT, own_club_nation SCORE, person_league_nation KIND STATE SCORE,
// collect_range BEGIN FIRST END LABEL (the items blank-separated or `empty`), person_current_team PERSON,
// evaluator_contract_kind CONTRACT (the evaluators' contract_kind), days_since_date DAY_WORD YEAR,
// club_policy_byte CLUB FIFTH_ARGUMENT, contract_flags_57 CONTRACT, person_record_lookup PERSON_BASE CLUB_A
// CLUB_B, record_jump_table PERSON CURRENT CLUB MODE FIFTH_ARGUMENT, record_jump_entry (the context's),
// person_team_field SUB_OBJECT, staff_contract_team SUB_OBJECT and staff_contract_vt50 CONTRACT.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader query_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
