/*
 * Turns a routine's name into a reader that runs one ported rules routine against a memory source
 * and answers in text. The readers written here work in two steps: they first take their arguments
 * from the line, in order, then return a closure that makes the call when it is run. The templates
 * serve routines that share a parameter shape, the plain functions those with a shape of their
 * own, and the small printers turn structured results into text. A table built on first use ties
 * names to readers, and rules_port_reader is the way in from outside.
 */
#include "rules_port_lines.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "interest27/native/human_manager.hpp"
#include "interest27/native/nation_rules.hpp"
#include "interest27/native/rules_exemptions.hpp"
#include "interest27/native/stage_rules.hpp"
#include "interest27/native/window_club_rules.hpp"

namespace tessary::testkit::probe {

namespace {
namespace rules_lines {

namespace ported = interest27::native;

// The three words are told apart by position alone: flags 3, word 0 and list 0 give 0x3 0x0 0x0.
// An absent value takes the nothing() text instead, which keeps it distinct from rules whose words
// are all zero.
std::string stage_rules(const std::optional<ported::StageRules>& rules) {
    if (!rules) return nothing();
    return fmt::format("{:#x} {:#x} {:#x}", rules->flags, rules->word, rules->rule_list);
}

// Both parts are printed whatever ok holds, because the flag and the optional rules are separate:
// with the rules absent the second part is the nothing() text, even where ok is true.
std::string competition_rules(const ported::CompetitionRules& rules) {
    return boolean(rules.ok) + ' ' + stage_rules(rules.rules);
}

// The begin is hexadecimal but the count is decimal, so 16 relations from 0x1000 give 0x1000 16. A
// range that is present with a count of 0 still prints both numbers and so differs from an absent
// one.
std::string relations(const std::optional<ported::RelationsRange>& range) {
    if (!range) return nothing();
    return fmt::format("{:#x} {}", range->begin, range->count);
}

// The values go out in the order list, list begin, slot, item. Nothing in the text labels them, so
// a change of order here would change what the answer means.
std::string list_item(const std::optional<ported::ManagerListItem>& found) {
    if (!found) return nothing();
    return fmt::format("{:#x} {:#x} {:#x} {:#x}", found->list, found->list_begin, found->slot, found->item);
}

// Prints the byte as a number: a value of 65 is answered as 65, not as the character with that
// code.
std::string kind_byte(std::uint8_t value) {
    return decimal(value);
}

// Call(source, module base, object, kind).
template <auto Call, auto Print, What Object>
PortRun on_object_kind(PortArguments& args, const PortScope& scope) {
    // The arguments are read in separate statements because the order of the reads is their order
    // on the line. Reads placed inside the call's own argument list would have no guaranteed
    // order.
    const std::uint64_t object = args.u64(Object.view());
    const std::uint8_t kind = args.u8("a club kind");
    // The closure holds copies of the scope and the values, so it does not depend on this
    // function's reference parameters once it has returned. It follows scope.source only when run,
    // so the source must still exist then.
    return [scope, object, kind] {
        return port_answer(Call(*scope.source, scope.context.module_base, object, kind), Print);
    };
}

// Call(source, kind, table): the two rules slots.
template <auto Call> PortRun on_kind_table(PortArguments& args, const PortScope& scope) {
    // The kind comes before the table, the reverse of on_object_kind, where the object is first.
    // No module base is passed, and the printer is fixed to hex because both routines that use
    // this template are answered that way.
    const std::uint8_t kind = args.u8("a club kind");
    const std::uint64_t table = args.u64("a rules table");
    return [scope, kind, table] { return port_answer(Call(*scope.source, kind, table), hex); };
}

// Call(source, first, second): the routines of two objects without a module base.
template <auto Call, What First, What Second, auto Print>
PortRun on_plain_pair(PortArguments& args, const PortScope& scope) {
    // Both values are plain 64-bit integers, so the compiler would not notice a swap. First and
    // Second supply the wording that tells the two reads apart.
    const std::uint64_t first = args.u64(First.view());
    const std::uint64_t second = args.u64(Second.view());
    return [scope, first, second] { return port_answer(Call(*scope.source, first, second), Print); };
}

// The readers from here on share their names with the routines they run. The ported:: prefix is
// therefore needed in each call: without it the name would mean the reader itself.
PortRun team_competition_rules(PortArguments& args, const PortScope& scope) {
    const std::uint64_t team = args.u64("a team");
    const std::uint64_t competition = args.u64("a competition");
    const bool with_list = args.boolean("a rule list flag");
    return [scope, team, competition, with_list] {
        return port_answer(ported::team_competition_rules(*scope.source, scope.context.module_base, team,
                                                          competition, with_list),
                           competition_rules);
    };
}

// Takes the same line as team_competition_rules but passes no module base, and its answer is the
// stage rules alone, without a leading true or false.
PortRun stage_rules_lookup(PortArguments& args, const PortScope& scope) {
    const std::uint64_t team = args.u64("a team");
    const std::uint64_t competition = args.u64("a competition");
    const bool with_list = args.boolean("a rule list flag");
    return [scope, team, competition, with_list] {
        return port_answer(ported::stage_rules_lookup(*scope.source, team, competition, with_list),
                           stage_rules);
    };
}

PortRun age_rule(PortArguments& args, const PortScope& scope) {
    // The date comes first on this line, then the three objects, then the ages with the upper
    // before the lower. The last three are all bytes, so exchanging two of them would still
    // compile and quietly test another rule.
    const std::uint16_t day = args.u16("a day word");
    const std::uint16_t year = args.u16("a year");
    const std::uint64_t person = args.u64("a person");
    const std::uint64_t team = args.u64("a team");
    const std::uint64_t competition = args.u64("a competition");
    const std::uint8_t upper = args.u8("an upper age");
    const std::uint8_t lower = args.u8("a lower age");
    const std::uint8_t limit = args.u8("a season age limit");
    // The default copy capture takes in the scope as well: the parameter is a reference, but the
    // closure gets a copy of the object it refers to.
    return [=] {
        return port_answer(ported::age_rule(*scope.source, scope.context.module_base, day, year, person, team,
                                            competition, upper, lower, limit),
                           boolean);
    };
}

PortRun season_reference_date(PortArguments& args, const PortScope& scope) {
    const std::uint8_t kind = args.u8("a rules kind");
    const std::uint64_t nation = args.u64("a nation");
    const std::uint64_t competition = args.u64("a competition");
    // Here the date follows the kind and the two objects, while age_rule takes it first; each
    // reader keeps to its own routine's order.
    const std::uint16_t day = args.u16("a day word");
    const std::uint16_t year = args.u16("a year");
    return [=] {
        return port_answer(ported::season_reference_date(*scope.source, scope.context.module_base, kind,
                                                         nation, competition, day, year),
                           game_date);
    };
}

// Works from the given date alone, so the scope parameter stays unnamed. The value prefix is
// written by hand because the result goes straight to game_date and not through port_answer.
PortRun previous_day(PortArguments& args, const PortScope&) {
    const std::uint16_t day = args.u16("a day word");
    const std::uint16_t year = args.u16("a year");
    return [day, year] { return "value " + game_date(ported::previous_day(day, year)); };
}

// Takes nothing from the line. The date is the ported routine's result at the time the closure
// runs, not a copy of one held in the scope.
PortRun game_date_today(PortArguments&, const PortScope& scope) {
    return [scope] {
        return port_answer(ported::game_date_today(*scope.source, scope.context.module_base), game_date);
    };
}

// The date to test comes first and today's date second. Today is taken from the line and not from
// the scope or memory, so a pair of dates can be tried without a matching memory state.
PortRun date_within_a_year(PortArguments& args, const PortScope&) {
    const std::uint16_t day = args.u16("a day word");
    const std::uint16_t year = args.u16("a year");
    const std::uint16_t today_day = args.u16("today's day word");
    const std::uint16_t today_year = args.u16("today's year");
    return [=] { return port_answer(ported::date_within_a_year(day, year, today_day, today_year), boolean); };
}

// The index is printed as a signed number, so a negative result shows with its minus sign instead
// of as a huge unsigned value.
PortRun person_entry_index(PortArguments& args, const PortScope& scope) {
    const std::uint64_t holder = args.u64("an entry list holder");
    const std::uint64_t sub_object = args.u64("a person sub-object");
    const std::uint64_t team0 = args.u64("a first team");
    return [=] {
        return port_answer(
            ported::person_entry_index(*scope.source, scope.context.module_base, holder, sub_object, team0),
            signed_decimal);
    };
}

// The history is a 64-bit address but the id is read as 32 bits, the width handed on to the
// routine.
PortRun find_list_item(PortArguments& args, const PortScope& scope) {
    const std::uint64_t history = args.u64("a manager history");
    const std::uint32_t id = args.u32("an item id");
    return [scope, history, id] {
        return port_answer(ported::find_list_item(*scope.source, history, id), list_item);
    };
}

// The order is history, club, person. All three are 64-bit values, so only this order keeps the
// club and the person from being exchanged unnoticed.
PortRun manager_record_check(PortArguments& args, const PortScope& scope) {
    const std::uint64_t history = args.u64("a manager history");
    const std::uint64_t club = args.u64("a club");
    const std::uint64_t person = args.u64("a person sub-object");
    return [=] {
        return port_answer(
            ported::manager_record_check(*scope.source, scope.context.module_base, history, club, person),
            boolean);
    };
}

// The map is built on the first call and kept, so the reference stays valid for later lookups.
// std::less<> lets find take a string_view without making a std::string first. A name listed twice
// would keep just one of its readers, with no error, so names must be unique.
const std::map<std::string, PortReader, std::less<>>& rules_readers() {
    static const std::map<std::string, PortReader, std::less<>> readers = {
        // The nation rules lookup.
        {"nation_default_rules", on_object_kind<ported::nation_default_rules, hex, "a nation">},
        {"nation_club_rules", on_object_kind<ported::nation_club_rules, hex, "a nation">},
        {"nation_club_flag", on_object_kind<ported::nation_club_flag, boolean, "an object">},
        {"rules_slot", on_kind_table<ported::rules_slot>},
        {"rules_item_slot", on_kind_table<ported::rules_item_slot>},
        // The competition season, stage and stage rules.
        {"team_competition_rules", team_competition_rules},
        {"stage_rules_lookup", stage_rules_lookup},
        {"season_current_stage", on_plain_object<ported::season_current_stage, hex, "a competition">},
        {"season_state_check", on_based_object<ported::season_state_check, boolean, "a season">},
        {"season_kind_excluded", on_plain_object<ported::season_kind_excluded, boolean, "a season">},
        {"club_link_target", on_plain_object<ported::club_link_target, hex, "a club">},
        // The helpers of the transfer window's club rules.
        {"age_rule", age_rule},
        {"season_reference_date", season_reference_date},
        {"previous_day", previous_day},
        {"game_date_today", game_date_today},
        {"person_dob_date", on_based_object<ported::person_dob_date, game_date, "a person sub-object">},
        {"clubs_related", on_plain_pair<ported::clubs_related, "a club", "a second club", boolean>},
        // The rules exemptions.
        {"rules_exempt", on_pair<ported::rules_exempt, "a person", "a club">},
        {"club_nation_lookup", on_based_object<ported::club_nation_lookup, hex, "a club">},
        {"relations_range", on_plain_object<ported::relations_range, relations, "a relations pair">},
        {"person_contract_for_club",
         on_pair<ported::person_contract_for_club, "a person sub-object", "a club", hex>},
        {"contract_slot_for_club",
         on_pair<ported::contract_slot_for_club, "a contract holder", "a club", hex>},
        {"contract_kind_vt88", on_based_object<ported::contract_kind_vt88, kind_byte, "a contract">},
        {"contract_c3_checked", on_based_object<ported::contract_c3_checked, kind_byte, "a contract">},
        {"contract_date_e8", on_based_object<ported::contract_date_e8, game_date, "a contract">},
        {"contract_vt90_rva", on_based_object<ported::contract_vt90_rva, hex, "a contract">},
        {"date_within_a_year", date_within_a_year},
        {"person_entry_index", person_entry_index},
        {"entry_key", on_plain_object<ported::entry_key, signed_decimal, "an entry slot">},
        // The team managers and the human-manager checks.
        {"team_human_manager", on_based_object<ported::team_human_manager, hex, "a team">},
        {"club_team0_manager", on_based_object<ported::club_team0_manager, hex, "a club">},
        {"club_team0_has_manager", on_based_object<ported::club_team0_has_manager, boolean, "a club">},
        {"find_list_item", find_list_item},
        {"manager_3b0_kind", on_based_object<ported::manager_3b0_kind, boolean, "an object">},
        {"club_human_manager_check", on_pair<ported::club_human_manager_check, "a club", "a person base">},
        {"manager_record_check", manager_record_check},
    };
    return readers;
}

} // namespace rules_lines
} // namespace

// The name must match a key exactly, including case. An unknown name gives null and not an
// exception, so the caller has to test the result before calling it.
PortReader rules_port_reader(std::string_view routine) {
    const auto& readers = rules_lines::rules_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
