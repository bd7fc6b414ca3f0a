#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

// The updater's HTTP GET over libcurl: certificate checks on, redirects followed only to addresses the
// updater accepts, and one error text per kind of failure.
namespace tessary::updater {

struct HttpGetOptions {
    // The whole request, when set.
    std::optional<std::chrono::milliseconds> timeout;
    std::chrono::milliseconds connect_timeout{30'000};
    // A transfer that receives nothing for this long ends as timed out.
    std::chrono::milliseconds stall_limit{60'000};
    // Bodies longer than this are refused.
    std::uint64_t max_body = 1 << 20;
    // Set from another thread to end the transfer.
    const std::atomic<bool>* abort = nullptr;
    // For a successful answer: called once with the announced length before its first data, then with
    // each piece of the body as it arrives. Without on_data the body is collected in the answer.
    std::function<void(std::optional<std::uint64_t> content_length)> on_start;
    std::function<void(std::string_view chunk)> on_data;
};

struct HttpAnswer {
    long status = 0;
    std::string body;
};

// Accepts https:// addresses, and plain http:// only on the loopback host (127.0.0.1, localhost).
VoidResult check_update_address(std::string_view url);

// GETs the address. Only 2xx answers reach on_start and on_data; a failure of the transfer itself reads
// "could not connect to the update server: ..." (no connection or no name), contains "timed out" (time
// limits), or else names the request.
Result<HttpAnswer> http_get(const std::string& url, const HttpGetOptions& options);

} // namespace tessary::updater
