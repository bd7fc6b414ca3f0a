/*
 * Gives port lines for the league stage routines: the stage's statistics object, the search for a
 * sub-stage object, the sweep over record positions and the callback that answers a stage record.
 * Each reader takes its arguments in the line's order and returns a closure that calls the routine
 * on the scope's memory. Two of them do more than pass arguments on: the sweep can supply a place
 * for a count, and the callback is first made for a date and then called.
 */
#include "league_stage_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include <fmt/format.h>

#include "stage_port_lines.hpp"

#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/league_stage_entry.hpp"

namespace tessary::testkit::probe {

namespace {
namespace league_stage_lines {

namespace ported = interest27::native;

PortRun stage_stats_object(PortArguments& args, const PortScope& scope) {
    const std::uint64_t stage = args.u64("a stage");
    const std::uint64_t competition = args.u64("a competition");
    return [scope, stage, competition] {
        return port_answer(ported::stage_stats_object(*scope.source, stage, competition), hex);
    };
}

PortRun sub_stage_object_search(PortArguments& args, const PortScope& scope) {
    const std::uint64_t stage = args.u64("a stage");
    return [scope, stage] {
        // The answer has two parts, printed as the byte in decimal, a blank, and the competition
        // in hexadecimal.
        return port_answer(ported::sub_stage_object_search(*scope.source, scope.context.module_base, stage),
                           [](const ported::SubStageObject& found) {
                               return decimal(found.byte) + ' ' + hex(found.competition);
                           });
    };
}

PortRun record_position_sweep(PortArguments& args, const PortScope& scope) {
    const std::uint64_t stage = args.u64("a stage");
    const std::uint64_t record = args.u64("a team record");
    const std::uint32_t packed = args.u32("packed places");
    // The middle place is read as a signed byte, so negative values can be given, unlike the A5
    // byte after it.
    const std::int8_t mid = signed_byte(args, "a middle place");
    const std::uint8_t a5 = args.u8("an A5 byte");
    const std::uint64_t team = args.u64("a team");
    const bool with_count = args.boolean("a count flag");
    return [scope, stage, record, packed, mid, a5, team, with_count] {
        // The count belongs to the run, not to the reader, so each run starts again from 0.
        std::int8_t count = 0;
        // The flag decides whether the routine gets a place for its count or a null pointer, so a
        // line can exercise both ways of calling it.
        std::int8_t* given_count = with_count ? &count : nullptr;
        const auto result = ported::record_position_sweep(*scope.source, scope.context.module_base, stage,
                                                          record, packed, mid, a5, team, given_count);
        // The sweep's success carries no value, hence a printer without parameters. It looks at
        // the count after the call: a count left at -2 prints "done -2", and without the flag the
        // word from nothing() takes its place.
        return port_answer(
            result, [&] { return "done " + (given_count != nullptr ? signed_decimal(count) : nothing()); });
    };
}

PortRun league_stage_callback(PortArguments& args, const PortScope& scope) {
    const std::uint16_t day = args.u16("a day");
    const std::uint16_t year = args.u16("a year");
    const std::uint64_t team = args.u64("a team");
    const std::uint64_t competition = args.u64("a competition");
    return [scope, day, year, team, competition] {
        // The date is fixed when the callback is made, while team and competition are given at the
        // call. Both steps happen within one run, so the callback does not outlive the scope it
        // was made from.
        const ported::StageCallback callback =
            ported::league_stage_callback(*scope.source, scope.context.module_base, day, year);
        return port_answer(callback(team, competition), [](const ported::StageRecord& record) {
            // Only the entry is printed in hexadecimal: a record of 5, 7, 0x2000, 1, 2, 9 gives "5
            // 7 0x2000 1 2 9".
            return fmt::format("{} {} {:#x} {} {} {}", record.first_id, record.second_id, record.entry,
                               record.position, record.kind, record.target);
        });
    };
}

const std::map<std::string_view, PortReader, std::less<>>& league_stage_readers() {
    // Built on the first lookup and kept afterwards, which makes it sound to return a reference;
    // the names are literals, so the views stay valid.
    static const std::map<std::string_view, PortReader, std::less<>> readers = {
        {"stage_stats_object", stage_stats_object},
        {"sub_stage_object_search", sub_stage_object_search},
        {"record_position_sweep", record_position_sweep},
        {"league_stage_callback", league_stage_callback},
    };
    return readers;
}

} // namespace league_stage_lines
} // namespace

PortReader league_stage_port_reader(std::string_view routine) {
    const auto& readers = league_stage_lines::league_stage_readers();
    const auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
