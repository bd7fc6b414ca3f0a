/*
 * Turns probe lines that name a Gate 1 routine into calls of that routine. gate1_port_reader looks
 * the name up in a static table and hands back a reader. The reader takes its words from
 * PortArguments in the order they stand on the line and returns a closure; the routine runs when
 * that closure is called, and its result becomes the answer text. Reading and running are thus two
 * steps, and the closure has to own what the second one needs. Common argument lists are covered
 * by shared templates, the others by a reader of their own.
 */
#include "gate1_port_lines.hpp"

#include <map>

#include "interest27/native/gate1_checks.hpp"
#include "interest27/native/gate1_clauses.hpp"
#include "interest27/native/gate1_entry.hpp"
#include "interest27/native/gate1_lists.hpp"
#include "interest27/native/gate1_objects.hpp"
#include "interest27/native/gate1_offers.hpp"
#include "interest27/native/gate1_walk.hpp"

namespace tessary::testkit::probe {

namespace {

namespace ported = interest27::native;

// Builds the bundle that some Gate 1 routines take in place of a separate source and module base.
// The source is handed over as it stands, not dereferenced. The initialiser is positional, so
// source, base, day and year must keep the order Gate1Context expects.
ported::Gate1Context gate1_context(const PortScope& scope) {
    return {scope.source, scope.context.module_base, scope.context.day, scope.context.year};
}

// An RVA is an offset from the module base, so the base goes to the routine along with it.
PortRun global_u8(PortArguments& args, const PortScope& scope) {
    std::uint64_t rva = args.u64("a reference RVA");
    // The scope is captured by copy because the parameter is a reference that may be gone when the
    // closure runs. The words are read before this point for the same reason: args is a reference
    // too and is not captured.
    return [scope, rva] {
        return port_answer(ported::g1_global_u8(*scope.source, scope.context.module_base, rva), decimal);
    };
}

// The line gives object, slot, expected RVA and label, while the call takes the module base
// between the slot and the expected RVA. The three numbers read here are all 64-bit, so a swapped
// pair would compile and show up only as a wrong answer. The routine has no value to print, hence
// the printer nothing.
PortRun expect_virtual_target(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64("an object");
    std::uint64_t slot = args.u64("a slot offset");
    std::uint64_t expected = args.u64("an expected RVA");
    ported::Refusal label = args.label();
    return [scope, object, slot, expected, label] {
        return port_answer(ported::g1_expect_virtual_target(*scope.source, object, slot,
                                                            scope.context.module_base, expected, label),
                           nothing);
    };
}

// Here the module base follows the sub-object and the slot comes last, unlike in
// expect_virtual_target. When a reader is made from a copy of another, the argument order has to
// be taken from the routine it calls.
PortRun person_full_object(PortArguments& args, const PortScope& scope) {
    std::uint64_t sub_object = args.u64("a person sub-object");
    std::uint64_t slot = args.u64("a slot offset");
    return [scope, sub_object, slot] {
        return port_answer(
            ported::g1_person_full_object(*scope.source, sub_object, scope.context.module_base, slot), hex);
    };
}

// The index goes to the routine as read, with no range check on this side, so a line can also ask
// for an index past the end and see what the routine answers.
PortRun player_list_entry(PortArguments& args, const PortScope& scope) {
    std::uint64_t sub_object = args.u64("a person sub-object");
    std::uint64_t index = args.u64("an index");
    return [scope, sub_object, index] {
        return port_answer(
            ported::g1_player_list_entry(*scope.source, sub_object, scope.context.module_base, index), hex);
    };
}

// Works on the byte alone. The scope parameter is unnamed and is there because the table holds
// readers of one signature. The call's result goes straight into boolean, so the word "value" is
// put in front here and port_answer is not used.
PortRun listed_contract_type(PortArguments& args, const PortScope&) {
    std::uint8_t type = args.u8("a contract type byte");
    return [type] { return "value " + boolean(ported::g1_listed_contract_type(type)); };
}

PortRun person_age(PortArguments& args, const PortScope& scope) {
    std::uint64_t sub_object = args.u64("a person sub-object");
    // gate1_context is called inside the closure, on the closure's own copy of the scope, so
    // nothing refers back to the reader's parameters.
    return [scope, sub_object] {
        return port_answer(ported::g1_person_age(gate1_context(scope), sub_object), decimal);
    };
}

PortRun find_active_entry(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64("an object");
    // The ids are signed 32-bit numbers, so negative ones can be given as well. They reach the
    // routine in line order, after the object.
    std::int32_t a = args.i32("a first id");
    std::int32_t b = args.i32("a second id");
    std::int32_t c = args.i32("a third id");
    return [scope, object, a, b, c] {
        return port_answer(
            ported::g1_find_active_entry(*scope.source, scope.context.module_base, object, a, b, c), hex);
    };
}

// Takes the person sub-object first and the team second; walk below has the person last. Both are
// plain 64-bit addresses, so the compiler would not notice a swap.
PortRun clauses(PortArguments& args, const PortScope& scope) {
    std::uint64_t sub_object = args.u64("a person sub-object");
    std::uint64_t team = args.u64("a team");
    return [scope, sub_object, team] {
        return port_answer(ported::gate1_clauses(gate1_context(scope), sub_object, team), boolean);
    };
}

// The year comes before the day here, both in the words and in the answer: a result of year 2026
// and day 12 prints as "2026 12". The number of days is signed, so a line can also ask for a roll
// backwards.
PortRun date_roll(PortArguments& args, const PortScope&) {
    std::uint16_t year = args.u16("a year");
    std::uint16_t day = args.u16("a day");
    std::int16_t add = args.i16("a number of days");
    return [year, day, add] {
        return port_answer(ported::g1_date_roll(year, day, add),
                           [](ported::G1Date date) { return decimal(date.year) + ' ' + decimal(date.day); });
    };
}

PortRun competition_cache(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    return [scope, club] {
        return port_answer(ported::g1_competition_cache(*scope.source, scope.context.module_base, club), hex);
    };
}

// The slot is a single byte here, not the 64-bit slot offset that expect_virtual_target and
// person_full_object read.
PortRun nation_slot_object(PortArguments& args, const PortScope& scope) {
    std::uint64_t nation = args.u64("a nation-like object");
    std::uint8_t slot = args.u8("a slot byte");
    return [scope, nation, slot] {
        return port_answer(
            ported::g1_nation_slot_object(*scope.source, scope.context.module_base, nation, slot), hex);
    };
}

// The flag is the last word and the last argument. As with expect_virtual_target there is no value
// to print, so a line shows that the check completed, not a result of it.
PortRun contract_club_check(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint64_t contract = args.u64("a contract");
    bool allow_kind_3 = args.boolean("a kind-3 allowance");
    return [scope, club, contract, allow_kind_3] {
        return port_answer(ported::g1_contract_club_check(*scope.source, scope.context.module_base, club,
                                                          contract, allow_kind_3),
                           nothing);
    };
}

PortRun offer_scan(PortArguments& args, const PortScope& scope) {
    std::uint64_t sub_object = args.u64("a person sub-object");
    bool joining_own_club = args.boolean("a flag for the person's own club");
    return [scope, sub_object, joining_own_club] {
        return port_answer(
            ported::g1_offer_scan(*scope.source, scope.context.module_base, sub_object, joining_own_club),
            [](ported::G1OfferScan scan) {
                // An answer has two parts in both cases. When nothing was found the second part is
                // the text of nothing(), so whatever scan.offer holds then does not reach the
                // answer.
                return boolean(scan.found) + ' ' + (scan.found ? hex(scan.offer) : nothing());
            });
    };
}

// Needs neither the module base nor the day and year: the routine gets the source and the two
// addresses.
PortRun binary_search(PortArguments& args, const PortScope& scope) {
    std::uint64_t table = args.u64("a table object");
    std::uint64_t key = args.u64("a key record");
    return [scope, table, key] {
        return port_answer(ported::gate1_binary_search(*scope.source, table, key), hex);
    };
}

// The club comes first and the person second, as gate1_walk takes them.
PortRun walk(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint64_t sub_object = args.u64("a person sub-object");
    return [scope, club, sub_object] {
        return port_answer(ported::gate1_walk(gate1_context(scope), club, sub_object), decimal);
    };
}

// The input as one record: person, club, module base, search-context value, day, year, verdict value. Its
// module base, not the module line's, is the one Gate 1 runs at.
PortRun entry(PortArguments& args, const PortScope& scope) {
    ported::Gate1Input input;
    // The count must equal the number of fields read below. The reads follow the order of the
    // fields in the record, so moving one of them changes what a script line means.
    args.record("a Gate 1 input", 7);
    input.person = args.u64("a person");
    input.club = args.u64("a club");
    input.module_base = args.u64("a module base");
    input.search_context = args.u64("a search-context value");
    // Day and year come from the record as well, so the closure uses nothing of the scope but its
    // source.
    input.day = args.u16("a day");
    input.year = args.u16("a year");
    input.verdict_value = args.u32("a verdict value");
    return [scope, input] { return port_answer(ported::gate1_entry(*scope.source, input), decimal); };
}

// The table is built on the first call and shared afterwards. Its keys are views of string
// literals, which live as long as the program. A name listed twice would leave one entry without
// any error, so names must stay unique. An on_pair entry that names no printer uses that
// template's default.
const std::map<std::string_view, PortReader, std::less<>>& gate1_readers() {
    static const std::map<std::string_view, PortReader, std::less<>> readers = {
        // The object calls.
        {"g1_global_u8", global_u8},
        {"g1_expect_virtual_target", expect_virtual_target},
        {"g1_person_full_object", person_full_object},
        {"g1_person_slot_1c8", on_object<ported::g1_person_slot_1c8, hex>},
        {"g1_person_team", on_object<ported::g1_person_team, hex>},
        {"g1_player_list_entry", player_list_entry},
        {"g1_player_list_count", on_object<ported::g1_player_list_count, decimal>},
        {"g1_plain_contract", on_object<ported::g1_plain_contract, hex>},
        {"g1_person_contract", on_object<ported::g1_person_contract, hex>},
        {"g1_person_club", on_object<ported::g1_person_club, hex>},
        {"g1_person_slot_3e0", on_object<ported::g1_person_slot_3e0, hex>},
        {"g1_person_slot_3f0", on_object<ported::g1_person_slot_3f0, hex, "a sub-object">},
        {"g1_person_slot_4d0", on_object<ported::g1_person_slot_4d0, boolean>},
        {"g1_person_slot_660", on_object<ported::g1_person_slot_660, hex>},
        {"g1_person_vbase2", on_object<ported::g1_person_vbase2, hex>},
        {"g1_history_kind", on_object<ported::g1_history_kind, decimal, "a history entry">},
        {"g1_offer_kind", on_object<ported::g1_offer_kind, decimal, "an offer">},
        {"g1_contract_kind", on_object<ported::g1_contract_kind, decimal, "a contract">},
        {"g1_listed_contract_type", listed_contract_type},
        {"g1_person_age", person_age},
        {"g1_list_c0_nonempty", on_plain_object<ported::g1_list_c0_nonempty, boolean, "an object">},
        {"g1_team_58_or_50", on_plain_object<ported::g1_team_58_or_50, hex, "a team">},
        // The player list and the rule lists.
        {"g1_player_list", on_pair<ported::g1_player_list, "a person sub-object", "a nation-like object">},
        {"gate1_rules", on_pair<ported::gate1_rules, "a nation-like object", "an object">},
        {"g1_find_active_entry", find_active_entry},
        {"g1_rules_fallback", on_pair<ported::g1_rules_fallback, "a nation-like object", "an object">},
        {"g1_person_rules", on_pair<ported::g1_person_rules, "a person sub-object", "a nation-like object">},
        // The clause check, the date roll and the competition cache.
        {"gate1_clauses", clauses},
        {"g1_date_roll", date_roll},
        {"g1_competition_cache", competition_cache},
        // The club and team checks.
        {"g1_club_id_filter", on_plain_object<ported::g1_club_id_filter, boolean, "a club">},
        {"g1_team_age_limit", on_based_object<ported::g1_team_age_limit, signed_decimal, "a team">},
        {"g1_competition_check", on_based_object<ported::g1_competition_check, boolean, "an object">},
        {"g1_team_object_check", on_based_object<ported::g1_team_object_check, boolean, "an object">},
        {"g1_nation_slot_object", nation_slot_object},
        {"g1_person_slot_3b8", on_pair<ported::g1_person_slot_3b8, "a person sub-object", "a club", decimal>},
        {"g1_contract_slots_check",
         on_pair<ported::g1_contract_slots_check, "an address", "a club", decimal>},
        {"g1_contract_club_check", contract_club_check},
        {"g1_singleton_index_check",
         on_based_object<ported::g1_singleton_index_check, boolean, "an address">},
        {"g1_player_slot_430_check", on_pair<ported::g1_player_slot_430_check, "a person", "a club">},
        {"g1_team_50_entry", on_plain_object<ported::g1_team_50_entry, hex, "an object">},
        {"g1_jump_kind_list", on_based_object<ported::g1_jump_kind_list, boolean, "a vector">},
        // The offers, the history and the id search.
        {"g1_offer_scan", offer_scan},
        {"gate1_binary_search", binary_search},
        {"g1_recent_history_item", on_pair<ported::g1_recent_history_item, "a history entry", "a club">},
        {"g1_person_660_date", on_based_object<ported::g1_person_660_date, game_date, "an object">},
        // The club walk and the entry.
        {"gate1_walk", walk},
        {"gate1_entry", entry},
    };
    return readers;
}

} // namespace

// Uses find, which adds nothing to the table; an unknown name gives null, so a caller has to test
// the result before calling it.
PortReader gate1_port_reader(std::string_view routine) {
    const auto& readers = gate1_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
