#pragma once

#include <stdexcept>

#include "app/managed_state.hpp"

namespace tessary::testkit {

// Poisons the state's lock as a task does that fails while holding it: every later lock is refused.
template <class T> void poison_lock(app::Managed<T>& state) {
    try {
        auto guard = state.lock();
        throw std::runtime_error("a task failed inside");
    } catch (const std::runtime_error&) {
    }
}

} // namespace tessary::testkit
