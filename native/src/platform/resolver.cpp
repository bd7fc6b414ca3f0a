/*
 * Turns host names and literal addresses into socket addresses, and socket addresses back into
 * text and port. The family stored in an address decides which structure its bytes are read as, so
 * it has to be set before text or port can answer.
 */
#include "platform/resolver.hpp"

#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

namespace tessary::platform {

std::string SocketAddress::text() const {
    // The IPv6 length is enough for IPv4 too, and the zero fill gives an empty text for other
    // families.
    char buffer[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr, buffer, sizeof buffer);
    else if (storage.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr, buffer,
                  sizeof buffer);
    return buffer;
}

std::uint16_t SocketAddress::port() const {
    if (storage.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
    if (storage.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
    return 0;
}

SocketAddress socket_address_v4(const std::string& dotted, std::uint16_t port) {
    SocketAddress address;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    inet_pton(AF_INET, dotted.c_str(), &v4->sin_addr);
    // The length is that of the family's own structure, not of the larger storage around it.
    address.length = sizeof(sockaddr_in);
    return address;
}

SocketAddress socket_address_v6(const std::string& text, std::uint16_t port) {
    SocketAddress address;
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr);
    address.length = sizeof(sockaddr_in6);
    return address;
}

namespace {

class SystemResolver final : public Resolver {
public:
    Result<std::vector<SocketAddress>> resolve(const std::string& host, std::uint16_t port) override {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // Without a socket type, getaddrinfo may list the same address once for each type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        std::string service = std::to_string(port);
        int code = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        // These codes are not errno values and have their own texts.
        if (code != 0) return fail(gai_strerror(code));
        std::vector<SocketAddress> addresses;
        for (addrinfo* at = found; at; at = at->ai_next) {
            if (at->ai_family != AF_INET && at->ai_family != AF_INET6) continue;
            SocketAddress address;
            // The bytes are copied because freeaddrinfo releases the list they lie in.
            std::memcpy(&address.storage, at->ai_addr, at->ai_addrlen);
            address.length = at->ai_addrlen;
            addresses.push_back(address);
        }
        freeaddrinfo(found);
        // Can be empty on success, when the entries found were all of other families.
        return addresses;
    }
};

} // namespace

std::shared_ptr<Resolver> make_system_resolver() {
    return std::make_shared<SystemResolver>();
}

} // namespace tessary::platform
