/*
 * Gives the nation state term and its lookups their probe lines. Three of the readers pass plain
 * values in and format one result; club_nation_state also hands over a cell that the term may
 * change, and answers with the cell's state after the call. club_nation_port_reader picks the
 * reader by name from a table built on first use.
 */
#include "club_nation_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include <fmt/format.h>

#include "interest27/native/club_nation_state.hpp"

namespace tessary::testkit::probe {

namespace {
namespace club_nation_lines {

namespace ported = interest27::native;

// A plain function with a fixed 32-bit parameter, which can be passed by name as the formatter.
std::string signed_value(std::int32_t value) {
    return signed_decimal(value);
}

PortRun club_nation_state(PortArguments& args, const PortScope& scope) {
    std::uint64_t other_club = args.u64("an other club");
    ported::StateCell cell;
    // The cell is one word of two fields, so record has to come before the two reads that take
    // them: "1,5" gives known 1 and value 5. The score is the next word.
    args.record("a nation state cell", 2);
    cell.known = args.u32("a known word");
    cell.value = args.i32("a cell value");
    std::int32_t score = args.i32("a score");
    // The lambda is mutable because the term works on the captured cell itself. A second run of
    // the same PortRun would start from the cell as the first one left it.
    return [scope, other_club, cell, score]() mutable {
        const ported::Ported<std::int32_t> result =
            ported::club_nation_state(*scope.source, scope.context, other_club, cell, score);
        // The cell is captured by reference, so what is printed is its state after the term has
        // run: a score of 12 with known 1 and value 5 gives "12 1 5".
        return port_answer(result, [&cell](std::int32_t value) {
            return fmt::format("{} {} {}", value, cell.known, cell.value);
        });
    };
}

PortRun continent_seeding_competition(PortArguments& args, const PortScope& scope) {
    std::uint64_t club = args.u64("a club");
    return [scope, club] {
        return port_answer(
            ported::continent_seeding_competition(*scope.source, club, scope.context.module_base), hex);
    };
}

PortRun competition_reputation_points(PortArguments& args, const PortScope& scope) {
    std::uint64_t competition = args.u64("a competition");
    return [scope, competition] {
        return port_answer(ported::competition_reputation_points(*scope.source, competition), signed_value);
    };
}

PortRun scale_by_k(PortArguments& args, const PortScope& scope) {
    std::int32_t value = args.i32("a value");
    bool alternative = args.boolean("an alternative flag");
    return [scope, value, alternative] {
        // The flag is passed on as it was read; the choice it makes lies in the routine, which
        // also needs the module base.
        return port_answer(ported::scale_by_k(*scope.source, scope.context.module_base, value, alternative),
                           signed_value);
    };
}

const std::map<std::string_view, PortReader>& club_nation_readers() {
    static const std::map<std::string_view, PortReader> readers = {
        {"club_nation_state", club_nation_state},
        {"continent_seeding_competition", continent_seeding_competition},
        {"competition_reputation_points", competition_reputation_points},
        {"scale_by_k", scale_by_k},
    };
    return readers;
}

} // namespace club_nation_lines
} // namespace

PortReader club_nation_port_reader(std::string_view routine) {
    const auto& readers = club_nation_lines::club_nation_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
