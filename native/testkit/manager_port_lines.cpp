/*
 * Turns the words of a port line into calls of the manager routines. Each reader takes its
 * arguments in the order of the line and returns a run holding copies of them, and port_answer
 * later prints what the routine gives. Routines that take a single object or score get their
 * readers from the shared templates in the table; those with several arguments or a manager-link
 * record have a reader written out here. manager_port_reader looks the name up and is the only
 * part used from outside.
 */
#include "manager_port_lines.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/manager_details.hpp"
#include "interest27/native/manager_records.hpp"
#include "interest27/staff_select/manager_link.hpp"

namespace tessary::testkit::probe {

namespace {
namespace manager_lines {

namespace ported = interest27::native;
using interest27::staff_select::ManagerLinkRecord;

// The order of the reads is the record's format, since each one takes the next field. The word
// `1,2,3,0,-1,30,-5,2,4,255` gives person_base 1, person_sub_object 2, manager_base 3, reserved 0,
// wanted_reference -1, day_span 30, wanted_event_type -5, kind 2, reference byte 4 and mask 255.
ManagerLinkRecord link_record(PortArguments& args) {
    // The 10 has to match the number of reads below; a field added to the record changes both.
    args.record("a manager-link record", 10);
    ManagerLinkRecord record;
    record.person_base = args.u64("the record's person base");
    record.person_sub_object = args.u64("the record's person sub-object");
    record.manager_base = args.u64("the record's manager base");
    record.reserved = args.u64("the record's +0x18");
    record.wanted_reference = args.i32("the record's wanted value");
    record.day_span = args.u16("the record's day span");
    record.wanted_event_type = args.i16("the record's event type");
    record.wanted_event_kind = args.u8("the record's event kind");
    record.wanted_reference_byte = args.u8("the record's reference byte");
    record.mask = args.u8("the record's mask");
    return record;
}

std::string event_list(const std::vector<std::uint64_t>& events) {
    // A word of its own for no events, so that the answer is not left blank.
    if (events.empty()) return "empty";
    std::string text;
    // The blank goes in front of each event but the first, which is the one that finds the text
    // still empty.
    for (std::uint64_t event : events)
        text += (text.empty() ? "" : " ") + hex(event);
    return text;
}

std::string cutoff(const ported::CutoffDate& date) {
    return decimal(date.year) + ' ' + decimal(date.day);
}

// Keeps a missing value apart from a value of 0, which prints as a number.
std::string value_or_none(const std::optional<std::int32_t>& value) {
    return value ? signed_decimal(*value) : nothing();
}

// The manager details' form of the competition's nation flag.
ported::Ported<bool> details_nation_flag(const reader::MemorySource& source, std::uint64_t competition) {
    // Calling with a source and a competition picks this form of the function, and the wrapper
    // gives on_plain_object a single function to take as its template argument.
    return ported::competition_nation_flag(source, competition);
}

PortRun previous_club_proximity(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    std::uint64_t club = args.u64("a club");
    return [scope, person, club] {
        return port_answer(ported::previous_club_proximity(*scope.source, scope.context, person, club),
                           boolean);
    };
}

PortRun manager_event_check(PortArguments& args, const PortScope& scope) {
    // The record is parsed now and copied into the run, so a bad field is known before the routine
    // starts.
    const ManagerLinkRecord record = link_record(args);
    return [scope, record] {
        return port_answer(ported::manager_event_check(*scope.source, scope.context.module_base, record),
                           boolean);
    };
}

PortRun event_list_by_date(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64("an object with an event list");
    // Read as unsigned, so a negative span is not written here the way event_cutoff_date's can be.
    std::uint16_t span = args.u16("a day span");
    return [scope, object, span] {
        return port_answer(ported::event_list_by_date(*scope.source, scope.context.module_base, object, span),
                           event_list);
    };
}

PortRun event_cutoff_date(PortArguments& args, const PortScope& scope) {
    // Read as signed and then turned into the unsigned type the routine takes, so the line can say
    // -1 and the routine receives 65535.
    std::uint16_t span = static_cast<std::uint16_t>(args.i16("a day span"));
    return [scope, span] {
        return port_answer(ported::event_cutoff_date(*scope.source, scope.context.module_base, span), cutoff);
    };
}

PortRun event_matches(PortArguments& args, const PortScope& scope) {
    // The event is a word of its own and has to be read before link_record moves on to the
    // record's word.
    std::uint64_t event = args.u64("an event");
    const ManagerLinkRecord record = link_record(args);
    return [scope, event, record] {
        return port_answer(ported::event_matches(*scope.source, event, record), boolean);
    };
}

PortRun manager_job_club(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    std::uint64_t object = args.u64("a human manager object");
    std::uint8_t mode = args.u8("a mode byte");
    return [scope, person, object, mode] {
        return port_answer(ported::manager_job_club(*scope.source, scope.context, person, object, mode),
                           decimal);
    };
}

PortRun human_attribute(PortArguments& args, const PortScope& scope) {
    std::uint64_t manager = args.u64("a manager");
    std::uint32_t index = args.u32("an attribute index");
    return [scope, manager, index] {
        return port_answer(ported::human_attribute(*scope.source, scope.context.module_base, manager, index),
                           decimal);
    };
}

PortRun find_manager_record(PortArguments& args, const PortScope& scope) {
    // Three 64-bit addresses in the line's order. hex_or_none prints the answer, so a search that
    // finds no record has a text of its own.
    std::uint64_t container = args.u64("a records container");
    std::uint64_t person = args.u64("a person sub-object");
    std::uint64_t team = args.u64("a first team");
    return [scope, container, person, team] {
        return port_answer(
            ported::find_manager_record(*scope.source, scope.context.module_base, container, person, team),
            hex_or_none);
    };
}

PortRun jump_table_float_constant(PortArguments& args, const PortScope& scope) {
    // The four values differ in width, and only the last may be negative. The routine's result is
    // optional, hence the value_or_none printer.
    std::uint32_t flags = args.u32("record flags");
    std::uint8_t a = args.u8("a flag byte");
    std::uint8_t b = args.u8("a case byte");
    std::int32_t c = args.i32("a value");
    return [scope, flags, a, b, c] {
        return port_answer(
            ported::jump_table_float_constant(*scope.source, scope.context.module_base, flags, a, b, c),
            value_or_none);
    };
}

const std::map<std::string, PortReader, std::less<>>& manager_readers() {
    // std::less<> lets find take the string_view of the routine's name without first building a
    // std::string. The template readers name the routine, the printer and the text used in
    // messages about the object; on_score needs the routine alone.
    static const std::map<std::string, PortReader, std::less<>> readers = {
        // The manager details and event lists.
        {"competition_id_entry", on_context_object<ported::competition_id_entry, decimal, "a club">},
        {"details_competition_nation_flag", on_plain_object<details_nation_flag, boolean, "a competition">},
        {"previous_club_term", on_score<ported::previous_club_term>},
        {"previous_club_proximity", previous_club_proximity},
        {"club_city", on_based_object<ported::club_city, hex, "a club">},
        {"team_chain_city", on_plain_object<ported::team_chain_city, hex, "a team">},
        {"manager_event_term", on_score<ported::manager_event_term>},
        {"manager_event_check", manager_event_check},
        {"event_list_by_date", event_list_by_date},
        {"event_cutoff_date", event_cutoff_date},
        {"event_matches", event_matches},
        {"manager_details", on_score<ported::manager_details>},
        {"manager_human_object",
         on_plain_object<ported::manager_human_object, hex, "a manager virtual base">},
        {"manager_job_club", manager_job_club},
        // The manager records and attributes.
        {"manager_records", on_score<ported::manager_records>},
        {"club_teams_manager", on_score<ported::club_teams_manager>},
        {"human_attribute", human_attribute},
        {"find_manager_record", find_manager_record},
        {"manager_record_current", on_based_object<ported::manager_record_current, boolean, "a record">},
        {"jump_table_float_constant", jump_table_float_constant},
    };
    return readers;
}

} // namespace manager_lines
} // namespace

PortReader manager_port_reader(std::string_view routine) {
    const auto& readers = manager_lines::manager_readers();
    auto found = readers.find(routine);
    // Null tells port_run that the name belongs to some other table.
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
