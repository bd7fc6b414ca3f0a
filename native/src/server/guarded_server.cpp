/*
 * Splits the life of an HTTP connection between a watcher thread, which polls the sockets waiting
 * for a request, and pool workers, which each hold a connection only while requests are being
 * served. An accepted socket goes through process_and_close_socket and admit into inbox_, from
 * there to the watcher's own list, and with its head complete to serve_connection, which closes it
 * or returns it through wait_again. A Connection has one owner at a time, so its fields need no
 * lock; mutex_ guards stopping_, inbox_ and per_peer_. On stopping, the watcher is joined before
 * the pool is shut down, because the watcher feeds the pool.
 */
#include "server/guarded_server.hpp"

#include <algorithm>
#include <array>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/panic.hpp"

namespace tessary::server {

using Clock = std::chrono::steady_clock;

// The buffer travels with the socket from thread to thread, so bytes the watcher read ahead of a
// request are still there for the worker, and bytes of a following request survive the hand-back.
struct GuardedServer::Connection {
    int sock = -1;
    std::string peer;
    // Bytes received and not yet taken by the HTTP library, from `taken` on.
    std::string received;
    std::size_t taken = 0;
    // Start of the present wait, reset by wait_again; the watcher picks the smallest one when a
    // peer must give up a connection.
    Clock::time_point since;
    Clock::time_point deadline;
    // True once per_peer_ includes this connection. close() lowers the peer's count only then, so
    // a connection that was never counted cannot take a place away from another.
    bool counted = false;

    std::size_t pending() const { return received.size() - taken; }
    void compact() {
        received.erase(0, taken);
        taken = 0;
    }
    // The search starts at `taken`, so the blank line of a request already served does not count
    // for the next one.
    bool head_complete() const {
        return std::string_view(received).substr(taken).find("\r\n\r\n") != std::string_view::npos;
    }
};

namespace {

constexpr std::size_t RECEIVE_CHUNK = 16 * 1024;

// Set by close_after_answer and read by serve_connection on the same worker thread; being per
// thread, it needs no lock and cannot touch a request served elsewhere.
thread_local bool close_requested = false;

// Runs the listener's hand-over at once: the connection only joins the watcher's list there.
class HandOverQueue final : public httplib::TaskQueue {
public:
    // Running the task on the listener's own thread is fine only because process_and_close_socket
    // just queues the connection and returns; anything slow here would hold up accepting.
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

// Whether the socket is ready for `events` before `deadline`.
bool ready_before(int sock, short events, Clock::time_point deadline) {
    for (;;) {
        // Rounded up, so a remainder of 0.4 ms polls for 1 ms instead of counting as expired. It
        // is worked out anew on each pass, so a signal that interrupts poll does not lengthen the
        // wait.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{sock, events, 0};
        // The wait is cut to 60 seconds to fit poll's int; a longer one goes round the loop again.
        int n = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000 * 60)));
        // An error or hang-up also makes poll return a positive number; the recv or send that
        // follows then reports it.
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// For a family other than IPv4 and IPv6 the text comes out empty and `port` keeps its value.
void address_text(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    ip = text;
}

// The HTTP library's view of one connection: first the bytes the watcher received, then the socket,
// each read allowed until the request's deadline.
class GuardedStream final : public httplib::Stream {
public:
    GuardedStream(GuardedServer::Connection& connection, Clock::time_point read_deadline,
                  std::chrono::milliseconds write_timeout)
        : connection_(connection), read_deadline_(read_deadline), write_timeout_(write_timeout) {}

    bool is_readable() const override {
        return connection_.pending() > 0 || ready_before(connection_.sock, POLLIN, read_deadline_);
    }
    bool is_writable() const override {
        return ready_before(connection_.sock, POLLOUT, Clock::now() + write_timeout_);
    }
    ssize_t read(char* ptr, size_t size) override {
        // The socket is read only when the buffer is used up, which keeps the bytes in order and
        // lets the assignment below replace the buffer without losing any.
        if (connection_.pending() == 0) {
            if (!ready_before(connection_.sock, POLLIN, read_deadline_)) return -1;
            std::array<char, RECEIVE_CHUNK> chunk;
            ssize_t n = ::recv(connection_.sock, chunk.data(), chunk.size(), MSG_DONTWAIT);
            // Poll can report a socket readable that then has nothing to give; such a read starts
            // over and stays bound by the same deadline. A 0 from a peer that has closed is passed
            // on as it is.
            if (n <= 0) return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? read(ptr, size) : n;
            connection_.received.assign(chunk.data(), static_cast<std::size_t>(n));
            connection_.taken = 0;
        }
        std::size_t n = std::min(size, connection_.pending());
        std::copy_n(connection_.received.data() + connection_.taken, n, ptr);
        connection_.taken += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // would by default end the process. The return value may be less than `size`.
        return ::send(connection_.sock, ptr, size, MSG_NOSIGNAL);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(connection_.sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            address_text(address, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(connection_.sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            address_text(address, ip, port);
    }
    socket_t socket() const override { return connection_.sock; }

private:
    GuardedServer::Connection& connection_;
    // A fixed point in time shared by all reads of the request, so a client sending one byte at a
    // time gains nothing; the write timeout below starts afresh with each write.
    Clock::time_point read_deadline_;
    std::chrono::milliseconds write_timeout_;
};

} // namespace

GuardedServer::GuardedServer(GuardSettings settings) : settings_(settings) {
    wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) PANIC("cannot create the HTTP watcher's wake-up descriptor");
    // With this queue the library starts no worker threads of its own; serve_after_bind creates
    // the pool that serves requests.
    new_task_queue = [] { return new HandOverQueue; };
    // The library counts keep-alive in whole seconds, so the deadline is rounded up: 5000 ms gives
    // 5, 5500 ms gives 6.
    auto seconds = std::chrono::ceil<std::chrono::seconds>(settings_.request_deadline).count();
    set_keep_alive_timeout(static_cast<time_t>(seconds));
}

GuardedServer::~GuardedServer() {
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

void GuardedServer::close_after_answer() {
    close_requested = true;
}

// Blocks in listen_after_bind until the listener ends, then takes things down in order: watcher,
// workers, and last the connections still in inbox_. Once stopping_ is set under the lock, admit
// and wait_again add nothing more, so that last sweep misses none.
bool GuardedServer::serve_after_bind() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    workers_ = std::make_unique<httplib::ThreadPool>(settings_.workers);
    watcher_ = std::thread([this] { watch(); });
    bool served = listen_after_bind();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    watcher_.join();
    // A worker still serving sees the stop and closes its connection instead of handing it back.
    workers_->shutdown();
    workers_.reset();
    std::deque<std::unique_ptr<Connection>> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(inbox_);
    }
    for (auto& connection : left)
        close(std::move(connection));
    return served;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
    auto connection = std::make_unique<Connection>();
    connection->sock = sock;
    std::string ip;
    int port = 0;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        address_text(address, ip, port);
    // When getpeername fails the peer is an empty string, and all such connections share one
    // count.
    connection->peer = ip;
    connection->since = Clock::now();
    connection->deadline = connection->since + settings_.request_deadline;
    admit(std::move(connection));
    return true;
}

void GuardedServer::admit(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            inbox_.push_back(std::move(connection));
            connection = nullptr;
        }
    }
    // Still set only when the server is stopping. The connection has not been counted yet, so
    // per_peer_ needs no change.
    if (connection) {
        ::shutdown(connection->sock, SHUT_RDWR);
        ::close(connection->sock);
        return;
    }
    wake();
}

void GuardedServer::wait_again(std::unique_ptr<Connection> connection) {
    // Dropping the served bytes makes received.size() the size of the next head alone, which is
    // what the watcher holds against max_head_bytes.
    connection->compact();
    connection->since = Clock::now();
    connection->deadline = connection->since + settings_.request_deadline;
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            inbox_.push_back(std::move(connection));
            connection = nullptr;
        }
    }
    if (connection) return close(std::move(connection));
    wake();
}

// Takes mutex_ itself, so it must not be called with the lock held. A peer's entry goes when its
// count reaches 0, which keeps the map from growing with every address ever seen.
void GuardedServer::close(std::unique_ptr<Connection> connection) {
    ::shutdown(connection->sock, SHUT_RDWR);
    ::close(connection->sock);
    if (!connection->counted) return;
    std::lock_guard lock(mutex_);
    auto it = per_peer_.find(connection->peer);
    if (it != per_peer_.end() && --it->second == 0) per_peer_.erase(it);
}

// Called after the change it announces. The eventfd stays readable until the watcher reads it, so
// a wake-up that falls between emptying inbox_ and poll is not lost, and several may merge into
// one because each round takes the whole inbox.
void GuardedServer::wake() const {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_fd_, &one, sizeof one);
}

void GuardedServer::watch() {
    std::vector<std::unique_ptr<Connection>> waiting;
    std::vector<pollfd> fds;
    for (;;) {
        std::deque<std::unique_ptr<Connection>> arrived;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            arrived.swap(inbox_);
        }
        for (auto& connection : arrived) {
            // A connection coming back from a worker is counted already; a new one is counted here.
            if (!connection->counted) {
                std::size_t held = 0;
                {
                    std::lock_guard lock(mutex_);
                    if (auto it = per_peer_.find(connection->peer); it != per_peer_.end()) held = it->second;
                }
                // With the default of 24, a peer's 25th connection closes the one that has waited
                // longest and takes its place. Connections held by workers are not in `waiting`
                // and so are never chosen.
                if (held >= settings_.max_connections_per_peer) {
                    auto oldest = waiting.end();
                    for (auto it = waiting.begin(); it != waiting.end(); ++it)
                        if ((*it)->peer == connection->peer &&
                            (oldest == waiting.end() || (*it)->since < (*oldest)->since))
                            oldest = it;
                    if (oldest == waiting.end()) {
                        ::shutdown(connection->sock, SHUT_RDWR);
                        ::close(connection->sock);
                        continue;
                    }
                    close(std::move(*oldest));
                    waiting.erase(oldest);
                }
                std::lock_guard lock(mutex_);
                ++per_peer_[connection->peer];
                connection->counted = true;
            }
            waiting.push_back(std::move(connection));
        }

        auto now = Clock::now();
        // Expired connections go before the poll list is built, so the deadlines left all lie
        // after `now`.
        std::erase_if(waiting, [&](std::unique_ptr<Connection>& connection) {
            if (connection && connection->deadline > now) return false;
            if (connection) close(std::move(connection));
            return true;
        });

        // Slot 0 is the wake-up descriptor, so waiting[i] belongs to fds[i + 1]; `waiting` must
        // not change between here and the loop that reads the results.
        fds.assign(1, pollfd{wake_fd_, POLLIN, 0});
        auto next = Clock::time_point::max();
        for (const auto& connection : waiting) {
            fds.push_back(pollfd{connection->sock, POLLIN, 0});
            next = std::min(next, connection->deadline);
        }
        // With nothing waiting, poll sleeps until a wake-up; otherwise it wakes for the nearest
        // deadline, 2.3 ms ahead giving 3.
        int timeout = -1;
        if (next != Clock::time_point::max())
            timeout = static_cast<int>(
                std::max<long long>(1, std::chrono::ceil<std::chrono::milliseconds>(next - now).count()));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            PANIC("the HTTP watcher's poll failed");
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] auto read = ::read(wake_fd_, &count, sizeof count);
        }

        std::vector<std::unique_ptr<Connection>> still;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            auto& connection = waiting[i];
            if (fds[i + 1].revents == 0) {
                still.push_back(std::move(connection));
                continue;
            }
            std::array<char, RECEIVE_CHUNK> chunk;
            ssize_t n = ::recv(connection->sock, chunk.data(), chunk.size(), MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                still.push_back(std::move(connection));
                continue;
            }
            if (n <= 0) {
                close(std::move(connection));
                continue;
            }
            connection->received.append(chunk.data(), static_cast<std::size_t>(n));
            // Handed on when the blank line is in or the size limit is reached, whichever comes
            // first.
            if (!connection->head_complete() && connection->received.size() < settings_.max_head_bytes) {
                still.push_back(std::move(connection));
                continue;
            }
            // The task is a std::function, which must be copyable, so the unique_ptr is released
            // here and wrapped again inside the worker.
            Connection* handed = connection.release();
            workers_->enqueue([this, handed] { serve_connection(std::unique_ptr<Connection>(handed)); });
        }
        waiting = std::move(still);
    }
    for (auto& connection : waiting)
        close(std::move(connection));
}

void GuardedServer::serve_connection(std::unique_ptr<Connection> connection) {
    for (;;) {
        GuardedStream stream(*connection, Clock::now() + settings_.request_deadline,
                             std::chrono::seconds(write_timeout_sec_) +
                                 std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::microseconds(write_timeout_usec_)));
        // Workers serve many connections, so a flag left from an earlier request has to be cleared
        // first.
        close_requested = false;
        bool connection_closed = false;
        bool answered = process_request(stream, false, connection_closed, nullptr);
        bool stopping = false;
        {
            std::lock_guard lock(mutex_);
            stopping = stopping_;
        }
        if (!answered || connection_closed || close_requested || stopping)
            return close(std::move(connection));
        // A complete head already in the buffer is served at once: the watcher polls only the
        // socket, which may stay silent although the next request is here.
        if (!connection->head_complete()) return wait_again(std::move(connection));
    }
}

} // namespace tessary::server
