/*
 * Delivers events to subscribers under one mutex, so all threads share a single delivery order. A
 * channel message is an event whose name carries the channel's id. The mutex is not recursive: a
 * subscriber must not call the bus back.
 */
#include "app/events.hpp"

#include <fmt/format.h>

namespace tessary::app {

std::uint64_t EventBus::subscribe(Subscriber subscriber) {
    std::lock_guard lock(mutex_);
    auto id = next_id_++;
    subscribers_.emplace(id, std::move(subscriber));
    return id;
}

void EventBus::unsubscribe(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    subscribers_.erase(id);
}

void EventBus::emit(std::string_view name, const nlohmann::ordered_json& payload) {
    // Encoded once, before locking, so a large payload does not hold up other emitters.
    Event event{std::string(name), to_json_text(payload)};
    std::lock_guard lock(mutex_);
    for (auto& [id, subscriber] : subscribers_)
        subscriber(event);
}

void Channel::send(const nlohmann::ordered_json& message) const {
    bus_->emit(fmt::format("channel:{}", id_), message);
}

std::string to_json_text(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace tessary::app
