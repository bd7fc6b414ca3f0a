/*
 * Binds routine names to readers for the calls on objects of known classes, their slots and switch
 * tables, and staff selection. Many table entries are instances of the shared templates on_object,
 * on_based_object and on_plain_object, which take the routine and the printer of its answer as
 * template arguments. The other entries are the readers written out here, which take their
 * arguments first and return a closure that makes the call. known_class_port_reader looks a name
 * up in the table.
 */
#include "known_class_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include <fmt/format.h>

#include "interest27/native/known_class_call.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/staff_select/manager_link.hpp"
#include "interest27/staff_select/staff_select.hpp"

namespace tessary::testkit::probe {

namespace {
namespace known_class_lines {

namespace ported = interest27::native;
namespace selection = interest27::staff_select;

// Has one fixed signature so that it can be named as a printer among the table's template
// arguments.
std::string byte_value(std::uint8_t value) {
    return decimal(value);
}

// Zero padding gives each byte exactly two digits, so the byte at offset n starts at character 2n:
// bytes 0x0a and 0xff print as "0aff", and offset 0x10 starts at character 32. Without it a small
// byte would shift all that follow.
std::string record_bytes(const selection::ManagerLinkRecord& record) {
    std::string text;
    for (std::uint8_t byte : record.bytes())
        text += fmt::format("{:02x}", byte);
    return text;
}

// The scope arrives by reference, so the closure captures a copy, which stays valid after this
// reader has returned.
PortRun vtordisp_back(PortArguments& args, const PortScope& scope) {
    std::uint64_t address = args.u64("an address");
    return [scope, address] { return port_answer(ported::vtordisp_back(*scope.source, address), hex); };
}

// The label comes last on the line and is handed to the routine as a refusal, so the line itself
// chooses that text. The module base is not an argument; it is taken from the context.
PortRun virtual_slot_rva(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64("an object");
    std::uint64_t slot = args.u64("a slot offset");
    ported::Refusal label = args.label();
    return [scope, object, slot, label] {
        return port_answer(
            ported::virtual_slot_rva(*scope.source, object, slot, scope.context.module_base, label), hex);
    };
}

// Only the case index is given, since the routine is called without a table address;
// jump_table_case is the general form, where the line names the table too.
PortRun club_record_jump_table(PortArguments& args, const PortScope& scope) {
    std::uint32_t index = args.u32("a case index");
    return [scope, index] {
        return port_answer(ported::club_record_jump_table(*scope.source, scope.context.module_base, index),
                           hex);
    };
}

// The table is given as an RVA, not as an address in memory, and the module base is passed beside
// it. Table and index have different widths, 64 and 32 bits.
PortRun jump_table_case(PortArguments& args, const PortScope& scope) {
    std::uint64_t table = args.u64("a table RVA");
    std::uint32_t index = args.u32("an entry index");
    return [scope, table, index] {
        return port_answer(ported::jump_table_case(*scope.source, scope.context.module_base, table, index),
                           hex);
    };
}

// Both arguments are 64-bit addresses, so exchanging them would still compile; the person comes
// first on the line and in the call.
PortRun manager_link(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    std::uint64_t manager = args.u64("a manager");
    return [scope, person, manager] {
        return port_answer(selection::staff_select_manager_link(*scope.source, person, manager),
                           record_bytes);
    };
}

// The transparent comparator std::less<> lets find take a string_view directly; with the default
// comparator the lookup would need a std::string built from the name.
const std::map<std::string, PortReader, std::less<>>& known_class_readers() {
    // Each entry's printer has to accept the type its routine answers: hex for addresses and wide
    // fields, boolean for tests, byte_value for bytes. The text given in some entries names the
    // argument; entries without it use the template's default. Names must be unique, since a map
    // keeps only one entry for a key and drops the other without an error.
    static const std::map<std::string, PortReader, std::less<>> readers = {
        // The person and contract calls of the known classes.
        {"person_vcall_1c8", on_object<ported::person_vcall_1c8, hex>},
        {"person_vcall_230", on_object<ported::person_vcall_230, hex>},
        {"person_vcall_228", on_object<ported::person_vcall_228, hex>},
        {"person_vcall_5a0", on_object<ported::person_vcall_5a0, byte_value>},
        {"person_vcall_680", on_object<ported::person_vcall_680, hex>},
        {"person_vcall_4d0", on_object<ported::person_vcall_4d0, boolean>},
        {"person_vcall_3f0", on_object<ported::person_vcall_3f0, hex>},
        {"contract_vcall_88", on_object<ported::contract_vcall_88, boolean, "a contract">},
        {"contract_vcall_slots", on_object<ported::contract_vcall_slots, hex, "a person base">},
        // Slots, switch tables and teams.
        {"vtordisp_back", vtordisp_back},
        {"virtual_slot_rva", virtual_slot_rva},
        {"club_record_jump_table", club_record_jump_table},
        {"read_team_club", on_plain_object<ported::read_team_club, hex, "a team">},
        {"jump_table_case", jump_table_case},
        // The calls staff selection meets.
        {"person_vcall_1a8", on_based_object<ported::person_vcall_1a8, boolean, "an object">},
        {"person_vcall_508", on_based_object<ported::person_vcall_508, boolean, "an object">},
        {"person_vcall_658", on_based_object<ported::person_vcall_658, hex, "an object">},
        {"person_vcall_698", on_based_object<ported::person_vcall_698, hex, "an object">},
        {"person_vcall_6a0", on_based_object<ported::person_vcall_6a0, hex, "an object">},
        {"staff_select_ctx_field", on_based_object<selection::staff_select_ctx_field, hex, "an object">},
        {"contract_vcall_50", on_based_object<ported::contract_vcall_50, byte_value, "a contract">},
        {"contract_vcall_58", on_based_object<ported::contract_vcall_58, hex, "a contract">},
        {"contract_vcall_68", on_based_object<ported::contract_vcall_68, byte_value, "a contract">},
        {"staff_select_manager_link", manager_link},
        {"first_team_manager_check", on_based_object<selection::first_team_manager_check, boolean, "a club">},
    };
    return readers;
}

} // namespace known_class_lines
} // namespace

PortReader known_class_port_reader(std::string_view routine) {
    const auto& readers = known_class_lines::known_class_readers();
    auto found = readers.find(routine);
    // An unknown name gives null, not an error, so the caller must test the reader before calling
    // it.
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
