#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/app_handle.hpp"
#include "app/events.hpp"
#include "core/result.hpp"
#include "json/decode.hpp"
#include "json/encode.hpp"
#include <nlohmann/json.hpp>

// A command is one row of the registry: its name, whether it runs at once or as a task, and its
// handler's parameters in declared order. The dispatcher takes the parameters out of the call one by
// one; the first that fails rejects the call and the handler does not run.
namespace tessary::app {

// Sync runs on the calling thread, Async as a task on the task workers, Blocking as a task on the
// blocking pool: for commands that wait minutes on the network or the browser, so that they never hold
// the task workers from the other commands.
enum class Mode { Sync, Async, Blocking };

// What the page sent: the argument object, or raw bytes.
class Payload {
public:
    static Payload json(json::Value arguments) { return Payload(std::move(arguments)); }
    static Payload bytes(std::string data) { return Payload(std::move(data)); }
    bool is_bytes() const noexcept { return std::holds_alternative<std::string>(body_); }
    const json::Value& arguments() const { return std::get<json::Value>(body_); }
    const std::string& data() const { return std::get<std::string>(body_); }

private:
    explicit Payload(std::variant<json::Value, std::string> body) : body_(std::move(body)) {}
    std::variant<json::Value, std::string> body_;
};

struct CallContext {
    std::string_view command;
    const Payload& payload;
    const AppHandle& app;
    const Window& window;
};

// The handler's answer: the result as JSON, or the one error text.
using Answer = Result<json::Value>;

struct Command {
    std::string name;
    Mode mode;
    std::function<Answer(CallContext&)> run;
};

// Parameter declarations of a row.
template <class T> struct ArgParam { std::string_view key; };
template <class S> struct StateParam { std::string_view key; };
struct AppParam {};
struct WindowParam {};
struct ChannelParam {
    std::string_view key;
};

template <class T> constexpr ArgParam<T> arg(std::string_view key) {
    return {key};
}
template <class S> constexpr StateParam<S> state(std::string_view key) {
    return {key};
}
inline constexpr AppParam app_handle{};
inline constexpr WindowParam calling_window{};
constexpr ChannelParam channel(std::string_view key) {
    return {key};
}

inline constexpr std::string_view CHANNEL_PREFIX = "__CHANNEL__:";

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);
std::string state_not_managed_text(std::string_view key, std::string_view command);
// The channel a page argument names ("__CHANNEL__:ID"), or the error for any other text.
Result<std::uint32_t> parse_channel_reference(std::string_view value);

namespace detail {

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};

// Looks a page argument up: the payload's value for the key, nullptr when absent.
Result<const json::Value*> find_argument(const CallContext& call, std::string_view key);

template <class T> Result<T> extract(CallContext& call, const ArgParam<T>& param) {
    auto found = find_argument(call, param.key);
    if (!found) return fail(found.error());
    if (!*found) {
        if constexpr (is_optional<T>::value)
            return T{};
        else
            return fail(invalid_args_text(
                param.key, call.command,
                fmt::format("command {} missing required key {}", call.command, param.key)));
    }
    auto decoded = json::decode<T>(**found);
    if (!decoded) return fail(invalid_args_text(param.key, call.command, decoded.error()));
    return std::move(*decoded);
}

template <class S> Result<std::reference_wrapper<S>> extract(CallContext& call, const StateParam<S>& param) {
    S* found = call.app.states().template try_get<S>();
    if (!found) return fail(state_not_managed_text(param.key, call.command));
    return std::ref(*found);
}

inline Result<std::reference_wrapper<const AppHandle>> extract(CallContext& call, const AppParam&) {
    return std::cref(call.app);
}
inline Result<std::reference_wrapper<const Window>> extract(CallContext& call, const WindowParam&) {
    return std::cref(call.window);
}
Result<Channel> extract(CallContext& call, const ChannelParam& param);

template <class R> Answer to_answer(R&& value) {
    using V = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<V, json::Value>)
        return std::forward<R>(value);
    else
        return json::encode(value);
}

template <auto Handler, class Done> Answer call_with(CallContext&, Done&& done) {
    using R = decltype(std::apply(Handler, std::move(done)));
    if constexpr (std::is_void_v<R>) {
        std::apply(Handler, std::move(done));
        return json::Value(nullptr);
    } else {
        auto result = std::apply(Handler, std::move(done));
        if constexpr (std::is_same_v<R, VoidResult>) {
            if (!result) return fail(std::move(result).error());
            return json::Value(nullptr);
        } else if constexpr (requires {
                                 result.has_value();
                                 result.error();
                             }) {
            if (!result) return fail(std::move(result).error());
            return to_answer(std::move(*result));
        } else {
            return to_answer(std::move(result));
        }
    }
}

template <auto Handler, class Done, class Param, class... Rest>
Answer call_with(CallContext& call, Done&& done, const Param& param, const Rest&... rest) {
    auto value = extract(call, param);
    if (!value) return fail(std::move(value).error());
    using V = typename std::remove_cvref_t<decltype(value)>::value_type;
    return call_with<Handler>(call, std::tuple_cat(std::move(done), std::tuple<V>(std::move(*value))),
                              rest...);
}

} // namespace detail

// One registry row: `command<handler>("name", Mode::Async, arg<std::string>("key"), state<SaveDb>("save"))`.
// The handler takes the parameters in the same order (states and the handle by reference) and returns
// a value, a Result, or nothing.
template <auto Handler, class... Params> Command command(std::string_view name, Mode mode, Params... params) {
    return Command{std::string(name), mode, [params...](CallContext& call) -> Answer {
                       return detail::call_with<Handler>(call, std::tuple<>(), params...);
                   }};
}

} // namespace tessary::app
