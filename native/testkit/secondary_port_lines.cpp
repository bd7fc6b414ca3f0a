/*
 * Turns the words of one port line into a deferred call of club_records_secondary and prints its
 * result as a signed decimal; for another routine name the lookup gives null.
 */
#include "secondary_port_lines.hpp"

#include <cstdint>

#include "interest27/native/club_records_secondary.hpp"

namespace tessary::testkit::probe {

namespace {
namespace secondary_lines {

namespace ported = interest27::native;

PortRun club_records_secondary(PortArguments& args, const PortScope& scope) {
    std::uint8_t fifth = args.u8("a fifth argument");
    std::uint8_t kind = args.u8("a kind");
    std::uint32_t state = args.u32("a cache state");
    std::int32_t score = args.i32("a score");
    // The arguments are copied into the run, which outlives this call; the source is reached
    // through a pointer and must still exist when the run is carried out.
    return [scope, fifth, kind, state, score] {
        return port_answer(
            ported::club_records_secondary(*scope.source, scope.context, fifth, kind, state, score),
            signed_decimal);
    };
}

} // namespace secondary_lines
} // namespace

PortReader secondary_port_reader(std::string_view routine) {
    return routine == "club_records_secondary" ? secondary_lines::club_records_secondary : nullptr;
}

} // namespace tessary::testkit::probe
