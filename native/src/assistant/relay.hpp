#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "app/events.hpp"
#include "app/managed_states.hpp"
#include "assistant/upstream.hpp"
#include "core/result.hpp"
#include "json/value.hpp"

// The provider request relay: every request of the assistant page to an AI provider is checked here,
// gets its key attached and is streamed back over the call's channel.
namespace tessary::assistant {

inline constexpr std::size_t MAX_REQUEST_BODY_BYTES = 2'000'000;
inline constexpr std::size_t MAX_REQUEST_PATH_BYTES = 512;

bool is_valid_request_path(std::string_view path);
bool is_allowed_request_header(std::string_view name);
bool is_local_server_url(std::string_view address);
// timeoutSecs clamped to 5..300; 120 when absent.
std::chrono::seconds idle_timeout_of(std::optional<std::uint64_t> timeout_secs);

// What the page asks assistant_fetch for.
struct FetchArguments {
    std::string id;
    std::string provider;
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;
    std::optional<std::string> body;
    std::optional<std::string> base;
    std::optional<std::uint64_t> timeout_secs;
};

// The checks, the target and the key, in the order of the command; the request ready to send, or the
// first refusal's text. For custom the endpoint's name lookup runs here: call it where blocking is
// allowed.
Result<PreparedRequest> prepare_request(const app::AppHandle& app, const FetchArguments& arguments);

// The whole command: prepares, registers the request under its id, runs it, unregisters it.
VoidResult assistant_fetch(const app::AppHandle& app, app::InflightRequests& inflight,
                           const FetchArguments& arguments, const StreamSink& sink);
// Triggers the request registered under the id, if any.
VoidResult assistant_fetch_cancel(app::InflightRequests& inflight, const std::string& id);

} // namespace tessary::assistant
