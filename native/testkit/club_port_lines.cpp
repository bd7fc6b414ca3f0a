/*
 * Gives the rater, position, club level and link routines their probe lines. A reader consumes its
 * words in the order of the routine's own parameters and returns a PortRun holding copies of them,
 * so no ported routine is called while the line is being parsed. The routines differ in what they
 * take from the scope: some get the whole context, some the module base, some just the memory
 * source. Those that need one object and no further words use the shared reader templates directly
 * in the table.
 */
#include "club_port_lines.hpp"

#include <map>

#include "interest27/native/club_first_team.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/link_list.hpp"
#include "interest27/native/rater_modes.hpp"
#include "interest27/native/rater_ops.hpp"
#include "interest27/native/rater_table.hpp"
#include "interest27/native/team_club_nation.hpp"

namespace tessary::testkit::probe {

namespace {
namespace club_lines {

namespace ported = interest27::native;

// An empty optional is an answer of its own, distinct from a number: -3 prints as a signed number,
// and an absent value as the text of nothing().
std::string signed_or_none(std::optional<std::int16_t> value) {
    return value ? signed_decimal(*value) : nothing();
}

// The person, the rater, the position code and the mode (the option bytes 0); today's date from the scope.
PortRun rater_modes(PortArguments& args, const PortScope& scope) {
    // Four fields are filled from the line; what is not set here keeps the value ModeRequest
    // starts with.
    ported::ModeRequest request;
    request.person = args.u64("a person");
    request.rater = args.u64("a rater");
    request.position_code = args.u32("a position code");
    request.mode = args.u8("a mode");
    return [scope, request] {
        // Refers to the context inside the run's own copy of the scope, so it stays valid for the
        // whole call.
        const ported::EvalContext& context = scope.context;
        // Day and year are passed one by one from the context, and the request carries the rest.
        // The table of operations is a temporary that lasts until the answer has been formatted.
        return port_answer(ported::rater_modes(*scope.source, context.module_base, context.day, context.year,
                                               request, ported::production_rater_ops()),
                           signed_decimal);
    };
}

PortRun best_position_index(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    // The mask is read as 32 bits, whereas position_rating_by_index takes a single position as an
    // 8-bit index; the two are not interchangeable.
    std::uint32_t mask = args.u32("a position mask");
    return [scope, person, mask] {
        return port_answer(
            ported::best_position_index(*scope.source, scope.context.module_base, person, mask), decimal);
    };
}

PortRun position_rating_by_index(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    std::uint8_t index = args.u8("a position index");
    return [scope, person, index] {
        return port_answer(
            ported::position_rating_by_index(*scope.source, scope.context.module_base, person, index),
            signed_decimal);
    };
}

PortRun staff_attribute_by_id(PortArguments& args, const PortScope& scope) {
    std::uint64_t staff = args.u64("a staff member");
    std::uint8_t id = args.u8("an attribute id");
    return [scope, staff, id] {
        // The staff member's address and the id are enough here: neither the module base nor the
        // context is passed.
        return port_answer(ported::staff_attribute_by_id(*scope.source, staff, id), decimal);
    };
}

PortRun position_attribute_adjust(PortArguments& args, const PortScope& scope) {
    std::uint64_t person = args.u64("a person");
    std::uint32_t position_code = args.u32("a position code");
    // Two values follow the position code: the attribute as an unsigned byte, then the signed
    // 32-bit value, which may be negative.
    std::uint8_t attribute_value = args.u8("an attribute value");
    std::int32_t value = args.i32("a value");
    return [scope, person, position_code, attribute_value, value] {
        return port_answer(ported::position_attribute_adjust(*scope.source, scope.context.module_base, person,
                                                             position_code, attribute_value, value),
                           signed_decimal);
    };
}

PortRun club_level_stamp(PortArguments& args, const PortScope& scope) {
    // The order is club, person, level. non_club_level_stub puts the level before the person, so
    // words cannot be carried over from one line to the other unchanged.
    std::uint64_t club = args.u64("a club");
    std::uint64_t person = args.u64("a person");
    std::uint8_t level = args.u8("a SCORE level");
    return [scope, club, person, level] {
        return port_answer(
            ported::club_level_stamp(*scope.source, scope.context.module_base, club, person, level),
            signed_decimal);
    };
}

PortRun non_club_level_stub(PortArguments& args, const PortScope& scope) {
    std::uint64_t team = args.u64("a team");
    // The level is second here and the person last, matching the parameters of the stub.
    std::uint8_t level = args.u8("a SCORE level");
    std::uint64_t person = args.u64("a person");
    return [scope, team, level, person] {
        return port_answer(
            ported::non_club_level_stub(*scope.source, scope.context.module_base, team, level, person),
            signed_decimal);
    };
}

// Takes no words: the memory source and the module base are the stub's whole input.
PortRun unported_165cad0_stub(PortArguments&, const PortScope& scope) {
    return [scope] {
        return port_answer(ported::unported_165cad0_stub(*scope.source, scope.context.module_base),
                           signed_decimal);
    };
}

PortRun team_score_closure(PortArguments& args, const PortScope& scope) {
    std::uint64_t team = args.u64("a team");
    return [scope, team] {
        // Two calls in one: the first binds the source and the context into a closure, the second
        // applies it to the team. The closure is built inside the run, so it refers to the run's
        // own copy of the scope.
        return port_answer(ported::team_score_closure(*scope.source, scope.context)(team), decimal);
    };
}

PortRun club_level_case(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint8_t kind = args.u8("a level kind");
    // This level is a signed 32-bit number, unlike the byte read by club_level_stamp, so negative
    // levels and levels above 255 can be asked for.
    std::int32_t level = args.i32("a level");
    return [scope, club, kind, level] {
        return port_answer(
            ported::club_level_case(*scope.source, scope.context.module_base, club, kind, level),
            signed_decimal);
    };
}

PortRun club_level_check(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::uint64_t person = args.u64("a person");
    // The kind comes after the person here, while club_level_case takes no person and has the kind
    // straight after the club.
    std::uint8_t kind = args.u8("a level kind");
    return [scope, club, person, kind] {
        return port_answer(
            ported::club_level_check(*scope.source, scope.context.module_base, club, person, kind),
            signed_decimal);
    };
}

PortRun club_nation_entry(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    std::int32_t value = args.i32("a value");
    return [scope, club, value] {
        // Gets the whole context rather than the module base, so the answer can depend on the ctx
        // line as well as on the two words.
        return port_answer(ported::club_nation_entry(*scope.source, scope.context, club, value),
                           signed_decimal);
    };
}

PortRun link_list(PortArguments& args, const PortScope& scope) {
    std::uint64_t object = args.u64("an object");
    // The wanted value is one byte and comes before the 64-bit target; the answer is true or
    // false, not the link that matched.
    std::uint8_t wanted_value = args.u8("a wanted value");
    std::uint64_t wanted_target = args.u64("a wanted target");
    return [scope, object, wanted_value, wanted_target] {
        return port_answer(ported::link_list(*scope.source, object, wanted_value, wanted_target), boolean);
    };
}

const std::map<std::string_view, PortReader, std::less<>>& club_readers() {
    // The keys must be unique, since a map keeps one of two entries with the same key and reports
    // no error. They view string literals, which last as long as the program.
    static const std::map<std::string_view, PortReader, std::less<>> readers = {
        // The judgement modes and the position weight.
        {"rater_modes", rater_modes},
        {"best_position_index", best_position_index},
        {"position_rating_by_index", position_rating_by_index},
        {"staff_attribute_by_id", staff_attribute_by_id},
        {"position_attribute_adjust", position_attribute_adjust},
        // The rater table's own operations, its stubs and the team score closure.
        {"rater_mode_hint", on_based_object<ported::rater_mode_hint, decimal, "a rater">},
        {"club_level_stamp", club_level_stamp},
        {"non_club_level_stub", non_club_level_stub},
        {"continental_stub", on_pair<ported::continental_stub, "a person", "a club", decimal>},
        {"unported_165cad0_stub", unported_165cad0_stub},
        {"team_score_closure", team_score_closure},
        // The club level routines.
        {"club_idn_level", on_based_object<ported::club_idn_level, signed_decimal, "a club">},
        {"club_level_case", club_level_case},
        {"club_level_check", club_level_check},
        {"club_nation_entry", club_nation_entry},
        {"club_team_value_raw", on_plain_object<ported::club_team_value_raw, signed_or_none, "a club">},
        // The club's first team, an object's links and the nation entry of the person's team's club.
        {"club_first_team", on_plain_object<ported::club_first_team, hex_or_none, "a club">},
        {"link_list", link_list},
        {"team_club_nation", on_object<ported::team_club_nation, hex>},
    };
    return readers;
}

} // namespace club_lines
} // namespace

PortReader club_port_reader(std::string_view routine) {
    const auto& readers = club_lines::club_readers();
    auto found = readers.find(routine);
    // An unknown name is an ordinary outcome here, told to the caller by the null reader and not
    // by an exception.
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
