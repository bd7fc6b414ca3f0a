#include "interest27/interp/interpreted_score.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "interest27/interp/interpreted_gate1.hpp"
#include "interest27/oracle/oracle.hpp"
#include "recruit27/paths.hpp"

namespace tessary::interest27::interp {

namespace {
namespace interpreted_score_steps {

using native::Ported;
using native::refuse;

// The routine's arguments in the order the machine places them: RCX, RDX, R8, R9, then the stack.
using CallArguments = std::array<std::uint64_t, 5>;

// The thread's last run: what it was called with, under which configuration, and the distinct values its
// completed paths returned (or why there were none).
struct LastRun {
    std::weak_ptr<const recruit27::RunConfig> config;
    std::uint64_t routine = 0;
    CallArguments arguments{};
    Ported<std::vector<std::int32_t>> values = std::vector<std::int32_t>{};
};

thread_local std::optional<LastRun> last_run;

// The distinct 32-bit results of the completed paths, ascending as signed values.
Ported<std::vector<std::int32_t>> run_routine(const recruit27::RunConfig& config, std::uint64_t routine,
                                              const CallArguments& arguments) {
    if (routine < config.module_base || routine - config.module_base > 0xffffffff)
        return refuse(INTERPRETED_SCORE_NOT_IN_MODULE);
    const auto entry = static_cast<std::uint32_t>(routine - config.module_base);
    recruit27::ArgumentBuilder builder =
        [arguments](native_exec::Machine&) -> native_exec::Step<std::vector<std::uint64_t>> {
        return std::vector<std::uint64_t>(arguments.begin(), arguments.end());
    };
    const recruit27::Enumeration enumeration = recruit27::enumerate_paths(config, entry, {}, {}, builder);
    std::vector<std::int32_t> values;
    for (const recruit27::PathOutcome& outcome : enumeration.outcomes) {
        if (outcome.result)
            values.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(*outcome.result)));
    }
    if (values.empty()) return refuse(INTERPRETED_SCORE_NO_ANSWER);
    std::ranges::sort(values);
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

} // namespace interpreted_score_steps
} // namespace

std::optional<native::Ported<std::int32_t>>
interpreted_score(std::uint64_t score_object, std::uint64_t routine, const native::EvalContext& ctx) {
    using namespace interpreted_score_steps;
    const std::shared_ptr<const recruit27::RunConfig> config = armed_interpreter_config();
    if (!config) return std::nullopt;

    // RCX the SCORE object, RDX the person, R8 the club, R9 the mode, the fifth argument on the stack.
    const CallArguments arguments{score_object, ctx.person, ctx.club, ctx.mode, ctx.fifth_argument()};
    const bool same = last_run && last_run->config.lock() == config && last_run->routine == routine &&
                      last_run->arguments == arguments;
    if (!same) {
        last_run.reset();
        last_run = LastRun{config, routine, arguments, run_routine(*config, routine, arguments)};
    }
    const Ported<std::vector<std::int32_t>>& values = last_run->values;
    if (!values) return refuse(values.error());
    if (values->size() == 1) return values->front();

    // Several values: a point of the oracle, its candidates the values in ascending order.
    std::vector<std::uint64_t> candidates;
    candidates.reserve(values->size());
    for (std::int32_t value : *values)
        candidates.push_back(static_cast<std::uint32_t>(value));
    auto chosen = oracle::oracle_choose(oracle::thread_oracle_state(), candidates);
    if (!chosen) return refuse(chosen.error());
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*chosen));
}

} // namespace tessary::interest27::interp
