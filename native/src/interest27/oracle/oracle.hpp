#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "interest27/native/build_profile.hpp"
#include "interest27/native/refusal.hpp"

// The oracle of unknown points: outcomes of the game's code that the ported routines do not compute. A
// routine that meets one asks `oracle_choose` for one of the point's candidate values; the driver
// `oracle_enumerate` runs the whole evaluation once for every combination of choices, each run steered by a
// prefix of option indexes that the evaluating thread consumes point by point.
namespace tessary::interest27::oracle {

// The stop at a point the prefix does not reach yet: the driver runs the evaluation again for each option.
inline constexpr native::Refusal ORACLE_UNKNOWN_POINT{"oracle: unknown point (enumerated by the driver)"};
static_assert(ORACLE_UNKNOWN_POINT.text().size() == 48);

// A point met while no enumeration runs on the thread.
inline constexpr native::Refusal ORACLE_OUTSIDE_ENUMERATION{"unknown point outside an enumeration"};

// A prefix entry that is not an index of the point's options (a point with none, or an evaluation that
// reaches a different point for the same prefix).
inline constexpr native::Refusal ORACLE_CHOICE_OUT_OF_RANGE{
    "oracle: prefix entry beyond the point's options"};

// One thread's oracle: whether an enumeration runs, the option indexes that steer the run, the next entry to
// use, and the first point the run met beyond its prefix with the number of options it offered.
struct OracleState {
    bool enumerating = false;
    std::vector<std::uint32_t> prefix;
    std::size_t cursor = 0;
    bool pending = false;
    std::uint32_t pending_options = 0;
};

// The calling thread's oracle state.
OracleState& thread_oracle_state();

// One of `candidates`: the one the prefix entry at the cursor selects (the cursor moves on), or the marker
// refusal once the prefix is used up (the point is recorded as pending), or the refusal outside an
// enumeration.
native::Ported<std::uint64_t> oracle_choose(OracleState& state, std::span<const std::uint64_t> candidates);

// The thread-local key through which the transcribed routines reach the thread's oracle state. It holds the
// calling thread's own state (thread_oracle_state) from its first use on; only a caller that clears it on
// purpose leaves it empty.
OracleState*& oracle_state_key();

// oracle_choose on the state behind the thread's key: the same answers and refusals. An empty key is a bug
// of the caller and panics.
native::Ported<std::uint64_t> oracle_choose_with_key(std::span<const std::uint64_t> candidates);

// The thread's record that `record` gives, with `value` stored in it when it is still empty; a filled
// record keeps its first value. The transcribed routines pass rva_diagnostics and the reference RVA that
// had no translation.
native::FirstNoted& oracle_tls_init(native::FirstNoted& (*record)(), std::uint64_t value);

// One run of an enumeration: the prefix that steered it and what the evaluation answered.
template <class T> struct OraclePath {
    std::vector<std::uint32_t> prefix;
    native::Ported<T> outcome;
};

// Installs an enumeration with `prefix` (cursor 0) on the calling thread for as long as it lives, and puts
// the previous state back when the scope is left. Create and destroy it on one thread.
class ScopedOracleRun {
public:
    explicit ScopedOracleRun(std::vector<std::uint32_t> prefix);
    ~ScopedOracleRun();
    ScopedOracleRun(const ScopedOracleRun&) = delete;
    ScopedOracleRun& operator=(const ScopedOracleRun&) = delete;

    // The options of the point the run stopped at beyond its prefix, when it met one.
    bool pending() const;
    std::uint32_t pending_options() const;

private:
    OracleState previous_;
};

// Runs `evaluate` (a callable giving a native::Ported<T>) with the empty prefix and, after each run that
// stopped with the marker at a recorded point, once more per option of that point appended to the run's
// prefix: depth first, options in ascending order. Every completed run is answered in that order.
template <class Evaluate> auto oracle_enumerate(Evaluate&& evaluate) {
    using Outcome = decltype(evaluate());
    using T = typename Outcome::value_type;
    std::vector<OraclePath<T>> paths;
    std::vector<std::vector<std::uint32_t>> waiting{{}};
    while (!waiting.empty()) {
        std::vector<std::uint32_t> prefix = std::move(waiting.back());
        waiting.pop_back();
        std::uint32_t options = 0;
        Outcome outcome = [&] {
            ScopedOracleRun run(prefix);
            Outcome answer = evaluate();
            if (!answer && answer.error() == ORACLE_UNKNOWN_POINT && run.pending())
                options = run.pending_options();
            return answer;
        }();
        if (options == 0) {
            paths.push_back(OraclePath<T>{std::move(prefix), std::move(outcome)});
            continue;
        }
        // Pushed last to first, so the lowest option runs next.
        for (std::uint32_t option = options; option-- > 0;) {
            std::vector<std::uint32_t> longer = prefix;
            longer.push_back(option);
            waiting.push_back(std::move(longer));
        }
    }
    return paths;
}

} // namespace tessary::interest27::oracle
