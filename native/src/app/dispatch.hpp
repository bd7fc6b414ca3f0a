#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/command.hpp"

namespace tessary::app {

// The fixed table of the commands the page can call, matched by exact name.
class CommandRegistry {
public:
    explicit CommandRegistry(std::vector<Command> commands);
    const Command* find(std::string_view name) const;
    std::size_t size() const noexcept { return commands_.size(); }

private:
    std::unordered_map<std::string, Command> commands_;
};

// The answer to one call, as JSON text: the result, or the error text as a JSON string.
struct Reply {
    bool ok = false;
    std::string json;
};
using Responder = std::function<void(Reply)>;

std::string not_found_text(std::string_view name);

// Routes each call of the page to its command. A synchronous command runs on the calling thread; an
// asynchronous one becomes a task, and the call is answered when the task ends. Every call that
// reaches a command is answered exactly once.
class Dispatcher {
public:
    Dispatcher(const CommandRegistry& registry, const AppHandle& app) : registry_(&registry), app_(&app) {}

    // False when no command has this name: the call is released unanswered, and the transport
    // answers with not_found_text(name).
    bool invoke_handler(std::string_view name, Payload payload, Window window, Responder respond) const;

    const AppHandle& app() const noexcept { return *app_; }

private:
    const CommandRegistry* registry_;
    const AppHandle* app_;
};

} // namespace tessary::app
