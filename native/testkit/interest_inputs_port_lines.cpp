/*
 * Turns the words of a port line into calls of the ported club interest routines and their answers
 * back into text. Each reader takes its arguments at once, in the line's order, and returns a
 * closure; game memory is read only when that closure runs. port_answer then receives the
 * routine's result together with a printer for its value. interest_inputs_port_reader picks the
 * reader by name from a table built once, so a new routine needs both a reader and a table entry.
 */
#include "interest_inputs_port_lines.hpp"

#include <cstdint>
#include <fmt/format.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/club_interest_inputs.hpp"
#include "interest27/native/g3_inputs.hpp"

namespace tessary::testkit::probe {

namespace {
namespace interest_inputs_lines {

namespace ported = interest27::native;

PortRun eval_club_interest_inputs(PortArguments& args, const PortScope& scope) {
    const std::uint64_t cur = args.u64("a current club");
    const std::uint64_t contract = args.u64("a contract");
    const std::uint8_t mode = args.u8("a mode");
    const std::uint8_t fifth = args.u8("a fifth argument");
    const std::uint64_t search_context = args.u64("a search context");
    ported::StateCell cell;
    // The cell is one argument of two fields, so the record is announced before they are read,
    // known first and value second.
    args.record("a state cell", 2);
    cell.known = args.u32("a cell's known word");
    cell.value = args.i32("a cell's value");
    const std::int32_t score = args.i32("a score");
    // The lambda is mutable because the cell is captured by copy and the routine changes it; a
    // const copy could not be handed over. The change stays in the closure, so running the same
    // closure twice would start the second run from the cell the first one left.
    return [=]() mutable {
        const ported::Ported<std::int32_t> result = ported::eval_club_interest_inputs(
            *scope.source, scope.context, cur, contract, mode, fifth, search_context, cell, score);
        // The cell is printed after the call has returned, so it shows the routine's changes: a
        // score of 12 with a cell left at 1 and 5 gives "12 1 5".
        return port_answer(result, [&cell](std::int32_t value) {
            return fmt::format("{} {} {}", value, cell.known, cell.value);
        });
    };
}

PortRun g3_gate(PortArguments&, const PortScope& scope) {
    return [scope] { return port_answer(ported::g3_gate(*scope.source, scope.context), boolean); };
}

// Keeps a value that was read as zero apart from one that was not read: an optional holding 0 goes
// to the printer, an empty one gives "unread".
template <class T, class Print> std::string known_or_unread(const std::optional<T>& value, Print print) {
    return value ? print(*value) : std::string("unread");
}

std::string date_word(ported::GameDate date) {
    return fmt::format("{}/{}", date.day, date.year);
}

// A list that was read but has no elements prints 0, which differs from "unread" for a list never
// read.
std::string list_length(const ported::RelationList& list) {
    return known_or_unread(
        list, [](const std::vector<ported::RelationCopy>& copies) { return decimal(copies.size()); });
}

std::string inputs_text(const ported::G3Inputs& inputs) {
    const ported::G3ContractBlock& contract = inputs.contract;
    // The kind is shown only when usable is exactly 1; 0, 2 or another value prints c3 as
    // "unread", whatever byte kind holds.
    const std::optional<std::uint8_t> c3 =
        contract.usable == 1 ? std::optional<std::uint8_t>{contract.kind} : std::nullopt;
    // Only the lowest flag bit decides here: flags 3 shows the second date, flags 2 gives
    // "unread".
    const std::optional<ported::GameDate> raw_date =
        (contract.flags & 1) != 0 ? std::optional<ported::GameDate>{contract.second_date} : std::nullopt;
    // Three outcomes are possible, and absence is tested first: "absent", then "unread" for a list
    // not read, otherwise the number of copies.
    const std::string player_clubs =
        inputs.person_relations.absent ? "absent" : list_length(inputs.person_relations.copies);
    const auto hex_word = [](std::uint64_t v) { return hex(v); };
    // Values are matched to names by position alone, so a new field must be put at the same place
    // in the text and in the argument list; two exchanged values of printable types would still
    // compile and appear under the wrong names. The casts to int make the small state and flag
    // fields print as numbers.
    return fmt::format(
        "sub={} cur_state={} cur={} cur_nation={} club_nation={} cur_relations={} club_relations={} "
        "player_clubs={} contract_state={} contract_date={} contract_class={} contract_flag={} c3={} "
        "raw_date={} club={} today={}",
        known_or_unread(inputs.person_sub_object, hex_word), static_cast<int>(inputs.current_club_state),
        hex(inputs.current_club), known_or_unread(inputs.current_club_nation, hex_word),
        known_or_unread(inputs.club_nation, hex_word), list_length(inputs.current_club_relations),
        list_length(inputs.club_relations), player_clubs, static_cast<int>(contract.state),
        date_word(contract.date), static_cast<int>(contract.first), static_cast<int>(contract.second),
        known_or_unread(c3, [](std::uint8_t v) { return decimal(v); }), known_or_unread(raw_date, date_word),
        hex(inputs.club), known_or_unread(contract.today, date_word));
}

PortRun g3_inputs(PortArguments&, const PortScope& scope) {
    return [scope] { return port_answer(ported::g3_inputs(*scope.source, scope.context), inputs_text); };
}

// Q is the line's only argument; the module base comes from the ctx line's context, as it does for
// person_job_team.
PortRun person_current_team_club(PortArguments& args, const PortScope& scope) {
    const std::uint64_t q = args.u64("a person base Q");
    return [scope, q] {
        return port_answer(ported::person_current_team_club(*scope.source, scope.context.module_base, q),
                           hex);
    };
}

PortRun person_job_team(PortArguments& args, const PortScope& scope) {
    const std::uint64_t v = args.u64("a person sub-object V");
    return [scope, v] {
        return port_answer(ported::person_job_team(*scope.source, scope.context.module_base, v), hex);
    };
}

PortRun club_relation_list(PortArguments& args, const PortScope& scope) {
    const std::uint64_t club = args.u64("a club");
    return [scope, club] {
        return port_answer(ported::club_relation_list(*scope.source, club),
                           [](const std::vector<ported::RelationCopy>& copies) {
                               // An empty list needs its own word, as joining no copies would
                               // leave a blank answer.
                               if (copies.empty()) return std::string("empty");
                               std::string text;
                               for (const ported::RelationCopy& copy : copies) {
                                   // The text is empty only before the first copy, so blanks stand
                                   // between copies and none leads or trails.
                                   if (!text.empty()) text += ' ';
                                   // A copy with target 0x1000 and bytes 1, 2, 0, 3 prints as
                                   // "0x1000:1:2:0:3".
                                   text += fmt::format("{:#x}:{}:{}:{}:{}", copy.target, copy.bytes[0],
                                                       copy.bytes[1], copy.bytes[2], copy.bytes[3]);
                               }
                               return text;
                           });
    };
}

const std::map<std::string_view, PortReader>& interest_inputs_readers() {
    // The keys are views of string literals, which live as long as the program; a view of a
    // temporary string would dangle in this static map.
    static const std::map<std::string_view, PortReader> readers = {
        {"eval_club_interest_inputs", eval_club_interest_inputs},
        {"g3_gate", g3_gate},
        {"g3_inputs", g3_inputs},
        {"person_current_team_club", person_current_team_club},
        {"person_job_team", person_job_team},
        {"club_relation_list", club_relation_list},
    };
    return readers;
}

} // namespace interest_inputs_lines
} // namespace

PortReader interest_inputs_port_reader(std::string_view routine) {
    const auto& readers = interest_inputs_lines::interest_inputs_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
