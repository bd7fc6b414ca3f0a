#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "frontend/embedded_files.hpp"
#include "graphics_tree.hpp"
#include "server/browser_mode.hpp"

namespace tessary::server {
namespace {

namespace fs = std::filesystem;

// A running server whose asset scope the test grants folders of its packs to.
class BrowserModeAssets : public testing::Test {
protected:
    void SetUp() override {
        harness_.manage_states();
        page_ = std::make_unique<frontend::FrontendFiles>(files_);
        server_ = std::make_unique<BrowserModeServer>(harness_.dispatcher(), harness_.events(), *page_,
                                                      std::string(TOKEN));
        port_ = *server_->bind({"127.0.0.1", 0});
        thread_ = std::thread([this] { server_->serve(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
        for (int i = 0; i < 100 && !client_->Get("/events"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void TearDown() override {
        server_->stop();
        thread_.join();
    }

    void grant(const fs::path& folder, bool whole_tree) {
        auto guard = harness_.states().get<app::AssetProtocolScope>().lock();
        ASSERT_TRUE((**guard).allow_directory(folder, whole_tree));
    }
    // GET /asset/{the path as one segment}?token=...
    httplib::Result fetch(const std::string& path, std::string_view token = TOKEN,
                          httplib::Headers headers = {}) {
        // The path travels as one segment, as the page's encodeURIComponent writes it: slashes escaped too.
        std::string escaped;
        for (unsigned char c : path) {
            if (std::isalnum(c) ||
                std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos)
                escaped += static_cast<char>(c);
            else
                escaped += fmt::format("%{:02X}", c);
        }
        return client_->Get(("/asset/" + escaped + "?token=" + std::string(token)).c_str(), headers);
    }

    static constexpr std::string_view TOKEN = "0123456789abcdef0123456789abcdef";
    testkit::AppHarness harness_;
    testkit::TempDir dir_;
    std::vector<frontend::EmbeddedFile> files_;
    std::unique_ptr<frontend::FrontendFiles> page_;
    std::unique_ptr<BrowserModeServer> server_;
    int port_ = 0;
    std::thread thread_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(BrowserModeAssets, ServesGrantedFilesAndRefusesEveryOther) {
    fs::path faces = dir_.path() / "faces dir";
    testkit::write_file(faces / "12345.png", "face");
    testkit::write_file(faces / "sub" / "1.png", "deeper");
    testkit::write_file(dir_.path() / "other.txt", "other");
    std::string face = (faces / "12345.png").string();
    EXPECT_EQ(fetch(face)->status, 403) << "before any grant";

    grant(faces, false);
    auto answer = fetch(face);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "face");
    EXPECT_EQ(answer->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(answer->get_header_value("Content-Security-Policy"), "default-src 'none'; sandbox");
    struct Case {
        const char* label;
        std::string path;
        int status;
    };
    for (const auto& c : {
             Case{"a file in a subfolder of a direct-files grant", (faces / "sub" / "1.png").string(), 403},
             Case{"a parent segment", (faces / ".." / "other.txt").string(), 403},
             Case{"a parent segment back into the grant", (faces / "sub" / ".." / "12345.png").string(), 403},
             Case{"a file never granted", (dir_.path() / "other.txt").string(), 403},
             Case{"a missing file", (faces / "missing.png").string(), 404},
             Case{"a relative path", "faces dir/12345.png", 403},
         })
        EXPECT_EQ(fetch(c.path)->status, c.status) << c.label;
    EXPECT_EQ(fetch(face, "wrong")->status, 401);
    EXPECT_EQ(client_->Get(("/asset/" + face).c_str())->status, 401) << "no token";
    EXPECT_EQ(fetch(face, TOKEN, {{"Origin", "http://evil.example"}})->status, 403);
}

} // namespace
} // namespace tessary::server
