/*
 * Checks how load progress events are thinned, using a clock that moves only when the test sets
 * it. Two senders are covered: a context that remembers its last phase and last sending time, and
 * an emitter that is told by its caller whether a step completes the scan. Both read time through
 * the fixture's clock and send through the harness, whose events the fixture collects for exact
 * comparison.
 */
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "loadgame/progress.hpp"

namespace loadgame = tessary::loadgame;
namespace testkit = tessary::testkit;
using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

namespace {

// An application whose events are kept, and a clock the test moves by hand.
struct ProgressFixture {
    testkit::AppHarness harness;
    std::vector<std::pair<std::string, std::string>> events;
    // Starting an hour in leaves room for times before the start, such as the emitter's initial
    // second in the past.
    TimePoint now{std::chrono::hours(1)};

    ProgressFixture() {
        // This subscription and the clock below capture the fixture's address, so the fixture must
        // stay in place and outlive whatever uses them.
        harness.events().subscribe(
            [this](const tessary::app::Event& event) { events.emplace_back(event.name, event.payload); });
    }
    loadgame::ProgressClock clock() {
        return [this] { return now; };
    }
};

// Events are compared as text, so the key order and the lack of spaces matter.
std::string payload(const std::string& phase, std::uint64_t done, std::uint64_t total) {
    return "{\"phase\":\"" + phase + "\",\"done\":" + std::to_string(done) +
           ",\"total\":" + std::to_string(total) + "}";
}

} // namespace

TEST(EmitLoadProgress, ThinsOnePhaseToOneEventPer150MsUnlessItCompletes) {
    struct Step {
        int at_ms;
        const char* phase;
        std::uint64_t done;
        std::uint64_t total;
        // The expected outcome, not an input to the call.
        bool sent;
    };
    struct Case {
        const char* label;
        std::vector<Step> steps;
    };
    // In the third case the sends fall at 0, 200 and 350: the dropped call at 100 does not restart
    // the interval, and 350 - 200 is exactly 150, which is enough. In the new-phase case "scope"
    // is sent again at 3 ms although it was sent at 1 ms, because only the latest phase is
    // remembered.
    for (const auto& c : {
             Case{"the first event is always sent", {{0, "scope", 0, 10, true}}},
             Case{"the same phase within 150 ms is dropped",
                  {{0, "scope", 1, 10, true}, {149, "scope", 2, 10, false}, {150, "scope", 3, 10, true}}},
             Case{"the interval runs from the last event sent, not the last call",
                  {{0, "scope", 1, 10, true},
                   {100, "scope", 2, 10, false},
                   {200, "scope", 3, 10, true},
                   {300, "scope", 4, 10, false},
                   {350, "scope", 5, 10, true}}},
             Case{"reaching the total is always sent",
                  {{0, "scope", 1, 10, true}, {1, "scope", 10, 10, true}, {2, "scope", 12, 10, true}}},
             Case{"a new phase is always sent",
                  {{0, "connecting", 1, 1, true},
                   {1, "scope", 0, 10, true},
                   {2, "ingest", 0, 10, true},
                   {3, "scope", 1, 10, true}}},
             Case{"an empty total counts as reached", {{0, "stats", 0, 0, true}, {1, "stats", 0, 0, true}}},
         }) {
        SCOPED_TRACE(c.label);
        ProgressFixture fixture;
        loadgame::LoadProgressContext context(fixture.harness.app(), fixture.clock());
        EXPECT_EQ(context.last_phase(), std::nullopt);
        std::vector<std::pair<std::string, std::string>> expected;
        std::optional<TimePoint> last_sent;
        std::optional<std::string> last_phase;
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step.at_ms);
            // Step times count from the start of the case, not from the previous step.
            fixture.now = TimePoint{std::chrono::hours(1)} + milliseconds(step.at_ms);
            loadgame::emit_load_progress(context, step.phase, step.done, step.total);
            if (step.sent) {
                expected.emplace_back("load-progress", payload(step.phase, step.done, step.total));
                last_sent = fixture.now;
                last_phase = step.phase;
            }
            // Checked after each step, so a dropped call must leave the events, the time and the
            // phase untouched.
            EXPECT_EQ(fixture.events, expected);
            EXPECT_EQ(context.last_sent_at(), last_sent);
            EXPECT_EQ(context.last_phase(), last_phase);
        }
    }
}

TEST(ScanEmitter, SendsTheFirstStepAtOnceThenThrottlesAndSendsTheCompletingStep) {
    ProgressFixture fixture;
    const TimePoint created = fixture.now;
    loadgame::ScanEmitter emitter(fixture.harness.app(), fixture.clock());
    // It starts a second in the past, so the first step is not held back.
    EXPECT_EQ(emitter.last_sent_at(), created - std::chrono::seconds(1));
    EXPECT_TRUE(emitter.emit({"scan", 2, 100}, false));
    EXPECT_EQ(emitter.last_sent_at(), created);

    fixture.now = created + milliseconds(149);
    // One millisecond short of the interval: the step is dropped and the stored time stays, so the
    // next step is still measured from the first send.
    EXPECT_FALSE(emitter.emit({"scan", 4, 100}, false));
    EXPECT_EQ(emitter.last_sent_at(), created);

    fixture.now = created + milliseconds(150);
    EXPECT_TRUE(emitter.emit({"scan", 8, 100}, false));
    EXPECT_EQ(emitter.last_sent_at(), fixture.now);

    fixture.now += milliseconds(1);
    // Only 1 ms after the last send, so it is the completing flag that gets this step through.
    EXPECT_TRUE(emitter.emit({"scan", 100, 100}, true));
    EXPECT_EQ(emitter.last_sent_at(), fixture.now);

    // Moved into the read, it keeps its time.
    loadgame::ScanEmitter moved = std::move(emitter);
    EXPECT_EQ(moved.last_sent_at(), fixture.now);
    fixture.now += milliseconds(10);
    // The counts are again 100 of 100, but the flag is false and 10 ms have passed: the flag
    // decides, not the numbers.
    EXPECT_FALSE(moved.emit({"scan", 100, 100}, false));

    EXPECT_EQ(fixture.events, (std::vector<std::pair<std::string, std::string>>{
                                  {"load-progress", payload("scan", 2, 100)},
                                  {"load-progress", payload("scan", 8, 100)},
                                  {"load-progress", payload("scan", 100, 100)},
                              }));
}
