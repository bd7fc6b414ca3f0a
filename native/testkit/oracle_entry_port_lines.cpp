/*
 * Offers three ports that take nothing from the line: their inputs are the scope's memory source
 * and evaluation context. Each reader only wraps its port in a closure, so the port runs when the
 * closure is called, and a table finds the readers by name.
 */
#include "oracle_entry_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/native/oracle_entry.hpp"

namespace tessary::testkit::probe {

namespace {
namespace oracle_entry_lines {

namespace ported = interest27::native;

// The lowest outcome is tested first and gets a word of its own, so it cannot be mistaken for a
// numeric score; value() is asked only of the others.
std::string outcome_text(ported::ScoreOutcome outcome) {
    return outcome.is_lowest() ? "lowest" : signed_decimal(outcome.value());
}

std::string score_text(std::int32_t v) {
    return signed_decimal(v);
}

PortRun club_teams_links(PortArguments&, const PortScope& scope) {
    return
        [scope] { return port_answer(ported::club_teams_links(*scope.source, scope.context), outcome_text); };
}

PortRun person_contract_walk(PortArguments&, const PortScope& scope) {
    return [scope] {
        return port_answer(ported::person_contract_walk(*scope.source, scope.context), score_text);
    };
}

PortRun player_part_rows_check(PortArguments&, const PortScope& scope) {
    return [scope] {
        return port_answer(ported::player_part_rows_check(*scope.source, scope.context), score_text);
    };
}

const std::map<std::string_view, PortReader>& oracle_entry_readers() {
    static const std::map<std::string_view, PortReader> readers = {
        {"club_teams_links", club_teams_links},
        {"person_contract_walk", person_contract_walk},
        {"player_part_rows_check", player_part_rows_check},
    };
    return readers;
}

} // namespace oracle_entry_lines
} // namespace

PortReader oracle_entry_port_reader(std::string_view routine) {
    const auto& readers = oracle_entry_lines::oracle_entry_readers();
    // An exact match of the name; an unknown one ends in null.
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
