// The window's bridge in this process, on a virtual display: a small page calls commands and shell
// operations through it, hears events, and is reloaded when its render process ends.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "desktop/main_window.hpp"
#include "webview_watch/renderer_watch.hpp"

namespace tessary::desktop {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The event listener is registered before the first call, so the "pong" that "ping" sends cannot
// be missed. Each step awaits the one before it. The last argument of invoke tells whether the
// payload is base64 bytes or JSON text: btoa turns the three characters into "AAEC", and the
// command should count 3 bytes again. The backslashes belong to the script, since the C++ literal
// is raw.
constexpr std::string_view PAGE = R"html(<!doctype html>
<html><head><title>bridge</title></head><body><p>bridge page</p><script>
const bridge = window.__TESSARY_DESKTOP__;
const report = (what) => bridge.invoke('report', JSON.stringify({ what }), false);
bridge.onEvent((name, payload) => { if (name === 'pong') report('event ' + JSON.stringify(payload)); });
(async () => {
  await report('answer ' + await bridge.invoke('ping', JSON.stringify({ n: 41 }), false));
  await report('missing ' + await bridge.invoke('no_such_command', '{}', false));
  await report('refused ' + await bridge.invoke('plugin:window|set_title', '{"value":"x"}', false));
  await report('version ' + await bridge.invoke('plugin:app|version', '{}', false));
  await report('bytes ' + await bridge.invoke('count_bytes', btoa('\x00\x01\x02'), true));
})();
</script></body></html>)html";

// One virtual display for this process: GTK opens its display once.
bool open_virtual_display() {
    // The static initialiser runs once, so every test gets the same result, and a failed start is
    // not tried again.
    static bool opened = [] {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) return false;
        int numbers[2];
        if (pipe(numbers) != 0) return false;
        pid_t pid = fork();
        if (pid == 0) {
            close(numbers[0]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDERR_FILENO);
            // Xvfb picks a free display number itself and writes it to this descriptor, which
            // stays open across exec.
            std::string fd = std::to_string(numbers[1]);
            // Ends with this process.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten",
                   "tcp", "-terminate", static_cast<char*>(nullptr));
            // Reached only if exec fails. _exit leaves out the exit handlers and buffered output
            // that the child inherited from the test process.
            _exit(127);
        }
        // The parent must give up its own write end, or the read loop below would never see the
        // end of the pipe when Xvfb fails to start.
        close(numbers[1]);
        std::string number;
        char c;
        // Blocks until Xvfb has written its number and a newline, which also means the display is
        // ready for clients. A failed fork or exec closes the pipe without a number, and the empty
        // string is then reported as no display.
        while (read(numbers[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(numbers[0]);
        if (number.empty()) return false;
        // A number of 99 becomes ":99". Both variables have to be settled before GTK starts,
        // because it chooses its display there; with WAYLAND_DISPLAY left set it could pick the
        // Wayland session instead.
        setenv("DISPLAY", (":" + number).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        // Unlike gtk_init, this returns FALSE instead of ending the process when the display
        // cannot be opened.
        return gtk_init_check(nullptr, nullptr) == TRUE;
    }();
    return opened;
}

// Collects what the pages report. A set drops order and repeats, so tests can compare whole
// results even though events and answers may arrive in either order. The mutex lets a command
// handler add while the test reads.
class Reports {
public:
    void add(std::string text) {
        std::lock_guard lock(mutex_);
        texts_.insert(std::move(text));
    }
    std::set<std::string> texts() const {
        std::lock_guard lock(mutex_);
        // Returns a copy, so the caller compares it without holding the lock.
        return texts_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        texts_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::set<std::string> texts_;
};

// Shared by all tests in this process, so each one clears it before it opens its window.
Reports REPORTS;

// The commands the test pages may call. "report" is the way back from the page to the test; the
// others give the bridge something to carry.
std::vector<app::Command> bridge_commands() {
    using app::Answer, app::CallContext, app::Mode;
    return {
        app::Command{"report", Mode::Sync,
                     [](CallContext& call) -> Answer {
                         REPORTS.add(call.payload.arguments().at("what").get<std::string>());
                         return json::Value(nullptr);
                     }},
        app::Command{"ping", Mode::Async,
                     [](CallContext& call) -> Answer {
                         int n = call.payload.arguments().at("n").get<int>() + 1;
                         // Sent before the answer is returned, so one call exercises both routes:
                         // with n = 41 the page gets the event {"n":42} and the answer 42.
                         call.window.emit("pong", json::Value{{"n", n}});
                         return json::Value(n);
                     }},
        app::Command{"count_bytes", Mode::Async,
                     [](CallContext& call) -> Answer {
                         // A payload that did not arrive as bytes gives 0, which the expected
                         // "bytes o3" would show up.
                         return json::Value(call.payload.is_bytes() ? call.payload.data().size() : 0);
                     }},
    };
}

// Runs the main loop until `ready` holds or the patience runs out.
template <class Ready> bool spin_until(Ready ready, std::chrono::seconds patience = 60s) {
    // The page, its calls and its events need the GTK main loop, so waiting has to run it on this
    // thread. Each round handles what is pending without blocking, then sleeps briefly. The last
    // check after the loop still counts a condition that came true right at the deadline.
    auto until = std::chrono::steady_clock::now() + patience;
    while (!ready() && std::chrono::steady_clock::now() < until) {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        std::this_thread::sleep_for(5ms);
    }
    return ready();
}

// The bridge answers with text: "o" before the JSON of a result, "e" before the JSON of an error.
// So 41 comes back as "o42", while an unknown command and a refused shell operation both come back
// as "e" and a quoted message.
const std::set<std::string> EXPECTED_REPORTS{
    "answer o42",
    "event {\"n\":42}",
    "missing e\"Command no_such_command not found\"",
    "refused e\"Command plugin:window|set_title not allowed by ACL\"",
    "version o\"1.16.0\"",
    "bytes o3",
};

TEST(DesktopBridge, CarriesCallsAnswersEventsAndRefusalsAndReloadsAfterARendererCrash) {
    if (!open_virtual_display()) GTEST_SKIP() << "no virtual display (Xvfb)";
    testkit::AppHarness harness(bridge_commands());
    // The file table takes brotli-compressed content, and its entry points straight into this
    // string, so the string has to outlive the table and the window.
    std::string compressed = frontend::brotli_encode(PAGE);
    const frontend::EmbeddedFile files[] = {
        {"/index.html", reinterpret_cast<const unsigned char*>(compressed.data()), compressed.size()}};
    frontend::FrontendFiles table(files);
    int close_requests = 0;
    REPORTS.clear();
    MainWindow window(WindowSettings{}, harness.app(), harness.dispatcher(), table,
                      permissions::ShellServices{&harness.app(), nullptr, nullptr, {}},
                      [&] { ++close_requests; });
    window.show();
    ASSERT_TRUE(window.watch_renderer());

    // Waits only for the number of distinct reports; a wrong text counts as well and then shows in
    // the comparison below.
    ASSERT_TRUE(spin_until([] { return REPORTS.texts().size() >= EXPECTED_REPORTS.size(); }));
    EXPECT_EQ(REPORTS.texts(), EXPECTED_REPORTS);

    // The render process ends: the watch reloads the page, which runs its calls again.
    REPORTS.clear();
    // Has to exist before the process is ended, so that it catches both log lines checked below.
    testkit::LogCapture capture;
    auto* view = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window.gtk_window())));
    webkit_web_view_terminate_web_process(view);
    ASSERT_TRUE(spin_until([] { return REPORTS.texts().size() >= EXPECTED_REPORTS.size(); }));
    EXPECT_EQ(REPORTS.texts(), EXPECTED_REPORTS);
    EXPECT_EQ(webview_watch::renderer_watch().lock_ignoring_poison()->reload_count, 1u);
    EXPECT_EQ(capture.lines_containing("[webview-failed] kind=1 reason=2 exit_code=None desc=None").size(),
              1u);
    EXPECT_EQ(
        capture.lines_containing("[webview-failed] renderer died \u2014 auto-reload attempted (1/3)").size(),
        1u);

    // Closing is the program's decision: the window only reports the request.
    window.close();
    EXPECT_EQ(close_requests, 1);
    // The close callback only counts, so the test takes the window down itself.
    window.destroy();
}

// The page loads files of the asset scope through the window's "asset" scheme: granted ones only.
TEST(DesktopBridge, ServesTheAssetScopesFilesOnTheAssetScheme) {
    if (!open_virtual_display()) GTEST_SKIP() << "no virtual display (Xvfb)";
    testkit::AppHarness harness(bridge_commands());
    // Registers the managed states; the asset scope fetched below is one of them.
    harness.manage_states();
    fs::path faces = harness.root() / "packs" / "faces";
    fs::create_directories(faces / "sub");
    std::ofstream(faces / "1.png") << "face";
    std::ofstream(faces / "sub" / "2.png") << "deeper";
    {
        // The inner block lets go of the scope before the window starts to serve requests that
        // consult it.
        auto scope = harness.states().get<app::AssetProtocolScope>().lock();
        // With false the grant covers the folder's own files but not its subfolders, hence the 403
        // expected for sub/2.png.
        ASSERT_TRUE((**scope).allow_directory(faces, false));
    }
    // A JSON string is also a valid script string, so any quote or backslash in a path is escaped
    // for the page.
    auto quoted = [](const fs::path& path) { return nlohmann::json(path.string()).dump(); };
    // This is a format string: doubled braces become single ones in the script, and the four {}
    // take the quoted paths in order. encodeURIComponent turns each slash into %2F, so the URL
    // parser does not fold the ".." away and the handler gets the path as written.
    std::string page = fmt::format(R"html(<!doctype html><html><body><script>
const bridge = window.__TESSARY_DESKTOP__;
const report = (what) => bridge.invoke('report', JSON.stringify({{ what }}), false);
(async () => {{
  for (const [label, path] of [['granted', {}], ['subfolder', {}], ['parent', {}], ['missing', {}]]) {{
    try {{
      const answer = await fetch('asset://localhost/' + encodeURIComponent(path));
      await report(label + ' ' + answer.status + ' ' + await answer.text());
    }} catch (error) {{
      await report(label + ' failed ' + error);
    }}
  }}
}})();
</script></body></html>)html",
                                   quoted(faces / "1.png"), quoted(faces / "sub" / "2.png"),
                                   quoted(faces.string() + "/../faces/1.png"), quoted(faces / "none.png"));
    std::string compressed = frontend::brotli_encode(page);
    const frontend::EmbeddedFile files[] = {
        {"/index.html", reinterpret_cast<const unsigned char*>(compressed.data()), compressed.size()}};
    frontend::FrontendFiles table(files);
    REPORTS.clear();
    MainWindow window(WindowSettings{}, harness.app(), harness.dispatcher(), table,
                      permissions::ShellServices{&harness.app(), nullptr, nullptr, {}}, [] {});
    window.show();
    // The loop reports once per path whether the fetch answers or throws, so four reports come
    // either way.
    ASSERT_TRUE(spin_until([] { return REPORTS.texts().size() >= 4; }));
    // "parent" names the same file as "granted" but is refused because its path goes through "..".
    // "missing" lies in the granted folder, so it passes the scope and fails only for want of a
    // file.
    EXPECT_EQ(REPORTS.texts(),
              (std::set<std::string>{"granted 200 face", "subfolder 403 forbidden: not a granted file",
                                     "parent 403 forbidden: not a granted file", "missing 404 not found"}));
    window.destroy();
}

// A page whose call stays unanswered until the test lets it go.
constexpr std::string_view WAITING_PAGE = R"html(<!doctype html>
<html><head><title>waiting</title></head><body><script>
const bridge = window.__TESSARY_DESKTOP__;
const report = (what) => bridge.invoke('report', JSON.stringify({ what }), false);
bridge.invoke('held', '{}', false).then((answer) => report('held ' + answer));
report('waiting');
</script></body></html>)html";

// Calls of the command "held" wait at this gate until it opens for them (or a minute has passed).
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        // Tickets keep later calls out of an earlier opening: if two calls have arrived, open()
        // admits tickets 1 and 2, and a third call waits for the next open().
        int ticket = ++arrived_;
        open_.wait_for(lock, 60s, [&] { return opened_for_ >= ticket; });
        // Counted after a timeout too, so waiting() falls back to 0 even if the gate was never
        // opened.
        ++left_;
    }
    // Lets every call that has arrived go on.
    void open() {
        std::lock_guard lock(mutex_);
        // Set under the lock together with the notification, so a waiter cannot miss the change
        // between its check and its sleep.
        opened_for_ = arrived_;
        open_.notify_all();
    }
    int waiting() {
        std::lock_guard lock(mutex_);
        return arrived_ - left_;
    }

private:
    std::mutex mutex_;
    std::condition_variable open_;
    int arrived_ = 0, opened_for_ = 0, left_ = 0;
};

TEST(DesktopBridge, DropsAnswersForAPageThatReloadedOrAWindowThatClosed) {
    if (!open_virtual_display()) GTEST_SKIP() << "no virtual display (Xvfb)";
    // Shared with the command's closure, so the gate lives as long as either the test or a command
    // still holds it.
    auto gate = std::make_shared<Gate>();
    auto commands = bridge_commands();
    // Asynchronous, because its handler blocks at the gate while the main loop has to go on
    // loading pages.
    commands.push_back(app::Command{"held", app::Mode::Async, [gate](app::CallContext&) -> app::Answer {
                                        gate->wait();
                                        return json::Value("late");
                                    }});
    testkit::AppHarness harness(std::move(commands));
    std::string compressed = frontend::brotli_encode(WAITING_PAGE);
    const frontend::EmbeddedFile files[] = {
        {"/index.html", reinterpret_cast<const unsigned char*>(compressed.data()), compressed.size()}};
    frontend::FrontendFiles table(files);
    REPORTS.clear();
    auto window =
        std::make_unique<MainWindow>(WindowSettings{}, harness.app(), harness.dispatcher(), table,
                                     permissions::ShellServices{&harness.app(), nullptr, nullptr, {}}, [] {});
    window->show();
    auto* view = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window->gtk_window())));
    // Both conditions are needed: the page is running, and its call has really reached the back
    // end before the reload.
    ASSERT_TRUE(spin_until([&] { return REPORTS.texts().contains("waiting") && gate->waiting() == 1; }));

    // The page reloads while its call is under way, and the new page makes the same call. Both answers
    // then arrive: the one for the page that is gone is dropped, the new page gets its own.
    REPORTS.clear();
    webkit_web_view_reload(view);
    // REPORTS was cleared, so "waiting" now comes from the new page; 2 means the old call is still
    // held beside the new one.
    ASSERT_TRUE(spin_until([&] { return REPORTS.texts().contains("waiting") && gate->waiting() == 2; }));
    gate->open();
    // The old page, on its way out, may still see its call end without an answer.
    ASSERT_TRUE(spin_until([] { return REPORTS.texts().contains("held o\"late\""); }));
    auto reports = REPORTS.texts();
    // That report depends on timing, so it is taken out before the comparison whether it came or
    // not.
    reports.erase("held undefined");
    EXPECT_EQ(reports, (std::set<std::string>{"waiting", "held o\"late\""}));

    // The window closes while the next page's call is under way; its answer comes after.
    REPORTS.clear();
    webkit_web_view_reload(view);
    // Three calls have arrived by now and the first two have left the gate, which leaves 1.
    ASSERT_TRUE(spin_until([&] { return REPORTS.texts().contains("waiting") && gate->waiting() == 1; }));
    // The window goes while the handler is still held, and the gate opens only afterwards, so the
    // answer is certain to find no window.
    window->destroy();
    window.reset();
    gate->open();
    // Zero means the handler has passed the gate, not yet that its answer was delivered; the extra
    // second of main loop below gives it time for that.
    ASSERT_TRUE(spin_until([&] { return gate->waiting() == 0; }));
    (void)spin_until([] { return false; }, 1s); // the answer reaches the main loop after the window
    EXPECT_FALSE(REPORTS.texts().contains("held o\"late\""));
}

} // namespace
} // namespace tessary::desktop
