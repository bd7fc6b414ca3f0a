#pragma once

#include <optional>

// Folding one value that many players report for the same club or competition: the value stands only
// while every report agrees.
namespace tessary::reader {

template <class T> class Agreement {
public:
    void fold(const T& value) {
        switch (state_) {
        case State::Unset:
            value_ = value;
            state_ = State::Agreed;
            break;
        case State::Agreed:
            if (!(*value_ == value)) {
                value_.reset();
                state_ = State::Conflicting;
            }
            break;
        case State::Conflicting:
            break;
        }
    }
    // A report that may be missing; a missing one takes no part.
    void fold(const std::optional<T>& value) {
        if (value) fold(*value);
    }
    // The agreed value; nothing while unset or once two reports differed.
    const std::optional<T>& value() const noexcept { return value_; }

private:
    enum class State { Unset, Agreed, Conflicting };
    State state_ = State::Unset;
    std::optional<T> value_;
};

} // namespace tessary::reader
