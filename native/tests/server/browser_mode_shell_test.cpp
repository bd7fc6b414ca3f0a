#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app_harness.hpp"
#include "frontend/embedded_files.hpp"
#include "permissions/shell_operations.hpp"
#include "server/browser_mode.hpp"

namespace tessary::server {
namespace {

// The browser mode hands the shell's operations to the page permissions and the shell, not to the
// dispatcher; there is no window behind it.
TEST(BrowserModeShell, AnswersShellOperationsThroughThePagePermissions) {
    testkit::AppHarness harness;
    frontend::FrontendFiles page({});
    permissions::ShellOperations shell(permissions::ShellServices{&harness.app(), nullptr, nullptr, {}});
    const std::string token = "0123456789abcdef0123456789abcdef";
    BrowserModeServer server(harness.dispatcher(), harness.events(), page, token, &shell);
    int port = *server.bind({"127.0.0.1", 0});
    std::thread serving([&] { server.serve(); });
    httplib::Client client("127.0.0.1", port);
    for (int i = 0; i < 100 && !client.Get("/"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto post = [&](const std::string& name) {
        return client.Post(("/ipc/" + name).c_str(), {{"Authorization", "Bearer " + token}}, "{}",
                           "application/json");
    };

    struct Case {
        std::string name;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"plugin:app|version", 200, "\"1.16.0\""},
        {"plugin:process|exit", 400, "\"Command plugin:process|exit not allowed by ACL\""},
        {"plugin:window|minimize", 400,
         "\"plugin:window|minimize needs the desktop window; the browser mode has none\""},
        {"plugin:process|restart", 400,
         "\"plugin:process|restart needs the desktop window; the browser mode has none\""},
        {"plugin:window-state|restore_state", 400,
         "\"Command plugin:window-state|restore_state not allowed by ACL\""},
        {"no_such_command", 404, "\"Command no_such_command not found\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = post(c.name);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->body, c.body);
    }
    server.stop();
    serving.join();
}

} // namespace
} // namespace tessary::server
