/*
 * Runs the ported routines behind the money term of a person's interest from port lines. The
 * lookup at the end maps a name to a reader, which parses the arguments and returns a closure that
 * makes the call later and formats its answer. The closures own their values, and one of them also
 * reports an argument that its routine may change.
 */
#include "finance_term_port_lines.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "interest27/native/club_finance_term.hpp"

namespace tessary::testkit::probe {

namespace {
namespace finance_term_lines {

namespace ported = interest27::native;

PortRun club_finance_nation(PortArguments& args, const PortScope& scope) {
    std::uint64_t contract = args.u64("a contract");
    std::int32_t state = args.i32("a state");
    std::int32_t score = args.i32("a score");
    // Without mutable the captured state would be const and the routine could not change it. The
    // change stays in this closure's copy.
    return [scope, contract, state, score]() mutable {
        const auto answer = ported::club_finance_nation(*scope.source, scope.context, contract, state, score);
        // The inner lambda copies state when it is created, so it has to come after the call; made
        // earlier, it would print the state that was passed in. The answer is the score, a space,
        // then the state.
        return port_answer(
            answer, [state](std::int32_t v) { return signed_decimal(v) + ' ' + signed_decimal(state); });
    };
}

PortRun finance_first_team(PortArguments& args, const PortScope& scope) {
    std::uint64_t finance = args.u64("a finance record");
    std::uint64_t club = args.u64("a club");
    return [scope, finance, club] {
        // An empty optional is a valid answer, written as none, and stays distinct from a team
        // address of 0, which goes through hex.
        return port_answer(ported::finance_first_team(*scope.source, finance, club),
                           [](std::optional<std::uint64_t> team) { return team ? hex(*team) : "none"; });
    };
}

PortRun rival_club_check(PortArguments& args, const PortScope& scope) {
    std::uint64_t other = args.u64("a club");
    std::uint64_t competition = args.u64("a competition");
    return [scope, other, competition] {
        return port_answer(ported::rival_club_check(*scope.source, scope.context, other, competition),
                           boolean);
    };
}

PortRun person_employer_club(PortArguments& args, const PortScope& scope) {
    std::uint64_t pv = args.u64("a person");
    return [scope, pv] {
        return port_answer(ported::person_employer_club(*scope.source, scope.context.module_base, pv), hex);
    };
}

PortRun person_job(PortArguments& args, const PortScope& scope) {
    std::uint64_t pv = args.u64("a person");
    return [scope, pv] { return port_answer(ported::person_job(*scope.source, pv), hex); };
}

const std::map<std::string_view, PortReader>& finance_term_readers() {
    static const std::map<std::string_view, PortReader> readers = {
        {"club_finance_nation", club_finance_nation},
        {"finance_first_team", finance_first_team},
        {"rival_club_check", rival_club_check},
        {"person_employer_club", person_employer_club},
        {"person_job", person_job},
    };
    return readers;
}

} // namespace finance_term_lines
} // namespace

PortReader finance_term_port_reader(std::string_view routine) {
    const auto& readers = finance_term_lines::finance_term_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
