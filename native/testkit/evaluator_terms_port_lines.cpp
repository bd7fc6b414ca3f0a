/*
 * Links the names of the club evaluator's terms to code that reads their arguments, calls the
 * ported routine on the scope's memory source and writes the result as text. Arguments are read at
 * once, while the call waits in a returned closure that owns copies of them. Routines that need
 * one object or just a score come from shared templates; the others have a reader here. Results
 * are written as hex, as signed decimal, or as a score with a word telling whether it was applied.
 */
#include "evaluator_terms_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/native/club_evaluator_terms.hpp"
#include "interest27/native/hook_adapters.hpp"

namespace tessary::testkit::probe {

namespace {
namespace evaluator_terms_lines {

namespace ported = interest27::native;

// The word separates a term that applied from one that did not when the score is the same: -5
// gives "-5 applied" or "-5 not_applied".
std::string applied_score(ported::AppliedScore answer) {
    return signed_decimal(answer.score) + (answer.applied ? " applied" : " not_applied");
}

PortRun getter_object(PortArguments& args, const PortScope& scope) {
    std::uint64_t v = args.u64("an object");
    // Both offsets carry the same wording, so only their order on the line tells a from b.
    std::uint64_t a = args.u64("an offset");
    std::uint64_t b = args.u64("an offset");
    return [scope, v, a, b] { return port_answer(ported::getter_object(*scope.source, v, a, b), hex); };
}

PortRun cur_finance_flag_term(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    std::uint64_t current = args.u64("a club");
    std::int32_t score = args.i32("a score");
    return [scope, person, current, score] {
        return port_answer(
            ported::cur_finance_flag_term(*scope.source, scope.context.module_base, person, current, score),
            applied_score);
    };
}

// Takes the same three arguments as cur_finance_flag_term, but the routine returns a bare score,
// so the answer has no applied word.
PortRun club_objectives_term(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    std::uint64_t current = args.u64("a club");
    std::int32_t score = args.i32("a score");
    return [scope, person, current, score] {
        return port_answer(
            ported::club_objectives_term(*scope.source, scope.context.module_base, person, current, score),
            signed_decimal);
    };
}

PortRun contract_ring_term(PortArguments& args, const PortScope& scope) {
    std::uint64_t p = args.u64("a person base");
    std::uint64_t contract = args.u64("a contract");
    std::int32_t score = args.i32("a score");
    return [scope, p, contract, score] {
        // This routine takes the whole context, where the other readers here pass at most its
        // module base, and it gets its jump table as an argument.
        return port_answer(ported::contract_ring_term(*scope.source, scope.context, ported::hook_jump_table,
                                                      p, contract, score),
                           applied_score);
    };
}

PortRun k_times_c260(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    std::uint64_t rva = args.u64("an RVA");
    return [scope, person, rva] {
        return port_answer(ported::k_times_c260(*scope.source, scope.context.module_base, person, rva),
                           signed_decimal);
    };
}

std::string signed_value(std::int32_t value) {
    return signed_decimal(value);
}

// A routine can be reached only through its entry here; for a name without one the lookup below
// returns null.
const std::map<std::string_view, PortReader>& evaluator_terms_readers() {
    static const std::map<std::string_view, PortReader> readers = {
        {"person_team_club", on_based_object<ported::person_team_club, hex, "a person base">},
        {"getter_object", getter_object},
        {"club_first_team_competition", on_plain_object<ported::club_first_team_competition, hex, "a club">},
        {"cur_finance_flag_term", cur_finance_flag_term},
        {"club_objectives_term", club_objectives_term},
        {"human_manager_mode_term", on_score<ported::human_manager_mode_term>},
        {"contract_ring_term", contract_ring_term},
        {"k_times_c260", k_times_c260},
        {"person_c260", on_plain_object<ported::person_c260, signed_value, "a person">},
    };
    return readers;
}

} // namespace evaluator_terms_lines
} // namespace

PortReader evaluator_terms_port_reader(std::string_view routine) {
    const auto& readers = evaluator_terms_lines::evaluator_terms_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
