/*
 * Maps four routine names to readers that take a line's arguments in order and return a run to be
 * carried out later. Where a routine changes a given stage position record, the run hands it a
 * fresh copy and makes the answer's text from that copy after the call. Reading and printing of
 * records is shared with the stage port lines.
 */
#include "settings_port_lines.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "stage_port_lines.hpp"

#include "interest27/native/position_kind.hpp"
#include "interest27/native/settings_position.hpp"
#include "interest27/native/stage_queries.hpp"

namespace tessary::testkit::probe {

namespace {
namespace settings_lines {

namespace ported = interest27::native;

PortRun position_kind_refinement(PortArguments& args, const PortScope& scope) {
    const ported::StagePosition given = stage_position_argument(args);
    const std::uint64_t stage = args.u64("a stage");
    const std::uint64_t team = args.u64("a team");
    return [scope, given, stage, team] {
        // The captured record is const inside the run, so the routine works on a copy; a second
        // run would start from the same values.
        ported::StagePosition record = given;
        const auto result =
            ported::position_kind_refinement(*scope.source, scope.context.module_base, record, stage, team);
        return port_answer(result, [&record] { return stage_position_text(record); });
    };
}

PortRun team_club_link_check(PortArguments& args, const PortScope& scope) {
    // The team comes before the record here, the other way round from the refinement, and the
    // routine takes no module base.
    const std::uint64_t team = args.u64("a team");
    const ported::StagePosition given = stage_position_argument(args);
    return [scope, given, team] {
        ported::StagePosition record = given;
        const auto result = ported::team_club_link_check(*scope.source, team, record);
        return port_answer(result, [&record] { return stage_position_text(record); });
    };
}

PortRun league_stage_settings_position(PortArguments& args, const PortScope& scope) {
    const std::uint64_t stage = args.u64("a league stage");
    const std::int8_t index = signed_byte(args, "a position index");
    const bool with_record = args.boolean("a record flag");
    const bool with_count = args.boolean("a count flag");
    return [scope, stage, index, with_record, with_count] {
        ported::StagePosition record;
        std::int8_t count = 0;
        // A flag of 0 passes null for that output and prints none in its place: a found byte of 1,
        // no record and a count of 3 give "1 none 3".
        const auto result = ported::league_stage_settings_position(
            *scope.source, scope.context.module_base, stage, index, with_record ? &record : nullptr,
            with_count ? &count : nullptr);
        return port_answer(result, [&](std::uint8_t found) {
            return fmt::format("{} {} {}", found, with_record ? stage_position_text(record) : nothing(),
                               with_count ? signed_decimal(count) : nothing());
        });
    };
}

// Built on the first call and kept; the keys are views of string literals, which last as long as
// the program.
const std::map<std::string_view, PortReader, std::less<>>& settings_readers() {
    static const std::map<std::string_view, PortReader, std::less<>> readers = {
        {"position_kind_refinement", position_kind_refinement},
        {"team_club_link_check", team_club_link_check},
        {"sub_stage_team_row", on_pair<ported::sub_stage_team_row, "a sub-stage", "a team", hex>},
        {"league_stage_settings_position", league_stage_settings_position},
    };
    return readers;
}

} // namespace settings_lines
} // namespace

PortReader settings_port_reader(std::string_view routine) {
    const auto& readers = settings_lines::settings_readers();
    const auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
