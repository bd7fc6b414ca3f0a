/*
 * Runs the save-file commands end to end: a server on a free local port serves the harness's
 * dispatcher from a second thread, and an HTTP client posts each command to /ipc/ with a bearer
 * token. The listing and the folder search are called before and after the games folder exists, so
 * the empty and the filled answers come from one running server. Environment and home are
 * redirected first, so that the folder lookup stays inside the harness's root.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "frontend/embedded_files.hpp"
#include "home_at.hpp"
#include "save_file_builder.hpp"
#include "savefile/commands.hpp"
#include "scoped_env.hpp"
#include "server/browser_mode.hpp"

namespace fs = std::filesystem;
namespace testkit = tessary::testkit;

// The save-file commands as the page calls them through the browser mode, over a temporary home whose
// Documents folder user-dirs.dirs names.
TEST(SaveFileCommandsInTheBrowser, ListFindAndReadUnderTheDocumentsFolder) {
    testkit::AppHarness harness(tessary::savefile::savefile_commands());
    testkit::HomeAt home_at(harness.root());
    testkit::ScopedEnv config("XDG_CONFIG_HOME", (harness.root() / "config").string());
    fs::create_directories(harness.root() / "config");
    // $HOME is written unexpanded, so finding the folder takes both this line and the redirected
    // home.
    std::ofstream(harness.root() / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    const fs::path games =
        harness.root() / "Dokumente" / "Sports Interactive" / "Football Manager 26" / "cloud" / "games";

    tessary::frontend::FrontendFiles page({});
    const std::string token = "0123456789abcdef0123456789abcdef";
    tessary::server::BrowserModeServer server(harness.dispatcher(), harness.events(), page, token);
    // Port 0 lets the system pick a free port, and bind returns the one chosen.
    int port = *server.bind({"127.0.0.1", 0});
    std::thread serving([&] { server.serve(); });
    httplib::Client client("127.0.0.1", port);
    // Any HTTP response, whatever its status, ends the wait; otherwise it gives up after 100
    // tries, 10 ms apart.
    for (int i = 0; i < 100 && !client.Get("/"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto post = [&](const std::string& name, const std::string& body = "{}") {
        auto result = client.Post(("/ipc/" + name).c_str(), {{"Authorization", "Bearer " + token}}, body,
                                  "application/json");
        EXPECT_TRUE(result) << name;
        // A failed transport has no response to read, so it becomes status 0 and an empty body,
        // which match no expectation below.
        return result ? std::pair{result->status, result->body} : std::pair{0, std::string()};
    };

    EXPECT_EQ(post("savefile_list"), (std::pair{200, std::string("[]")}));
    EXPECT_EQ(post("savefile_find_folder"), (std::pair{200, std::string("null")}));

    fs::create_directories(games);
    testkit::write_save_file(games / "Wrexham.fm",
                             testkit::save_file_spec(testkit::summary_block(
                                 testkit::career_summary_texts("Wrexham AFC", "Alex Moor"))));
    std::ofstream(games / "Broken.FM") << "x";
    std::ofstream(games / "notes.txt") << "x";

    auto [status, body] = post("savefile_list");
    ASSERT_EQ(status, 200);
    auto listed = nlohmann::json::parse(body);
    ASSERT_EQ(listed.size(), 2u) << body;
    // The two saves are written moments apart, so their order by time is not relied on; by name
    // Broken comes before Wrexham.
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a["file_name"] < b["file_name"]; });
    EXPECT_EQ(listed[0]["file_name"], "Broken");
    EXPECT_EQ(listed[0]["summary"], nullptr);
    EXPECT_EQ(listed[0]["error"], "read header: unexpected end of file");
    EXPECT_EQ(listed[1]["path"], (games / "Wrexham.fm").string());
    EXPECT_EQ(listed[1]["summary"]["club_name"], "Wrexham AFC");
    EXPECT_EQ(listed[1]["summary"]["manager_name"], "Alex Moor");
    EXPECT_EQ(listed[1]["error"], nullptr);

    EXPECT_EQ(post("savefile_find_folder"), (std::pair{200, nlohmann::json(games.string()).dump()}));

    // Any path, inside the games folder or not.
    const fs::path outside = harness.root() / "elsewhere.bin";
    fs::copy_file(games / "Wrexham.fm", outside);
    auto [read_status, read_body] =
        post("savefile_read_summary", nlohmann::json{{"path", outside.string()}}.dump());
    EXPECT_EQ(read_status, 200);
    EXPECT_EQ(nlohmann::json::parse(read_body)["club_name"], "Wrexham AFC");
    auto missing = harness.root() / "missing.fm";
    // A failed command answers 400 with its error text as a JSON string, hence the dump.
    EXPECT_EQ(
        post("savefile_read_summary", nlohmann::json{{"path", missing.string()}}.dump()),
        (std::pair{
            400,
            nlohmann::json("open " + missing.string() + ": No such file or directory (os error 2)").dump()}));

    // Stopping comes first: join waits for serve to return.
    server.stop();
    serving.join();
}
