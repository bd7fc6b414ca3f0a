#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app_harness.hpp"
#include "commands/shell_commands.hpp"
#include "frontend/embedded_files.hpp"
#include "server/browser_mode.hpp"
#include "json/parse.hpp"

namespace tessary::server {
namespace {

TEST(ServeAddress, TakesOnlyTheLoopbackAddress) {
    struct Case {
        std::string text;
        std::optional<int> port;
    };
    for (const auto& c : std::vector<Case>{{"0", 0},
                                           {"8765", 8765},
                                           {"127.0.0.1:8765", 8765},
                                           {"localhost:0", 0},
                                           {"0.0.0.0:8765", std::nullopt},
                                           {"192.168.1.2:80", std::nullopt},
                                           {"127.0.0.1:", std::nullopt},
                                           {"127.0.0.1:70000", std::nullopt},
                                           {"127.0.0.1:-1", std::nullopt},
                                           {"port", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        auto address = parse_serve_address(c.text);
        ASSERT_EQ(address.has_value(), c.port.has_value());
        if (address) {
            EXPECT_EQ(address->port, *c.port);
            EXPECT_EQ(address->host, "127.0.0.1");
        }
    }
}

TEST(Token, IsThirtyTwoHexDigitsNewEachTime) {
    auto first = make_token();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, make_token());
}

// A running server over the shell's commands and a two-file page.
class BrowserMode : public testing::Test {
protected:
    void SetUp() override {
        index_ = frontend::brotli_encode("<!doctype html><title>FM Tessary</title>");
        script_ = frontend::brotli_encode("console.log('hi')");
        files_ = {frontend::EmbeddedFile{"/index.html", reinterpret_cast<const unsigned char*>(index_.data()),
                                         index_.size()},
                  frontend::EmbeddedFile{"/assets/index-x1.js",
                                         reinterpret_cast<const unsigned char*>(script_.data()),
                                         script_.size()}};
        page_ = std::make_unique<frontend::FrontendFiles>(files_);
        server_ = std::make_unique<BrowserModeServer>(harness_.dispatcher(), harness_.events(), *page_,
                                                      std::string(TOKEN));
        port_ = *server_->bind({"127.0.0.1", 0});
        thread_ = std::thread([this] { server_->serve(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        for (int i = 0; i < 100 && !client_->Get("/"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void TearDown() override {
        server_->stop();
        thread_.join();
    }

    httplib::Result post(const std::string& command, const std::string& body, httplib::Headers headers = {},
                         const std::string& type = "application/json") {
        headers.emplace("Authorization", "Bearer " + std::string(TOKEN));
        return client_->Post(("/ipc/" + command).c_str(), headers, body, type.c_str());
    }

    static constexpr std::string_view TOKEN = "0123456789abcdef0123456789abcdef";
    testkit::AppHarness harness_{commands::shell_commands()};
    std::string index_, script_;
    std::vector<frontend::EmbeddedFile> files_;
    std::unique_ptr<frontend::FrontendFiles> page_;
    std::unique_ptr<BrowserModeServer> server_;
    int port_ = 0;
    std::thread thread_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(BrowserMode, ServesTheEmbeddedPageWithoutAToken) {
    auto root = client_->Get("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->status, 200);
    EXPECT_EQ(root->body, "<!doctype html><title>FM Tessary</title>");
    EXPECT_EQ(root->get_header_value("Content-Type"), "text/html");
    auto script = client_->Get("/assets/index-x1.js");
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript");
    EXPECT_EQ(client_->Get("/assets/missing.js")->status, 404);
    EXPECT_EQ(server_->page_url(), fmt::format("http://127.0.0.1:{}/#token={}", port_, TOKEN));
}

TEST_F(BrowserMode, SendsTheStoredBrotliBytesToAClientThatTakesBrotliAndTheDecodedFileToAnyOther) {
    // The client hands over the body as it came.
    client_->set_decompress(false);
    struct Case {
        std::string accept_encoding;
        bool brotli;
    };
    for (const auto& c : std::vector<Case>{{"gzip, deflate, br, zstd", true},
                                           {"br", true},
                                           {"BR;q=0.5", true},
                                           {"*", true},
                                           {"gzip", false},
                                           {"gzip, deflate", false},
                                           {"identity", false},
                                           {"br;q=0", false},
                                           {"*, br;q=0", false}}) {
        SCOPED_TRACE(c.accept_encoding);
        auto script = client_->Get("/assets/index-x1.js", {{"Accept-Encoding", c.accept_encoding}});
        ASSERT_TRUE(script);
        EXPECT_EQ(script->status, 200);
        EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript");
        EXPECT_EQ(script->get_header_value("Vary"), "Accept-Encoding");
        EXPECT_EQ(script->get_header_value_count("Content-Encoding"), c.brotli ? 1u : 0u);
        if (c.brotli) {
            EXPECT_EQ(script->get_header_value("Content-Encoding"), "br");
            EXPECT_EQ(script->body, script_);
        } else {
            EXPECT_EQ(script->body, "console.log('hi')");
        }
        EXPECT_EQ(script->get_header_value("Content-Length"), std::to_string(script->body.size()));
    }
}

TEST_F(BrowserMode, AnswersCallsWithTheirStatus) {
    struct Case {
        std::string name, command, body;
        int status;
        std::string answer;
    };
    for (
        const auto& c : std::vector<Case>{
            {"result", "diag_breadcrumb", R"({"tag":"a"})", 200, "null"},
            {"empty_body_is_empty_object", "read_app_log", "", 200, "null"},
            {"error_text", "diag_breadcrumb", "{}", 400,
             R"("invalid args `tag` for command `diag_breadcrumb`: command diag_breadcrumb missing required key tag")"},
            {"unknown_command", "no_such_command", "{}", 404, R"("Command no_such_command not found")"},
            {"not_json", "diag_breadcrumb", "{", 400, ""},
        }) {
        SCOPED_TRACE(c.name);
        auto res = post(c.command, c.body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        if (!c.answer.empty()) {
            EXPECT_EQ(res->body, c.answer);
        }
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    }
}

TEST_F(BrowserMode, AnswersCallsUncompressedWhateverEncodingTheClientTakes) {
    // Compressing answers for the page on the same machine only costs time; the body goes out as it is.
    client_->set_decompress(false);
    struct Call {
        std::string name, command, body, authorization;
        int status;
    };
    const std::string bearer = "Bearer " + std::string(TOKEN);
    const std::vector<Call> calls{
        {"result", "diag_breadcrumb", R"({"tag":"a"})", bearer, 200},
        {"error_text", "diag_breadcrumb", "{}", bearer, 400},
        {"unknown_command", "no_such_command", "{}", bearer, 404},
        {"wrong_token", "diag_breadcrumb", R"({"tag":"a"})", "Bearer wrong", 401},
    };
    for (const std::string accept : {"gzip, deflate, br, zstd", "br", "gzip", "deflate"}) {
        for (const auto& c : calls) {
            SCOPED_TRACE(accept + " / " + c.name);
            auto res = client_->Post(("/ipc/" + c.command).c_str(),
                                     {{"Authorization", c.authorization}, {"Accept-Encoding", accept}},
                                     c.body, "application/json");
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, c.status);
            EXPECT_EQ(res->get_header_value_count("Content-Encoding"), 0u);
            EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
            EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(res->body.size()));
            EXPECT_TRUE(json::parse(res->body)) << res->body;
        }
    }
}

TEST_F(BrowserMode, RawBytesPayload) {
    auto res = post("diag_breadcrumb", "\x01\x02", {}, "application/octet-stream");
    EXPECT_EQ(res->status, 400);
    EXPECT_NE(res->body.find("but the IPC call used a bytes payload"), std::string::npos);
}

TEST_F(BrowserMode, RefusesWrongTokensHostsAndOrigins) {
    std::string own = fmt::format("127.0.0.1:{}", port_);
    struct Case {
        std::string name;
        httplib::Headers headers;
        bool with_token;
        int status;
    };
    for (const auto& c : std::vector<Case>{
             {"no_token", {}, false, 401},
             {"wrong_token", {{"Authorization", "Bearer ffffffffffffffffffffffffffffffff"}}, false, 401},
             {"token_without_scheme", {{"Authorization", std::string(TOKEN)}}, false, 401},
             {"foreign_origin", {{"Origin", "http://evil.example"}}, true, 403},
             {"foreign_host", {{"Host", "evil.example"}}, true, 403},
             {"host_with_other_port", {{"Host", "127.0.0.1:1"}}, true, 403},
             {"own_origin", {{"Origin", "http://" + own}}, true, 200},
             {"localhost_origin", {{"Origin", fmt::format("http://localhost:{}", port_)}}, true, 200},
             {"localhost_host", {{"Host", fmt::format("localhost:{}", port_)}}, true, 200},
         }) {
        SCOPED_TRACE(c.name);
        auto headers = c.headers;
        if (c.with_token) headers.emplace("Authorization", "Bearer " + std::string(TOKEN));
        auto res = client_->Post("/ipc/sys_windows_version", headers, "{}", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
    }
    EXPECT_EQ(client_->Get("/events")->status, 401);
    EXPECT_EQ(client_->Get("/events?token=nope")->status, 401);
    EXPECT_EQ(client_->Get("/", {{"Host", "evil.example"}})->status, 403);
}

TEST_F(BrowserMode, StreamsEventsInEmissionOrder) {
    std::mutex mutex;
    std::string received;
    auto seen = [&](std::string_view part) {
        std::lock_guard lock(mutex);
        return received.find(part) != std::string::npos;
    };
    std::thread reader([&] {
        httplib::Client events("127.0.0.1", port_);
        events.Get(fmt::format("/events?token={}", TOKEN).c_str(), [&](const char* data, size_t size) {
            std::lock_guard lock(mutex);
            received.append(data, size);
            return received.find("data: 3") == std::string::npos;
        });
    });
    // The stream subscribes when it opens; emit until the first event shows it is listening.
    for (int i = 0; i < 200 && !seen("event: ready"); ++i) {
        harness_.events().emit("ready", nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    harness_.events().emit("load-progress", 1);
    app::Channel(7, harness_.events()).send("chunk");
    harness_.events().emit("load-progress", 2);
    harness_.events().emit("load-done", 3);
    reader.join();
    auto first = received.find("event: load-progress\ndata: 1\n\n");
    auto channel = received.find("event: channel:7\ndata: \"chunk\"\n\n");
    auto second = received.find("event: load-progress\ndata: 2\n\n");
    auto last = received.find("event: load-done\ndata: 3\n\n");
    ASSERT_NE(first, std::string::npos) << received;
    EXPECT_LT(first, channel);
    EXPECT_LT(channel, second);
    EXPECT_LT(second, last);
    EXPECT_NE(last, std::string::npos);
}

} // namespace
} // namespace tessary::server
