#include <chrono>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app_harness.hpp"
#include "commands/shell_commands.hpp"
#include "frontend/embedded_files.hpp"
#include "server/browser_mode.hpp"

namespace tessary::server::guard_test {
namespace {

using namespace std::chrono_literals;

// One raw connection to the server, for requests a well-behaved client never sends.
class RawConnection {
public:
    explicit RawConnection(int port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    bool send(std::string_view bytes) const {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything received so far, after waiting until the server closes the connection or `wait` passes
    // without a byte.
    const std::string& receive(std::chrono::milliseconds wait = 2000ms) {
        while (!closed_) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(wait.count())) != 1) break;
            char chunk[4096];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            received_.append(chunk, static_cast<std::size_t>(n));
        }
        return received_;
    }
    // Whether the server has closed the connection by `deadline`.
    bool closed_by(std::chrono::steady_clock::time_point deadline) {
        while (!closed_ && std::chrono::steady_clock::now() < deadline)
            receive(
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        return closed_;
    }
    bool closed() const { return closed_; }

private:
    int fd_ = -1;
    std::string received_;
    bool connected_ = false;
    bool closed_ = false;
};

int status_of(std::string_view answer) {
    if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12) return 0;
    return std::stoi(std::string(answer.substr(9, 3)));
}

class BrowserModeGuard : public testing::Test {
protected:
    void start(GuardSettings guard) {
        index_ = frontend::brotli_encode("<!doctype html><title>FM Tessary</title>");
        files_ = {frontend::EmbeddedFile{"/index.html", reinterpret_cast<const unsigned char*>(index_.data()),
                                         index_.size()}};
        page_ = std::make_unique<frontend::FrontendFiles>(files_);
        server_ = std::make_unique<BrowserModeServer>(harness_.dispatcher(), harness_.events(), *page_,
                                                      std::string(TOKEN), nullptr, guard);
        port_ = *server_->bind({"127.0.0.1", 0});
        thread_ = std::thread([this] { server_->serve(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        for (int i = 0; i < 100 && !client_->Get("/"); ++i)
            std::this_thread::sleep_for(10ms);
    }
    void TearDown() override {
        if (!server_) return;
        server_->stop();
        thread_.join();
    }
    std::string host() const { return fmt::format("Host: 127.0.0.1:{}\r\n", port_); }
    std::string bearer() const { return fmt::format("Authorization: Bearer {}\r\n", TOKEN); }

    static constexpr std::string_view TOKEN = "0123456789abcdef0123456789abcdef";
    testkit::AppHarness harness_{commands::shell_commands()};
    std::string index_;
    std::vector<frontend::EmbeddedFile> files_;
    std::unique_ptr<frontend::FrontendFiles> page_;
    std::unique_ptr<BrowserModeServer> server_;
    int port_ = 0;
    std::thread thread_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(BrowserModeGuard, RefusesARequestFromItsHeadBeforeReadingAnyBody) {
    start({});
    struct Case {
        std::string name, head;
        int status;
    };
    const std::string call = "POST /ipc/diag_breadcrumb HTTP/1.1\r\n";
    const std::string huge = "Content-Length: 1073741824\r\n";
    for (const auto& c : std::vector<Case>{
             {"huge_body_without_token", call + host() + huge, 401},
             {"huge_body_with_wrong_token", call + host() + "Authorization: Bearer nope\r\n" + huge, 401},
             {"body_past_the_limit",
              call + host() + bearer() + fmt::format("Content-Length: {}\r\n", MAX_BODY_BYTES + 1), 413},
             {"length_past_any_number",
              call + host() + bearer() + "Content-Length: 99999999999999999999999\r\n", 413},
             {"length_not_a_number", call + host() + bearer() + "Content-Length: 12abc\r\n", 400},
             {"two_lengths", call + host() + bearer() + "Content-Length: 2\r\nContent-Length: 3\r\n", 400},
             {"body_of_unknown_length", call + host() + bearer() + "Transfer-Encoding: chunked\r\n", 411},
             {"body_on_a_page_file", "GET / HTTP/1.1\r\n" + host() + "Content-Length: 1000000\r\n", 400},
             {"body_on_another_path", "POST /elsewhere HTTP/1.1\r\n" + host() + "Content-Length: 1000000\r\n",
              400},
             {"events_without_token", "GET /events HTTP/1.1\r\n" + host(), 401},
             {"two_hosts", call + host() + "Host: evil.example\r\n" + bearer() + "Content-Length: 2\r\n",
              400},
             {"own_host_second",
              call + "Host: evil.example\r\n" + host() + bearer() + "Content-Length: 2\r\n", 400},
             {"waits_for_leave_without_token", call + host() + huge + "Expect: 100-continue\r\n", 401},
         }) {
        SCOPED_TRACE(c.name);
        RawConnection connection(port_);
        ASSERT_TRUE(connection.connected());
        // The head alone: the answer comes without a byte of the body, and the connection ends with it.
        ASSERT_TRUE(connection.send(c.head + "\r\n"));
        ASSERT_TRUE(connection.closed_by(std::chrono::steady_clock::now() + 3s));
        auto answer = connection.receive(0ms);
        EXPECT_EQ(status_of(answer), c.status) << answer;
        EXPECT_EQ(answer.find("HTTP/1.1 100"), std::string::npos);
    }
}

TEST_F(BrowserModeGuard, TakesABodyWithinTheLimitOnceTheTokenIsRight) {
    start({});
    RawConnection connection(port_);
    std::string body = R"({"tag":"a"})";
    ASSERT_TRUE(connection.send("POST /ipc/diag_breadcrumb HTTP/1.1\r\n" + host() + bearer() +
                                fmt::format("Content-Length: {}\r\nConnection: close\r\n\r\n", body.size()) +
                                body));
    auto answer = connection.receive(2000ms);
    EXPECT_EQ(status_of(answer), 200) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\nnull")) << answer;
}

TEST_F(BrowserModeGuard, EveryAnswerCarriesTheProtectiveHeadersAndThePageItsPolicy) {
    start({});
    struct Case {
        std::string name;
        httplib::Result result;
        bool page;
    };
    httplib::Headers token{{"Authorization", "Bearer " + std::string(TOKEN)}};
    std::vector<Case> cases;
    cases.push_back({"page", client_->Get("/"), true});
    cases.push_back({"missing_file", client_->Get("/nothing.js"), true});
    cases.push_back(
        {"call", client_->Post("/ipc/diag_breadcrumb", token, R"({"tag":"a"})", "application/json"), false});
    cases.push_back({"refused_call", client_->Post("/ipc/diag_breadcrumb", "{}", "application/json"), false});
    cases.push_back({"foreign_host", client_->Get("/", {{"Host", "evil.example"}}), false});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.result);
        EXPECT_EQ(c.result->get_header_value("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(c.result->get_header_value("Referrer-Policy"), "no-referrer");
        EXPECT_EQ(c.result->get_header_value("Cache-Control"), "no-store");
        EXPECT_EQ(c.result->get_header_value_count("Cache-Control"), 1u);
        if (c.page) {
            EXPECT_EQ(c.result->get_header_value("X-Frame-Options"), "DENY");
            EXPECT_EQ(c.result->get_header_value("Content-Security-Policy"), page_content_security_policy());
        }
    }
    EXPECT_TRUE(page_content_security_policy().starts_with("default-src 'self';"));
}

TEST_F(BrowserModeGuard, ClosesAConnectionWhoseHeadOrBodyDoesNotArriveInTime) {
    start({.request_deadline = 600ms});
    auto started = std::chrono::steady_clock::now();
    // A header line now and then, never the blank line that ends the head.
    RawConnection slow_head(port_);
    ASSERT_TRUE(slow_head.send("POST /ipc/reader_status HTTP/1.1\r\n" + host()));
    // A whole head with the token, and then only part of the body it announced.
    RawConnection slow_body(port_);
    ASSERT_TRUE(slow_body.send("POST /ipc/diag_breadcrumb HTTP/1.1\r\n" + host() + bearer() +
                               "Content-Length: 100\r\n\r\n{\"tag\""));
    // Nothing at all.
    RawConnection silent(port_);
    for (int i = 0; i < 5 && !slow_head.closed(); ++i) {
        slow_head.send(fmt::format("X-Line-{}: a\r\n", i));
        slow_head.receive(200ms);
    }
    auto by = started + 3s;
    EXPECT_TRUE(slow_head.closed_by(by));
    EXPECT_TRUE(slow_body.closed_by(by));
    EXPECT_TRUE(silent.closed_by(by));
}

TEST_F(BrowserModeGuard, SlowClientsNeverStarveThePage) {
    start({.request_deadline = 2000ms, .workers = 4});
    // Far more slow clients than workers, each sending a header line now and then.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port_));
        slow.back()->send("POST /ipc/reader_status HTTP/1.1\r\n" + host());
    }
    for (int round = 0; round < 6; ++round) {
        for (auto& connection : slow)
            connection->send(fmt::format("X-Round-{}: a\r\n", round));
        httplib::Client page("127.0.0.1", port_);
        page.set_read_timeout(1, 0);
        auto root = page.Get("/");
        ASSERT_TRUE(root) << "round " << round;
        EXPECT_EQ(root->status, 200);
        std::this_thread::sleep_for(100ms);
    }
}

TEST_F(BrowserModeGuard, OnePeerHoldsOnlySoManyConnections) {
    start({.max_connections_per_peer = 3});
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<RawConnection>(port_));
        // Each is in before the next arrives.
        idle.back()->receive(50ms);
    }
    // A fourth from the same address takes the place of the oldest that waits.
    RawConnection fourth(port_);
    EXPECT_TRUE(idle[0]->closed_by(std::chrono::steady_clock::now() + 2s));
    EXPECT_FALSE(idle[1]->closed());
    ASSERT_TRUE(fourth.send("GET / HTTP/1.1\r\n" + host() + "\r\n"));
    EXPECT_EQ(status_of(fourth.receive(500ms)), 200);
    // Another loopback address is another peer.
    RawConnection other(port_, "127.0.0.2");
    ASSERT_TRUE(other.send("GET / HTTP/1.1\r\n" + host() + "\r\n"));
    EXPECT_EQ(status_of(other.receive(500ms)), 200);
    EXPECT_FALSE(idle[2]->closed());
}

} // namespace
} // namespace tessary::server::guard_test
