/*
 * Fetches an address with libcurl and passes a 2xx body to the caller's callbacks or collects it
 * in the answer. The loop in http_get follows redirects itself, one request per hop, so that the
 * address check runs before each request. A Transfer made anew for each hop is what the libcurl
 * callbacks share with that loop.
 */
#include "updater/http_get.hpp"

#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "app/identity.hpp"
#include "core/curl_transfer.hpp"

namespace tessary::updater {

namespace {

constexpr int MAX_REDIRECTS = 5;

// Holds pointers only, so the options, the handle and the answer must outlive the transfer.
struct Transfer {
    const HttpGetOptions* options = nullptr;
    CURL* curl = nullptr;
    HttpAnswer* answer = nullptr;
    bool started = false;
    bool too_large = false;
    std::uint64_t received = 0;
};

bool successful(long status) {
    return status >= 200 && status < 300;
}

std::optional<std::uint64_t> announced_length(CURL* curl) {
    curl_off_t length = -1;
    // libcurl gives -1 for an unknown length, which must not turn into a huge unsigned number.
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(length);
}

void start_once(Transfer& transfer) {
    if (transfer.started) return;
    transfer.started = true;
    if (transfer.options->on_start) transfer.options->on_start(announced_length(transfer.curl));
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    size_t bytes = size * count;
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    // Bodies of redirects and refusals are not the update's.
    if (!successful(status)) return bytes;
    // Counted before the piece is passed on, so nothing beyond the limit is delivered; a body of
    // exactly max_body bytes is still accepted.
    transfer.received += bytes;
    if (transfer.received > transfer.options->max_body) {
        transfer.too_large = true;
        // Taking fewer bytes than offered makes libcurl end the transfer with a write error; the
        // flag tells http_get the real reason.
        return 0;
    }
    start_once(transfer);
    if (transfer.options->on_data)
        transfer.options->on_data(std::string_view(data, bytes));
    else
        transfer.answer->body.append(data, bytes);
    return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    // A non-zero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK.
    return transfer.options->abort && transfer.options->abort->load() ? 1 : 0;
}

std::string transfer_error(CURLcode code, const char* detail) {
    // The detail buffer stays empty when libcurl has nothing specific to say, so the general text
    // of the code stands in.
    std::string text = detail[0] ? std::string(detail) : std::string(curl_easy_strerror(code));
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return fmt::format("could not connect to the update server: {}", text);
    case CURLE_OPERATION_TIMEDOUT:
        return fmt::format("the update server timed out: {}", text);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        // The library's own wording of these may speak of "verify", which reads as a refused package
        // signature; its short text names the kind without it.
        return fmt::format("could not connect to the update server securely: {}", curl_easy_strerror(code));
    case CURLE_ABORTED_BY_CALLBACK:
        return "the update request was stopped: the program is closing";
    default:
        return fmt::format("the update request failed: {}", text);
    }
}

} // namespace

VoidResult check_update_address(std::string_view url) {
    if (url.starts_with("https://")) return {};
    if (url.starts_with("http://")) {
        auto rest = url.substr(7);
        auto end = rest.find_first_of(":/?#");
        auto host = rest.substr(0, end);
        if (host == "127.0.0.1" || host == "localhost") return {};
        return fail(fmt::format("the update address {} must use https", url));
    }
    return fail(fmt::format("the update address {} is not an https address", url));
}

Result<HttpAnswer> http_get(const std::string& url, const HttpGetOptions& options) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::string address = url;
    auto started_at = std::chrono::steady_clock::now();
    for (int hop = 0;; ++hop) {
        TRY_VOID(check_update_address(address));
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        if (!curl) return fail("the update request failed: the HTTP client could not start");
        HttpAnswer answer;
        Transfer transfer{&options, curl.get(), &answer};
        char detail[CURL_ERROR_SIZE] = {};
        std::string agent = fmt::format("{}/{}", app::EXECUTABLE_NAME, app::VERSION);
        CURL* c = curl.get();
        set_checked_transfer(c, address.c_str(), agent.c_str(), detail);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
        if (options.timeout) {
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started_at);
            // The time limit spans all hops: of 10 seconds with 4 spent, the next request gets 6.
            // It never drops below 1 ms, because libcurl takes 0 as no limit.
            auto left =
                std::max<std::chrono::milliseconds>(*options.timeout - spent, std::chrono::milliseconds(1));
            curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        }
        // Less than one byte a second over the stall limit: the transfer has stalled.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // libcurl counts whole seconds here, so the limit is rounded up: 1500 ms gives 2. At least
        // 1 is kept, as 0 would switch the check off.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                         std::max<long>(1, static_cast<long>((options.stall_limit.count() + 999) / 1000)));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
        // Without this libcurl does not call the progress function, and the abort flag would go
        // unseen.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);

        CURLcode code = curl_easy_perform(c);
        // Tested before the code, since an oversized body also ends as a failed transfer and would
        // get the general text.
        if (transfer.too_large)
            return fail(fmt::format("the update server's answer is larger than {} bytes", options.max_body));
        if (code != CURLE_OK) return fail(transfer_error(code, detail));
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
        if (answer.status >= 300 && answer.status < 400) {
            char* location = nullptr;
            curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
            // A 3xx answer without a target is not followed and goes back to the caller with its
            // status.
            if (location) {
                // Hops count from 0, so hops 0 to 4 may redirect and a redirect at hop 5 fails: at
                // most six requests.
                if (hop >= MAX_REDIRECTS)
                    return fail(
                        fmt::format("the update server redirected more than {} times", MAX_REDIRECTS));
                // The location belongs to the curl handle, which is freed when this round ends, so
                // it is copied out first.
                address = location;
                continue;
            }
        }
        // An empty body never reaches on_body, so on_start is called here; after a body it has
        // already run and this does nothing.
        if (successful(answer.status)) start_once(transfer);
        return answer;
    }
}

} // namespace tessary::updater
