#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "core/result.hpp"

// One provider exchange, streamed to the page while it arrives: a head item with the status and a few
// headers, the body as text pieces, then an end item.
namespace tessary::assistant {

inline constexpr std::uint64_t MAX_RESPONSE_BYTES = 8'000'000;
inline constexpr std::string_view USER_AGENT = "RIZedarer/1.16.0";

// The connection to a host name goes only to this address.
struct HostPin {
    std::string host;
    std::uint16_t port = 443;
    std::string address; // without brackets
};

struct PreparedRequest {
    std::string method; // "GET" or "POST"
    std::string url;
    // In the order sent, the key's header last.
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    std::chrono::seconds idle_timeout{120};
    std::chrono::seconds connect_timeout{15};
    std::chrono::seconds deadline{900};
    std::optional<HostPin> pin;
};

// Receives the stream items in order; a failure ends the exchange with its text.
using StreamSink = std::function<VoidResult(const nlohmann::ordered_json& item)>;

// The headers relayed to the page, looked up in this order.
std::span<const std::string_view> relayed_response_headers();

// What one exchange ended with: success, a cancel (nothing more was sent), or the failure's text.
struct UpstreamOutcome {
    bool cancelled = false;
    VoidResult result;
};

// Carries the exchange out; the cancel flag is tested between the waits, and once set the exchange is
// dropped at once.
UpstreamOutcome run_upstream_request(const PreparedRequest& request, const StreamSink& sink,
                                     const app::RequestCancel& cancel);

} // namespace tessary::assistant
