#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

#include "platform/credential_store.hpp"
#include "platform/opener.hpp"
#include "platform/resolver.hpp"

namespace tessary::testkit {

// The keyring in memory: items by target as raw bytes. Reads give none for bytes that are not UTF-8;
// with the service made unavailable writes fail as the real store's do, reads give none and deletes do
// nothing.
class InMemoryCredentialStore final : public platform::CredentialStore {
public:
    std::optional<std::string> read(const std::string& target) override;
    VoidResult write(const std::string& target, std::string_view secret) override;
    void remove(const std::string& target) override;

    void put_raw(const std::string& target, std::string bytes);
    std::optional<std::string> stored(const std::string& target) const;
    void set_available(bool available);
    std::size_t writes() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> items_;
    bool available_ = true;
    std::size_t writes_ = 0;
};

// The name resolver from a table: host -> addresses, or a failure when the host is not in it. Every
// lookup is remembered.
class ScriptedResolver final : public platform::Resolver {
public:
    Result<std::vector<platform::SocketAddress>> resolve(const std::string& host,
                                                         std::uint16_t port) override;
    // Addresses as text ("203.0.113.7", "2001:db8::1").
    void answer(const std::string& host, std::vector<std::string> addresses);
    std::vector<std::string> lookups() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> table_;
    std::vector<std::string> lookups_;
};

// The user's browser: each open is remembered and handed to the script (on a thread of its own, as a
// browser goes on after the opener returns). Opening fails while `refuse` is set.
class ScriptedBrowser final : public platform::Opener {
public:
    ~ScriptedBrowser() override;
    VoidResult open(const std::string& target) override;
    void on_open(std::function<void(const std::string& address)> script);
    void set_refuse(bool refuse);
    std::vector<std::string> opened() const;
    // Waits for the scripts that have started.
    void join();

private:
    mutable std::mutex mutex_;
    std::function<void(const std::string&)> script_;
    bool refuse_ = false;
    std::vector<std::string> opened_;
    std::vector<std::thread> threads_;
};

// One answer of the fake provider.
struct ProviderPiece {
    std::string bytes;
    std::chrono::milliseconds pause_before{0};
};
struct ProviderScript {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string content_type = "application/json";
    // Sent as chunks in order; with none the body is empty.
    std::vector<ProviderPiece> pieces;
    // Says nothing at all (no head) until released or stopped.
    bool silent_before_head = false;
    // After the pieces, holds the connection open until released or stopped.
    bool silent_after_pieces = false;
    // The body is the request as received: {"method","path","headers":{lower-case name: value},"body"}.
    bool echo = false;
};

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> headers; // lower-case names
    std::string body;
};

// An AI provider on 127.0.0.1, answering each path from its script (404 for a path without one).
class FakeProvider {
public:
    FakeProvider();
    ~FakeProvider();
    FakeProvider(const FakeProvider&) = delete;
    FakeProvider& operator=(const FakeProvider&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }
    void script(const std::string& path, ProviderScript script);
    std::vector<ReceivedRequest> received() const;
    // Ends every silence.
    void release();

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    bool wait_released();

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    std::map<std::string, ProviderScript> scripts_;
    std::vector<ReceivedRequest> received_;
};

// A TLS server on 127.0.0.1 whose certificate is self-signed, made when it starts: handshakes only.
class SelfSignedTlsServer {
public:
    SelfSignedTlsServer();
    ~SelfSignedTlsServer();
    int port() const { return port_; }
    std::size_t handshakes_started() const;

private:
    void serve();
    int listen_fd_ = -1;
    int port_ = 0;
    void* context_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> handshakes_{0};
};

// A loopback port that nothing listens on.
int refused_port();

} // namespace tessary::testkit
