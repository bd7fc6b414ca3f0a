/*
 * Turns the text name of a city, nationality or competition routine into a reader for its
 * arguments. A reader works in two steps: it takes its words off the line at once, in order, and
 * returns a PortRun that calls the ported routine and formats the answer when it is run.
 * city_port_reader is the way in, over a table that is built on first use.
 */
#include "city_port_lines.hpp"

#include <cstdint>
#include <map>

#include "interest27/native/club_city_nationality.hpp"
#include "interest27/native/competition_season_gate.hpp"

namespace tessary::testkit::probe {

namespace {
namespace city_lines {

namespace ported = interest27::native;

// Call(source, context, other club, score).
template <auto Call> PortRun on_other_club(PortArguments& args, const PortScope& scope) {
    // The reads stand in statements of their own because each one consumes the next word; as
    // arguments of a single call their order would be left to the compiler.
    std::uint64_t other = args.u64("an other club");
    std::int32_t score = args.i32("a score");
    return [scope, other, score] {
        return port_answer(Call(*scope.source, scope.context, other, score), signed_decimal);
    };
}

PortRun person_nation_entry(PortArguments& args, const PortScope& scope) {
    std::uint64_t sub_object = args.u64("a person sub-object");
    bool use_team_club = args.boolean("a team-club flag (0 or 1)");
    return [scope, sub_object, use_team_club] {
        // This routine is handed the module base alone, so the person and club of the ctx line do
        // not reach it.
        return port_answer(
            ported::person_nation_entry(*scope.source, scope.context.module_base, sub_object, use_team_club),
            hex);
    };
}

const std::map<std::string_view, PortReader>& city_readers() {
    static const std::map<std::string_view, PortReader> readers = {
        {"contract_competition_nation", on_other_club<ported::contract_competition_nation>},
        {"club_city_nationality", on_other_club<ported::club_city_nationality>},
        {"city_rejoin_entry", on_score<ported::city_rejoin_entry>},
        {"competition_rejoin_entry", on_score<ported::competition_rejoin_entry>},
        {"person_nation_entry", person_nation_entry},
        {"club_nation_slot", on_plain_object<ported::club_nation_slot, hex, "a club">},
        {"team_city", on_plain_object<ported::team_city, hex, "a team">},
    };
    return readers;
}

} // namespace city_lines
} // namespace

PortReader city_port_reader(std::string_view routine) {
    const auto& readers = city_lines::city_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
