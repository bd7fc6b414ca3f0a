/*
 * Turns a page's call, given as a command name and a payload, into one JSON reply. Dispatcher
 * finds the command in the CommandRegistry, then runs it on the calling thread or as a task on the
 * runtime; both ways lead to run_call, which encodes the handler's answer and gives it to the
 * responder. A bad argument or a panic comes back as a failed reply. Tasks keep raw pointers to
 * the command and the app handle, so the registry and the handle must outlive each task.
 */
#include "app/dispatch.hpp"

#include <charconv>
#include <memory>

#include "app/events.hpp"
#include "panic_log/panic_log.hpp"

namespace tessary::app {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string state_not_managed_text(std::string_view key, std::string_view command) {
    return fmt::format(
        "state not managed for field `{}` on command `{}`. You must call `.manage()` before using "
        "this command",
        key, command);
}

std::string not_found_text(std::string_view name) {
    return fmt::format("Command {} not found", name);
}

Result<std::uint32_t> parse_channel_reference(std::string_view value) {
    auto invalid = [&] {
        return fail(fmt::format("invalid channel value `{}`, expected a string in the `{}ID` format", value,
                                CHANNEL_PREFIX));
    };
    auto at = value.find(CHANNEL_PREFIX);
    if (at == std::string_view::npos) return invalid();
    auto id = value.substr(at + CHANNEL_PREFIX.size());
    // std::from_chars accepts no plus sign, so one is dropped here; a second one makes the parse
    // fail.
    if (id.starts_with('+')) id.remove_prefix(1);
    std::uint32_t number = 0;
    auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), number);
    // The rest must be digits up to its end and fit 32 bits: "12" gives 12, while "", "12x", "-1"
    // and "4294967296" are refused.
    if (id.empty() || ec != std::errc() || end != id.data() + id.size()) return invalid();
    return number;
}

namespace detail {

// A bytes payload has no named arguments to search, so it is refused before the lookup.
Result<const json::Value*> find_argument(const CallContext& call, std::string_view key) {
    if (call.payload.is_bytes())
        return fail(invalid_args_text(
            key, call.command,
            fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                        call.command, key)));
    return json::find_member(call.payload.arguments(), key);
}

Result<Channel> extract(CallContext& call, const ChannelParam& param) {
    auto reference = extract(call, ArgParam<std::string>{param.key});
    if (!reference) return fail(reference.error());
    auto id = parse_channel_reference(*reference);
    if (!id) return fail(id.error());
    return Channel(*id, call.app.events());
}

} // namespace detail

CommandRegistry::CommandRegistry(std::vector<Command> commands) {
    for (auto& command : commands) {
        // Copied before the move, because emplace may empty the command even when it refuses a
        // duplicate, and the panic text still needs the name.
        auto name = command.name;
        if (!commands_.emplace(name, std::move(command)).second)
            PANIC("command {} is registered twice", name);
    }
}

const Command* CommandRegistry::find(std::string_view name) const {
    auto found = commands_.find(std::string(name));
    return found == commands_.end() ? nullptr : &found->second;
}

namespace {

Reply encode_reply(const Answer& answer) {
    // Error text goes through to_json_text, which replaces invalid UTF-8, whereas the plain dump
    // below throws on it; that exception becomes a failed reply too.
    if (!answer) return Reply{false, to_json_text(answer.error())};
    try {
        return Reply{true, answer->dump()};
    } catch (const std::exception& encoder_error) {
        return Reply{false, to_json_text(encoder_error.what())};
    }
}

// Runs one call's path to its single answer. A handler that panics ends its call only: the panic is
// logged, and the page is told the command failed rather than left waiting.
void run_call(const Command& command, const Payload& payload, const AppHandle& app, const Window& window,
              const Responder& respond) {
    CallContext call{command.name, payload, app, window};
    Reply reply;
    bool finished = panic_log::guard([&] { reply = encode_reply(command.run(call)); });
    if (!finished)
        reply = Reply{
            false, to_json_text(fmt::format("command {} panicked; see the application log", command.name))};
    // Sent outside the guard, after the reply is settled, so a panic in the handler or the
    // encoding still leads to one answer.
    respond(std::move(reply));
}

} // namespace

bool Dispatcher::invoke_handler(std::string_view name, Payload payload, Window window,
                                Responder respond) const {
    const Command* command = registry_->find(name);
    if (!command) return false;
    if (command->mode == Mode::Sync) {
        run_call(*command, payload, *app_, window, respond);
        return true;
    }
    // Held by shared pointer, so copies of the task share one call, and the payload and window
    // that run_call takes by reference live until the task is done.
    auto call = std::make_shared<std::tuple<Payload, Window, Responder>>(
        std::move(payload), std::move(window), std::move(respond));
    const AppHandle* app = app_;
    auto task = [command, call, app] {
        auto& [payload, window, respond] = *call;
        run_call(*command, payload, *app, window, respond);
    };
    if (command->mode == Mode::Blocking)
        app_->runtime().spawn_blocking(std::move(task));
    else
        app_->runtime().spawn(std::move(task));
    return true;
}

} // namespace tessary::app
