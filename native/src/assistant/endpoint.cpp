/*
 * Decides whether a service address of the user's own may be used, and stores it with its key. An
 * address passes two gates: validate_custom_endpoint judges the text alone, then
 * check_endpoint_resolves judges every address the resolver returns for the host. Both rest on the
 * same range tests, private_v4 and private_v6. set_custom_endpoint runs the gates in that order
 * and writes the credential last, so a refused key or address leaves the stored record as it was.
 */
#include "assistant/endpoint.hpp"

#include <array>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>

#include "assistant/catalogue.hpp"
#include "assistant/keys.hpp"
#include "assistant/url.hpp"
#include "core/ascii.hpp"
#include "core/utf8.hpp"
#include "json/parse.hpp"

namespace tessary::assistant {

namespace {

struct V4Range {
    std::uint32_t network;
    int bits;
};

constexpr std::uint32_t v4(unsigned a, unsigned b, unsigned c, unsigned d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// Each network must be zero below its prefix, since private_v4 compares it with a masked address;
// a row with a stray host bit would match nothing.
constexpr std::array<V4Range, 13> PRIVATE_V4{{
    {v4(0, 0, 0, 0), 8},
    {v4(10, 0, 0, 0), 8},
    {v4(172, 16, 0, 0), 12},
    {v4(192, 168, 0, 0), 16},
    {v4(100, 64, 0, 0), 10},
    {v4(127, 0, 0, 0), 8},
    {v4(169, 254, 0, 0), 16},
    {v4(192, 0, 2, 0), 24},
    {v4(198, 51, 100, 0), 24},
    {v4(203, 0, 113, 0), 24},
    {v4(198, 18, 0, 0), 15},
    {v4(224, 0, 0, 0), 4},
    {v4(240, 0, 0, 0), 4},
}};

bool private_v4(std::uint32_t address) {
    for (const auto& range : PRIVATE_V4) {
        std::uint32_t mask = ~std::uint32_t{0} << (32 - range.bits);
        if ((address & mask) == range.network) return true;
    }
    return false;
}

bool private_v6(const std::uint8_t* bytes) {
    static constexpr std::uint8_t zero[16] = {};
    static constexpr std::uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(bytes, mapped, 12) == 0)
        return private_v4(v4(bytes[12], bytes[13], bytes[14], bytes[15]));
    if (std::memcmp(bytes, zero, 15) == 0 && (bytes[15] == 0 || bytes[15] == 1)) return true; // :: and ::1
    // The mask keeps the top two bits of the second byte, so fe80 to febf match and fec0 does not.
    if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80) return true;                           // fe80::/10
    if ((bytes[0] & 0xFE) == 0xFC) return true;                                               // fc00::/7
    if (bytes[0] == 0xFF) return true;                                                        // ff00::/8
    if (bytes[0] == 0x20 && bytes[1] == 0x01 && bytes[2] == 0x0D && bytes[3] == 0xB8)
        return true; // 2001:db8::/32
    return false;
}

} // namespace

std::string encode_custom_cred(const CustomCred& record) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["base"] = record.base;
    object["key"] = record.key;
    return object.dump();
}

std::optional<CustomCred> parse_custom_cred(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto base = parsed->find("base");
    auto key = parsed->find("key");
    if (base == parsed->end() || key == parsed->end() || !base->is_string() || !key->is_string())
        return std::nullopt;
    return CustomCred{base->get<std::string>(), key->get<std::string>()};
}

bool is_private_or_local_ip(const platform::SocketAddress& address) {
    if (address.family() == AF_INET) {
        const auto* v4_address = reinterpret_cast<const sockaddr_in*>(&address.storage);
        // The range table is in host byte order and the socket address in network order.
        return private_v4(ntohl(v4_address->sin_addr.s_addr));
    }
    if (address.family() == AF_INET6) {
        const auto* v6_address = reinterpret_cast<const sockaddr_in6*>(&address.storage);
        return private_v6(v6_address->sin6_addr.s6_addr);
    }
    return false;
}

std::optional<bool> literal_is_private_or_local(std::string_view host) {
    // inet_pton needs a terminated string, which a view does not promise. It takes only the full
    // four-part decimal form, so "127.1" counts as a name here and is left to the check after
    // resolving.
    std::string text(host);
    in_addr v4_address{};
    if (inet_pton(AF_INET, text.c_str(), &v4_address) == 1) return private_v4(ntohl(v4_address.s_addr));
    in6_addr v6_address{};
    if (inet_pton(AF_INET6, text.c_str(), &v6_address) == 1) return private_v6(v6_address.s6_addr);
    return std::nullopt;
}

Result<std::string> validate_custom_endpoint(std::string_view address) {
    auto url = parse_absolute_url(trim_unicode_white_space(address));
    if (!url) return fail("assistant: the endpoint is not a valid address");
    if (url->scheme != "https") return fail("assistant: a custom endpoint must use https");
    if (url->has_user || url->has_password || url->has_query || url->has_fragment)
        return fail("assistant: the endpoint must not contain a user name, password, query or fragment");
    if (url->host.empty()) return fail("assistant: the endpoint has no host");
    auto host = unbracketed(url->host);
    if (host == "localhost" || host.ends_with(".localhost"))
        return fail("assistant: use the local model option for a server on this PC");
    // A host name gives no answer here and passes; its addresses are judged later by
    // check_endpoint_resolves.
    if (literal_is_private_or_local(host).value_or(false))
        return fail("assistant: a custom endpoint must be a public internet address");
    std::string base = url->origin_and_path();
    while (base.ends_with('/'))
        base.pop_back();
    return base;
}

Result<ResolvedEndpoint> check_endpoint_resolves(std::string_view base, platform::Resolver& resolver) {
    auto url = parse_absolute_url(base);
    if (!url) return fail("assistant: invalid endpoint");
    if (url->host.empty()) return fail("assistant: the endpoint has no host");
    std::uint16_t port = 443;
    if (!url->port.empty()) port = static_cast<std::uint16_t>(std::stoul(url->port));
    std::string host(unbracketed(url->host));
    auto addresses = resolver.resolve(host, port);
    // An empty list must stop here: the loop below would find nothing to refuse, and front() needs
    // an element.
    if (!addresses || addresses->empty()) return fail("assistant: unreachable");
    // One private address among several public ones refuses the whole host, so it does not matter
    // which of them a connection would pick.
    for (const auto& address : *addresses)
        if (is_private_or_local_ip(address))
            return fail("assistant: the endpoint resolves to a private or local address");
    return ResolvedEndpoint{host, addresses->front()};
}

std::shared_ptr<platform::Resolver> resolver_of(const app::AppHandle& app) {
    if (app.platform().resolver) return app.platform().resolver;
    return platform::make_system_resolver();
}

Result<std::string> set_custom_endpoint(const app::AppHandle& app, std::string_view base,
                                        std::string_view key) {
    // The checks that need no network run first, so a mistyped key or address is refused without a
    // lookup.
    auto accepted = TRY(validate_api_key(key));
    auto normalised = TRY(validate_custom_endpoint(base));
    auto resolver = resolver_of(app);
    // Only the success of the lookup counts here; the resolved address is dropped. The lambda
    // holds its own copy of the base and a share of the resolver.
    TRY_VOID(run_blocking<ResolvedEndpoint>(
        app.runtime(), [normalised, resolver]() { return check_endpoint_resolves(normalised, *resolver); }));
    auto target = TRY(credential_target(CUSTOM_PROVIDER));
    TRY_VOID(app.platform().credentials->write(target, encode_custom_cred(CustomCred{normalised, accepted})));
    return key_hint(accepted);
}

} // namespace tessary::assistant
