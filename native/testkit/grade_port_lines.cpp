/*
 * Gives the probe its lines for contract grades, competitions and the loan term. A name is looked
 * up in a static table, the reader found there takes the line's words in order, and the closure it
 * returns later runs the routine and formats the result. Two routines have readers of their own;
 * the rest use shared templates.
 */
#include "grade_port_lines.hpp"

#include <cstdint>
#include <functional>
#include <map>

#include "interest27/native/contract_grades.hpp"
#include "interest27/native/loan_term.hpp"

namespace tessary::testkit::probe {

namespace {
namespace grade_lines {

namespace ported = interest27::native;

// The words keep the routine's order, with the byte between the two addresses. The flag is
// separate from the competition, so a line can pair an address with either setting.
PortRun other_club_competition(PortArguments& args, const PortScope& scope) {
    std::uint64_t other_club = args.u64("an other club");
    std::uint8_t fifth = args.u8("a fifth argument");
    std::uint64_t other_comp = args.u64("a competition");
    bool comp_known = args.boolean("a known-competition flag");
    return [scope, other_club, fifth, other_comp, comp_known] {
        return port_answer(ported::other_club_competition(*scope.source, scope.context, other_club, fifth,
                                                          other_comp, comp_known),
                           hex);
    };
}

// Person comes before club; both are 64-bit, so a swap would compile.
PortRun under_22_check(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    std::uint64_t club = args.u64("a club");
    return [scope, person, club] {
        return port_answer(ported::under_22_check(*scope.source, scope.context, person, club), boolean);
    };
}

// An unqualified name here, such as under_22_check, is the reader; the routine itself needs the
// ported:: prefix.
const std::map<std::string_view, PortReader, std::less<>>& grade_readers() {
    static const std::map<std::string_view, PortReader, std::less<>> readers = {
        {"other_club_competition", other_club_competition},
        {"contract_grade", on_context_object<ported::contract_grade, decimal, "a contract">},
        {"contract_person_grade", on_context_object<ported::contract_person_grade, decimal, "a contract">},
        {"under_22_check", under_22_check},
        {"competition_in_season", on_based_object<ported::competition_in_season, boolean, "a competition">},
        {"team_best_competition", on_plain_object<ported::team_best_competition, hex, "a team">},
        {"loan_contract_block", on_score<ported::loan_contract_block>},
    };
    return readers;
}

} // namespace grade_lines
} // namespace

// An unknown name gives null, which callers must test for.
PortReader grade_port_reader(std::string_view routine) {
    const auto& readers = grade_lines::grade_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
