#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the oracle's entry into SCORE, on the ctx line's context: club_teams_links
// (answers `value lowest` or `value N`), person_contract_walk and player_part_rows_check (each answers a
// score). The walk hands over to the evaluators with their production tables; under `interpreter on`, a
// walk that stops makes club_teams_links ask the interpreter.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader oracle_entry_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
