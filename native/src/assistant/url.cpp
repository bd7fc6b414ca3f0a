#include "assistant/url.hpp"

#include <memory>

#include <curl/curl.h>

#include "core/ascii.hpp"

namespace tessary::assistant {

namespace {

struct UrlHandle {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    // curl allocates the text, so it is copied and freed here. A missing part gives nullopt, not
    // an empty string, and has_password relies on that difference.
    if (curl_url_get(url, which, &value, flags) != CURLUE_OK || !value) return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

std::string_view default_port(std::string_view scheme) {
    if (scheme == "https") return "443";
    if (scheme == "http") return "80";
    return {};
}

} // namespace

std::string_view unbracketed(std::string_view host) noexcept {
    if (host.starts_with('[')) host.remove_prefix(1);
    if (host.ends_with(']')) host.remove_suffix(1);
    return host;
}

std::string ParsedUrl::origin_and_path() const {
    std::string text = scheme + "://" + host;
    if (!port.empty()) text += ":" + port;
    return text + path;
}

std::optional<ParsedUrl> parse_absolute_url(std::string_view text) {
    std::unique_ptr<CURLU, UrlHandle> url(curl_url());
    if (!url) return std::nullopt;
    std::string input(text);
    // c_str() would end at the zero byte, and curl would then judge a shorter text than the caller
    // passed.
    if (input.find('\0') != std::string::npos) return std::nullopt;
    // The flag lets schemes unknown to curl parse too, so callers must check the scheme
    // themselves, as is_local_server_url does.
    if (curl_url_set(url.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    ParsedUrl parsed;
    auto scheme = part(url.get(), CURLUPART_SCHEME);
    auto host = part(url.get(), CURLUPART_HOST);
    if (!scheme) return std::nullopt;
    parsed.scheme = to_lower_ascii(*scheme);
    parsed.host = host ? to_lower_ascii(*host) : std::string();
    parsed.port = part(url.get(), CURLUPART_PORT).value_or("");
    // For other schemes the default is empty, so an explicit port such as 8080 stays.
    if (parsed.port == default_port(parsed.scheme)) parsed.port.clear();
    parsed.path = part(url.get(), CURLUPART_PATH).value_or("/");
    if (parsed.path.empty()) parsed.path = "/";
    parsed.query = part(url.get(), CURLUPART_QUERY).value_or("");
    auto user = part(url.get(), CURLUPART_USER);
    parsed.has_user = user && !user->empty();
    parsed.has_password = part(url.get(), CURLUPART_PASSWORD).has_value();
    // The parser drops an empty query or fragment; the marks alone still make one. Neither may appear
    // in the scheme or the authority, so any mark in the text is one.
    parsed.has_query = input.find('?') != std::string::npos;
    parsed.has_fragment = input.find('#') != std::string::npos;
    return parsed;
}

} // namespace tessary::assistant
