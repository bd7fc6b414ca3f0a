#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/dispatch.hpp"
#include "app/events.hpp"
#include "core/result.hpp"
#include "frontend/embedded_files.hpp"
#include "permissions/shell_operations.hpp"
#include "server/guarded_server.hpp"

// The browser mode: the page and its commands over HTTP on the loopback address, for end-to-end tests
// and for users without a desktop session. Calls need the start's secret token; requests that name
// another host or come from another origin are refused.
namespace tessary::server {

struct ServeAddress {
    std::string host = "127.0.0.1";
    int port = 0;
};

// "[HOST:]PORT", the host being the loopback address (127.0.0.1 or localhost).
Result<ServeAddress> parse_serve_address(std::string_view text);

// 32 hexadecimal digits from a secure random source.
std::string make_token();

// The largest request body taken: a call whose Content-Length says more is refused with 413 before any of
// its body is read.
inline constexpr std::size_t MAX_BODY_BYTES = 64 * 1024 * 1024;

// The page's content-security policy: its own scripts, styles (React sets inline ones), pictures (its
// own files and data: addresses), fonts and calls (its own origin, and the maker's service for reports).
std::string_view page_content_security_policy();

class BrowserModeServer {
public:
    // Shell operations ("plugin:...") go through `shell` and its page permissions; without it they
    // reach the dispatcher like any other name.
    BrowserModeServer(const app::Dispatcher& dispatcher, app::EventBus& events,
                      const frontend::FrontendFiles& files, std::string token,
                      const permissions::ShellOperations* shell = nullptr, GuardSettings guard = {});
    ~BrowserModeServer();

    // Binds the address; port 0 takes a free one. Returns the port bound.
    Result<int> bind(const ServeAddress& address);
    // "http://127.0.0.1:PORT/#token=TOKEN".
    std::string page_url() const;
    // Serves until stop(), also when stop() came first.
    void serve();
    void stop();

private:
    bool allowed_host(std::string_view host) const;
    bool allowed_origin(std::string_view origin) const;
    bool authorised_header(std::string_view authorization) const;
    bool authorised_token(std::string_view token) const;
    // Refuses a request from its head alone, before any body is read: the status and error text, or
    // nothing when the request may go on.
    std::optional<std::pair<int, std::string_view>> screen(const httplib::Request& req) const;
    void route();

    const app::Dispatcher* dispatcher_;
    app::EventBus* events_;
    const frontend::FrontendFiles* files_;
    const permissions::ShellOperations* shell_;
    std::string token_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> serving_{false};
    std::unique_ptr<GuardedServer> http_;
};

} // namespace tessary::server
