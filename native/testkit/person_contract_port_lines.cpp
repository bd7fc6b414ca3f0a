/*
 * Maps routine names to readers that turn one line's arguments into a run of a ported contract
 * routine. A reader takes its arguments at once, in the order it asks for them, and returns a
 * closure; when called, the closure runs the routine on the scope's memory source and hands the
 * result to port_answer with a formatter. person_contract_port_reader is the way in and looks the
 * name up in a table built on first use.
 */
#include "person_contract_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/native/person_contract_term.hpp"

namespace tessary::testkit::probe {

namespace {
namespace person_contract_lines {

namespace ported = interest27::native;

PortRun eval_person_contract(PortArguments& args, const PortScope& scope) {
    // Read in separate statements because C++ does not fix the order in which one call's arguments
    // are evaluated, while the line's values must be taken in their written order.
    const std::uint64_t cur = args.u64("a current club");
    const std::uint64_t contract = args.u64("a contract");
    const std::int32_t score = args.i32("a score");
    // scope is captured by copy, so the run does not need the caller's scope object to stay alive;
    // the source is dereferenced only when the run is called.
    return [scope, cur, contract, score] {
        return port_answer(ported::eval_person_contract(*scope.source, scope.context, cur, contract, score),
                           signed_decimal);
    };
}

PortRun eval_contract_team_k(PortArguments& args, const PortScope& scope) {
    const std::uint8_t d = args.u8("a level byte d");
    const std::uint64_t contract = args.u64("a contract");
    const std::uint8_t e = args.u8("a level byte e");
    return [scope, d, contract, e] {
        return port_answer(ported::eval_contract_team_k(*scope.source, scope.context, d, contract, e),
                           signed_decimal);
    };
}

PortRun youth_test(PortArguments& args, const PortScope& scope) {
    const std::uint64_t person = args.u64("a person");
    const std::uint64_t club = args.u64("a club");
    return [scope, person, club] {
        return port_answer(ported::youth_test(*scope.source, scope.context, person, club), boolean);
    };
}

PortRun clause_list_has_type(PortArguments& args, const PortScope& scope) {
    const std::uint64_t begin = args.u64("a clause list begin");
    const std::uint64_t count = args.u64("a count");
    const std::uint8_t type = args.u8("a clause type");
    return [scope, begin, count, type] {
        return port_answer(ported::clause_list_has_type(*scope.source, begin, count, type), boolean);
    };
}

PortRun ring_item_choice(PortArguments& args, const PortScope& scope) {
    const std::uint8_t level = args.u8("a level");
    const std::uint64_t item = args.u64("a ring item");
    // The grade is read as 16 bits and narrowed to a signed byte: -3 stays -3, while 200 becomes
    // -56.
    const auto grade = static_cast<std::int8_t>(args.i16("an item grade"));
    return [scope, level, item, grade] {
        // A fresh copy for each run: the routine may change it, and a second run must start from
        // the given level again.
        std::uint8_t left = level;
        const ported::Ported<bool> chosen = ported::ring_item_choice(*scope.source, left, item, grade);
        // left is captured after the call, so the answer shows the level the routine left.
        return port_answer(chosen, [left](bool value) { return boolean(value) + ' ' + decimal(left); });
    };
}

PortRun squad_status_estimate(PortArguments& args, const PortScope& scope) {
    const std::uint64_t team = args.u64("a team");
    return [scope, team] {
        return port_answer(ported::squad_status_estimate(*scope.source, scope.context, team),
                           [](std::uint8_t value) { return decimal(value); });
    };
}

PortRun global_f32(PortArguments& args, const PortScope& scope) {
    const std::uint32_t rva = args.u32("an RVA");
    return [scope, rva] {
        return port_answer(ported::global_f32(*scope.source, scope.context.module_base, rva), single);
    };
}

// The unnamed parameter keeps the signature that the table needs; this routine works from the
// context alone.
PortRun context_person_age(PortArguments&, const PortScope& scope) {
    return [scope] {
        return port_answer(ported::context_person_age(*scope.source, scope.context),
                           [](std::uint8_t value) { return decimal(value); });
    };
}

PortRun team_current_competition_read(PortArguments& args, const PortScope& scope) {
    const std::uint64_t team = args.u64("a team");
    return [scope, team] { return port_answer(ported::team_current_competition(*scope.source, team), hex); };
}

const std::map<std::string_view, PortReader>& person_contract_readers() {
    // Built once, on the first call; the keys view string literals, which live as long as the
    // program. The entries made with on_plain_object and on_based_object need no reader function
    // of their own above.
    static const std::map<std::string_view, PortReader> readers = {
        {"eval_person_contract", eval_person_contract},
        {"eval_contract_team_k", eval_contract_team_k},
        {"youth_test", youth_test},
        {"clause_list_has_type", clause_list_has_type},
        {"current_club_counts", on_plain_object<ported::current_club_counts, boolean, "a club">},
        {"ring_item_choice", ring_item_choice},
        {"squad_status_estimate", squad_status_estimate},
        {"contract_57_bits_0_3", on_based_object<ported::contract_57_bits_0_3, boolean, "a contract">},
        {"contract_level_byte_54", on_based_object<ported::contract_level_byte_54, decimal, "a contract">},
        {"global_f32", global_f32},
        {"context_person_age", context_person_age},
        {"team_current_competition_read", team_current_competition_read},
    };
    return readers;
}

} // namespace person_contract_lines
} // namespace

PortReader person_contract_port_reader(std::string_view routine) {
    const auto& readers = person_contract_lines::person_contract_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
