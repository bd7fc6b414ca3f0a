/*
 * Maps routine names to readers for the transfer-window rules. A reader takes its arguments from
 * the line in the routine's order and returns a run, which calls the ported routine against the
 * scope's memory source and turns the answer into text. Values are captured by copy, so a run does
 * not depend on the argument reader after parsing. Most readers are written out by hand; routines
 * on a single object use shared templates in the table.
 */
#include "window_port_lines.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "interest27/native/transfer_window.hpp"
#include "interest27/native/window_club_rules.hpp"

namespace tessary::testkit::probe {

namespace {
namespace window_lines {

namespace ported = interest27::native;

// The locals fix the reading order, which C++ would leave open inside the call. Day and year come
// from the line here, and only the module base is taken from the context.
PortRun transfer_window(PortArguments& args, const PortScope& scope) {
    std::uint16_t day = args.u16("a day word");
    std::uint16_t year = args.u16("a year");
    std::uint64_t club = args.u64("a club");
    std::uint64_t person = args.u64("a person");
    std::uint64_t holder = args.u64("a registration holder");
    return [scope, day, year, club, person, holder] {
        return port_answer(ported::transfer_window(*scope.source, scope.context.module_base, day, year, club,
                                                   person, holder),
                           boolean);
    };
}

// Passes the whole context instead of a day and a year, so the line starts directly with the club.
PortRun transfer_window_check(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint64_t person = args.u64("a person");
    std::uint64_t holder = args.u64("a registration holder");
    return [scope, club, person, holder] {
        return port_answer(ported::transfer_window_check(*scope.source, scope.context, club, person, holder),
                           boolean);
    };
}

// There is no holder to read, and the routine takes the module base last, unlike its neighbours.
PortRun transfer_window_today(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint64_t person = args.u64("a person");
    return [scope, club, person] {
        return port_answer(
            ported::transfer_window_today(*scope.source, club, person, scope.context.module_base), boolean);
    };
}

// The first-pass flag stands between the competition and the entry on the line as well as in the
// call; moving its read would shift the entry's value.
PortRun registration_entry_window(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint64_t v = args.u64("a person base");
    std::uint64_t team = args.u64("a team");
    std::uint64_t competition = args.u64("a competition");
    bool first_pass = args.boolean("a first-pass flag");
    std::uint64_t entry = args.u64("a registration entry");
    return [scope, club, v, team, competition, first_pass, entry] {
        return port_answer(ported::registration_entry_window(*scope.source, scope.context.module_base, club,
                                                             v, team, competition, first_pass, entry),
                           boolean);
    };
}

// Reads eight values of four different widths. The kind is read as a byte and the flags as a full
// 64-bit word, matching what the call passes on.
PortRun window_club_rules(PortArguments& args, const PortScope& scope) {
    std::uint16_t day = args.u16("a day word");
    std::uint16_t year = args.u16("a year");
    std::uint64_t person = args.u64("a person");
    std::uint64_t team = args.u64("a team");
    std::uint64_t rule_list = args.u64("a rule list");
    std::uint8_t kind = args.u8("a rule kind");
    std::uint64_t flags = args.u64("a flag word");
    std::uint64_t competition = args.u64("a competition");
    return [scope, day, year, person, team, rule_list, kind, flags, competition] {
        return port_answer(ported::window_club_rules(*scope.source, scope.context.module_base, day, year,
                                                     person, team, rule_list, kind, flags, competition),
                           boolean);
    };
}

// An empty optional and an empty list stay distinct: the first gives the text of nothing(), while
// links with a count of 0 still print their begin address and 0.
std::string links_text(const std::optional<ported::PersonLinks>& links) {
    return links ? hex(links->begin) + ' ' + decimal(links->count) : nothing();
}

// Both distances are supplied by the line rather than taken from the scope, so a caller can try
// other layouts. The answer is printed as hexadecimal.
PortRun person_contract_holder(PortArguments& args, const PortScope& scope) {
    std::uint64_t p4 = args.u64("a person sub-object");
    std::uint64_t table = args.u64("a table distance");
    std::uint64_t below = args.u64("a holder distance");
    return [scope, p4, table, below] {
        return port_answer(ported::person_contract_holder(*scope.source, p4, table, below), hex);
    };
}

// std::less<> lets find take a string_view directly; with the default comparison the lookup by
// routine name would not compile against std::string keys. The on_plain_object and on_based_object
// entries name routine, formatter and argument description as template arguments, so a new routine
// of that shape needs only a table line.
const std::map<std::string, PortReader, std::less<>>& window_readers() {
    static const std::map<std::string, PortReader, std::less<>> readers = {
        // The transfer window.
        {"transfer_window", transfer_window},
        {"transfer_window_check", transfer_window_check},
        {"transfer_window_today", transfer_window_today},
        {"registration_entry_window", registration_entry_window},
        {"registration_entry_flag", on_plain_object<ported::registration_entry_flag, boolean, "an entry">},
        // The club rules.
        {"window_club_rules", window_club_rules},
        {"person_links", on_based_object<ported::person_links, links_text, "a person sub-object">},
        {"person_current_club", on_based_object<ported::person_current_club, hex, "a person sub-object">},
        {"person_contract_holder", person_contract_holder},
    };
    return readers;
}

} // namespace window_lines
} // namespace

// Names must match exactly, including case. An unknown one gives null, which the caller has to
// test before calling the reader.
PortReader window_port_reader(std::string_view routine) {
    const auto& readers = window_lines::window_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
