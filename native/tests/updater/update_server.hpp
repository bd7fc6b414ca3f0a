/*
 * Plays the update service for the tests on a thread of its own, at a loopback port picked by the
 * system. offer() puts a package and its manifest in place, and the handlers serve them under the
 * same mutex, while fixed paths give the failing answers. Until a test changes the status, a
 * manifest request is answered with 204. The destructor raises a flag that releases the waiting
 * handlers before it joins the thread.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "update_signing.hpp"

namespace tessary::updater {

// A loopback port that nothing listens on (taken from the system, then closed again).
inline int closed_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The bind was made with port 0, which lets the system pick a free one; getsockname then
    // writes the picked number back, in network byte order.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The update service on a free loopback port: the manifest under /updates/..., the package under
// /package, and answers that stall, break off, redirect or refuse.
class UpdateServer {
public:
    UpdateServer() {
        server_.Get(R"(/updates/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            asked_.push_back(req.path);
            res.status = manifest_status;
            if (manifest_status == 200) res.set_content(manifest, "application/json");
        });
        server_.Get("/package", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.set_content(package, "application/octet-stream");
        });
        server_.Get("/redirect",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/package"); });
        server_.Get("/away", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://updates.example.invalid/package");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        // Accepts the request and never answers (until the server goes).
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            wait_for_stop();
            res.status = 204;
        });
        // Sends the first half of the package, then nothing more.
        server_.Get("/half", [this](const httplib::Request&, httplib::Response& res) {
            std::string whole;
            {
                // The package is copied out so that the lock is not held during the wait below,
                // which would block offer(), asked() and the other handlers that take it.
                std::lock_guard lock(mutex_);
                whole = package;
            }
            // The full size is announced but only half is written: of a package of 1,000 bytes the
            // first call sends 500, and a later call, at offset 500, waits for the stop and then
            // breaks off.
            res.set_content_provider(whole.size(), "application/octet-stream",
                                     [this, whole](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) return sink.write(whole.data(), whole.size() / 2);
                                         wait_for_stop();
                                         return false;
                                     });
        });
        // Binding before the thread starts makes the port known at once; the loop below then gives
        // the server up to about 2.5 seconds to run.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~UpdateServer() {
        // The flag comes first: handlers in wait_for_stop() see it within about 10 ms, so they do
        // not hold up the join for the rest of their 10 seconds.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }

    std::string address(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    std::string endpoint() const { return address("/updates/{{target}}/{{arch}}/{{current_version}}"); }
    std::vector<std::string> asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    // Offers the package under its signature at the given address.
    void offer(const std::string& version, const std::string& package_bytes,
               const std::string& signature_file, const std::string& url_path = "/package") {
        std::lock_guard lock(mutex_);
        package = package_bytes;
        // The manifest carries the signature file as base64 in a JSON member. It changes together
        // with the package and the status under one lock, so the manifest handler does not answer
        // from half an offer.
        manifest = nlohmann::json{{"version", version},
                                  {"notes", "## Fixes\n- one"},
                                  {"url", address(url_path)},
                                  {"signature", testkit::base64(signature_file)}}
                       .dump();
        manifest_status = 200;
    }

    std::atomic<int> manifest_status{204};
    std::string manifest;
    std::string package;

private:
    void wait_for_stop() {
        for (int i = 0; i < 1000 && !stopping_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::string> asked_;
};

} // namespace tessary::updater
