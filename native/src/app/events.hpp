#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tessary::app {

// One named event with its JSON payload, already encoded.
struct Event {
    std::string name;
    std::string payload;
};

// Delivers every emitted event to every subscriber (the transports), in emission order. Subscribers
// must only queue the event: they run under the bus's lock.
class EventBus {
public:
    using Subscriber = std::function<void(const Event&)>;

    std::uint64_t subscribe(Subscriber subscriber);
    void unsubscribe(std::uint64_t id);
    void emit(std::string_view name, const nlohmann::ordered_json& payload);

private:
    std::mutex mutex_;
    std::uint64_t next_id_ = 1;
    std::map<std::uint64_t, Subscriber> subscribers_;
};

// The window whose page made a call: handlers that report progress emit to it.
class Window {
public:
    Window(std::string label, EventBus& bus) : label_(std::move(label)), bus_(&bus) {}
    const std::string& label() const noexcept { return label_; }
    void emit(std::string_view name, const nlohmann::ordered_json& payload) const {
        bus_->emit(name, payload);
    }

private:
    std::string label_;
    EventBus* bus_;
};

// A stream the page opened for one call; its messages reach the page in order as "channel:{id}".
class Channel {
public:
    Channel(std::uint32_t id, EventBus& bus) : id_(id), bus_(&bus) {}
    std::uint32_t id() const noexcept { return id_; }
    void send(const nlohmann::ordered_json& message) const;

private:
    std::uint32_t id_;
    EventBus* bus_;
};

// Encodes a JSON value as text; text that is not valid UTF-8 is replaced rather than refused.
std::string to_json_text(const nlohmann::ordered_json& value);

} // namespace tessary::app
