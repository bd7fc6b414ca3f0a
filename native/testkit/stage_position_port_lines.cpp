/*
 * Makes the routines on stage positions, club vision objectives and competition lookup callable by
 * name from a port line. A reader takes the arguments in the routine's order and returns a run
 * holding copies of them; the run calls the routine and hands its result, with a formatter, to
 * port_answer. Records and counts that a routine fills live as locals of the run, so the
 * formatters refer to them and see them as the routine left them. Record parsing and printing come
 * from the stage port lines.
 */
#include "stage_position_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include <fmt/format.h>

#include "stage_port_lines.hpp"

#include "interest27/native/competition_lookup.hpp"
#include "interest27/native/stage_positions.hpp"
#include "interest27/native/stage_queries.hpp"
#include "interest27/native/team_stage_position.hpp"

namespace tessary::testkit::probe {

namespace {
namespace stage_position_lines {

namespace ported = interest27::native;

// A null pointer prints as none, so the answer keeps its three parts whatever was asked for: a
// found byte of 0 with neither output is "0 none none".
std::string found_text(std::uint8_t found, const ported::StagePosition* record, const std::int8_t* count) {
    return fmt::format("{} {} {}", found, record != nullptr ? stage_position_text(*record) : nothing(),
                       count != nullptr ? signed_decimal(*count) : nothing());
}

PortRun stage_cache_slot(PortArguments& args, const PortScope& scope) {
    const std::uint64_t stage = args.u64("a stage");
    const std::int8_t index = signed_byte(args, "a position index");
    const bool with_record = args.boolean("a record flag");
    const bool with_count = args.boolean("a count flag");
    return [scope, stage, index, with_record, with_count] {
        // The locals start as a default record and a count of 0, which is what gets printed if the
        // routine leaves them alone.
        ported::StagePosition record;
        std::int8_t count = 0;
        // With a flag of 0 the routine is handed null and not a spare slot, so its behaviour
        // without that output can be tried as well. The same pointers then decide what found_text
        // prints.
        ported::StagePosition* given_record = with_record ? &record : nullptr;
        std::int8_t* given_count = with_count ? &count : nullptr;
        const auto result = ported::stage_cache_slot(*scope.source, scope.context.module_base, stage, index,
                                                     given_record, given_count);
        return port_answer(result,
                           [&](std::uint8_t found) { return found_text(found, given_record, given_count); });
    };
}

PortRun stage_position_record(PortArguments& args, const PortScope& scope) {
    const std::uint64_t stage = args.u64("a stage");
    const std::int8_t index = signed_byte(args, "a position index");
    const bool with_record = args.boolean("a record flag");
    const bool with_count = args.boolean("a count flag");
    // The first four words are those of stage_cache_slot; this byte and the team come after them,
    // as in the call below.
    const std::uint8_t a5 = args.u8("an A5 byte");
    const std::uint64_t team = args.u64("a team");
    return [scope, stage, index, with_record, with_count, a5, team] {
        ported::StagePosition record;
        std::int8_t count = 0;
        ported::StagePosition* given_record = with_record ? &record : nullptr;
        std::int8_t* given_count = with_count ? &count : nullptr;
        const auto result = ported::stage_position_record(*scope.source, scope.context.module_base, stage,
                                                          index, given_record, given_count, a5, team);
        return port_answer(result,
                           [&](std::uint8_t found) { return found_text(found, given_record, given_count); });
    };
}

PortRun stage_position_count(PortArguments& args, const PortScope& scope) {
    const std::uint64_t stage = args.u64("a stage");
    const std::int8_t index = signed_byte(args, "a position index");
    // The record is input as well as output here, so the line gives its fields and no flag; the
    // routine takes it by reference and cannot be called without one.
    const ported::StagePosition given = stage_position_argument(args);
    const std::uint8_t a5 = args.u8("an A5 byte");
    const std::uint64_t team = args.u64("a team");
    return [scope, stage, index, given, a5, team] {
        // The captured record cannot be changed inside the run, so the routine gets a copy that
        // starts from the line's values.
        ported::StagePosition record = given;
        const auto result = ported::stage_position_count(*scope.source, scope.context.module_base, stage,
                                                         index, record, a5, team);
        // The count comes first and the seven fields of the record follow, eight words in all, so
        // a count of -1 is the leading word of the answer.
        return port_answer(result, [&](std::int8_t count) {
            return signed_decimal(count) + ' ' + stage_position_text(record);
        });
    };
}

PortRun parent_stage_slot_scan(PortArguments& args, const PortScope& scope) {
    const std::uint64_t stage = args.u64("a stage");
    // A limit may be negative: signed_byte takes -128 to 127 and complains of a number outside
    // that range.
    const std::int8_t limit = signed_byte(args, "a limit");
    const ported::StagePosition given = stage_position_argument(args);
    return [scope, stage, limit, given] {
        ported::StagePosition record = given;
        const auto result =
            ported::parent_stage_slot_scan(*scope.source, scope.context.module_base, stage, limit, record);
        // The routine gives no value of its own to print, so the formatter takes no argument and
        // the answer is the record alone.
        return port_answer(result, [&record] { return stage_position_text(record); });
    };
}

PortRun team_stage_stats(PortArguments& args, const PortScope& scope) {
    const std::uint64_t stage = args.u64("a stage");
    const std::uint64_t team = args.u64("a team");
    return [scope, stage, team] {
        // The statistics are looked up from the source, stage and team, without the module base,
        // and what is found is printed in hexadecimal.
        return port_answer(ported::team_stage_stats(*scope.source, stage, team), hex);
    };
}

PortRun team_manager_slot_check(PortArguments& args, const PortScope& scope) {
    const std::uint64_t team = args.u64("a team");
    return [scope, team] {
        // There is neither a value nor a record to show, so a fixed word tells that the check came
        // through.
        return port_answer(ported::team_manager_slot_check(*scope.source, scope.context.module_base, team),
                           [] { return std::string("passed"); });
    };
}

PortRun stage_team_position(PortArguments& args, const PortScope& scope) {
    const std::uint64_t stage = args.u64("a stage");
    const std::int8_t index = signed_byte(args, "a position index");
    const ported::StagePosition given = stage_position_argument(args);
    const std::uint8_t a5 = args.u8("an A5 byte");
    const std::uint64_t team = args.u64("a team");
    // The mode is a 16-bit number and stands last, after the A5 byte and the team, so a line that
    // leaves out one of those shifts it to the wrong place.
    const std::uint16_t mode = args.u16("a mode");
    return [scope, stage, index, given, a5, team, mode] {
        ported::StagePosition record = given;
        const auto result = ported::stage_team_position(*scope.source, scope.context.module_base, stage,
                                                        index, record, a5, team, mode);
        return port_answer(result, [&record] { return stage_position_text(record); });
    };
}

PortRun club_vision_objective_check(PortArguments& args, const PortScope& scope) {
    const std::uint64_t team = args.u64("a team");
    const std::uint64_t club = args.u64("a club");
    const std::uint64_t stage = args.u64("a stage");
    // The record stands between the stage and the limit as one comma-joined word, so the line has
    // five arguments although eleven values are read. The limit must be read after it, or the
    // record's fields would be taken from the wrong place.
    const ported::StagePosition given = stage_position_argument(args);
    const std::int8_t limit = signed_byte(args, "a limit");
    return [scope, team, club, stage, given, limit] {
        ported::StagePosition record = given;
        const auto result = ported::club_vision_objective_check(*scope.source, scope.context.module_base,
                                                                team, club, stage, record, limit);
        return port_answer(result, [&record] { return stage_position_text(record); });
    };
}

PortRun vision_best_objective(PortArguments& args, const PortScope& scope) {
    // All three arguments are 64-bit numbers, so a swap between list, team and competition would
    // pass the reader unnoticed; the order of the words is the only thing that tells them apart.
    const std::uint64_t objectives = args.u64("a vision list");
    const std::uint64_t team = args.u64("a team");
    const std::uint64_t competition = args.u64("a competition");
    return [scope, objectives, team, competition] {
        return port_answer(ported::vision_best_objective(*scope.source, scope.context.module_base, objectives,
                                                         team, competition),
                           hex);
    };
}

PortRun objective_team_competition(PortArguments& args, const PortScope& scope) {
    // The id is a 32-bit number and the competition below a 64-bit one. They are separate inputs,
    // so a line can pair an id with a competition it does not belong to and see the test answer
    // false or true.
    const std::uint32_t id = args.u32("a competition id");
    const std::uint64_t team = args.u64("a team");
    const std::uint64_t competition = args.u64("a competition");
    return [scope, id, team, competition] {
        return port_answer(ported::objective_team_competition(*scope.source, scope.context.module_base, id,
                                                              team, competition),
                           boolean);
    };
}

PortRun objective_stage_competition(PortArguments& args, const PortScope& scope) {
    // The same pair of id and competition as in objective_team_competition, but with no team
    // between them.
    const std::uint32_t id = args.u32("a competition id");
    const std::uint64_t competition = args.u64("a competition");
    return [scope, id, competition] {
        return port_answer(
            ported::objective_stage_competition(*scope.source, scope.context.module_base, id, competition),
            boolean);
    };
}

PortRun competition_by_id(PortArguments& args, const PortScope& scope) {
    const std::uint32_t id = args.u32("a competition id");
    return [scope, id] {
        // The id is the whole input here, and the competition found is printed in hexadecimal.
        return port_answer(ported::competition_by_id(*scope.source, scope.context.module_base, id), hex);
    };
}

// A routine can be reached only once it has an entry here. The keys are views, so they have to be
// string literals or other text that lasts as long as the table, which is built once on the first
// call.
const std::map<std::string_view, PortReader, std::less<>>& stage_position_readers() {
    static const std::map<std::string_view, PortReader, std::less<>> readers = {
        {"stage_cache_slot", stage_cache_slot},
        {"stage_position_record", stage_position_record},
        {"stage_position_count", stage_position_count},
        {"parent_stage_slot_scan", parent_stage_slot_scan},
        {"team_stage_stats", team_stage_stats},
        {"team_manager_slot_check", team_manager_slot_check},
        {"stage_team_position", stage_team_position},
        {"club_vision_objective_check", club_vision_objective_check},
        {"vision_best_objective", vision_best_objective},
        {"objective_team_competition", objective_team_competition},
        {"objective_stage_competition", objective_stage_competition},
        {"stage_rule_competition", on_based_object<ported::stage_rule_competition, hex, "a stage">},
        {"competition_by_id", competition_by_id},
    };
    return readers;
}

} // namespace stage_position_lines
} // namespace

// A name that is not in the table gives null, and the arguments are not touched before a reader
// has been found.
PortReader stage_position_port_reader(std::string_view routine) {
    const auto& readers = stage_position_lines::stage_position_readers();
    const auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
