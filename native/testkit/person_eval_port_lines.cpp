/*
 * Serves two score routines by name: the lookup gives a reader, the reader takes the line's
 * arguments and returns a closure, and calling that closure runs the ported routine and formats
 * its score as a signed decimal.
 */
#include "person_eval_port_lines.hpp"

#include <cstdint>
#include <map>
#include <string>

#include "interest27/native/person_evaluator.hpp"

namespace tessary::testkit::probe {

namespace {
namespace person_eval_lines {

namespace ported = interest27::native;

std::string score_text(std::int32_t v) {
    return signed_decimal(v);
}

PortRun person_evaluator(PortArguments&, const PortScope& scope) {
    return [scope] {
        // Fetched inside the run and kept in a local, so that the table lives through the call
        // that uses it.
        const ported::PersonEvalOps ops = ported::person_eval_ops();
        return port_answer(ported::person_evaluator(*scope.source, scope.context, ops), score_text);
    };
}

PortRun prev_club_relations(PortArguments& args, const PortScope& scope) {
    // Taken before the closure is made, because args is not captured and may be gone when the run
    // is called.
    std::int32_t score = args.i32("a score");
    return [scope, score] {
        return port_answer(ported::prev_club_relations(*scope.source, scope.context, score), score_text);
    };
}

const std::map<std::string_view, PortReader>& person_eval_readers() {
    static const std::map<std::string_view, PortReader> readers = {
        {"person_evaluator", person_evaluator},
        {"prev_club_relations", prev_club_relations},
    };
    return readers;
}

} // namespace person_eval_lines
} // namespace

PortReader person_eval_port_reader(std::string_view routine) {
    const auto& readers = person_eval_lines::person_eval_readers();
    auto found = readers.find(routine);
    return found == readers.end() ? nullptr : found->second;
}

} // namespace tessary::testkit::probe
