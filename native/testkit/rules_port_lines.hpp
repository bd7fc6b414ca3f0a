#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the nation rules lookup, the competition season and stage rules, the
// helpers of the transfer window's club rules, the rules exemptions and the human-manager checks. Each
// routine's arguments are those after the memory source and the module base, in the routine's order:
// nation_default_rules NATION KIND, nation_club_rules NATION KIND, nation_club_flag OBJECT KIND,
// rules_slot KIND TABLE, rules_item_slot KIND TABLE; team_competition_rules TEAM COMPETITION WITH_LIST,
// stage_rules_lookup TEAM COMPETITION WITH_LIST, season_current_stage COMPETITION, season_state_check
// SEASON, season_kind_excluded SEASON, club_link_target CLUB; age_rule DAY YEAR PERSON TEAM COMPETITION
// UPPER LOWER SEASON_LIMIT, season_reference_date KIND NATION COMPETITION DAY YEAR, previous_day DAY YEAR,
// game_date_today, person_dob_date P4, clubs_related CLUB CLUB; rules_exempt PERSON CLUB,
// club_nation_lookup CLUB, relations_range PAIR, person_contract_for_club SUB_OBJECT CLUB,
// contract_slot_for_club HOLDER CLUB, contract_kind_vt88 CONTRACT, contract_c3_checked CONTRACT,
// contract_date_e8 CONTRACT, contract_vt90_rva CONTRACT, date_within_a_year DAY YEAR TODAY_DAY TODAY_YEAR,
// person_entry_index HOLDER SUB_OBJECT TEAM0, entry_key SLOT; team_human_manager TEAM, club_team0_manager
// CLUB, club_team0_has_manager CLUB, find_list_item HISTORY ID, manager_3b0_kind OBJECT,
// club_human_manager_check CLUB P8, manager_record_check HISTORY CLUB PERSON. A kind, a limit or an age is
// a byte, a flag 0 or 1. Addresses are answered in hexadecimal, kinds and bytes as decimals, dates as the
// day word then the year; team_competition_rules answers true or false, then the stage's three rule words
// (flags, word, rule list) in hexadecimal or `none`, stage_rules_lookup the three words or `none`,
// relations_range the begin and the count or `none`, find_list_item the list, its begin, the item's slot
// and the item or `none`.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader rules_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
