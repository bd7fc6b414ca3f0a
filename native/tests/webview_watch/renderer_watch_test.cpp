/*
 * Checks how a failed web view is handled: which failures lead to a reload, when the large-save
 * advisory takes over, and what is logged. The fixture passes failures to on_process_failed
 * together with a counting view and a counting advisory callback, then compares those counters,
 * the stored reload count and the captured log lines. The last two tests need no fixture: they
 * check how a failure is formatted and how WebKit's termination reasons are translated.
 */
#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "webview_watch/renderer_watch.hpp"

namespace tessary::webview_watch {
namespace {

class CountingWebView final : public FailedWebView {
public:
    int reloads = 0;
    void reload() override { ++reloads; }
};

// Both optional details are empty, so this logs as "kind=1 reason=3 exit_code=None desc=None".
const ProcessFailure RENDERER_CRASHED{KIND_RENDER_PROCESS_EXITED, REASON_CRASHED, std::nullopt, std::nullopt};

class RendererWatchTest : public ::testing::Test {
protected:
    // A null sender is replaced by the fixture's view, so a test of an absent sender has to call
    // on_process_failed itself. The callback counts before it fails, so an advisory that could not
    // be emitted is still counted.
    void fail_once(const ProcessFailure* failure = &RENDERER_CRASHED, FailedWebView* sender = nullptr) {
        on_process_failed(watch, sender ? sender : &view, failure, [this]() -> VoidResult {
            ++advisories;
            if (emit_error) return fail(*emit_error);
            return {};
        });
    }
    std::vector<std::string> watch_lines() const {
        std::vector<std::string> lines;
        for (const auto& record : capture.records())
            if (record.line.find("[app_lib::webview_watch] ") != std::string::npos)
                lines.push_back(record.line.substr(record.line.find("] [") + 2));
        return lines;
    }

    // GoogleTest builds a new fixture for each test, so the captured lines, reload count and
    // counters start afresh.
    testkit::LogCapture capture;
    RendererWatch watch;
    CountingWebView view;
    int advisories = 0;
    std::optional<std::string> emit_error;
};

TEST_F(RendererWatchTest, ReloadsThreeTimesThenRaisesTheLargeSaveAdvisoryEachTime) {
    // Crashes 1 to 3 each reload; crashes 4 and 5 each raise the advisory instead, and the stored
    // count stays at 3.
    for (int i = 0; i < 5; ++i)
        fail_once();
    EXPECT_EQ(view.reloads, 3);
    EXPECT_EQ(advisories, 2);
    const std::string crash = "[webview-failed] kind=1 reason=3 exit_code=None desc=None";
    const std::string cap = "[webview-failed] reload cap reached (3) \u2014 leaving renderer down; raising "
                            "large-save advisory (LargeSaveAdvisory)";
    EXPECT_EQ(watch_lines(), (std::vector<std::string>{
                                 crash, "[webview-failed] renderer died \u2014 auto-reload attempted (1/3)",
                                 crash, "[webview-failed] renderer died \u2014 auto-reload attempted (2/3)",
                                 crash, "[webview-failed] renderer died \u2014 auto-reload attempted (3/3)",
                                 crash, cap, crash, cap}));
    EXPECT_EQ(watch.lock_ignoring_poison()->reload_count, 3u);
}

TEST_F(RendererWatchTest, DuringTeardownOnlyTheSkipLineIsWritten) {
    struct Case {
        std::uint32_t count;
    };
    // One count below the cap and one at it: outside teardown the first would reload and the
    // second would raise the advisory, so both paths are shown to be skipped.
    for (auto c : {Case{0}, Case{3}}) {
        SCOPED_TRACE(c.count);
        RendererWatch fresh;
        *fresh.lock_ignoring_poison() = WatchRecord{c.count, true};
        CountingWebView sender;
        int sent = 0;
        testkit::LogCapture lines;
        on_process_failed(fresh, &sender, &RENDERER_CRASHED, [&]() -> VoidResult {
            ++sent;
            return {};
        });
        EXPECT_EQ(sender.reloads, 0);
        EXPECT_EQ(sent, 0);
        EXPECT_EQ(fresh.lock_ignoring_poison()->reload_count, c.count);
        EXPECT_EQ(lines
                      .lines_containing(
                          fmt::format("[INFO][app_lib::webview_watch] [webview-failed] renderer died during "
                                      "app teardown \u2014 skipping auto-reload ({})",
                                      c.count))
                      .size(),
                  1u);
    }
}

TEST_F(RendererWatchTest, OtherProcessFailuresAreOnlyLogged) {
    // Each of the four kinds adds exactly one line, and none touches the reload count.
    for (int kind : {KIND_BROWSER_PROCESS_EXITED, KIND_RENDER_PROCESS_UNRESPONSIVE, 3, 4}) {
        ProcessFailure failure{kind, 0, 7, "GPU"};
        fail_once(&failure);
    }
    EXPECT_EQ(view.reloads, 0);
    EXPECT_EQ(watch.lock_ignoring_poison()->reload_count, 0u);
    EXPECT_EQ(watch_lines().size(), 4u);
    EXPECT_EQ(watch_lines()[0], "[webview-failed] kind=0 reason=0 exit_code=Some(7) desc=Some(\"GPU\")");
}

TEST_F(RendererWatchTest, AbsentArgumentsAndAbsentSender) {
    fail_once(nullptr);
    EXPECT_EQ(watch_lines(), std::vector<std::string>{"[webview-failed] (no event args)"});
    // Called directly because fail_once would substitute the fixture's view for the null sender.
    on_process_failed(watch, nullptr, &RENDERER_CRASHED, [] -> VoidResult { return {}; });
    // The count went up, but there was nothing to reload and nothing more to say.
    EXPECT_EQ(watch.lock_ignoring_poison()->reload_count, 1u);
    EXPECT_EQ(watch_lines().size(), 2u);
}

TEST_F(RendererWatchTest, AFailedEmitIsLogged) {
    *watch.lock_ignoring_poison() = WatchRecord{3, false};
    // The preset count of 3 is already at the cap, so a single crash goes straight to the advisory
    // callback, which now fails with this text.
    emit_error = "no window";
    fail_once();
    EXPECT_EQ(watch_lines().back(), "[webview-failed] failed to emit large-save advisory: no window");
}

// g++ 12 reports the optional texts of the case table as maybe uninitialised where it destroys the
// table (GCC bug 80635). The report falls on the test's closing brace, so it is silenced for the test.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST(FailureLine, FormatsOptionalDetailsAndEscapesTheDescription) {
    struct Case {
        ProcessFailure failure;
        std::string expected;
    };
    const Case cases[] = {
        {{1, 3, std::nullopt, std::nullopt}, "kind=1 reason=3 exit_code=None desc=None"},
        {{1, 5, -1073741819, "renderer"},
         "kind=1 reason=5 exit_code=Some(-1073741819) desc=Some(\"renderer\")"},
        {{-2, 0, 0, "a \"b\" \\ c\nd\te\r"},
         R"(kind=-2 reason=0 exit_code=Some(0) desc=Some("a \"b\" \\ c\nd\te\r"))"},
        {{1, 0, std::nullopt, std::string("nul\x01\x7f", 5) + "\u00e9"},
         "kind=1 reason=0 exit_code=None desc=Some(\"nul\\u{1}\\u{7f}\u00e9\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(failure_line(c.failure), "[webview-failed] " + c.expected);
    }
}
#pragma GCC diagnostic pop

TEST(WebKitTermination, MapsEveryReasonToAnEndedRenderProcess) {
    struct Case {
        int webkit_reason;
        int reason;
    };
    // 9 lies outside the reasons 0 to 2 that have their own mapping, so it exercises the fallback.
    for (auto c : {Case{0, REASON_CRASHED}, Case{1, REASON_OUT_OF_MEMORY}, Case{2, REASON_TERMINATED},
                   Case{9, REASON_UNEXPECTED}}) {
        SCOPED_TRACE(c.webkit_reason);
        auto failure = failure_from_webkit_termination(c.webkit_reason);
        EXPECT_EQ(failure.kind, KIND_RENDER_PROCESS_EXITED);
        EXPECT_EQ(failure.reason, c.reason);
        // This tests presence, not value: an exit code holding 0 would fail here too.
        EXPECT_FALSE(failure.exit_code);
        EXPECT_FALSE(failure.description);
    }
    // A hung renderer keeps its own kind, which is only logged and does not use up a reload.
    EXPECT_EQ(failure_from_unresponsive_renderer().kind, KIND_RENDER_PROCESS_UNRESPONSIVE);
}

} // namespace
} // namespace tessary::webview_watch
