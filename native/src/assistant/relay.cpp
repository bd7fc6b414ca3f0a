/*
 * Turns the page's fetch arguments into a checked request carrying the stored key, and runs it
 * under an id that can be cancelled. assistant_fetch lets prepare_request make the checks, puts a
 * cancel handle into the shared in-flight map, runs the exchange on the calling thread and then
 * removes the entry. assistant_fetch_cancel finds the handle in the same map and triggers it.
 * assistant_fetch holds the map's lock just while it changes the map, so a cancel can get in while
 * the exchange runs.
 */
#include "assistant/relay.hpp"

#include <algorithm>
#include <array>

#include <arpa/inet.h>

#include "assistant/catalogue.hpp"
#include "assistant/endpoint.hpp"
#include "assistant/keys.hpp"
#include "assistant/url.hpp"
#include "core/ascii.hpp"
#include "core/utf8.hpp"

namespace tessary::assistant {

namespace {

// Entries must be in lower case, because the name is lowered before the lookup. Authorization and
// x-api-key are not listed, so a key header sent by the page is dropped.
constexpr std::array<std::string_view, 7> ALLOWED_HEADERS{
    "accept",       "content-type", "anthropic-version", "anthropic-beta",
    "http-referer", "x-title",      "x-openrouter-title"};

constexpr std::string_view BUSY = "assistant: busy";

std::string to_upper_ascii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// The endpoint check, run on the calling thread (the command's own, which may block); a check that
// ends abnormally gives "assistant: " and its failure's text.
Result<ResolvedEndpoint> check_on_this_thread(std::string_view base, platform::Resolver& resolver) {
    try {
        return check_endpoint_resolves(base, resolver);
    } catch (const std::exception& failure) {
        return fail(std::string("assistant: ") + failure.what());
    }
}

} // namespace

bool is_valid_request_path(std::string_view path) {
    // The path is glued straight onto the base, so without the leading slash ".other/x" would
    // extend the host name instead of starting a path.
    if (path.empty() || path.front() != '/' || path.starts_with("//")) return false;
    if (path.size() > MAX_REQUEST_PATH_BYTES) return false;
    // The whole text is searched, query included, so "/v1/models?q=a@b" is refused as well.
    for (std::string_view banned : {"..", "@", "\\", "://"})
        if (path.find(banned) != std::string_view::npos) return false;
    bool refused = false;
    for_each_code_point(path, [&](char32_t code, std::string_view) {
        // The callback cannot stop the walk, so the flag keeps an earlier hit while the rest is
        // visited.
        refused = refused || code == 0x20 || is_control_or_white_space(code);
    });
    return !refused;
}

bool is_allowed_request_header(std::string_view name) {
    std::string lowered = to_lower_ascii(name);
    if (lowered.starts_with("x-stainless-")) return true;
    return std::ranges::find(ALLOWED_HEADERS, lowered) != ALLOWED_HEADERS.end();
}

bool is_local_server_url(std::string_view address) {
    auto url = parse_absolute_url(address);
    if (!url) return false;
    if (url->scheme != "http" && url->scheme != "https") return false;
    if (url->has_user || url->has_password || url->host.empty()) return false;
    // inet_pton takes "::1" but not "[::1]", so the brackets have to go first.
    auto host = unbracketed(url->host);
    if (host == "localhost") return true;
    std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

std::chrono::seconds idle_timeout_of(std::optional<std::uint64_t> timeout_secs) {
    if (!timeout_secs) return std::chrono::seconds(120);
    // Clamping comes before the conversion to seconds, so a huge 64-bit value becomes 300 and
    // cannot overflow the signed count.
    return std::chrono::seconds(std::clamp<std::uint64_t>(*timeout_secs, 5, 300));
}

Result<PreparedRequest> prepare_request(const app::AppHandle& app, const FetchArguments& arguments) {
    if (!is_valid_request_path(arguments.path)) return fail("assistant: invalid path");
    if (arguments.body && arguments.body->size() > MAX_REQUEST_BODY_BYTES)
        return fail("assistant: request too large");
    PreparedRequest request;
    // Upper-casing lets "post" through, and run_upstream_request later compares with exactly "GET"
    // and "POST".
    request.method = to_upper_ascii(arguments.method);
    if (request.method != "GET" && request.method != "POST") return fail("assistant: method not allowed");
    request.idle_timeout = idle_timeout_of(arguments.timeout_secs);

    std::optional<std::string> key;
    KeyStyle style = KeyStyle::Bearer;
    auto& store = *app.platform().credentials;
    if (arguments.provider == CUSTOM_PROVIDER) {
        auto stored = store.read(TRY(credential_target(CUSTOM_PROVIDER)));
        // A missing record and one that cannot be parsed both end in no_key.
        auto record = stored ? parse_custom_cred(*stored) : std::nullopt;
        if (!record) return fail("assistant: no_key");
        auto endpoint = TRY(check_on_this_thread(record->base, *resolver_of(app)));
        // The pin carries the address that was just checked, so the connection does not depend on
        // a second lookup that might answer differently.
        request.pin = HostPin{endpoint.host, endpoint.address.port(), endpoint.address.text()};
        request.url = record->base + arguments.path;
        key = record->key;
    } else if (arguments.provider == LOCAL_PROVIDER) {
        if (!arguments.base) return fail("assistant: no local server address");
        std::string base = *arguments.base;
        while (base.ends_with('/'))
            base.pop_back();
        if (!is_local_server_url(base))
            return fail("assistant: local models must run on this PC (localhost)");
        request.url = base + arguments.path;
    } else {
        auto provider = provider_base_url(arguments.provider);
        if (!provider) return fail(unknown_provider_text(arguments.provider));
        auto stored = store.read(TRY(credential_target(arguments.provider)));
        if (!stored) return fail("assistant: no_key");
        request.url = provider->base + arguments.path;
        key = std::move(stored);
        style = provider->style;
    }

    // A header that is not allowed is left out silently; the request still goes ahead.
    for (const auto& [name, value] : arguments.headers)
        if (is_allowed_request_header(name)) request.headers.emplace_back(name, value);
    if (key) {
        if (style == KeyStyle::XApiKey)
            request.headers.emplace_back("x-api-key", *key);
        else
            request.headers.emplace_back("Authorization", "Bearer " + *key);
    }
    request.body = arguments.body;
    return request;
}

VoidResult assistant_fetch(const app::AppHandle& app, app::InflightRequests& inflight,
                           const FetchArguments& arguments, const StreamSink& sink) {
    auto request = TRY(prepare_request(app, arguments));
    auto cancel = std::make_shared<app::RequestCancel>();
    {
        auto registry = inflight.lock();
        if (!registry) return fail(std::string(BUSY));
        (**registry)[arguments.id] = cancel;
    }
    auto outcome = run_upstream_request(request, sink, *cancel);
    if (auto registry = inflight.lock()) (*registry)->erase(arguments.id);
    // A cancel wins over the result, even if it came when the exchange had already finished.
    if (cancel->is_triggered() || outcome.cancelled) return fail("assistant: cancelled");
    return outcome.result;
}

VoidResult assistant_fetch_cancel(app::InflightRequests& inflight, const std::string& id) {
    auto registry = inflight.lock();
    if (!registry) return fail(std::string(BUSY));
    auto found = (*registry)->find(id);
    // An unknown id counts as success, since the request may have ended before the cancel came.
    if (found == (*registry)->end()) return {};
    // The pointer is copied before the erase, which invalidates the iterator and drops the map's
    // own reference.
    auto handle = found->second;
    (*registry)->erase(found);
    handle->trigger();
    return {};
}

} // namespace tessary::assistant
