/*
 * Runs the updater the way the page reaches it, from check through download to install, against a
 * local update server and a freshly made signing key. The first test calls the shell operations in
 * its own process and collects the channel events; the second sends the same kind of calls to a
 * served copy of the program, which replaces its own file. In both, a package must be offered
 * before the check, and the update id from the check's answer is passed to the later steps.
 */
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "permissions/shell_operations.hpp"
#include "program_process.hpp"
#include "served_program.hpp"
#include "update_server.hpp"
#include "update_signing.hpp"
#include "updater/minisign.hpp"

namespace tessary::updater::shell_updater_test {
namespace {

using namespace std::chrono_literals;

const permissions::Caller PAGE{permissions::MAIN_WINDOW, true};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a missing program shows up as a failed comparison.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Folds both outcomes into one string, so that one EXPECT_EQ covers them: a step that answers with
// a JSON null becomes "null", a refused one "error: " and its message.
std::string text(const Result<json::Value>& answer) {
    return answer ? answer->dump() : "error: " + answer.error();
}

// The page's four updater operations reach the updater through the shell; its work runs on the async
// runtime, and the download's events travel on the page's channel in order.
TEST(ShellUpdater, RunsTheUpdaterOffTheCallersThreadAndStreamsTheDownload) {
    testkit::AppHarness harness;
    UpdateServer server;
    testkit::SigningKey key;
    testkit::TempDir dir;
    std::string package = testkit::zstd_compress(std::string(100'000, 'z'));
    server.offer("1.17.0", package, key.sign_file(package));
    auto updater =
        std::make_shared<Updater>(UpdaterConfig{server.endpoint(), key.public_key_base64(), {}},
                                  UpdaterOptions{.current_version = "1.16.0", .program = dir.path() / "p"});
    permissions::ShellOperations shell(
        permissions::ShellServices{&harness.app(), nullptr, nullptr, {}, updater});

    std::mutex mutex;
    std::vector<app::Event> events;
    // The handler can run on another thread than the test's, hence the lock around each access to
    // the list. The prefix keeps other app events out, so the positions checked below count
    // channel events alone.
    auto subscription = harness.events().subscribe([&](const app::Event& e) {
        std::lock_guard lock(mutex);
        if (e.name.starts_with("channel:")) events.push_back(e);
    });

    // The promise carries the callback's thread id together with the answer, and waiting on its
    // future holds the test until the callback has answered.
    std::promise<std::pair<std::thread::id, std::string>> checked;
    shell.call_async("plugin:updater|check", {{"timeout", 30000}}, PAGE, [&](Result<json::Value> answer) {
        checked.set_value({std::this_thread::get_id(), text(answer)});
    });
    auto [thread, answer] = checked.get_future().get();
    EXPECT_NE(thread, std::this_thread::get_id());
    auto found = nlohmann::json::parse(answer);
    ASSERT_EQ(found["version"], "1.17.0") << answer;

    auto downloaded =
        shell.call("plugin:updater|download", {{"rid", found["rid"]}, {"onEvent", "__CHANNEL__:7"}}, PAGE);
    EXPECT_EQ(text(downloaded), "null");
    {
        std::lock_guard lock(mutex);
        // The shortest run is Started, one Progress and Finished, which is also why index 1 can be
        // read below. Nothing waits here: the events have to be in before the call returns.
        ASSERT_GE(events.size(), 3u);
        for (const auto& e : events)
            EXPECT_EQ(e.name, "channel:7");
        // contentLength is the size of the compressed package as it is sent, not the 100,000 bytes
        // it unpacks to.
        EXPECT_EQ(events.front().payload,
                  R"({"event":"Started","data":{"contentLength":)" + std::to_string(package.size()) + "}}");
        EXPECT_TRUE(events[1].payload.starts_with(R"({"event":"Progress","data":{"chunkLength":)"));
        EXPECT_EQ(events.back().payload, R"({"event":"Finished"})");
    }
    // Both steps in one call: the package is verified, then unpacked over the program.
    std::ofstream(dir.path() / "p") << "old program";
    // The same update id has to serve again after the plain download; the new channel number 8
    // tells this run's events from the earlier ones on 7.
    auto both = shell.call("plugin:updater|download_and_install",
                           {{"rid", found["rid"]}, {"onEvent", "__CHANNEL__:8"}}, PAGE);
    EXPECT_EQ(text(both), "null");
    EXPECT_EQ(read_file(dir.path() / "p"), std::string(100'000, 'z'));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(events.back().name, "channel:8");
        EXPECT_EQ(events.back().payload, R"({"event":"Finished"})");
    }
    harness.events().unsubscribe(subscription);

    // Each entry pairs a command and its arguments, as JSON text, with the full expected answer.
    // The arguments fail in turn by a missing rid, a missing onEvent, an onEvent without the
    // channel prefix and a timeout that is a word. The last command differs from a known one only
    // in its capital C.
    const std::pair<std::pair<const char*, const char*>, std::string> refusals[] = {
        {{"plugin:updater|install", "{}"},
         "error: invalid args `rid` for command `plugin:updater|install`: missing or not an update id"},
        {{"plugin:updater|download", R"({"rid":1})"},
         "error: invalid args `onEvent` for command `plugin:updater|download`: missing or not a string"},
        {{"plugin:updater|download", R"({"rid":1,"onEvent":"7"})"},
         "error: invalid args `onEvent` for command `plugin:updater|download`: invalid channel value `7`, "
         "expected "
         "a string in the `__CHANNEL__:ID` format"},
        {{"plugin:updater|check", R"({"timeout":"soon"})"},
         "error: invalid args `timeout` for command `plugin:updater|check`: not a whole number of "
         "milliseconds"},
        {{"plugin:updater|Check", "{}"}, "error: Command plugin:updater|Check not allowed by ACL"},
    };
    for (const auto& [call, expected] : refusals) {
        SCOPED_TRACE(call.first);
        EXPECT_EQ(text(shell.call(call.first, nlohmann::ordered_json::parse(call.second), PAGE)), expected);
    }
}

// The browser mode of a copy of the program, pointed at a local update service: the update is found,
// downloaded, verified and installed over the copy itself, which the restart is refused in this mode.
TEST(ShellUpdater, TheServedProgramUpdatesItsOwnFile) {
    UpdateServer server;
    testkit::SigningKey key;
    testkit::TempDir dir;
    auto program = dir.path() / "bin" / "tessary";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(testkit::ProgramProcess::program_path(), program);
    const std::string new_program = "#!/bin/sh\necho 1.17.0\n";
    std::string package = testkit::zstd_compress(new_program);
    server.offer("1.17.0", package, key.sign_file(package));

    testkit::ServedProgram served(dir.path() / "home",
                                  {.program = program,
                                   .environment = {"TESSARY_UPDATE_ENDPOINT=" + server.endpoint(),
                                                   "TESSARY_UPDATE_PUBKEY=" + key.public_key_base64()}});
    ASSERT_FALSE(served.error()) << *served.error();
    auto check = served.call("plugin:updater|check", R"({"timeout":30000})");
    ASSERT_TRUE(check);
    ASSERT_EQ(check->status, 200) << check->body;
    auto found = nlohmann::json::parse(check->body);
    EXPECT_EQ(found["version"], "1.17.0");
    // The served copy reports its own version here, as nothing in the test passes one in. The
    // offered 1.17.0 has to stay above it for the check to find an update.
    EXPECT_EQ(found["currentVersion"], "1.16.0");
    auto again = served.call("plugin:updater|check", R"({"timeout":30000})");
    ASSERT_TRUE(again);
    auto rid = nlohmann::json::parse(again->body)["rid"].dump();

    auto download =
        served.call("plugin:updater|download", R"({"rid":)" + rid + R"(,"onEvent":"__CHANNEL__:99"})");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status, 200) << download->body;
    // The download's events on its channel end with "Finished": wait for that one, not the first of them.
    const std::string finished = R"({"event":"Finished"})";
    // A list that ends in another event means the download is still reporting, so the loop fetches
    // the list anew until Finished is last or its 10 seconds are over.
    auto events = served.events_until("channel:99", 10s);
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         (events.empty() || events.back().data != finished) && std::chrono::steady_clock::now() < deadline;
         events = served.events_until("channel:99", 10s))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().data, finished);

    auto install = served.call("plugin:updater|install", R"({"rid":)" + rid + "}");
    ASSERT_TRUE(install);
    EXPECT_EQ(install->status, 200) << install->body;
    // The process goes on running after its file has been replaced: the restart call below still
    // gets its answer from it.
    EXPECT_EQ(read_file(program), new_program);
    auto restart = served.call("plugin:process|restart", "{}");
    ASSERT_TRUE(restart);
    EXPECT_EQ(restart->body,
              R"("plugin:process|restart needs the desktop window; the browser mode has none")");

    // Each stand-in value is logged once, at WARN.
    ASSERT_TRUE(served.program().printed_within("TESSARY_UPDATE_PUBKEY is set"));
    // Taken after two checks, a download and an install, so a warning repeated at each step would
    // be counted more than once.
    auto output = served.program().output();
    auto count = [&](std::string_view part) {
        std::size_t n = 0;
        for (auto at = output.find(part); at != std::string::npos; at = output.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("[WARN][app_lib::updater] TESSARY_UPDATE_ENDPOINT is set: update checks ask " +
                    server.endpoint()),
              1u);
    EXPECT_EQ(
        count("[WARN][app_lib::updater] TESSARY_UPDATE_PUBKEY is set: updates are checked against the key " +
              key_id_text(key.key_id())),
        1u);
}

} // namespace
} // namespace tessary::updater::shell_updater_test
