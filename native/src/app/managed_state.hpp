#pragma once

#include <exception>
#include <mutex>
#include <string_view>

#include "core/result.hpp"

namespace tessary::app {

inline constexpr std::string_view POISONED_LOCK = "poisoned lock: another task failed inside";

// A value behind its own mutex. A holder that fails (unwinds) while it holds the lock poisons it: the
// contents stay as they were, and every later lock fails with POISONED_LOCK while the program runs.
template <class T> class Managed {
public:
    class Guard {
    public:
        Guard(Guard&& other) noexcept
            : owner_(other.owner_), lock_(std::move(other.lock_)),
              unwinding_at_lock_(other.unwinding_at_lock_) {
            other.owner_ = nullptr;
        }
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (owner_ && lock_.owns_lock() && std::uncaught_exceptions() > unwinding_at_lock_)
                owner_->poisoned_ = true;
        }
        T& operator*() const noexcept { return owner_->value_; }
        T* operator->() const noexcept { return &owner_->value_; }

    private:
        friend class Managed;
        explicit Guard(Managed& owner)
            : owner_(&owner), lock_(owner.mutex_), unwinding_at_lock_(std::uncaught_exceptions()) {}
        Managed* owner_;
        std::unique_lock<std::mutex> lock_;
        int unwinding_at_lock_;
    };

    Managed() : value_() {}
    explicit Managed(T value) : value_(std::move(value)) {}
    Managed(const Managed&) = delete;
    Managed& operator=(const Managed&) = delete;

    Result<Guard> lock() {
        Guard guard(*this);
        if (poisoned_) return fail(std::string(POISONED_LOCK));
        return guard;
    }

    // For the few users that carry on with the contents of a poisoned lock (exit handling).
    Guard lock_ignoring_poison() { return Guard(*this); }

    bool is_poisoned() const {
        std::lock_guard lock(mutex_);
        return poisoned_;
    }

private:
    mutable std::mutex mutex_;
    bool poisoned_ = false;
    T value_;
};

} // namespace tessary::app
