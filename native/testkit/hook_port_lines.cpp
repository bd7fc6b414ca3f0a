/*
 * Makes hook, walk and guard routines callable by name from a probe line. hook_port_reader finds
 * the reader for a name; the reader takes the line's words in order and returns a closure that
 * later calls the routine on the scope's memory and prints the result. The small printers near the
 * top fix how packed dates, optional values and lists look in an answer. Where a word needs a
 * check beyond its type, as in ring_find and league_stage_dispatch, the reader reports it through
 * args.fail before anything runs.
 */
#include "hook_port_lines.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "objectives_port_lines.hpp"

#include "interest27/native/candidate_offer.hpp"
#include "interest27/native/club_finance.hpp"
#include "interest27/native/club_hooks.hpp"
#include "interest27/native/club_links.hpp"
#include "interest27/native/contract_ring_hooks.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/hook_adapters.hpp"
#include "interest27/native/manager_level.hpp"

namespace tessary::testkit::probe {

namespace {
namespace hook_lines {

namespace ported = interest27::native;

// Call(source, context, current club, score).
template <auto Call> PortRun on_current_and_score(PortArguments& args, const PortScope& scope) {
    // Each word goes into a local in a statement of its own, because C++ does not fix the order in
    // which a call's arguments are evaluated. Reading both words inside the call could hand them
    // over swapped.
    std::uint64_t current = args.u64("a current club");
    std::int32_t score = args.i32("a score");
    return [scope, current, score] {
        return port_answer(Call(*scope.source, scope.context, current, score), signed_decimal);
    };
}

// Call(source, context).
template <auto Call, auto Print> PortRun on_context(PortArguments&, const PortScope& scope) {
    // Reads no words. The printer is a template parameter so that one reader serves results of
    // different types, such as the decimal of club_nation_finance and the optional number of
    // contract_expiry_guard.
    return [scope] { return port_answer(Call(*scope.source, scope.context), Print); };
}

// The printers of these routines' values.
std::string packed_date(std::uint32_t date) {
    // Splits the packed number with the ported accessors and prints it through game_date, so
    // packed dates and plain ones look alike in the answers.
    return game_date({ported::game_date_day(date), ported::game_date_year(date)});
}

// Tests whether a date is present, not whether it is zero: a packed 0 that is present is still
// printed as a date.
std::string packed_date_or_none(std::optional<std::uint32_t> date) {
    return date ? packed_date(*date) : nothing();
}

// As with the dates, a present 0 is printed as a number and only an empty optional as nothing().
std::string signed_or_none(std::optional<std::int32_t> value) {
    return value ? signed_decimal(*value) : nothing();
}

// Takes no argument, so it fits routines that have no value to hand to a printer.
// negotiation_guard and team_value_guard use it to show that they got through.
std::string passes() {
    return nothing();
}

template <class T, class Print> std::string list_text(std::span<const T> items, Print print) {
    // An empty list gets a word of its own, since joining no items would leave a blank answer.
    if (items.empty()) return "empty";
    std::string text;
    // The separator goes in front of an item once there is text before it, so 5, 7 and 9 printed
    // with decimal give "5 7 9", with no space at either end.
    for (const T& item : items)
        text += (text.empty() ? "" : " ") + print(item);
    return text;
}

// The span is spelled out because template deduction does not look through the conversion from
// vector to span; passing the vector itself would not compile.
std::string pointers_text(const std::vector<std::uint64_t>& pointers) {
    return list_text(std::span<const std::uint64_t>(pointers), hex);
}

// The manager level path: the flag pair VALIDITY,VALUE and the running value; the new value, then the pair.
PortRun manager_level_path(PortArguments& args, const PortScope& scope) {
    ported::ManagerFlagPair flags;
    // The count covers the two flags that form one record. The running value after them is a
    // separate word.
    args.record("a flag pair", 2);
    flags.validity = args.i32("a flag validity");
    flags.value = args.i32("a flag value");
    std::int32_t u = args.i32("a running value");
    // The lambda is mutable so that the routine can be given the closure's own copy of the pair as
    // a non-const object. The printer reads that copy by reference after the call, so the answer
    // shows the pair as the routine left it. A second run of the same closure would start from
    // that pair, not from the words of the line.
    return [scope, flags, u]() mutable {
        const ported::Ported<std::int32_t> result =
            ported::manager_level_path(*scope.source, scope.context, flags, u);
        return port_answer(result, [&flags](std::int32_t value) {
            return fmt::format("{} {} {}", value, flags.validity, flags.value);
        });
    };
}

// Read chooses the routine and Print the text form, so a constant of another type needs a new
// table entry and no new reader. The RVA is relative to the module base, which is why both are
// passed.
template <auto Read, auto Print> PortRun constant_reader(PortArguments& args, const PortScope& scope) {
    std::uint64_t rva = args.u64("an RVA");
    return [scope, rva] { return port_answer(Read(*scope.source, scope.context.module_base, rva), Print); };
}

// Call(source, first club, second club).
template <auto Call> PortRun on_two_clubs(PortArguments& args, const PortScope& scope) {
    // The routine gets no context and no module base, just the memory and the two clubs.
    std::uint64_t a = args.u64("a first club");
    std::uint64_t b = args.u64("a second club");
    return [scope, a, b] { return port_answer(Call(*scope.source, a, b), boolean); };
}

// Passes the module base alone. hook_jump_table below reads the same id but hands over the whole
// context, so the two lines can be compared for one id.
PortRun jump_table_target(PortArguments& args, const PortScope& scope) {
    std::uint16_t id = args.u16("an id");
    return [scope, id] {
        return port_answer(ported::jump_table_target(*scope.source, scope.context.module_base, id), boolean);
    };
}

// The day comes before the year here, the reverse of Gate 1's g1_date_roll line. Both are 16-bit,
// so the compiler would not notice a swap. The depth is a signed number that is passed on as read.
PortRun stage_dates_before(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64("an object");
    std::uint16_t day = args.u16("a day");
    std::uint16_t year = args.u16("a year");
    std::int32_t depth = args.i32("a depth");
    return [scope, object, day, year, depth] {
        return port_answer(ported::stage_dates_before(*scope.source, object, day, year, depth), boolean);
    };
}

// The league stage callable's entry WAY on the environment of the ctx line's context.
PortRun league_stage_dispatch(PortArguments& args, const PortScope& scope) {
    // 0 calls by_reference, 1 by_mutable_reference and 2 by_value. The number is checked while the
    // line is read, so the choice inside the closure can treat whatever is neither 0 nor 1 as 2.
    std::uint8_t way = args.u8("a way of calling");
    // A word that is not a number reads as 0 and stands as the error.
    if (way > 2) args.fail(fmt::format("a way of calling is 0, 1 or 2 ({})", way));
    std::uint64_t team = args.u64("a team");
    std::uint64_t competition = args.u64("a competition");
    return [scope, way, team, competition] {
        const ported::LeagueStageDispatch& dispatch = ported::league_stage_dispatch();
        // The environment is built anew in each run from the scope's memory and context. It is a
        // named, non-const object so that one variable serves all three ways of calling.
        ported::LeagueStageEnvironment environment =
            ported::league_stage_environment(*scope.source, scope.context);
        // The three ways get the same environment, team and competition, so for the same words
        // their answers can be compared directly.
        const ported::Ported<ported::StageRecord> record =
            way == 0   ? dispatch.by_reference(environment, team, competition)
            : way == 1 ? dispatch.by_mutable_reference(environment, team, competition)
                       : dispatch.by_value(environment, team, competition);
        return port_answer(record, stage_record_text);
    };
}

// The environment's module base, day and year (its source is the script's memory).
PortRun league_stage_environment(PortArguments&, const PortScope& scope) {
    // With module base 0x1000, day 5 and year 2026 the answer is "value 0x1000 5 2026". The text
    // is built here, without port_answer, because the environment comes back as a plain object.
    return [scope] {
        const ported::LeagueStageEnvironment environment =
            ported::league_stage_environment(*scope.source, scope.context);
        return fmt::format("value {:#x} {} {}", environment.module_base, environment.day, environment.year);
    };
}

// Reads the same two clubs as the club_links_entry line but passes the context as well, so one
// pair of clubs can be put through both routines.
PortRun hook_club_links(PortArguments& args, const PortScope& scope) {
    std::uint64_t a = args.u64("a first club");
    std::uint64_t b = args.u64("a second club");
    return [scope, a, b] {
        return port_answer(ported::hook_club_links(*scope.source, scope.context, a, b), boolean);
    };
}

// The move kind stands between the club and the score, so on_current_and_score, which reads just
// those two, cannot serve this routine.
PortRun hook_person_c262(PortArguments& args, const PortScope& scope) {
    std::uint64_t current = args.u64("a current club");
    std::uint8_t kind = args.u8("a move kind");
    std::int32_t score = args.i32("a score");
    return [scope, current, kind, score] {
        return port_answer(ported::hook_person_c262(*scope.source, scope.context, current, kind, score),
                           signed_decimal);
    };
}

// The id is 16 bits wide, as in jump_table_target; the two readers must keep the same width for
// their lines to stay comparable.
PortRun hook_jump_table(PortArguments& args, const PortScope& scope) {
    std::uint16_t id = args.u16("an id");
    return [scope, id] {
        return port_answer(ported::hook_jump_table(*scope.source, scope.context, id), boolean);
    };
}

// The filter mode is a number and the skip flag a boolean word, so the two are read by different
// calls. Day and year are taken from the line, not from the scope's context, which lets a script
// choose the starting date freely. The answer lists the pointers in the order the routine returns
// them, or the word "empty".
PortRun events_since(PortArguments& args, const PortScope& scope) {
    std::uint64_t owner = args.u64("an events owner");
    std::uint8_t filter_mode = args.u8("a filter mode");
    bool skip_flagged = args.boolean("a skip flag");
    std::uint16_t day = args.u16("a day");
    std::uint16_t year = args.u16("a year");
    return [scope, owner, filter_mode, skip_flagged, day, year] {
        return port_answer(ported::events_since(*scope.source, owner, filter_mode, skip_flagged, day, year),
                           pointers_text);
    };
}

// The module base goes in right after the source, before the three addresses. All three are
// 64-bit, so their order here is the one thing that tells manager, person and club apart.
PortRun negotiation_guard(PortArguments& args, const PortScope& scope) {
    std::uint64_t contract_manager = args.u64("a contract manager");
    std::uint64_t sub_object = args.u64("a person sub-object");
    std::uint64_t club = args.u64("a club");
    return [scope, contract_manager, sub_object, club] {
        return port_answer(ported::negotiation_guard(*scope.source, scope.context.module_base,
                                                     contract_manager, sub_object, club),
                           passes);
    };
}

// Depends on neither the words nor the scope, so the closure captures nothing and gives the same
// list for any memory.
PortRun special_team_ids(PortArguments&, const PortScope&) {
    return [] { return "value " + list_text(ported::special_team_ids(), decimal); };
}

// Reads the same kinds of words as Gate 1's expect_virtual_target, but here the base comes before
// the candidate in the call, and the result is a boolean that gets printed.
PortRun person_list_guard(PortArguments& args, const PortScope& scope) {
    std::uint64_t candidate = args.u64("a candidate");
    std::uint64_t slot = args.u64("a slot");
    std::uint64_t expected = args.u64("an expected RVA");
    ported::Refusal label = args.label();
    return [scope, candidate, slot, expected, label] {
        return port_answer(ported::person_list_guard(*scope.source, scope.context.module_base, candidate,
                                                     slot, expected, label),
                           boolean);
    };
}

PortRun walk_club_teams_objectives(PortArguments& args, const PortScope& scope) {
    std::uint8_t club_level = args.u8("a club level");
    std::int32_t score = args.i32("a score");
    return [scope, club_level, score] {
        // Declared before the callback, which refers to it: the environment must still exist
        // whenever the walk calls stage.
        const ported::LeagueStageEnvironment environment =
            ported::league_stage_environment(*scope.source, scope.context);
        // Connects the walk to the real league stage routine, so a line tests the two together. It
        // goes through by_reference; the other two ways are reached from the league_stage_dispatch
        // line.
        const ported::StageCallback stage = [&environment](std::uint64_t team, std::uint64_t competition) {
            return ported::league_stage_dispatch().by_reference(environment, team, competition);
        };
        return port_answer(
            ported::walk_club_teams_objectives(*scope.source, scope.context, club_level, stage, score),
            signed_decimal);
    };
}

// The mode is a byte between club and score, in the order of the call.
PortRun walk_person_links_nation(PortArguments& args, const PortScope& scope) {
    std::uint64_t current = args.u64("a current club");
    std::uint8_t mode = args.u8("a mode");
    std::int32_t score = args.i32("a score");
    return [scope, current, mode, score] {
        return port_answer(
            ported::walk_person_links_nation(*scope.source, scope.context, current, mode, score),
            signed_decimal);
    };
}

// Club level and mode are both bytes next to each other, so swapping them would compile and merely
// change the answer.
PortRun eval_person_team_competition(PortArguments& args, const PortScope& scope) {
    std::uint8_t club_level = args.u8("a club level");
    std::uint8_t mode = args.u8("a mode");
    std::int32_t score = args.i32("a score");
    return [scope, club_level, mode, score] {
        return port_answer(
            ported::eval_person_team_competition(*scope.source, scope.context, club_level, mode, score),
            signed_decimal);
    };
}

// Calls the stage routine without building an environment. Day and year come from the line here,
// where league_stage_dispatch takes them from the scope's context, so other dates can be tried
// without changing the context.
PortRun league_stage_entry(PortArguments& args, const PortScope& scope) {
    std::uint16_t day = args.u16("a day");
    std::uint16_t year = args.u16("a year");
    std::uint64_t team = args.u64("a team");
    std::uint64_t competition = args.u64("a competition");
    return [scope, day, year, team, competition] {
        return port_answer(ported::league_stage_entry(*scope.source, scope.context.module_base, day, year,
                                                      team, competition),
                           stage_record_text);
    };
}

// The ring predicates by the words of their lines.
constexpr std::array<std::pair<std::string_view, ported::RingPredicate>, 9> RING_PREDICATES = {{
    {"type_6", ported::RingPredicate::Type6},
    {"type_9", ported::RingPredicate::Type9},
    {"type_10", ported::RingPredicate::Type10},
    {"type_24", ported::RingPredicate::Type24},
    {"type_30", ported::RingPredicate::Type30},
    {"type_12_s2", ported::RingPredicate::Type12WithS2},
    {"type_41_s2", ported::RingPredicate::Type41WithS2},
    {"code_675", ported::RingPredicate::Code675},
    {"second_code", ported::RingPredicate::SecondCode},
}};

PortRun ring_find(PortArguments& args, const PortScope& scope) {
    std::uint64_t ring = args.u64("a ring");
    std::string_view word = args.word("a ring predicate");
    // A start value that lets reading go on after an error. It does not stand for a default: a
    // missing or unknown word is an error, not a request for type_6.
    ported::RingPredicate predicate = ported::RingPredicate::Type6;
    // A missing word stands as the error.
    if (!word.empty()) {
        // Compares the word with the first half of each pair, so upper and lower case must match
        // exactly.
        auto found = std::ranges::find(RING_PREDICATES, word,
                                       &std::pair<std::string_view, ported::RingPredicate>::first);
        // The words in this message are written out by hand. A new predicate needs an entry in
        // RING_PREDICATES, a higher array size there and its word added here.
        if (found == RING_PREDICATES.end())
            args.fail(
                fmt::format("a ring predicate is type_6, type_9, type_10, type_24, type_30, type_12_s2, "
                            "type_41_s2, code_675 or second_code ({})",
                            word));
        else
            predicate = found->second;
    }
    // Keeps the enum value and not the word, so the closure does not depend on the text of the
    // line still being there.
    return [scope, ring, predicate] {
        return port_answer(ported::ring_find(*scope.source, ring, predicate), hex_or_none);
    };
}

// Takes two clubs, the target first and the current one second, and has no value to print, so its
// answer can only say that it passed or why it did not.
PortRun team_value_guard(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint64_t current = args.u64("a current club");
    return [scope, club, current] {
        return port_answer(ported::team_value_guard(*scope.source, club, current), passes);
    };
}

// The presence flag is separate from the address, so a line can give a team and still mark it as
// absent. The label is read last, as the routine takes it.
PortRun team0_value(PortArguments& args, const PortScope& scope) {
    bool present = args.boolean("a presence flag");
    std::uint64_t team = args.u64("a team");
    ported::Refusal label = args.label();
    return [scope, present, team, label] {
        return port_answer(ported::team0_value(*scope.source, present, team, label), signed_decimal);
    };
}

// Yields a signed number, unlike team_value_guard, and needs the whole context besides its two
// addresses.
PortRun contract_ring_guard(PortArguments& args, const PortScope& scope) {
    std::uint64_t contract = args.u64("a contract");
    std::uint64_t current = args.u64("a current club");
    return [scope, contract, current] {
        return port_answer(ported::contract_ring_guard(*scope.source, scope.context, contract, current),
                           signed_decimal);
    };
}

// Pure date arithmetic on the two words: no memory is touched, so the scope is unnamed. The plain
// date that comes back is printed by game_date with "value" in front, without port_answer.
PortRun date_31_days_before(PortArguments& args, const PortScope&) {
    std::uint16_t day = args.u16("a day");
    std::uint16_t year = args.u16("a year");
    return [day, year] { return "value " + game_date(ported::date_31_days_before(day, year)); };
}

// Built once, on the first call. Unqualified names in the entries are the readers above, while the
// ported:: names given to the templates are the routines. The two often share a name, so dropping
// the prefix would pick the reader. The key is what a script writes, so renaming it breaks
// existing lines.
const std::map<std::string_view, PortReader, std::less<>>& hook_readers() {
    static const std::map<std::string_view, PortReader, std::less<>> readers = {
        // The manager level path and its tests.
        {"manager_level_path", manager_level_path},
        {"club_comp_flag", on_based_object<ported::club_comp_flag, boolean, "a club">},
        {"club_comp_flag_fallback", on_based_object<ported::club_comp_flag_fallback, boolean, "a club">},
        {"comp_entry_negative", on_plain_object<ported::comp_entry_negative, boolean, "a competition">},
        {"read_k_tthr", constant_reader<ported::read_k_tthr, single>},
        {"read_k_dbl", constant_reader<ported::read_k_dbl, double_text>},
        {"person_c150_flag", on_object<ported::person_c150_flag, boolean, "a candidate">},
        // The club links, the club switch and the competition-object dates.
        {"club_parent_link", on_plain_object<ported::club_parent_link, hex_or_none, "a club">},
        {"club_links_entry", on_two_clubs<ported::club_links_entry>},
        {"jump_table_target", jump_table_target},
        {"object_children_walk",
         on_plain_object<ported::object_children_walk, packed_date_or_none, "an object">},
        {"object_first_child", on_plain_object<ported::object_first_child, packed_date, "an object">},
        {"stage_dates_before", stage_dates_before},
        // The hook adapters and the league stage callable.
        {"league_stage_dispatch", league_stage_dispatch},
        {"league_stage_environment", league_stage_environment},
        {"hook_club_links", hook_club_links},
        {"hook_teams_objectives", on_score<ported::hook_teams_objectives>},
        {"hook_person_links_nation", on_current_and_score<ported::hook_person_links_nation>},
        {"hook_person_c262", hook_person_c262},
        {"hook_person_team_competition", on_score<ported::hook_person_team_competition>},
        {"hook_jump_table", hook_jump_table},
        // The candidate-offer path.
        {"candidate_offer_path", on_score<ported::candidate_offer_path>},
        {"offer_path_hook", on_score<ported::offer_path_hook>},
        {"events_since", events_since},
        {"negotiation_guard", negotiation_guard},
        // The club-evaluator hooks and their readers.
        {"special_team_ids", special_team_ids},
        {"special_team_hook", on_context_object<ported::special_team_hook, signed_decimal, "a current club">},
        {"nation_reputation_veto",
         on_context_object<ported::nation_reputation_veto, signed_decimal, "a current club">},
        {"club_list_guard", on_context_object<ported::club_list_guard, boolean, "a current club">},
        {"youth_guard", on_current_and_score<ported::youth_guard>},
        {"contract_flag_hook", on_context_object<ported::contract_flag_hook, boolean, "a current club">},
        {"person_list_guard", person_list_guard},
        {"team_nation_entry", on_based_object<ported::team_nation_entry, hex_or_none, "a team">},
        {"team_manager", on_based_object<ported::team_manager, hex, "a team">},
        {"contract_c3", on_based_object<ported::contract_c3, decimal, "a contract">},
        {"contract_57", on_based_object<ported::contract_57, decimal, "a contract">},
        {"contract_end_date", on_based_object<ported::contract_end_date, game_date, "a contract">},
        // The club finance test and the evaluators' walks.
        {"club_finance_competition", on_plain_object<ported::club_finance_competition, boolean, "a club">},
        {"club_nation_finance", on_context<ported::club_nation_finance, decimal>},
        {"walk_club_teams_objectives", walk_club_teams_objectives},
        {"walk_person_links_nation", walk_person_links_nation},
        {"eval_person_team_competition", eval_person_team_competition},
        {"league_stage_entry", league_stage_entry},
        // The contract-history ring hooks.
        {"ring_find", ring_find},
        {"ring_find_oracle", on_plain_object<ported::ring_find_oracle, hex_or_none, "a ring">},
        {"team_value_guard", team_value_guard},
        {"team0_value", team0_value},
        {"club_competition", on_plain_object<ported::club_competition, hex_or_none, "a club">},
        {"contract_ring_guard", contract_ring_guard},
        {"contract_expiry_guard", on_context<ported::contract_expiry_guard, signed_or_none>},
        {"date_31_days_before", date_31_days_before},
    };
    return readers;
}

} // namespace hook_lines
} // namespace

// The one function here that other files can call. The reader it returns is a plain function
// pointer into this table, and null stands for a name the table does not have.
PortReader hook_port_reader(std::string_view routine) {
    const auto& readers = hook_lines::hook_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
