/*
 * Makes the rules and contract clause routines callable by name from a line of text.
 * rules_entry_port_reader finds the reader, which reads the arguments and returns a closure over
 * copies of them; calling the closure runs the ported routine and formats its answer. Yes-or-no
 * rules go out through boolean, pointers through hex and the clause terms through signed_decimal.
 */
#include "rules_entry_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/native/contract_clauses.hpp"
#include "interest27/native/rules_entry.hpp"

namespace tessary::testkit::probe {

namespace {
namespace rules_entry_lines {

namespace ported = interest27::native;

// Rules object, candidate and first team are all 64-bit, so a swap would compile; the line and the
// ported call use the same order.
PortRun candidate_rules(PortArguments& args, const PortScope& scope) {
    std::uint64_t rules = args.u64("a rules object");
    std::uint64_t candidate = args.u64("a candidate");
    std::uint64_t team0 = args.u64("a first team");
    return [scope, rules, candidate, team0] {
        return port_answer(ported::candidate_rules(*scope.source, scope.context, rules, candidate, team0),
                           boolean);
    };
}

// The depth is the caller's choice, read as an unsigned 32-bit number and passed on without a
// limit being set here.
PortRun inherited_item_vector(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64("an object");
    std::uint32_t depth = args.u32("a depth");
    return [scope, object, depth] {
        return port_answer(ported::inherited_item_vector(*scope.source, object, depth), hex);
    };
}

// The second number is an end, not a length. clause_in_list below looks alike but takes a count,
// so the same pair of numbers does not describe the same list to both.
PortRun list_has_kind3_item(PortArguments& args, const PortScope& scope) {
    std::uint64_t begin = args.u64("a begin");
    std::uint64_t end = args.u64("an end");
    return [scope, begin, end] {
        return port_answer(ported::list_has_kind3_item(*scope.source, begin, end), boolean);
    };
}

PortRun nation_entry_rule(PortArguments& args, const PortScope& scope) {
    std::uint64_t rules = args.u64("a rules object");
    std::uint64_t candidate = args.u64("a candidate");
    std::uint64_t nation = args.u64("a nation");
    return [scope, rules, candidate, nation] {
        return port_answer(ported::nation_entry_rule(*scope.source, scope.context, rules, candidate, nation),
                           boolean);
    };
}

// The squad estimator is not chosen by the line: it is always the one from
// refusing_squad_estimator(). It sits between e and the score in the call, although the score is
// read straight after e. As a temporary it lives until the whole return expression is done, so the
// routine can use it throughout the call.
PortRun contract_clauses(PortArguments& args, const PortScope& scope) {
    std::uint64_t cur = args.u64("a current club");
    std::uint8_t d = args.u8("a level byte d");
    std::uint8_t e = args.u8("a level byte e");
    std::int32_t score = args.i32("a score");
    return [scope, cur, d, e, score] {
        return port_answer(ported::contract_clauses(*scope.source, scope.context, cur, d, e,
                                                    ported::refusing_squad_estimator(), score),
                           signed_decimal);
    };
}

// Takes the same two level bytes and the same estimator as contract_clauses, but no current club
// and no score.
PortRun contract_clause_term(PortArguments& args, const PortScope& scope) {
    std::uint8_t d = args.u8("a level byte d");
    std::uint8_t e = args.u8("a level byte e");
    return [scope, d, e] {
        return port_answer(ported::contract_clause_term(*scope.source, scope.context, d, e,
                                                        ported::refusing_squad_estimator()),
                           signed_decimal);
    };
}

// The type is a single byte, read after the count and compared with nothing here; the search
// itself is the ported routine's.
PortRun clause_in_list(PortArguments& args, const PortScope& scope) {
    std::uint64_t begin = args.u64("a begin");
    std::uint64_t count = args.u64("a count");
    std::uint8_t type = args.u8("a clause type");
    return [scope, begin, count, type] {
        return port_answer(ported::clause_in_list(*scope.source, begin, count, type), boolean);
    };
}

// A new routine needs an entry here to be found by name. If its arguments fit one of the
// templates, the entry alone is enough; otherwise it also needs a reader above. The formatter in
// an entry has to accept what the routine returns.
const std::map<std::string, PortReader, std::less<>>& rules_entry_readers() {
    static const std::map<std::string, PortReader, std::less<>> readers = {
        // The rules entry and the candidate rules.
        {"rules_entry", on_context_object<ported::rules_entry, boolean, "a club">},
        {"candidate_rules", candidate_rules},
        {"inherited_item_vector", inherited_item_vector},
        {"list_has_kind3_item", list_has_kind3_item},
        {"vector_is_empty", on_plain_object<ported::vector_is_empty, boolean, "a vector">},
        {"candidate_full_person", on_based_object<ported::candidate_full_person, hex, "a candidate">},
        {"nation_group_relation_rule", on_pair<ported::nation_group_relation_rule, "a candidate", "a team">},
        {"nation_entry_rule", nation_entry_rule},
        // The contract clauses term.
        {"contract_clauses", contract_clauses},
        {"contract_clause_term", contract_clause_term},
        {"clause_in_list", clause_in_list},
        {"current_club_flag", on_plain_object<ported::current_club_flag, boolean, "a club">},
        {"evaluated_club_first_team", on_plain_object<ported::evaluated_club_first_team, hex, "a club">},
        {"person_byte_150", on_based_object<ported::person_byte_150, decimal, "a person">},
    };
    return readers;
}

} // namespace rules_entry_lines
} // namespace

PortReader rules_entry_port_reader(std::string_view routine) {
    const auto& readers = rules_entry_lines::rules_entry_readers();
    auto found = readers.find(routine);
    // The reader is returned by value, and the caller has to test it for null before calling it.
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
