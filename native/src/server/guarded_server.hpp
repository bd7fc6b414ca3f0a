#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

// An HTTP server that a local process cannot starve. The HTTP library gives every connection a worker
// for its whole life and times out each read on its own, so a client that sends a header line every
// few seconds, or opens connections and sends nothing, holds a worker as long as it likes. Here one
// thread watches every connection until a whole request head has arrived (within a deadline); only
// then does a worker take the connection, serve that request (whose body must also arrive within a
// deadline) and hand the connection back to wait for the next one. One peer address may hold only so
// many connections: a new one past the bound closes that peer's oldest waiting connection, or is
// closed itself when none of them waits.
namespace tessary::server {

struct GuardSettings {
    // Time for a request's head, from the connection's start or the end of its previous request, and
    // again for its body once the head is in.
    std::chrono::milliseconds request_deadline{5000};
    std::size_t max_connections_per_peer = 24;
    std::size_t workers = 32;
    // A head that grows past this without its blank line is handed on as it stands, for the HTTP
    // library to refuse.
    std::size_t max_head_bytes = 16 * 1024;
};

class GuardedServer final : public httplib::Server {
public:
    explicit GuardedServer(GuardSettings settings = {});
    ~GuardedServer() override;

    // Serves on the bound socket until stop(); every connection is closed when it returns.
    bool serve_after_bind();

    // Closes the connection once the request being served on this thread is answered: for a handler
    // that refuses a request before its body is read.
    static void close_after_answer();

    struct Connection;

private:
    bool process_and_close_socket(socket_t sock) override;
    void watch();
    void serve_connection(std::unique_ptr<Connection> connection);
    void wait_again(std::unique_ptr<Connection> connection);
    void admit(std::unique_ptr<Connection> connection);
    void close(std::unique_ptr<Connection> connection);
    void wake() const;

    GuardSettings settings_;
    int wake_fd_ = -1;
    std::mutex mutex_;
    bool stopping_ = false;
    // Connections handed in by the listener or back by a worker, for the watcher to take.
    std::deque<std::unique_ptr<Connection>> inbox_;
    // Open connections per peer address, waiting or served.
    std::map<std::string, std::size_t> per_peer_;
    std::unique_ptr<httplib::ThreadPool> workers_;
    std::thread watcher_;
};

} // namespace tessary::server
