#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>

#include "core/result.hpp"

namespace tessary::platform {

// One address a name resolved to, with the port asked for.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    // The address as text, without brackets or port ("203.0.113.7", "2001:db8::1").
    std::string text() const;
    std::uint16_t port() const;
    int family() const { return storage.ss_family; }
};

SocketAddress socket_address_v4(const std::string& dotted, std::uint16_t port);
SocketAddress socket_address_v6(const std::string& text, std::uint16_t port);

// The operating system's name resolver: every address of a host and port. A blocking call.
class Resolver {
public:
    virtual ~Resolver() = default;
    // The system's failure text on failure.
    virtual Result<std::vector<SocketAddress>> resolve(const std::string& host, std::uint16_t port) = 0;
};

// getaddrinfo.
std::shared_ptr<Resolver> make_system_resolver();

} // namespace tessary::platform
