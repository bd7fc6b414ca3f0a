/*
 * Gives the probe its lines for the home-return routines. A reader found by name takes the line's
 * words, if there are any, and returns a closure that runs the routine on the scope's memory and
 * formats the answer.
 */
#include "home_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/native/home_return.hpp"

namespace tessary::testkit::probe {

namespace {
namespace home_lines {

namespace ported = interest27::native;

// The score is signed and follows the whole context in the call.
PortRun person_nation_dates(PortArguments& args, const PortScope& scope) {
    std::int32_t score = args.i32("a score");
    return [scope, score] {
        return port_answer(ported::person_nation_dates(*scope.source, scope.context, score),
                           [](std::int32_t v) { return signed_decimal(v); });
    };
}

// Reads no words: person, club and date all come from the scope's context.
PortRun home_return_check(PortArguments&, const PortScope& scope) {
    return [scope] { return port_answer(ported::home_return_check(*scope.source, scope.context), boolean); };
}

// Needs the source and the contract alone, so the context plays no part.
PortRun ring_has_item_622(PortArguments& args, const PortScope& scope) {
    std::uint64_t contract = args.u64("a contract");
    return [scope, contract] {
        return port_answer(ported::ring_has_item_622(*scope.source, contract), boolean);
    };
}

const std::map<std::string_view, PortReader>& home_readers() {
    static const std::map<std::string_view, PortReader> readers = {
        {"person_nation_dates", person_nation_dates},
        {"home_return_check", home_return_check},
        {"ring_has_item_622", ring_has_item_622},
    };
    return readers;
}

} // namespace home_lines
} // namespace

// Returns null for an unknown name and leaves the table unchanged.
PortReader home_port_reader(std::string_view routine) {
    const auto& readers = home_lines::home_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
