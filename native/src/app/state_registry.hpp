#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include <fmt/format.h>

#include "core/panic.hpp"

namespace tessary::app {

// The process-wide states, one value per type, registered once at start-up and kept until the process
// ends. A state type names itself with a static `type_name` for the messages of a faulty build.
class StateRegistry {
public:
    // Adds the value under its type; a type that already has one keeps its first value.
    template <class S> bool manage(std::shared_ptr<S> value) {
        std::lock_guard lock(mutex_);
        return states_.try_emplace(std::type_index(typeid(S)), std::move(value)).second;
    }
    template <class S, class... Args> bool manage_new(Args&&... args) {
        return manage(std::make_shared<S>(std::forward<Args>(args)...));
    }

    // The state, or nullptr when it is not registered.
    template <class S> S* try_get() const {
        std::lock_guard lock(mutex_);
        auto found = states_.find(std::type_index(typeid(S)));
        return found == states_.end() ? nullptr : static_cast<S*>(found->second.get());
    }

    // For back-end code that cannot run without the state: its absence is a fault of the build.
    template <class S> S& get() const {
        if (auto* state = try_get<S>()) return *state;
        PANIC("state() called before manage() for {}", S::type_name);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

} // namespace tessary::app
