/*
 * Ties the names of the scoring routines to readers that call them and answer in text. A reader
 * takes its arguments from the line at once and returns a closure that does the work later; the
 * module base, and the date where a routine needs it, come from the scope and not from the line.
 * Routines with a common shape are registered through shared templates straight in the table,
 * while those with extra arguments or a composite answer have a function here. The three score
 * computations, score_club_entry, score_cache_lookup and score_main, are also handed the
 * production rater operations.
 */
#include "score_port_lines.hpp"

#include <map>

#include "interest27/native/manager_records.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/rater_ops.hpp"
#include "interest27/native/score_entry.hpp"
#include "interest27/native/score_main.hpp"
#include "interest27/native/score_person_club.hpp"

namespace tessary::testkit::probe {

namespace {
namespace score_lines {

namespace ported = interest27::native;

// Only the club is on the line. The day and year are the scope's, so the same club can give
// another answer under another scope.
PortRun search_context(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    return [scope, club] {
        const ported::EvalContext& context = scope.context;
        return port_answer(
            ported::search_context(*scope.source, context.module_base, context.day, context.year, club),
            [](ported::SearchContext found) { return signed_decimal(found.c) + ' ' + hex(found.rater); });
    };
}

// Splits a byte without reading memory, so the scope is unnamed and the value prefix is added
// here. The level is printed first and the bonus second, both as decimals.
PortRun record_kind_parts(PortArguments& args, const PortScope&) {
    std::uint8_t kind = args.u8("a record kind byte");
    return [kind] {
        ported::LevelParts parts = ported::record_kind_parts(kind);
        return "value " + decimal(parts.level) + ' ' + decimal(parts.bonus);
    };
}

// The mode is the sole argument on the line; whatever else the routine needs to identify the case
// comes from the scope's context, which is passed whole and not field by field.
PortRun score_club_entry(PortArguments& args, const PortScope& scope) {
    std::uint8_t mode = args.u8("a cache mode");
    return [scope, mode] {
        return port_answer(
            ported::score_club_entry(*scope.source, scope.context, mode, ported::production_rater_ops()),
            decimal);
    };
}

PortRun score_cache_lookup(PortArguments& args, const PortScope& scope) {
    // The person, team and rater are gathered into one object while the line is read, and the
    // closure keeps a copy of it. The mode stays outside that object because the routine takes it
    // separately.
    ported::ScoreContext score;
    score.person = args.u64("a person");
    score.team = args.u64("a team");
    score.rater = args.u64("a rater");
    std::uint8_t mode = args.u8("a cache mode");
    return [scope, score, mode] {
        const ported::EvalContext& context = scope.context;
        return port_answer(ported::score_cache_lookup(*scope.source, context.module_base, context.day,
                                                      context.year, score, mode,
                                                      ported::production_rater_ops()),
                           decimal);
    };
}

PortRun score_cache_read(PortArguments& args, const PortScope& scope) {
    // The club is asked for here where score_cache_lookup asks for a team, so the two lines cannot
    // be exchanged even though both begin with the person and include a rater.
    std::uint64_t person = args.u64("a person");
    std::uint64_t club = args.u64("a club");
    std::uint64_t rater = args.u64("a rater");
    return [scope, person, club, rater] {
        // This routine takes the person ahead of the module base, unlike the neighbouring calls,
        // where the base follows the source directly.
        return port_answer(
            ported::score_cache_read(*scope.source, person, scope.context.module_base, club, rater),
            [](ported::CachedScore cached) {
                // The test is for the presence of a score and not for its value: a cached 0 is
                // answered as hit 0, while an empty entry is a miss.
                return cached ? "hit " + decimal(*cached) : std::string("miss");
            });
    };
}

// The team comes before its club on the line. Both are 64-bit addresses, so a swap would compile
// and simply look up something else.
PortRun first_team_manager_record(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    std::uint64_t team = args.u64("a team");
    std::uint64_t club = args.u64("a club");
    return [scope, person, team, club] {
        return port_answer(
            ported::first_team_manager_record(*scope.source, scope.context.module_base, person, team, club),
            hex_or_none);
    };
}

// Searches from a holder given on the line, where first_team_manager_record starts from a person.
// The second argument is the person's sub-object, not the person's own address.
PortRun find_person_record(PortArguments& args, const PortScope& scope) {
    std::uint64_t holder = args.u64("a record list holder");
    std::uint64_t sub_object = args.u64("a person sub-object");
    std::uint64_t team = args.u64("a team");
    return [scope, holder, sub_object, team] {
        return port_answer(
            ported::find_person_record(*scope.source, scope.context.module_base, holder, sub_object, team),
            hex_or_none);
    };
}

PortRun object_table_entry(PortArguments& args, const PortScope& scope) {
    // The table is given as an offset relative to the module base, not as an absolute address, so
    // the same line works wherever the module is loaded. The id is signed, so a negative one can
    // be passed too.
    std::uint64_t table_rva = args.u64("a table RVA");
    std::int32_t id = args.i32("an object id");
    return [scope, table_rva, id] {
        return port_answer(
            ported::object_table_entry(*scope.source, scope.context.module_base, table_rva, id), hex_or_none);
    };
}

// The person, the team, the team's club, whether the team is a non-club team (1: the team is passed as
// one) and the rater; the module base and today's date from the scope.
PortRun score_main(PortArguments& args, const PortScope& scope) {
    ported::ScoreInput input;
    input.person = args.u64("a person");
    input.team = args.u64("a team");
    input.club = args.u64("the team's club");
    // The flag is read at its own place on the line, between the club and the rater, whether it is
    // 0 or 1. With team 0x5000 and flag 1, non_club_team becomes 0x5000 as well; with 0 the field
    // keeps its initial value.
    if (args.boolean("a non-club flag")) input.non_club_team = input.team;
    input.rater = args.u64("a rater");
    // These fields are filled from the scope before the closure is made, so the input is complete
    // by then and the run needs the scope only for its source.
    input.module_base = scope.context.module_base;
    input.day = scope.context.day;
    input.year = scope.context.year;
    return [scope, input] {
        return port_answer(ported::score_main(*scope.source, input, ported::production_rater_ops()), decimal);
    };
}

// No module base is passed. The flag precedes the candidate it concerns, and the candidate is read
// from the line even when the flag is 0, so the line always has four arguments.
PortRun team_competition_with_id(PortArguments& args, const PortScope& scope) {
    std::uint64_t team = args.u64("a team");
    std::uint32_t id = args.u32("a competition id");
    bool candidate_first = args.boolean("a flag for the candidate first");
    std::uint64_t candidate = args.u64("a candidate competition");
    return [scope, team, id, candidate_first, candidate] {
        return port_answer(
            ported::team_competition_with_id(*scope.source, team, id, candidate_first, candidate),
            hex_or_none);
    };
}

PortRun competition_nation_flag(PortArguments& args, const PortScope& scope) {
    std::uint64_t competition = args.u64("a competition");
    // Passed straight to the routine, so the line and not this reader decides how a null nation
    // table is counted.
    bool null_table_counts_as_2 = args.boolean("a flag for a null nation table");
    return [scope, competition, null_table_counts_as_2] {
        return port_answer(
            ported::competition_nation_flag(*scope.source, competition, null_table_counts_as_2), decimal);
    };
}

// The answer is a single-precision number, so it goes through single and not one of the integer
// printers.
PortRun position_share_factor(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    std::uint32_t position_code = args.u32("a position code");
    return [scope, person, position_code] {
        return port_answer(
            ported::position_share_factor(*scope.source, scope.context.module_base, person, position_code),
            single);
    };
}

// The argument is read as a 32-bit float from the start, so the conversion is tried on exactly the
// value the routine receives. The result can be negative and is printed signed.
PortRun truncating_to_i32(PortArguments& args, const PortScope&) {
    float value = args.f32("a single float");
    return [value] { return "value " + signed_decimal(ported::truncating_to_i32(value)); };
}

// The keys are views of string literals, which last for the whole run; a view of a temporary
// string would dangle in this static map. Entries choose hex_or_none or hex to suit what their
// routine returns, so a new entry needs the printer that fits its result type.
const std::map<std::string_view, PortReader, std::less<>>& score_readers() {
    static const std::map<std::string_view, PortReader, std::less<>> readers = {
        // The score entry, the search context and the score cache.
        {"search_context", search_context},
        {"record_kind_parts", record_kind_parts},
        {"score_club_entry", score_club_entry},
        {"score_cache_lookup", score_cache_lookup},
        {"score_cache_read", score_cache_read},
        // The first team's manager records and the object tables.
        {"first_team_manager_record", first_team_manager_record},
        {"find_person_record", find_person_record},
        {"record_is_current", on_based_object<ported::record_is_current, boolean, "a record">},
        {"object_table_entry", object_table_entry},
        // The person's club, contracts and club links.
        {"person_contract_team", on_based_object<ported::person_contract_team, hex_or_none, "a person">},
        {"person_contract_at_club",
         on_pair<ported::person_contract_at_club, "a person", "a club", hex_or_none>},
        {"club_link_walk", on_pair<ported::club_link_walk, "a contract-slot holder", "a club", hex_or_none>},
        {"linked_club", on_plain_object<ported::linked_club, hex_or_none, "a club">},
        {"contract_kind", on_based_object<ported::contract_kind, decimal, "a contract">},
        {"hybrid_job_team",
         on_based_object<ported::hybrid_job_team, hex_or_none, "a team-holding sub-object">},
        // The SCORE level loop and its small routines.
        {"score_main", score_main},
        {"main_position_code", on_plain_object<ported::main_position_code, decimal, "a person">},
        {"team_competition_with_id", team_competition_with_id},
        {"competition_nation_flag", competition_nation_flag},
        {"contract_state", on_based_object<ported::contract_state, decimal, "a contract">},
        {"position_share_factor", position_share_factor},
        {"truncating_to_i32", truncating_to_i32},
        // The person's team, main contract and staff job.
        {"vtordisp_adjust", on_plain_object<ported::vtordisp_adjust, hex, "an address">},
        {"person_main_contract", on_based_object<ported::person_main_contract, hex, "a person sub-object">},
        {"person_team_or_job", on_based_object<ported::person_team_or_job, hex, "a person">},
        {"person_team_or_job_at",
         on_pair<ported::person_team_or_job_at, "a sub-object", "a virtual base", hex>},
        {"staff_job", on_based_object<ported::staff_job, hex, "an object">},
    };
    return readers;
}

} // namespace score_lines
} // namespace

// The lookup compares whole names and returns null for an unknown one, which must be checked
// before use. The table itself is created by the first lookup.
PortReader score_port_reader(std::string_view routine) {
    const auto& readers = score_lines::score_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
