/*
 * Turns script lines for the bonus-entry routines into runs. A reader takes the line's arguments
 * at once and returns a closure; the ported routine is called only when that closure runs, and
 * port_answer turns its result into text. bonus_port_reader picks the reader by routine name.
 */
#include "bonus_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/native/club_bonus_entries.hpp"

namespace tessary::testkit::probe {

namespace {
namespace bonus_lines {

namespace ported = interest27::native;

// The arguments are read in the order they stand on the line, contract then score. The closure
// holds copies of them and of the scope because it runs after this reader has returned.
PortRun contract_bonus_entry(PortArguments& args, const PortScope& scope) {
    std::uint64_t contract = args.u64("a contract");
    std::int32_t score = args.i32("a score");
    return [scope, contract, score] {
        return port_answer(ported::contract_bonus_entry(*scope.source, scope.context, contract, score),
                           [](std::int32_t v) { return signed_decimal(v); });
    };
}

PortRun cur_club_bonus_entry(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::int32_t score = args.i32("a score");
    return [scope, club, score] {
        return port_answer(ported::cur_club_bonus_entry(*scope.source, scope.context, club, score),
                           [](std::int32_t v) { return signed_decimal(v); });
    };
}

PortRun contract_inputs_bonus_entry(PortArguments& args, const PortScope& scope) {
    std::int32_t score = args.i32("a score");
    return [scope, score] {
        return port_answer(ported::contract_inputs_bonus_entry(*scope.source, scope.context, score),
                           [](std::int32_t v) { return signed_decimal(v); });
    };
}

// Unlike the other three, this routine needs no context, and its answer is printed in hexadecimal.
PortRun club_team0_current_competition(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    return [scope, club] {
        return port_answer(ported::club_team0_current_competition(*scope.source, club), hex);
    };
}

const std::map<std::string_view, PortReader>& bonus_readers() {
    static const std::map<std::string_view, PortReader> readers = {
        {"contract_bonus_entry", contract_bonus_entry},
        {"cur_club_bonus_entry", cur_club_bonus_entry},
        {"contract_inputs_bonus_entry", contract_inputs_bonus_entry},
        {"club_team0_current_competition", club_team0_current_competition},
    };
    return readers;
}

} // namespace bonus_lines
} // namespace

// Names match exactly; null leaves the caller free to try another table.
PortReader bonus_port_reader(std::string_view routine) {
    const auto& readers = bonus_lines::bonus_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
