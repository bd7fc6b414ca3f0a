#pragma once

#include <optional>
#include <string>
#include <string_view>

// Absolute URLs through libcurl's parser, in the web's normal form where the assistant's rules look:
// scheme and host in lower case, IPv4 numbers normalised ("0x7f000001" is 127.0.0.1), the default port
// dropped, "/" for an empty path.
namespace tessary::assistant {

struct ParsedUrl {
    std::string scheme;
    // With the square brackets of an IPv6 literal.
    std::string host;
    // The explicit port, empty when none was given or it was the scheme's default.
    std::string port;
    std::string path;
    // The query without its "?", as written.
    std::string query;
    bool has_user = false;     // a non-empty user name
    bool has_password = false; // a password, even an empty one
    bool has_query = false;    // even a lone "?"
    bool has_fragment = false; // even a lone "#"

    // scheme://host[:port]path
    std::string origin_and_path() const;
};

std::optional<ParsedUrl> parse_absolute_url(std::string_view text);

// The host without the brackets of an IPv6 literal.
std::string_view unbracketed(std::string_view host) noexcept;

} // namespace tessary::assistant
