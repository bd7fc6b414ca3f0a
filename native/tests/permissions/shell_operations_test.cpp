/*
 * Drives page requests through `ShellOperations` and watches what comes out at the other end. A
 * JSON request goes in with its caller, and a value or a refusal text comes back; fakes for the
 * window and the opener record what got through, and a log capture shows the lines written. The
 * fixture holds one instance with a window and one without, for the browser mode. One test uses
 * the real opener with a recording `xdg-open` script found through PATH, so it needs a POSIX shell
 * and changes the environment of the whole process.
 */
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "permissions/shell_operations.hpp"

namespace tessary::permissions::shell_operations_test {
namespace {

// Keeps one text per action in order of arrival, so that a test can compare the whole sequence,
// and an empty list shows that no action got through. `is_maximized` is a query and leaves no
// entry.
class FakeWindow final : public WindowControl {
public:
    std::vector<std::string> calls;
    bool maximized = false;
    void minimize() override { calls.push_back("minimize"); }
    void toggle_maximize() override {
        maximized = !maximized;
        calls.push_back("toggle_maximize");
    }
    bool is_maximized() override { return maximized; }
    void close() override { calls.push_back("close"); }
    void start_dragging() override { calls.push_back("start_dragging"); }
    void set_zoom(double factor) override { calls.push_back(fmt::format("zoom {}", factor)); }
};

class FakeOpener final : public platform::Opener {
public:
    std::vector<std::string> opened;
    // Succeeds whatever the target, so a refusal seen with this fake comes from the checks before
    // it.
    VoidResult open(const std::string& target) override {
        opened.push_back(target);
        return {};
    }
};

const Caller MAIN_PAGE{"main", true};

class ShellOperationsTest : public ::testing::Test {
protected:
    // The check is not fatal: after a refusal the test goes on with a null value. `answer.error()`
    // is evaluated only when the check fails, that is, when there is an error to read.
    json::Value call(std::string_view name, std::string_view args = "{}") {
        auto answer = shell.call(name, json::Value::parse(args), MAIN_PAGE);
        EXPECT_TRUE(answer.has_value()) << name << ": " << answer.error();
        return answer.value_or(json::Value());
    }
    // Takes the instance as an argument, unlike `call`, because refusals are tested with and
    // without a window. If the operation goes through, the result is an empty text, so the
    // caller's comparison with the expected message fails as well.
    std::string refusal(const ShellOperations& operations, std::string_view name,
                        std::string_view args = "{}") {
        auto answer = operations.call(name, json::Value::parse(args), MAIN_PAGE);
        EXPECT_FALSE(answer.has_value()) << name;
        return answer ? std::string() : answer.error();
    }
    std::filesystem::path log_dir() const { return *harness.app().app_log_dir(); }

    // The order of these members matters: `shell` and `browser_mode` are built from pointers to
    // the app and the window and from `opener`, so those come first and, as members are destroyed
    // in reverse, outlive both.
    testkit::AppHarness harness;
    FakeWindow window;
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    int restarts = 0;
    ShellOperations shell{ShellServices{&harness.app(), &window, opener, [this] { ++restarts; }}};
    // No window and an empty restart function, but the same opener as `shell`.
    ShellOperations browser_mode{ShellServices{&harness.app(), nullptr, opener, {}}};
};

TEST_F(ShellOperationsTest, AnswersTheApplicationsIdentity) {
    // The identity is spelt out, so a new version or name has to be entered in this test as well.
    EXPECT_EQ(call("plugin:app|version"), "1.16.0");
    EXPECT_EQ(call("plugin:app|name"), "FM Tessary");
    EXPECT_EQ(call("plugin:app|identifier"), "es.quorvel.rizedarer");
}

TEST_F(ShellOperationsTest, TitleBarOperationsReachTheWindow) {
    call("plugin:window|minimize", R"({"label":"main"})");
    call("plugin:window|toggle_maximize");
    call("plugin:window|internal_toggle_maximize");
    call("plugin:window|start_dragging");
    call("plugin:webview|set_webview_zoom", R"({"label":"main","value":1.25})");
    call("plugin:window|close");
    EXPECT_EQ(window.calls, (std::vector<std::string>{"minimize", "toggle_maximize", "toggle_maximize",
                                                      "start_dragging", "zoom 1.25", "close"}));
    // Two toggles took the fake from false to true and back.
    EXPECT_EQ(call("plugin:window|is_maximized"), false);
}

TEST_F(ShellOperationsTest, RefusedOperationsNeverReachTheWindow) {
    EXPECT_EQ(refusal(shell, "plugin:window|set_title", R"({"value":"x"})"),
              "Command plugin:window|set_title not allowed by ACL");
    EXPECT_EQ(refusal(shell, "plugin:window-state|save_window_state"),
              "Command plugin:window-state|save_window_state not allowed by ACL");
    EXPECT_EQ(refusal(shell, "plugin:process|exit"), "Command plugin:process|exit not allowed by ACL");
    // The right message alone would not show that the operation was stopped; the untouched window
    // and restart counter do.
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(restarts, 0);
}

TEST_F(ShellOperationsTest, BrowserModeRefusesWhatNeedsAWindow) {
    for (auto name : {"plugin:window|minimize", "plugin:window|close", "plugin:window|start_dragging",
                      "plugin:webview|set_webview_zoom", "plugin:process|restart"}) {
        SCOPED_TRACE(name);
        // Of these operations, the zoom is the one that takes a `value`; passing it keeps a
        // missing argument from being the reason for the refusal.
        EXPECT_EQ(refusal(browser_mode, name, R"({"value":1})"), needs_window_text(name));
    }
    EXPECT_EQ(needs_window_text("plugin:window|close"),
              "plugin:window|close needs the desktop window; the browser mode has none");
}

TEST_F(ShellOperationsTest, OpensTheLogFolderAndWebAddressesButNothingElse) {
    testkit::LogCapture capture;
    call("plugin:opener|open_path", json::Value{{"path", log_dir().string()}}.dump());
    call("plugin:opener|open_url", R"({"url":"https://example.org"})");
    auto saves = (*harness.app().app_data_dir() / "saves").string();
    auto log_file = (log_dir() / "diredirid.oze").string();
    EXPECT_EQ(refusal(shell, "plugin:opener|open_path", json::Value{{"path", saves}}.dump()),
              "Not allowed to open path " + saves);
    EXPECT_EQ(refusal(shell, "plugin:opener|open_path", json::Value{{"path", log_file}}.dump()),
              "Not allowed to open path " + log_file);
    EXPECT_EQ(refusal(shell, "plugin:opener|open_url", R"({"url":"file:///etc/passwd"})"),
              "Not allowed to open url file:///etc/passwd");
    // Two entries for five requests: the three refused ones never reached the opener.
    EXPECT_EQ(opener->opened, (std::vector<std::string>{log_dir().string(), "https://example.org"}));
    // Each refusal is one line of the log.
    auto refusals = capture.lines_containing("refused: Not allowed to open");
    // Has to hold before `refusals[0]` is read, which belongs to `saves`, the first target
    // refused.
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_NE(
        refusals[0].find(
            "[WARN][app_lib::opener] plugin:opener|open_path refused: Not allowed to open path " + saves),
        std::string::npos);
}

// xdg-open as a script first on the search path that writes each argument it gets on a line, and a
// last line for the end of each run.
class RecordingXdgOpen {
public:
    RecordingXdgOpen()
        : record_(dir_.path() / "opened"), old_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        auto script = dir_.path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                              << record_.string() << "'\necho '(end)' >> '" << record_.string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // PATH belongs to the whole process, so until the destructor runs, every lookup through it
        // tries this folder first.
        setenv("PATH", (dir_.path().string() + ":" + old_path_).c_str(), 1);
    }
    ~RecordingXdgOpen() { setenv("PATH", old_path_.c_str(), 1); }

    // The record once `runs` runs have ended (or after a few seconds, as far as it got).
    std::string after_runs(int runs) const {
        std::string text;
        // At most 500 rounds with 10 ms between them, about five seconds. The whole file is read
        // anew each time; as long as it does not exist, the text is just empty.
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(record_);
            text.assign(std::istreambuf_iterator<char>(in), {});
            int ended = 0;
            // Each hit moves on by 6, the length of "(end)\n", so that no end is counted twice.
            for (std::size_t at = 0; (at = text.find("(end)\n", at)) != std::string::npos; at += 6)
                ++ended;
            // With `>=` a surplus run ends the wait too, and it shows in the returned text, where
            // the caller's comparison catches it.
            if (ended >= runs) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
    }

private:
    // Declared first because `record_` is built from its path.
    testkit::TempDir dir_;
    std::filesystem::path record_;
    // A copy, since the text that `getenv` points to may not outlast a `setenv`.
    std::string old_path_;
};

TEST_F(ShellOperationsTest, TheDesktopsOpenerGetsOneArgumentAndNeverAnOption) {
    RecordingXdgOpen xdg_open;
    testkit::LogCapture capture;
    // Opening needs no window, so this instance goes without one and has the real opener instead
    // of the fake.
    ShellOperations desktop{ShellServices{&harness.app(), nullptr, platform::make_xdg_opener(), {}}};
    struct Case {
        std::string name;
        std::string_view operation, key;
        std::string target;
        bool opened;
    };
    const std::vector<Case> cases{
        {"web_address", "open_url", "url", "https://example.org/a b?c=d&e", true},
        {"mail_with_attachment", "open_url", "url", "mailto:a@b?attach=/etc/passwd", false},
        {"phone_number_as_option", "open_url", "url", "tel:--version", false},
        {"option", "open_url", "url", "--help", false},
        {"mail", "open_url", "url", "mailto:a@b?subject=Hello", true},
        {"file_in_the_log_folder", "open_path", "path", (log_dir() / "x.desktop").string(), false},
        {"log_folder", "open_path", "path", log_dir().string(), true},
    };
    std::string expected;
    int runs = 0, refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = desktop.call(fmt::format("plugin:opener|{}", c.operation),
                                   json::Value{{std::string(c.key), c.target}}, MAIN_PAGE);
        EXPECT_EQ(answer.has_value(), c.opened);
        if (c.opened) {
            // Grows with each opened target and is compared with the whole record, so a refused
            // target that had been run in between would show up at the next comparison.
            expected += c.target + "\n(end)\n";
            // One run at a time, so the record is in order.
            EXPECT_EQ(xdg_open.after_runs(++runs), expected);
        } else {
            ++refused;
            EXPECT_TRUE(answer.error().starts_with("Not allowed to open ")) << answer.error();
        }
    }
    // Even a caller that skips the scope never hands xdg-open an option.
    auto option = platform::make_xdg_opener()->open("--version");
    ASSERT_FALSE(option.has_value());
    EXPECT_EQ(option.error(), "xdg-open is never given an option: --version");
    // The counted runs have already ended, so `after_runs` returns at once; the pause gives a run
    // started by mistake time to leave its trace.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(xdg_open.after_runs(runs), expected);
    // Four lines, one for each refused row; the direct call on the opener adds none.
    EXPECT_EQ(capture.lines_containing(" refused: ").size(), static_cast<std::size_t>(refused));
}

TEST_F(ShellOperationsTest, ResolvesTheApplicationsFolders) {
    // The folder is chosen by an integer: a name such as "AppLog" is answered as an invalid
    // argument.
    EXPECT_EQ(call("plugin:path|resolve_directory", R"({"directory":17})"), log_dir().string());
    EXPECT_EQ(call("plugin:path|resolve_directory", R"({"directory":14})"),
              harness.app().app_data_dir()->string());
    EXPECT_EQ(
        refusal(shell, "plugin:path|resolve_directory", R"({"directory":"AppLog"})"),
        "invalid args `directory` for command `plugin:path|resolve_directory`: missing or not an integer");
}

TEST_F(ShellOperationsTest, ForwardedConsoleLinesReachTheLog) {
    testkit::LogCapture capture;
    call("plugin:log|log", R"({"level":4,"message":"[console] something odd"})");
    call("plugin:log|log", R"({"level":2,"message":"[console] chatter"})");
    auto lines = capture.lines_containing("[console]");
    // Only the level 4 line is captured, as WARN; the level 2 line is not. Without a `location` in
    // the request the source reads `webview`.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[WARN][webview] [console] something odd"), std::string::npos);
}

TEST_F(ShellOperationsTest, AForwardedLineCannotForgeAnotherInTheLogFile) {
    testkit::TempDir dir;
    {
        // The capture ends with this block, before the file it wrote in `dir` is opened for
        // reading.
        testkit::LogCapture capture(dir.path());
        // In the raw string `\n` is a JSON escape, so parsing turns it into a real line break
        // inside the message. The second call does the same with CR and LF in the location.
        call("plugin:log|log", R"({"message":"line1\nFORGED 2099-01-01 [ERROR] fake line","level":5})");
        call("plugin:log|log", R"({"message":"m","level":4,"location":"x\r\n[2099-01-01][ERROR] y"})");
    }
    std::ifstream in(dir.path() / "diredirid.oze", std::ios::binary);
    std::string file(std::istreambuf_iterator<char>(in), {});
    // Two requests, two line ends: a break let through from the message or the location would
    // raise the count. In the texts expected below, the break appears as a visible backslash and
    // `n`.
    ASSERT_EQ(std::ranges::count(file, '\n'), 2) << file;
    EXPECT_NE(file.find("][ERROR][webview] line1\\nFORGED 2099-01-01 [ERROR] fake line\n"), std::string::npos)
        << file;
    EXPECT_NE(file.find("][WARN][x\\r\\n[2099-01-01][ERROR] y] m\n"), std::string::npos) << file;
}

TEST_F(ShellOperationsTest, RestartIsHandedToTheShell) {
    call("plugin:process|restart");
    EXPECT_EQ(restarts, 1);
}

TEST_F(ShellOperationsTest, AdmittedOperationsWithoutAFeatureSaySoClearly) {
    for (auto name : {"plugin:menu|new", "plugin:tray|new", "plugin:image|new", "plugin:resources|close",
                      "plugin:event|emit", "plugin:dialog|save"}) {
        SCOPED_TRACE(name);
        // This text differs from the ACL refusal, so it shows that the name passed the permission
        // check and that only the feature behind it is absent.
        EXPECT_EQ(refusal(shell, name),
                  fmt::format("{} is not available in this version of FM Tessary", name));
    }
}

TEST_F(ShellOperationsTest, ListenGivesEachSubscriptionItsOwnId) {
    // Both subscriptions name the same event, so the ids cannot be derived from the event name
    // alone.
    auto first = call("plugin:event|listen", R"({"event":"load-progress","handler":1})");
    auto second = call("plugin:event|listen", R"({"event":"load-progress","handler":2})");
    EXPECT_NE(first, second);
    // `call` also returns null after a refusal, but it reports that as a failure itself, so a
    // passing test means that the request was accepted.
    EXPECT_TRUE(call("plugin:event|unlisten", R"({"event":"load-progress","eventId":1})").is_null());
}

} // namespace
} // namespace tessary::permissions::shell_operations_test
