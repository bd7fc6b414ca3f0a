/*
 * Turns a routine's name into a reader, which parses that routine's arguments and returns a run
 * that calls the ported code later. Parsing happens at once and the calculation only when the run
 * is invoked. The runs capture the scope and the parsed numbers by value, so they keep no
 * reference to the argument reader.
 */
#include "team_contract_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/native/club_team_contract.hpp"

namespace tessary::testkit::probe {

namespace {
namespace team_contract_lines {

namespace ported = interest27::native;

std::string score_text(std::int32_t value) {
    return signed_decimal(value);
}

// Arguments are read into locals one statement at a time because C++ leaves the evaluation order
// of call arguments open; reading them inside the call could swap club and contract.
PortRun club_team_contract(PortArguments& args, const PortScope& scope) {
    std::uint64_t other_club = args.u64("another club");
    std::uint64_t contract = args.u64("a contract");
    return [scope, other_club, contract] {
        return port_answer(ported::club_team_contract(*scope.source, scope.context, other_club, contract),
                           score_text);
    };
}

PortRun club_rating_vs_requirement(PortArguments& args, const PortScope& scope) {
    std::uint64_t contract = args.u64("a contract");
    return [scope, contract] {
        return port_answer(ported::club_rating_vs_requirement(*scope.source, scope.context, contract),
                           boolean);
    };
}

PortRun club_policy_gate(PortArguments& args, const PortScope& scope) {
    std::uint64_t contract = args.u64("a contract");
    return [scope, contract] {
        return port_answer(ported::club_policy_gate(*scope.source, scope.context, contract), score_text);
    };
}

// Takes no arguments of its own, but keeps the parameter so that it fits the reader table.
PortRun team_contract_entry(PortArguments&, const PortScope& scope) {
    return [scope] {
        return port_answer(ported::team_contract_entry(*scope.source, scope.context), score_text);
    };
}

// The keys are views of string literals, which live as long as the program.
const std::map<std::string_view, PortReader>& team_contract_readers() {
    static const std::map<std::string_view, PortReader> readers = {
        {"club_team_contract", club_team_contract},
        {"club_rating_vs_requirement", club_rating_vs_requirement},
        {"club_policy_gate", club_policy_gate},
        {"team_contract_entry", team_contract_entry},
    };
    return readers;
}

} // namespace team_contract_lines
} // namespace

PortReader team_contract_port_reader(std::string_view routine) {
    const auto& readers = team_contract_lines::team_contract_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
