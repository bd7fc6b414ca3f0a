/*
 * Binds the assistant's functions to the commands the page calls. Each small adapter takes the
 * values extracted for its call and forwards them to the fetch, key, endpoint or sign-in code,
 * whose result becomes the answer. Two pairs of commands meet through shared state: a fetch and
 * its cancel use the same InflightRequests, the sign-in and its cancel the same OauthCancel flag.
 * The key commands work on the platform's credential store.
 */
#include "assistant/commands.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "assistant/endpoint.hpp"
#include "assistant/keys.hpp"
#include "assistant/oauth.hpp"
#include "assistant/relay.hpp"

namespace tessary::assistant {

namespace {

using app::arg;
using app::Mode;
using app::state;

VoidResult fetch_command(const app::AppHandle& app, app::InflightRequests& inflight, std::string id,
                         std::string provider, std::string method, std::string path,
                         std::map<std::string, std::string> headers, std::optional<std::string> body,
                         std::optional<std::string> base, std::optional<std::uint64_t> timeout_secs,
                         app::Channel on) {
    // The members are filled by position, so this list must keep the order of the fields in
    // FetchArguments.
    FetchArguments arguments{std::move(id),      std::move(provider), std::move(method), std::move(path),
                             std::move(headers), std::move(body),     std::move(base),   timeout_secs};
    // The callback holds the channel by reference, and the channel ends with this function, so
    // assistant_fetch must not keep the callback after returning. Sending reports no failure,
    // hence the constant success.
    return assistant_fetch(app, inflight, arguments, [&on](const nlohmann::ordered_json& item) -> VoidResult {
        on.send(item);
        return {};
    });
}

// The id must be the one the page gave to the fetch, as nothing else here tells one request from
// another.
VoidResult fetch_cancel_command(app::InflightRequests& inflight, std::string id) {
    return assistant_fetch_cancel(inflight, id);
}

Result<std::string> key_set_command(const app::AppHandle& app, std::string provider, std::string key) {
    // The store is reached through a pointer that is dereferenced here, so the platform must have
    // set it before any key command runs.
    return set_provider_key(*app.platform().credentials, provider, key);
}

VoidResult key_clear_command(const app::AppHandle& app, std::string provider) {
    return clear_provider_key(*app.platform().credentials, provider);
}

Result<json::Value> key_status_command(const app::AppHandle& app, std::string provider) {
    return provider_key_status(*app.platform().credentials, provider);
}

Result<std::string> custom_set_command(const app::AppHandle& app, std::string base, std::string key) {
    return set_custom_endpoint(app, base, key);
}

Result<std::string> oauth_command(const app::AppHandle& app, app::OauthCancel& cancel) {
    // Passes the flag itself rather than its value, so a cancel that arrives during the wait can
    // be seen by the running sign-in.
    return oauth_openrouter(app, cancel.flag);
}

// Only raises the flag and returns without waiting for the sign-in to stop; that call still gives
// its own answer.
void oauth_cancel_command(app::OauthCancel& cancel) {
    cancel.flag.store(true);
}

} // namespace

// In each row the bindings stand in the order of the adapter's parameters. The quoted argument
// names are what the page sends, so "timeoutSecs" must stay as it is even if the C++ parameter is
// renamed. The sign-in cancel is synchronous: it runs on the calling thread and needs no free
// worker to take effect.
std::vector<app::Command> assistant_commands() {
    return {
        // Streams run for minutes: on the blocking pool, never holding the task workers.
        app::command<fetch_command>(
            "assistant_fetch", Mode::Blocking, app::app_handle, state<app::InflightRequests>("inflight"),
            arg<std::string>("id"), arg<std::string>("provider"), arg<std::string>("method"),
            arg<std::string>("path"), arg<std::map<std::string, std::string>>("headers"),
            arg<std::optional<std::string>>("body"), arg<std::optional<std::string>>("base"),
            arg<std::optional<std::uint64_t>>("timeoutSecs"), app::channel("on")),
        app::command<fetch_cancel_command>("assistant_fetch_cancel", Mode::Async,
                                           state<app::InflightRequests>("inflight"), arg<std::string>("id")),
        app::command<key_set_command>("assistant_key_set", Mode::Async, app::app_handle,
                                      arg<std::string>("provider"), arg<std::string>("key")),
        app::command<key_clear_command>("assistant_key_clear", Mode::Async, app::app_handle,
                                        arg<std::string>("provider")),
        app::command<key_status_command>("assistant_key_status", Mode::Async, app::app_handle,
                                         arg<std::string>("provider")),
        app::command<custom_set_command>("assistant_custom_set", Mode::Async, app::app_handle,
                                         arg<std::string>("base"), arg<std::string>("key")),
        // Waits up to five minutes for the browser: on the blocking pool.
        app::command<oauth_command>("assistant_oauth_openrouter", Mode::Blocking, app::app_handle,
                                    state<app::OauthCancel>("cancel")),
        app::command<oauth_cancel_command>("assistant_oauth_cancel", Mode::Sync,
                                           state<app::OauthCancel>("cancel")),
    };
}

} // namespace tessary::assistant
