/*
 * Sets up a load run's shared state and records how long its steps take.
 */
#include "loadgame/run_state.hpp"

#include <fmt/format.h>

#include "loadgame/perf.hpp"

namespace tessary::loadgame {

std::uint64_t millis_since(RunClock::time_point start) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(RunClock::now() - start).count();
    // A negative difference becomes 0, as the cast alone would turn -1 into a huge unsigned
    // number.
    return elapsed < 0 ? 0 : static_cast<std::uint64_t>(elapsed);
}

LoadRun::LoadRun(LoadRunInputs inputs)
    : in(std::move(inputs)), perf(perf_switch_on()), started(RunClock::now()) {}

void LoadRun::finish_step(std::string_view label, RunClock::time_point step_started) {
    std::uint64_t ms = millis_since(step_started);
    // Steps are recorded with the perf switch off too; it governs only the written line.
    steps.push_back({std::string(label), ms});
    if (perf) write_perf_line(fmt::format("[perf] run_load: {}={}ms", label, ms));
}

void LoadRun::emit(std::string_view phase, std::uint64_t done, std::uint64_t total) {
    emit_load_progress(*in.progress, phase, done, total);
}

} // namespace tessary::loadgame
