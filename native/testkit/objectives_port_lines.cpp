/*
 * Turns port lines into calls of the ported competition and objective routines, and their results
 * back into text. A reader found by name takes its arguments from the line at once and returns a
 * closure; the port itself runs only when that closure is called. The closures hold copies of the
 * arguments and the scope but reach memory through the scope's source pointer, so the source has
 * to outlive them. Stage records go through one parser shared by the readers that need them.
 */
#include "objectives_port_lines.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "stage_port_lines.hpp"

#include "interest27/native/club_teams_objectives.hpp"
#include "interest27/native/competition_entry.hpp"

namespace tessary::testkit::probe {

namespace {
namespace objectives_lines {

namespace ported = interest27::native;

// The locals fix the order in which the words are consumed: competition, then team. Read inside
// the call's own argument list they could be taken in either order, since C++ leaves that open.
PortRun competition_entry(PortArguments& args, const PortScope& scope) {
    const std::uint64_t competition = args.u64("a competition");
    const std::uint64_t team = args.u64("a team");
    return [scope, competition, team] {
        return port_answer(
            ported::competition_entry(*scope.source, scope.context.module_base, competition, team), boolean);
    };
}

PortRun team_current_competition(PortArguments& args, const PortScope& scope) {
    const std::uint64_t team = args.u64("a team");
    // Taken from the line and not read from the team's memory here, so a line can pair a team with
    // a competition of its choosing.
    const std::uint64_t team_50 = args.u64("a TEAM +0x50 competition");
    return [scope, team, team_50] {
        return port_answer(ported::team_current_competition(*scope.source, team, team_50), hex);
    };
}

PortRun competition_entry_flag(PortArguments& args, const PortScope& scope) {
    const std::uint64_t competition = args.u64("a competition");
    const bool allow_missing = args.boolean("an allow-missing flag");
    return [scope, competition, allow_missing] {
        return port_answer(ported::competition_entry_flag(*scope.source, competition, allow_missing),
                           [](std::uint8_t flag) { return decimal(flag); });
    };
}

PortRun club_level(PortArguments& args, const PortScope& scope) {
    const std::uint64_t club = args.u64("a club");
    return [scope, club] {
        return port_answer(ported::club_level(*scope.source, scope.context.module_base, club),
                           [](std::int32_t level) { return signed_decimal(level); });
    };
}

PortRun stage_rank_compare(PortArguments& args, const PortScope& scope) {
    const std::uint8_t a = args.u8("a stage kind");
    const std::uint8_t b = args.u8("a second stage kind");
    return [scope, a, b] {
        return port_answer(ported::stage_rank_compare(*scope.source, scope.context.module_base, a, b),
                           [](std::uint8_t rank) { return decimal(rank); });
    };
}

PortRun objective_matches_stage(PortArguments& args, const PortScope& scope) {
    const std::uint64_t objective = args.u64("an objective");
    const ported::StageRecord record = stage_record_argument(args);
    return [scope, objective, record] {
        return port_answer(ported::objective_matches_stage(*scope.source, objective, record), boolean);
    };
}

PortRun objective_stage_bonus(PortArguments& args, const PortScope& scope) {
    const std::uint64_t person = args.u64("a person");
    const std::uint64_t objective = args.u64("an objective");
    const ported::StageRecord record = stage_record_argument(args);
    return [scope, person, objective, record] {
        return port_answer(ported::objective_stage_bonus(*scope.source, scope.context.module_base, person,
                                                         objective, record),
                           [](std::optional<std::int32_t> bonus) {
                               // A bonus of 3 gives `true 3` and no bonus gives `false 0`. The
                               // first word is what tells a bonus of 0 from none.
                               return boolean(bonus.has_value()) + ' ' + signed_decimal(bonus.value_or(0));
                           });
    };
}

PortRun club_teams_objectives_entry(PortArguments& args, const PortScope& scope) {
    return on_score<ported::club_teams_objectives_entry>(args, scope);
}

// Built on the first call and kept from then on. The string_view keys point at literals, so they
// stay valid. A reader left out of this table cannot be found by name.
const std::map<std::string_view, PortReader>& readers() {
    static const std::map<std::string_view, PortReader> table = {
        {"competition_entry", competition_entry},
        {"team_current_competition", team_current_competition},
        {"competition_entry_flag", competition_entry_flag},
        {"club_level", club_level},
        {"stage_rank_compare", stage_rank_compare},
        {"objective_matches_stage", objective_matches_stage},
        {"objective_stage_bonus", objective_stage_bonus},
        {"club_teams_objectives_entry", club_teams_objectives_entry},
    };
    return table;
}

} // namespace objectives_lines
} // namespace

PortReader objectives_port_reader(std::string_view routine) {
    const auto& table = objectives_lines::readers();
    const auto found = table.find(routine);
    return found == table.end() ? nullptr : found->second;
}

// Fields are consumed left to right, so these statements must keep the word's order:
// `5,6,0,-1,2,3` gives first_id 5, second_id 6, entry 0, position -1, kind 2 and target 3.
interest27::native::StageRecord stage_record_argument(PortArguments& args) {
    interest27::native::StageRecord record;
    args.record("a stage record", 6);
    record.first_id = args.u32("a first id");
    record.second_id = args.u32("a second id");
    record.entry = args.u64("an entry");
    record.position = signed_byte(args, "a position");
    record.kind = args.u8("a kind");
    record.target = signed_byte(args, "a target");
    return record;
}

} // namespace tessary::testkit::probe
