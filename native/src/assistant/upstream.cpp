/*
 * Runs one HTTP exchange through libcurl and hands the answer to a sink as JSON items while it
 * arrives. run_upstream_request sets up the handle and blocks in curl_easy_perform, which calls
 * on_header, on_body and on_progress with one shared Exchange. These callbacks stop the transfer
 * through their return value and leave the reason in the Exchange, because curl's own code does
 * not tell it. Afterwards the reasons are read in a fixed order: cancel, sink failure, size, then
 * curl's code. Only a transfer that passes them gets its leftover bytes and the end item.
 */
#include "assistant/upstream.hpp"

#include <array>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "core/ascii.hpp"
#include "core/curl_transfer.hpp"
#include "core/utf8.hpp"

namespace tessary::assistant {

namespace {

// Names must be in lower case, because on_header lowers the received ones before send_head
// compares them.
constexpr std::array<std::string_view, 5> RELAYED{"content-type", "retry-after", "request-id", "x-request-id",
                                                  "anthropic-ratelimit-requests-remaining"};

using Clock = std::chrono::steady_clock;

// Lives on the stack of run_upstream_request and owns none of the objects it points to. The
// callbacks run inside curl_easy_perform on the same thread, so its fields need no lock.
struct Exchange {
    const PreparedRequest* request = nullptr;
    const StreamSink* sink = nullptr;
    const app::RequestCancel* cancel = nullptr;
    CURL* curl = nullptr;
    // Headers of the answer under way (a 1xx answer's are dropped at its end).
    std::vector<std::pair<std::string, std::string>> headers;
    // Also read after a failure: with no head sent, a connection error is reported as unreachable,
    // otherwise as a network error.
    bool head_sent = false;
    std::uint64_t total = 0;
    std::string pending;
    // Moved forward by headers, body pieces and changed progress counts; on_progress measures the
    // idle time from here.
    Clock::time_point last_activity = Clock::now();
    curl_off_t seen_down = 0;
    curl_off_t seen_up = 0;
    bool idle_expired = false;
    bool too_large = false;
    std::optional<std::string> sink_failure;
};

bool stopped(Exchange& exchange) {
    return exchange.cancel->is_triggered() || exchange.sink_failure || exchange.too_large;
}

// False means either a cancel or a refusal by the sink, and sink_failure is filled in the second
// case. Callers therefore test the cancel first and may read sink_failure after that.
bool send(Exchange& exchange, const nlohmann::ordered_json& item) {
    if (exchange.cancel->is_triggered()) return false;
    auto sent = (*exchange.sink)(item);
    if (!sent) {
        exchange.sink_failure = sent.error();
        return false;
    }
    return true;
}

bool printable(std::string_view value) {
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes above 0x7E fail too, so a header value with an accented letter is missing from the
        // head item while the other headers still go out.
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
    }
    return true;
}

bool send_head(Exchange& exchange) {
    if (exchange.head_sent) return true;
    // Set before the sending is tried, so a head that the sink refused is not sent again by a
    // later call.
    exchange.head_sent = true;
    long status = 0;
    curl_easy_getinfo(exchange.curl, CURLINFO_RESPONSE_CODE, &status);
    nlohmann::ordered_json headers = nlohmann::ordered_json::object();
    for (auto name : RELAYED) {
        for (const auto& [have, value] : exchange.headers) {
            // The first header of a name decides. A repeat is ignored, even when the first one was
            // left out as unprintable.
            if (have != name) continue;
            if (printable(value)) headers[std::string(name)] = value;
            break;
        }
    }
    nlohmann::ordered_json head = nlohmann::ordered_json::object();
    head["t"] = "head";
    head["status"] = static_cast<std::uint16_t>(status);
    head["headers"] = std::move(headers);
    return send(exchange, head);
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    size_t bytes = size * count;
    exchange.last_activity = Clock::now();
    // Returning a count other than the one received makes curl abort the transfer.
    if (stopped(exchange)) return 0;
    std::string_view line(data, bytes);
    // A status line opens a new answer, so headers collected from an interim one such as 103 must
    // not leak into the final head.
    if (line.starts_with("HTTP/")) {
        exchange.headers.clear();
        return bytes;
    }
    while (line.ends_with('\n') || line.ends_with('\r'))
        line.remove_suffix(1);
    if (line.empty()) {
        long status = 0;
        curl_easy_getinfo(exchange.curl, CURLINFO_RESPONSE_CODE, &status);
        // The empty line ends a header block. After a 103 nothing is sent, because the real answer
        // is still to come; after a 200 the head goes out here, before any body.
        if (status >= 200 || status == 0)
            if (!send_head(exchange)) return 0;
        return bytes;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return bytes;
    std::string name = to_lower_ascii(line.substr(0, colon));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    exchange.headers.emplace_back(std::move(name), std::string(value));
    return bytes;
}

bool send_data(Exchange& exchange, std::string text) {
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["t"] = "data";
    item["d"] = std::move(text);
    return send(exchange, item);
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    size_t bytes = size * count;
    exchange.last_activity = Clock::now();
    if (stopped(exchange)) return 0;
    // The head has to come before the data. It has usually gone out at the empty line, and then
    // this returns true at once.
    if (!send_head(exchange)) return 0;
    exchange.total += bytes;
    // The piece is counted before it is kept: a body of exactly 8,000,000 bytes passes, while the
    // piece that brings byte 8,000,001 is dropped whole and ends the transfer.
    if (exchange.total > MAX_RESPONSE_BYTES) {
        exchange.too_large = true;
        return 0;
    }
    exchange.pending.append(data, bytes);
    // Network pieces can split a character. If a piece ends in C3, the first byte of "é" (C3 A9),
    // that byte waits in pending and goes out together with the A9 of the next piece.
    std::size_t complete = valid_utf8_prefix_length(exchange.pending);
    if (complete > 0) {
        std::string text = exchange.pending.substr(0, complete);
        exchange.pending.erase(0, complete);
        if (!send_data(exchange, std::move(text))) return 0;
    }
    return bytes;
}

// curl also calls this about once a second when nothing moves, so a cancel or the idle limit takes
// effect on a silent connection. A nonzero return aborts the transfer.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto& exchange = *static_cast<Exchange*>(user);
    if (exchange.cancel->is_triggered()) return 1;
    auto now = Clock::now();
    // Uploaded bytes count as well, so a long request body on a slow line is not taken for
    // silence.
    if (down != exchange.seen_down || up != exchange.seen_up) {
        exchange.seen_down = down;
        exchange.seen_up = up;
        exchange.last_activity = now;
    }
    if (now - exchange.last_activity > exchange.request->idle_timeout) {
        // curl reports this abort like one for a cancel; the flag lets run_upstream_request answer
        // with a timeout.
        exchange.idle_expired = true;
        return 1;
    }
    return 0;
}

// True for failures of name lookup, connecting or TLS setup, which mean the server was not
// properly reached.
bool is_connection_failure(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return true;
    default:
        return false;
    }
}

// A header HTTP allows: a token for the name, and no line break or other control but TAB in the value.
bool is_sendable_header(std::string_view name, std::string_view value) {
    constexpr std::string_view token_marks = "!#$%&'*+-.^_`|~";
    if (name.empty()) return false;
    for (char c : name) {
        bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // Space and colon are not among the marks, so a name such as "a b" or "a:b" is refused.
        if (!letter_or_digit && token_marks.find(c) == std::string_view::npos) return false;
    }
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass here, unlike in printable, so UTF-8 values can be sent.
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
    }
    return true;
}

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

std::span<const std::string_view> relayed_response_headers() {
    return RELAYED;
}

UpstreamOutcome run_upstream_request(const PreparedRequest& request, const StreamSink& sink,
                                     const app::RequestCancel& cancel) {
    static std::once_flag initialised;
    // curl's global setup is process-wide, so requests starting at the same time must share a
    // single run of it.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto failed = [](std::string text) { return UpstreamOutcome{false, fail(std::move(text))}; };

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle) return failed("assistant: the HTTP client could not start");
    CURL* c = handle.get();

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    bool has_content_type = false;
    for (const auto& [name, value] : request.headers) {
        // A line break inside a value would start another header, so the whole request is refused
        // before anything is sent.
        if (!is_sendable_header(name, value)) return failed("assistant: network error");
        if (equals_ascii_ci(name, "content-type")) has_content_type = true;
        // "Name;" sends an empty value; "Name:" would remove the header.
        std::string line = value.empty() ? fmt::format("{};", name) : fmt::format("{}: {}", name, value);
        // On failure curl returns null and leaves the old list intact, still owned by headers. On
        // success the result contains the old list, so ownership is released before reset;
        // otherwise reset would free the list it is about to keep.
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown) return failed("assistant: the HTTP client could not start");
        (void)headers.release();
        headers.reset(grown);
    }
    // The client adds neither a form content type nor an expectation of its own.
    for (const char* line : {"Expect:", has_content_type ? nullptr : "Content-Type:"}) {
        // The second slot is null when the request brought its own content type, which must then
        // stay.
        if (!line) continue;
        curl_slist* grown = curl_slist_append(headers.get(), line);
        if (!grown) return failed("assistant: the HTTP client could not start");
        (void)headers.release();
        headers.reset(grown);
    }
    std::unique_ptr<curl_slist, SlistDeleter> pinned;
    if (request.pin) {
        // Only an IPv6 address contains a colon, and curl wants it bracketed here:
        // "api.example:443:[2001:db8::1]".
        bool v6 = request.pin->address.find(':') != std::string::npos;
        std::string entry = fmt::format("{}:{}:{}", request.pin->host, request.pin->port,
                                        v6 ? "[" + request.pin->address + "]" : request.pin->address);
        pinned.reset(curl_slist_append(nullptr, entry.c_str()));
    }

    Exchange exchange;
    exchange.request = &request;
    exchange.sink = &sink;
    exchange.cancel = &cancel;
    exchange.curl = c;
    char detail[CURL_ERROR_SIZE] = {};
    set_checked_transfer(c, request.url.c_str(), USER_AGENT.data(), detail);
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    // Connecting and the whole exchange have their own limits, 15 and 900 seconds by default; the
    // idle limit is left to on_progress.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(request.deadline.count()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (pinned) curl_easy_setopt(c, CURLOPT_RESOLVE, pinned.get());
    if (request.method == "POST") curl_easy_setopt(c, CURLOPT_POST, 1L);
    if (request.body) {
        // The explicit size lets the body contain zero bytes. curl does not copy the data, so
        // request.body must stay unchanged until the transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body->data());
        // Setting POSTFIELDS turns the request into a POST, so a GET with a body needs its verb
        // put back.
        if (request.method == "GET") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "GET");
    } else if (request.method == "POST") {
        // Without a body set, curl would ask its read callback for the data of a POST; this sends
        // one of length zero.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &exchange);
    // Progress calls are off by default, and without them neither the idle limit nor a cancel
    // during silence would work.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &exchange);

    // Restarted here so that the setup above does not count as idle time.
    exchange.last_activity = Clock::now();
    CURLcode code = curl_easy_perform(c);
    // Tested before the curl code, because a cancelled transfer also comes back as a curl error.
    if (cancel.is_triggered()) return UpstreamOutcome{true, {}};
    if (exchange.sink_failure) return failed(*exchange.sink_failure);
    if (exchange.too_large) return failed("assistant: response too large");
    if (code != CURLE_OK) {
        if (code == CURLE_OPERATION_TIMEDOUT || exchange.idle_expired) return failed("assistant: timeout");
        if (!exchange.head_sent && is_connection_failure(code)) return failed("assistant: unreachable");
        return failed("assistant: network error");
    }
    if (!send_head(exchange)) {
        if (cancel.is_triggered()) return UpstreamOutcome{true, {}};
        return failed(exchange.sink_failure.value_or("assistant: network error"));
    }
    // No more bytes can complete what is left, so an answer ending in a lone C3 is converted
    // lossily instead of being lost.
    if (!exchange.pending.empty() && !send_data(exchange, utf8_lossy(exchange.pending))) {
        if (cancel.is_triggered()) return UpstreamOutcome{true, {}};
        return failed(*exchange.sink_failure);
    }
    nlohmann::ordered_json end = nlohmann::ordered_json::object();
    end["t"] = "end";
    // Sent only after everything else went through, so its arrival tells the page that the answer
    // is complete.
    if (!send(exchange, end)) {
        if (cancel.is_triggered()) return UpstreamOutcome{true, {}};
        return failed(*exchange.sink_failure);
    }
    return UpstreamOutcome{false, {}};
}

} // namespace tessary::assistant
