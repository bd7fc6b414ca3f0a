/*
 * Turns a routine's name into something that can be run from a line of text. query_port_reader
 * finds the name in the table that query_readers builds, and the reader found there takes its
 * arguments from PortArguments at once. It hands back a closure that, when called, runs the ported
 * routine and gives the result to port_answer with a formatter. The hand-written readers capture
 * by value, because args and scope are only references and the closure runs after the reader has
 * returned.
 */
#include "query_port_lines.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/person_accessors.hpp"
#include "interest27/native/person_records.hpp"
#include "interest27/native/shared_queries.hpp"

namespace tessary::testkit::probe {

namespace {
namespace query_lines {

namespace ported = interest27::native;

// An empty optional is printed as a word of its own, so a lookup that found no pair still gives a
// readable value.
std::string team_competition(std::optional<ported::TeamCompetition> value) {
    return value ? hex(value->team) + " " + hex(value->competition) : "none";
}

// Formats collect_range's result. An empty vector gets its own word, since joining nothing would
// print as an empty string.
std::string items(const std::vector<std::uint64_t>& values) {
    if (values.empty()) return "empty";
    std::string text;
    // The blank goes before a value only once text holds something, so three values are joined by
    // two blanks with none at the end.
    for (std::uint64_t value : values)
        text += (text.empty() ? "" : " ") + hex(value);
    return text;
}

PortRun club_team0_competition(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    return [scope, club] {
        return port_answer(ported::club_team0_competition(*scope.source, club), team_competition);
    };
}

// The RVA is passed beside the module base and is not added to it here. The index is read as a
// signed 32-bit number.
PortRun global_table_lookup(PortArguments& args, const PortScope& scope) {
    std::uint64_t rva = args.u64("a global's RVA");
    std::int32_t index = args.i32("an index");
    return [scope, rva, index] {
        return port_answer(ported::global_table_lookup(*scope.source, scope.context.module_base, rva, index),
                           hex_or_none);
    };
}

PortRun person_linked_to(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person object");
    std::uint64_t target = args.u64("a target");
    return [scope, person, target] {
        return port_answer(ported::person_linked_to(*scope.source, person, target), boolean);
    };
}

// The reads are separate statements because C++ does not fix the order in which a call's arguments
// are evaluated; folded into the call below, they could take the numbers in another order. All
// five are 64-bit, so the compiler would not notice two that changed places.
PortRun record_list_score(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64("an object");
    std::uint64_t club = args.u64("a club");
    std::uint64_t competition = args.u64("a competition");
    std::uint64_t entry = args.u64("a nation entry");
    std::uint64_t continent = args.u64("a continent");
    // Capturing with = copies scope as well, although it is a reference: the closure holds the
    // object, not the reference.
    return [=] {
        return port_answer(ported::record_list_score(*scope.source, scope.context.module_base, object, club,
                                                     competition, entry, continent),
                           signed_decimal);
    };
}

PortRun person_league_nation(PortArguments& args, const PortScope& scope) {
    std::uint8_t kind = args.u8("a kind");
    std::int32_t state = args.i32("a state value");
    std::int32_t score = args.i32("a score");
    return [=] {
        return port_answer(ported::person_league_nation(*scope.source, scope.context, kind, state, score),
                           signed_decimal);
    };
}

// Only begin is a pointer; first and end are indexes, though all three have the same type. Their
// order is not checked here, so collect_range gets them as they were read.
PortRun collect_range(PortArguments& args, const PortScope& scope) {
    std::uint64_t begin = args.u64("a begin pointer");
    std::uint64_t first = args.u64("a first index");
    std::uint64_t end = args.u64("an end index");
    ported::Refusal label = args.label();
    return [=] { return port_answer(ported::collect_range(*scope.source, begin, first, end, label), items); };
}

PortRun person_current_team(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    return [scope, person] {
        return port_answer(ported::person_current_team(*scope.source, person, scope.context.module_base),
                           hex);
    };
}

// The routine called is contract_kind in the ported evaluator namespace, so the name in the table
// is not the one to search for there.
PortRun evaluator_contract_kind(PortArguments& args, const PortScope& scope) {
    std::uint64_t contract = args.u64("a contract");
    return [scope, contract] {
        return port_answer(
            ported::evaluator::contract_kind(*scope.source, contract, scope.context.module_base), decimal);
    };
}

PortRun days_since_date(PortArguments& args, const PortScope& scope) {
    std::uint16_t day = args.u16("a day word");
    std::uint16_t year = args.u16("a year");
    return [scope, day, year] {
        return port_answer(ported::days_since_date(*scope.source, scope.context.module_base, day, year),
                           signed_decimal);
    };
}

// The name fifth does not give the value's place in this call, where it comes fourth, after the
// source, the module base and the club.
PortRun club_policy_byte(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint8_t fifth = args.u8("a fifth argument");
    return [scope, club, fifth] {
        return port_answer(ported::club_policy_byte(*scope.source, scope.context.module_base, club, fifth),
                           decimal);
    };
}

PortRun contract_flags_57(PortArguments& args, const PortScope& scope) {
    std::uint64_t contract = args.u64("a contract");
    return [scope, contract] {
        return port_answer(ported::contract_flags_57(*scope.source, contract, scope.context.module_base),
                           decimal);
    };
}

PortRun person_record_lookup(PortArguments& args, const PortScope& scope) {
    std::uint64_t base = args.u64("a person base");
    std::uint64_t club_a = args.u64("a club");
    std::uint64_t club_b = args.u64("a second club");
    return [=] {
        return port_answer(
            ported::person_record_lookup(*scope.source, scope.context.module_base, base, club_a, club_b),
            hex);
    };
}

PortRun record_jump_table(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    std::uint64_t current = args.u64("a current club");
    std::uint64_t club = args.u64("a club");
    std::uint8_t mode = args.u8("a mode");
    std::uint8_t fifth = args.u8("a fifth argument");
    return [=] {
        return port_answer(ported::record_jump_table(*scope.source, scope.context.module_base, person,
                                                     current, club, mode, fifth),
                           signed_decimal);
    };
}

// The unnamed parameter keeps the signature the table needs; the line supplies no argument, and
// the routine works from the scope's source and context.
PortRun record_jump_entry(PortArguments&, const PortScope& scope) {
    return [scope] {
        return port_answer(ported::record_jump_entry(*scope.source, scope.context), signed_decimal);
    };
}

// The local static is built on the first call and kept until the program ends. An unqualified name
// in the table is the reader above, not the ported routine of the same name, which needs the
// ported prefix. Routines of a common shape get a template instance instead of a reader of their
// own.
const std::map<std::string, PortReader, std::less<>>& query_readers() {
    static const std::map<std::string, PortReader, std::less<>> readers = {
        // The shared queries.
        {"club_team0_competition", club_team0_competition},
        {"global_table_lookup", global_table_lookup},
        {"person_linked_to", person_linked_to},
        {"record_list_score", record_list_score},
        {"own_club_nation", on_score<ported::own_club_nation>},
        {"person_league_nation", person_league_nation},
        {"collect_range", collect_range},
        // The person accessors.
        {"person_current_team", person_current_team},
        {"evaluator_contract_kind", evaluator_contract_kind},
        {"days_since_date", days_since_date},
        {"club_policy_byte", club_policy_byte},
        {"contract_flags_57", contract_flags_57},
        // The person records.
        {"person_record_lookup", person_record_lookup},
        {"record_jump_table", record_jump_table},
        {"record_jump_entry", record_jump_entry},
        {"person_team_field", on_based_object<ported::person_team_field, hex, "a person sub-object">},
        {"staff_contract_team", on_based_object<ported::staff_contract_team, hex, "a person sub-object">},
        {"staff_contract_vt50", on_based_object<ported::staff_contract_vt50, hex, "a staff contract">},
    };
    return readers;
}

} // namespace query_lines
} // namespace

PortReader query_port_reader(std::string_view routine) {
    const auto& readers = query_lines::query_readers();
    // The keys are std::string, and std::less<> lets find compare them with a string_view
    // directly. With the default comparator this call would not compile, as a string_view does not
    // convert to std::string implicitly.
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
