/*
 * Offers the club evaluator as a probe line under its own name. The reader takes no words off the
 * line, since the context in the scope is the whole input, and returns a run that builds the table
 * of operations and calls the evaluator with it.
 */
#include "club_eval_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/native/club_evaluator.hpp"
#include "interest27/native/oracle_entry.hpp"

namespace tessary::testkit::probe {

namespace {
namespace club_eval_lines {

namespace ported = interest27::native;

PortRun club_evaluator(PortArguments&, const PortScope& scope) {
    return [scope] {
        // The table is a local of the run, so it outlives the evaluator's call and is built anew
        // for each run.
        const ported::ClubEvalOps ops = ported::club_eval_ops();
        return port_answer(ported::club_evaluator(*scope.source, scope.context, ops),
                           [](std::int32_t v) { return signed_decimal(v); });
    };
}

const std::map<std::string_view, PortReader>& club_eval_readers() {
    static const std::map<std::string_view, PortReader> readers = {
        {"club_evaluator", club_evaluator},
    };
    return readers;
}

} // namespace club_eval_lines
} // namespace

PortReader club_eval_port_reader(std::string_view routine) {
    const auto& readers = club_eval_lines::club_eval_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
