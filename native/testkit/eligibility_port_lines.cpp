/*
 * Turns the arguments of a port line into a call of one ported eligibility routine and its result
 * into an answer. A lookup by routine name gives a reader; the reader takes its arguments in order
 * and returns a closure, and the routine runs only when that closure is called. The closures copy
 * the scope and the parsed values and keep nothing of the argument reader. The only shared state
 * is the name table, built once.
 */
#include "eligibility_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/native/club_team_table.hpp"

namespace tessary::testkit::probe {

namespace {
namespace eligibility_lines {

namespace ported = interest27::native;

std::string signed_key(std::int32_t key) {
    return signed_decimal(key);
}

// Both halves are written whatever the flag says, so the competition shows even when the flag is
// false.
std::string competition_pair(const ported::TeamCompetitionPair& pair) {
    return boolean(pair.both) + ' ' + hex(pair.competition);
}

// A signed byte, written as a number from -128 to 127.
std::int8_t signed_byte(PortArguments& args, std::string_view what) {
    // Read at 16 bits first, so that a number outside the signed byte is seen and refused instead
    // of wrapping: 200 cast directly would become -56.
    const std::int16_t value = args.i16(what);
    if (value < -128 || value > 127) {
        args.fail(fmt::format("{} is out of range ({})", what, value));
        // An in-range filler for the caller; the refusal itself goes through args.fail.
        return 0;
    }
    return static_cast<std::int8_t>(value);
}

PortRun club_team_table(PortArguments& args, const PortScope& scope) {
    // Separate statements fix the order in which the arguments are taken; calls placed in one
    // argument list could be evaluated in any order.
    std::uint64_t table_owner = args.u64("a table owner");
    std::uint64_t team = args.u64("a team");
    std::uint64_t counterpart = args.u64("a counterpart");
    std::uint64_t other_team = args.u64("an other team");
    std::uint64_t person_sub = args.u64("a person sub-object");
    return [scope, table_owner, team, counterpart, other_team, person_sub] {
        return port_answer(ported::club_team_table(*scope.source, scope.context, table_owner, team,
                                                   counterpart, other_team, person_sub),
                           boolean);
    };
}

PortRun club_pair_excluded(PortArguments& args, const PortScope& scope) {
    std::uint32_t club_id = args.u32("a club id");
    std::uint32_t counterpart_id = args.u32("a counterpart id");
    bool person_flag = args.boolean("a person flag");
    std::uint32_t team_id = args.u32("a team id");
    return [scope, club_id, counterpart_id, person_flag, team_id] {
        return port_answer(ported::club_pair_excluded(*scope.source, scope.context.module_base, club_id,
                                                      counterpart_id, person_flag, team_id),
                           boolean);
    };
}

PortRun team_competition_above(PortArguments& args, const PortScope& scope) {
    std::uint64_t team = args.u64("a team");
    std::int32_t threshold = args.i32("a threshold");
    return [scope, team, threshold] {
        return port_answer(ported::team_competition_above(*scope.source, team, threshold), boolean);
    };
}

PortRun row_age_window(PortArguments& args, const PortScope& scope) {
    std::uint64_t team = args.u64("a team");
    std::uint64_t person_sub = args.u64("a person sub-object");
    std::uint8_t code = args.u8("a code");
    // The maximum comes before the minimum, here and in the call. Both are std::int8_t, so a swap
    // would compile unnoticed.
    std::int8_t maximum = signed_byte(args, "a maximum age");
    std::int8_t minimum = signed_byte(args, "a minimum age");
    return [scope, team, person_sub, code, maximum, minimum] {
        return port_answer(
            ported::row_age_window(*scope.source, scope.context, team, person_sub, code, maximum, minimum),
            boolean);
    };
}

PortRun row_person_check(PortArguments& args, const PortScope& scope) {
    std::uint64_t team = args.u64("a team");
    std::uint64_t sub_row = args.u64("a sub-row");
    return [scope, team, sub_row] {
        return port_answer(ported::row_person_check(*scope.source, scope.context.module_base, team, sub_row),
                           boolean);
    };
}

// The map is built on the first call and then shared. Its string_view keys point at string
// literals, which live as long as the program. The on_plain_object entries need no reader of their
// own, as they differ only in routine, formatter and argument wording.
const std::map<std::string_view, PortReader, std::less<>>& eligibility_readers() {
    static const std::map<std::string_view, PortReader, std::less<>> readers = {
        {"club_team_table", club_team_table},
        {"club_pair_excluded", club_pair_excluded},
        {"team_competition_above", team_competition_above},
        {"team_competition_pair", on_plain_object<ported::team_competition_pair, competition_pair, "a team">},
        {"club_row_key", on_plain_object<ported::club_row_key, signed_key, "a row">},
        {"sorted_row_key", on_plain_object<ported::sorted_row_key, signed_key, "a row">},
        {"row_age_window", row_age_window},
        {"row_person_check", row_person_check},
    };
    return readers;
}

} // namespace eligibility_lines
} // namespace

PortReader eligibility_port_reader(std::string_view routine) {
    const auto& readers = eligibility_lines::eligibility_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
