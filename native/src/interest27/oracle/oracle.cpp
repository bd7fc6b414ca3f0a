/*
 * Answers points of unknown outcome from a per-thread state that a scoped run installs and
 * removes. While a run lives, each choice uses up one prefix entry, and the first choice past the
 * prefix records how many options it had and refuses. That record must be read before the run is
 * destroyed, since the destructor puts the older state back.
 */
#include "interest27/oracle/oracle.hpp"

#include "core/panic.hpp"

namespace tessary::interest27::oracle {

OracleState& thread_oracle_state() {
    thread_local OracleState state;
    return state;
}

native::Ported<std::uint64_t> oracle_choose(OracleState& state, std::span<const std::uint64_t> candidates) {
    if (!state.enumerating) return native::refuse(ORACLE_OUTSIDE_ENUMERATION);
    if (state.cursor < state.prefix.size()) {
        const std::uint32_t index = state.prefix[state.cursor];
        if (index >= candidates.size()) return native::refuse(ORACLE_CHOICE_OUT_OF_RANGE);
        ++state.cursor;
        return candidates[index];
    }
    // An empty point must not become pending: the driver takes zero options as a finished run and
    // would file the marker as its outcome.
    if (candidates.empty()) return native::refuse(ORACLE_CHOICE_OUT_OF_RANGE);
    // Only the first point beyond the prefix is the run's next branching; later ones come with longer
    // prefixes.
    if (!state.pending) {
        state.pending = true;
        state.pending_options = static_cast<std::uint32_t>(candidates.size());
    }
    return native::refuse(ORACLE_UNKNOWN_POINT);
}

OracleState*& oracle_state_key() {
    thread_local OracleState* key = &thread_oracle_state();
    return key;
}

native::Ported<std::uint64_t> oracle_choose_with_key(std::span<const std::uint64_t> candidates) {
    OracleState* const state = oracle_state_key();
    if (state == nullptr) PANIC("oracle: the thread's oracle key holds no state");
    return oracle_choose(*state, candidates);
}

native::FirstNoted& oracle_tls_init(native::FirstNoted& (*record)(), std::uint64_t value) {
    native::FirstNoted& noted = record();
    noted.note(value);
    return noted;
}

// The old state moves into previous_ before the body replaces it whole, so runs can nest as long
// as they end in reverse order.
ScopedOracleRun::ScopedOracleRun(std::vector<std::uint32_t> prefix)
    : previous_(std::move(thread_oracle_state())) {
    thread_oracle_state() = OracleState{.enumerating = true, .prefix = std::move(prefix)};
}

ScopedOracleRun::~ScopedOracleRun() {
    thread_oracle_state() = std::move(previous_);
}

bool ScopedOracleRun::pending() const {
    return thread_oracle_state().pending;
}

std::uint32_t ScopedOracleRun::pending_options() const {
    return thread_oracle_state().pending_options;
}

} // namespace tessary::interest27::oracle
