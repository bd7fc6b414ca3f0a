/*
 * Matches a routine name to a reader, which takes that routine's arguments from the line and hands
 * back a run that makes the call later. Reading and running are kept apart: no reader here touches
 * the game's memory, so a caller can drop the run when an argument was refused. The run passes its
 * copied values to the ported routine and lets port_answer print the result with the printer named
 * beside the call. links_port_reader is the way in and searches one table that is built on first
 * use.
 */
#include "links_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/native/competition_lookup.hpp"
#include "interest27/native/person_links_nation.hpp"

namespace tessary::testkit::probe {

namespace {
namespace links_lines {

namespace ported = interest27::native;

// A plain function with a 64-bit parameter, so narrower signed results widen to it and it can be
// handed to port_answer as a printer.
std::string signed_value(std::int64_t value) {
    return signed_decimal(value);
}

// Both numbers go through signed_decimal, so a negative one keeps its minus sign.
std::string standing(const ported::CompetitionStanding& s) {
    return signed_decimal(s.reputation) + ' ' + signed_decimal(s.scaled) + ' ' + boolean(s.weighted);
}

std::string threshold(const ported::ContractThreshold& t) {
    return decimal(t.threshold) + ' ' + boolean(t.loan_flag);
}

PortRun person_links_nation_entry(PortArguments& args, const PortScope& scope) {
    std::int32_t score = args.i32("a score");
    // Captured by value because the run starts after this reader has returned and port_run's
    // scope, a temporary, is gone. The memory is only pointed to through the scope, so it has to
    // outlive the run.
    return [scope, score] {
        return port_answer(ported::person_links_nation_entry(*scope.source, scope.context, score),
                           signed_value);
    };
}

PortRun club_main_competition(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    return [scope, club] { return port_answer(ported::club_main_competition(*scope.source, club), hex); };
}

PortRun club_team0_a8(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    return [scope, club] { return port_answer(ported::club_team0_a8(*scope.source, club), signed_value); };
}

PortRun club_team0_objective(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    return [scope, club] { return port_answer(ported::club_team0_objective(*scope.source, club), hex); };
}

PortRun earliest_open_objective(PortArguments& args, const PortScope& scope) {
    std::uint64_t list = args.u64("a list");
    return [scope, list] {
        return port_answer(ported::earliest_open_objective(*scope.source, scope.context.module_base, list),
                           hex);
    };
}

PortRun competition_by_id(PortArguments& args, const PortScope& scope) {
    std::uint32_t id = args.u32("an id");
    return [scope, id] {
        return port_answer(ported::competition_by_id(*scope.source, scope.context.module_base, id), hex);
    };
}

PortRun competition_reputation(PortArguments& args, const PortScope& scope) {
    std::uint64_t competition = args.u64("a competition");
    // Read in a statement of its own: each call takes the next word, and C++ does not fix the
    // order in which the arguments of one call are evaluated.
    float factor = args.f32("a factor");
    return [scope, competition, factor] {
        return port_answer(ported::competition_reputation(*scope.source, competition, factor), standing);
    };
}

PortRun person_rating_1_20(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    return [scope, person] {
        return port_answer(ported::person_rating_1_20(*scope.source, scope.context.module_base, person),
                           signed_value);
    };
}

PortRun person_contract_flags(PortArguments& args, const PortScope& scope) {
    std::uint64_t base = args.u64("a person base");
    return [scope, base] {
        return port_answer(ported::person_contract_flags(*scope.source, scope.context.module_base, base),
                           boolean);
    };
}

PortRun links_contract_end_date(PortArguments& args, const PortScope& scope) {
    std::uint64_t contract = args.u64("a contract");
    return [scope, contract] {
        return port_answer(
            ported::links_contract_end_date(*scope.source, scope.context.module_base, contract), game_date);
    };
}

PortRun contract_ring_threshold(PortArguments& args, const PortScope& scope) {
    // All four are 64-bit numbers, so two swapped reads would still compile and would quietly hand
    // the routine the wrong objects. The module base goes in between the person and the person
    // base in the call below.
    std::uint64_t person = args.u64("a person");
    std::uint64_t base = args.u64("a person base");
    std::uint64_t contract = args.u64("a contract");
    std::uint64_t previous = args.u64("a previous club");
    return [scope, person, base, contract, previous] {
        return port_answer(ported::contract_ring_threshold(*scope.source, person, scope.context.module_base,
                                                           base, contract, previous),
                           threshold);
    };
}

const std::map<std::string_view, PortReader>& links_readers() {
    // Built once, on the first lookup. The keys are views of string literals, which last as long
    // as the program, so no copies are needed.
    static const std::map<std::string_view, PortReader> readers = {
        {"person_links_nation_entry", person_links_nation_entry},
        {"club_main_competition", club_main_competition},
        {"club_team0_a8", club_team0_a8},
        {"club_team0_objective", club_team0_objective},
        {"earliest_open_objective", earliest_open_objective},
        {"competition_by_id", competition_by_id},
        {"competition_reputation", competition_reputation},
        {"person_rating_1_20", person_rating_1_20},
        {"person_contract_flags", person_contract_flags},
        {"links_contract_end_date", links_contract_end_date},
        {"contract_ring_threshold", contract_ring_threshold},
    };
    return readers;
}

} // namespace links_lines
} // namespace

PortReader links_port_reader(std::string_view routine) {
    const auto& readers = links_lines::links_readers();
    auto found = readers.find(routine);
    // Null is a normal answer here: port_run takes it to mean that the next table should be asked.
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
