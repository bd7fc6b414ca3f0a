/*
 * Gives memory_probe the readers for the team accessors and the person item lists, looked up by
 * routine name. The work has two stages: a reader takes its typed arguments from the line, and the
 * closure it returns calls the ported routine later and answers in text. Routines with arguments
 * of their own have a reader written out here, while those that take one object are built from the
 * shared templates in the table.
 */
#include "accessor_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/native/person_item_lists.hpp"
#include "interest27/native/team_accessors.hpp"

namespace tessary::testkit::probe {

namespace {
namespace accessor_lines {

namespace ported = interest27::native;

// Each argument is read in a statement of its own, because the order of these reads is the order
// on the line; C++ does not fix the order in which the arguments of one call are evaluated.
PortRun team_competition_with_id(PortArguments& args, const PortScope& scope) {
    bool check_current = args.boolean("a current flag");
    std::uint64_t competition = args.u64("a competition");
    std::uint64_t team = args.u64("a team");
    std::uint32_t id = args.u32("a competition id");
    // Everything is captured by value, since the closure runs after this function has returned and
    // must not refer to its parameters.
    return [scope, check_current, competition, team, id] {
        return port_answer(
            ported::team_competition_with_id(*scope.source, check_current, competition, team, id),
            hex_or_none);
    };
}

PortRun date_add_days(PortArguments& args, const PortScope&) {
    std::uint16_t day = args.u16("a day word");
    std::uint16_t year = args.u16("a year");
    std::int16_t days = args.i16("a day count");
    // This routine works on its arguments alone and reads no memory, so its date is formatted
    // directly and not through port_answer.
    return [day, year, days] { return "value " + game_date(ported::date_add_days(day, year, days)); };
}

PortRun read_today_day_year(PortArguments&, const PortScope& scope) {
    return [scope] {
        return port_answer(ported::read_today_day_year(*scope.source, scope.context.module_base), game_date);
    };
}

PortRun person_438_entries_check(PortArguments& args, const PortScope& scope) {
    std::uint64_t table = args.u64("an entry table");
    std::uint64_t sub_object = args.u64("a person sub-object");
    return [scope, table, sub_object] {
        return port_answer(
            ported::person_438_entries_check(*scope.source, scope.context.module_base, table, sub_object),
            boolean);
    };
}

// Built once, at the first lookup. The transparent std::less<> lets find take a string_view
// without making a string for it.
const std::map<std::string, PortReader, std::less<>>& accessor_readers() {
    static const std::map<std::string, PortReader, std::less<>> readers = {
        // The team accessors.
        {"accessor_team_competition_with_id", team_competition_with_id},
        {"competition_entry_flag_strict",
         on_plain_object<ported::competition_entry_flag_strict, boolean, "a competition">},
        {"team_season_check", on_based_object<ported::team_season_check, boolean, "a team">},
        {"date_add_days", date_add_days},
        {"read_today_day_year", read_today_day_year},
        // The person item lists.
        {"person_438_entries_check", person_438_entries_check},
        {"person_f8_items_check", on_based_object<ported::person_f8_items_check, nothing, "a person">},
        {"global_f8_items_check", on_based_object<ported::global_f8_items_check, nothing, "a person">},
    };
    return readers;
}

} // namespace accessor_lines
} // namespace

PortReader accessor_port_reader(std::string_view routine) {
    const auto& readers = accessor_lines::accessor_readers();
    auto found = readers.find(routine);
    // Names must match exactly, including upper and lower case.
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
