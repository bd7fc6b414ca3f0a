/*
 * Checks the text and the log level of panics on their way to the log. A `Panic` or another
 * exception is turned into a text that starts with its position, `log_panic` writes one record for
 * it, and `guard` is tried over the whole path from a panicking callable to the captured line. The
 * exit state is the global EXIT_REQUESTED, so a test that sets it must also put it back.
 */
#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "core/panic.hpp"
#include "panic_log/panic_log.hpp"

namespace tessary::panic_log {
namespace {

// The destructor stores false, not the earlier value, so instances must not be nested: the end of
// an inner one would clear the outer one's true.
struct ExitFlag {
    explicit ExitFlag(bool value) { EXIT_REQUESTED.store(value); }
    ~ExitFlag() { EXIT_REQUESTED.store(false); }
};

TEST(PanicLog, TeardownPanicIsWarnOnlyAfterExitWasRequested) {
    struct Case {
        std::string name;
        bool exit_requested;
        std::string text;
        std::string expected;
    };
    const std::string teardown = "panicked at src/event_loop.rs:10:5:\ncannot move state from Destroyed";
    // WARN needs both the exit flag and the exact teardown text. Only the third row has both; the
    // others lack one of the two.
    for (const auto& c : std::vector<Case>{
             {"teardown_before_exit", false, teardown, "[ERROR][app_lib::panic_log] [panic] " + teardown},
             {"other_after_exit", true, "panicked at a.rs:1:1:\nboom",
              "[ERROR][app_lib::panic_log] [panic] panicked at a.rs:1:1:\nboom"},
             {"teardown_after_exit", true, teardown,
              "[WARN][app_lib::panic_log] [panic][exit] window event after the app had closed (known gtk "
              "3.24 "
              "teardown panic, logged after exit was requested): " +
                  teardown},
             {"marker_is_case_sensitive", true, "Cannot move state from destroyed",
              "[ERROR][app_lib::panic_log] [panic] Cannot move state from destroyed"},
         }) {
        SCOPED_TRACE(c.name);
        testkit::LogCapture logs;
        ExitFlag flag(c.exit_requested);
        log_panic(c.text);
        auto records = logs.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_TRUE(records[0].line.ends_with(c.expected)) << records[0].line;
    }
}

TEST(PanicText, NamesThePositionAndTheMessage) {
    // Must stay directly above the `Panic`, whose recorded line it predicts.
    constexpr int line = __LINE__ + 1;
    Panic with_message("boom");
    EXPECT_TRUE(with_message.text().starts_with(
        fmt::format("panicked at native/tests/panic_log/panic_log_test.cpp:{}:", line)));
    EXPECT_TRUE(with_message.text().ends_with(":\nboom")) << with_message.text();
    EXPECT_EQ(with_message.message(), "boom");
    auto bare = Panic::without_message();
    // Without a message the text is the position alone: "panicked at FILE:LINE:COLUMN".
    auto tail = bare.text().substr(bare.text().rfind(':') + 1);
    // `all_of` is true for an empty range, so a text ending in a bare colon would pass the digit
    // check without this one.
    EXPECT_FALSE(tail.empty());
    EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), ::isdigit)) << bare.text();
}

TEST(PanicText, OtherFailuresArePlacedAtTheBoundary) {
    auto boundary = std::source_location::current();
    auto text = panic_text_of(std::make_exception_ptr(std::runtime_error("bad state")), boundary);
    EXPECT_EQ(text, fmt::format("panicked at native/tests/panic_log/panic_log_test.cpp:{}:{}:\nbad state",
                                boundary.line(), boundary.column()));
    // An int carries no message, so all that is required is that no dangling colon is left.
    auto opaque = panic_text_of(std::make_exception_ptr(42), boundary);
    EXPECT_FALSE(opaque.ends_with(":"));
}

TEST(Guard, ReportsAnEscapingPanicAndReturnsFalse) {
    testkit::LogCapture logs;
    EXPECT_TRUE(guard([] {}));
    install();
    EXPECT_FALSE(guard([] { PANIC("second"); }));
    auto panics = logs.lines_containing("[panic] panicked at native/tests/panic_log/panic_log_test.cpp:");
    // `back()` on an empty vector is undefined, so the test has to stop here if nothing was
    // logged.
    ASSERT_FALSE(panics.empty());
    EXPECT_TRUE(panics.back().ends_with(":\nsecond"));
}

} // namespace
} // namespace tessary::panic_log
