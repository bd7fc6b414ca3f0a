#pragma once

#include <string_view>

#include "port_arguments.hpp"

// memory_probe's port lines for the known-class calls: the person calls person_vcall_1c8,
// person_vcall_230, person_vcall_228, person_vcall_5a0, person_vcall_680, person_vcall_4d0 and
// person_vcall_3f0 (a person sub-object), contract_vcall_88 (a contract), contract_vcall_slots (a person
// base), vtordisp_back (an address), virtual_slot_rva (OBJECT SLOT LABEL), club_record_jump_table (a case
// index), read_team_club (a team), jump_table_case (TABLE_RVA INDEX), the calls staff selection meets
// person_vcall_1a8, person_vcall_508, person_vcall_658, person_vcall_698, person_vcall_6a0,
// staff_select_ctx_field (an object), contract_vcall_50, contract_vcall_58, contract_vcall_68 (a
// contract), staff_select_manager_link (PERSON MANAGER) and first_team_manager_check (a club). Addresses,
// RVAs and 64-bit fields are answered in hexadecimal, bytes in decimal, tests as true or false; the
// manager-link record as its 0x2b bytes in game memory, two hexadecimal digits each, from +0x0 on.
namespace tessary::testkit::probe {

// The reader of the routine of that name, or null when none of these routines has that name.
PortReader known_class_port_reader(std::string_view routine);

} // namespace tessary::testkit::probe
