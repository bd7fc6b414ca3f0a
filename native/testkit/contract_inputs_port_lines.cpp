/*
 * Gives the contract input checks their probe lines. The two checks that depend on the transfer
 * window receive the window test as an argument, together with the whole context; the contract's
 * club and the pair check need one address each and use a shared reader template. Words are parsed
 * when the line is read, and the checks run later, inside the returned PortRun.
 */
#include "contract_inputs_port_lines.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "interest27/native/oracle_contract_inputs.hpp"
#include "interest27/native/transfer_window.hpp"

namespace tessary::testkit::probe {

namespace {
namespace contract_inputs_lines {

namespace ported = interest27::native;

PortRun oracle_contract_inputs(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    return [scope, person] {
        // The window test is passed as a function, so the routine decides whether and when to call
        // it.
        return port_answer(ported::oracle_contract_inputs(*scope.source, scope.context, person,
                                                          ported::transfer_window_check),
                           boolean);
    };
}

PortRun contract_club_gate(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    // Read as one byte and passed on unchanged, after the person.
    std::uint8_t v = args.u8("a table byte");
    return [scope, person, v] {
        return port_answer(ported::contract_club_gate(*scope.source, scope.context, person, v,
                                                      ported::transfer_window_check),
                           boolean);
    };
}

// The keys are std::string, so the lookup by string_view relies on std::less<>, which compares the
// two types directly; with the default comparator find would not accept the view.
const std::map<std::string, PortReader, std::less<>>& contract_inputs_readers() {
    static const std::map<std::string, PortReader, std::less<>> readers = {
        {"oracle_contract_inputs", oracle_contract_inputs},
        {"contract_club_gate", contract_club_gate},
        {"contract_team_club", on_plain_object<ported::contract_team_club, hex_or_none, "a contract">},
        {"c_f8_pair_check", on_plain_object<ported::c_f8_pair_check, nothing, "a person">},
    };
    return readers;
}

} // namespace contract_inputs_lines
} // namespace

PortReader contract_inputs_port_reader(std::string_view routine) {
    const auto& readers = contract_inputs_lines::contract_inputs_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
