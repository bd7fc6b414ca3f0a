/*
 * Runs a Sweeper over a small save and compares three things afterwards: the players the evaluator
 * was asked about, the records reported, and the rows left in fm27_interest. The Script steers the
 * evaluator and notes what it saw, while Reports collects the records. Both are shared with the
 * sweep's thread, so they have their own mutexes and must outlive the run. A start takes a ticket
 * from an EvaluationGate, and most tests call wait before they look at the outcome, because only
 * then has the run ended.
 */
#include "sweep27/sweep.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include "../interest27/verdict_fixture.hpp"
#include "app/managed_states.hpp"
#include "interest27/interest_check.hpp"
#include "interest27/stored_verdict.hpp"

// The sweep's run over a save, with evaluators of the tests' own: what it evaluates and in which order,
// how it ends, what it reports and what it leaves stored.
namespace tessary::sweep27::sweep_test {
namespace {

using interest27::testing::KEY;

// Players 1..count, the highest ability first; player u's anchor is 0x1000 + u.
struct Save {
    app::SaveDb db;
    // The ability is 10000 minus the uid, so sorting by it downwards visits the players in the
    // order of their uids: player 1 has 9999, player 2 has 9998.
    explicit Save(int players) {
        auto connection = interest27::testing::current_save_db();
        interest27::testing::insert_meta(connection, {});
        for (int uid = 1; uid <= players; ++uid)
            db::testing::exec(
                connection,
                fmt::format("INSERT INTO player (uid, idx, age, dob_year, ca, in_save, anchor_addr) "
                            "VALUES ({0}, {0}, 24, 2003, {1}, 1, {2})",
                            uid, 10'000 - uid, 0x1000 + uid));
        *db.lock().value() = std::move(connection);
    }
    // The save must be open: the optional behind the lock is dereferenced without a check.
    db::Connection& connection() { return **db.lock().value(); }
    std::string value(std::string_view sql) { return db::testing::query_value(connection(), sql); }
};

// The key names the read of the save that the verdicts belong to. It has to agree with save_meta,
// or the run ends as failed.
SweepRequest by_ability(bool thorough = false) {
    SweepRequest request;
    request.scope = "transfer|scope";
    request.filter.sort_by = "ca";
    request.filter.sort_dir = "desc";
    request.thorough = thorough;
    request.key = KEY;
    return request;
}

// What the test's evaluator saw, shared with the sweep's thread.
struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::int64_t> asked; // by uid
    std::vector<std::string> threads;
    // Called on the sweep's thread after each evaluation with the number evaluated so far.
    std::function<void(std::size_t)> after_each;
    // Fails still_valid once this many players were evaluated.
    std::optional<std::size_t> invalid_after;
    // Holds the evaluation of this player (1-based) until released.
    std::optional<std::size_t> hold_at;
    bool held = false;
    bool released = false;

    void wait_until_held() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return held; });
    }
    // The flag stays set, so releasing before the evaluator begins to wait loses nothing.
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

class ScriptedEvaluator final : public SweepEvaluator {
public:
    explicit ScriptedEvaluator(Script& script) : script_(script) {}
    interest27::Verdict evaluate(const std::optional<std::uint64_t>& anchor) override {
        // The count is copied out so that after_each runs without the mutex; a hook that used the
        // script's own lock would otherwise block itself.
        std::size_t count = 0;
        {
            std::unique_lock lock(script_.mutex);
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            script_.threads.emplace_back(name);
            // Takes the offset off the anchor to get the uid back: 0x1003 is player 3. A missing
            // anchor is noted as 0.
            script_.asked.push_back(anchor ? static_cast<std::int64_t>(*anchor) - 0x1000 : 0);
            count = script_.asked.size();
            // An empty hold_at equals no count, so without it nobody is held.
            if (script_.hold_at == count) {
                script_.held = true;
                script_.changed.notify_all();
                script_.changed.wait(lock, [this] { return script_.released; });
            }
        }
        if (script_.after_each) script_.after_each(count);
        // The answer depends on the position in the run, not on the uid. With players 1, 3, 4, 5
        // and 6 asked, player 3 is second and gets notInterested, player 4 is third and gets
        // interested.
        return count % 2 ? interest27::INTERESTED : interest27::NOT_INTERESTED;
    }
    VoidResult still_valid() override {
        std::lock_guard lock(script_.mutex);
        // A player is in asked before the verdict is returned, so a limit of 3 already fails the
        // check that follows the third evaluation.
        if (script_.invalid_after && script_.asked.size() >= *script_.invalid_after)
            return fail("interest27.dateChanged");
        return {};
    }

private:
    Script& script_;
};

OpenEvaluator scripted(Script& script) {
    return [&script]() -> Result<std::unique_ptr<SweepEvaluator>> {
        return std::unique_ptr<SweepEvaluator>(std::make_unique<ScriptedEvaluator>(script));
    };
}

// The records reported, as (state, done) pairs.
struct Reports {
    std::mutex mutex;
    std::vector<SweepStatus> records;
    // The lambda keeps a pointer to this object. The fixed time of 42 lets a test pick out the
    // rows that this run stored; the clock that paces the reports is left at its default.
    SweepHooks hooks() {
        SweepHooks hooks;
        hooks.report = [this](const SweepStatus& status) {
            std::lock_guard lock(mutex);
            records.push_back(status);
        };
        hooks.now_ms = [] { return std::int64_t{42}; };
        return hooks;
    }
    std::vector<std::pair<SweepState, std::uint64_t>> states() {
        std::lock_guard lock(mutex);
        std::vector<std::pair<SweepState, std::uint64_t>> out;
        for (const auto& record : records)
            out.emplace_back(record.state, record.done);
        return out;
    }
};

// Starts a sweep with a ticket of the gate and waits for its end.
Result<SweepStatus> sweep_to_end(Sweeper& sweeper, interest27::EvaluationGate& gate, Save& save,
                                 Script& script, Reports& reports, SweepRequest request = by_ability()) {
    // The ticket moves into the sweep, so a later gate.enter() shows whether it was given back.
    auto ticket = gate.enter();
    EXPECT_TRUE(ticket);
    auto started =
        sweeper.start(std::move(request), std::move(*ticket), save.db, scripted(script), reports.hooks());
    sweeper.wait();
    // This is the answer given at the start, still running with nothing done. The outcome has to
    // be read from sweeper.status().
    return started;
}

std::vector<std::int64_t> range(std::int64_t first, std::int64_t last) {
    std::vector<std::int64_t> uids;
    for (std::int64_t uid = first; uid <= last; ++uid)
        uids.push_back(uid);
    return uids;
}

using State = SweepState;

TEST(Sweep, EvaluatesThePlayersWithoutAVerdictOfTheReadInTheFiltersOrderOnItsOwnThread) {
    Save save(6);
    // Player 2 has an answer of this read, player 4 only one of an earlier read.
    interest27::testing::store_interest(save.connection(), 2, "unknown", "between");
    // The different key makes this an answer of another read, so player 4 is asked again while
    // player 2 is skipped: 5 of 6 remain.
    interest27::testing::store_interest(save.connection(), 4, "interested", std::nullopt, {5, 6, 7});
    Sweeper sweeper;
    EXPECT_EQ(sweeper.status(), std::nullopt);
    interest27::EvaluationGate gate;
    Script script;
    Reports reports;

    auto started = sweep_to_end(sweeper, gate, save, script, reports);
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(*started, (SweepStatus{1, SweepKind::Transfer, "transfer|scope", State::Running, 0, 5, false}));
    EXPECT_EQ(script.asked, (std::vector<std::int64_t>{1, 3, 4, 5, 6}));
    EXPECT_EQ(script.threads, std::vector<std::string>(5, "fm27-sweep"));
    EXPECT_EQ(sweeper.status(),
              (SweepStatus{1, SweepKind::Transfer, "transfer|scope", State::Done, 5, 5, false}));
    EXPECT_EQ(reports.states(),
              (std::vector<std::pair<State, std::uint64_t>>{{State::Running, 0}, {State::Done, 5}}));

    // Each stored under the read's key, stamped; the answer the read had is kept.
    EXPECT_EQ(
        save.value("SELECT group_concat(uid || ':' || class, ',') FROM (SELECT * FROM fm27_interest "
                   "WHERE read_at = 1000 AND game_date_packed = 2027100 AND club_id = 77 ORDER BY uid)"),
        "1:interested,2:unknown,3:notInterested,4:interested,5:notInterested,6:interested");
    // Player 2's row was not written again, so five of the six rows carry the stamp.
    EXPECT_EQ(save.value("SELECT COUNT(*) FROM fm27_interest WHERE checked_at = 42"), "5");

    // The next sweep has a new id and nothing left to do; the right to evaluate was given back.
    Script again;
    auto second = sweep_to_end(sweeper, gate, save, again, reports);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->id, 2u);
    EXPECT_EQ(second->total, 0u);
    EXPECT_TRUE(again.asked.empty());
    EXPECT_EQ(sweeper.status()->state, State::Done);
    EXPECT_TRUE(gate.enter());
}

TEST(Sweep, ACancelStopsBetweenTwoPlayersAndANewStartGoesOnWithTheRest) {
    Save save(5);
    Sweeper sweeper;
    interest27::EvaluationGate gate;
    Script script;
    // Holding the second player fixes the moment of the cancel: player 1 is done and player 2 is
    // under way. Its verdict is still stored, so the run ends with 2 of 5 and the next sweep finds
    // 3 left.
    script.hold_at = 2;
    Reports reports;

    auto ticket = gate.enter();
    ASSERT_TRUE(ticket);
    auto started =
        sweeper.start(by_ability(), std::move(*ticket), save.db, scripted(script), reports.hooks());
    ASSERT_TRUE(started) << started.error();
    script.wait_until_held();
    // While it runs no other evaluation may begin, and a second sweep is refused.
    EXPECT_FALSE(gate.enter());
    sweeper.cancel(started->id + 1); // another id changes nothing
    sweeper.cancel(started->id);
    script.release();
    sweeper.wait();

    EXPECT_EQ(script.asked, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(sweeper.status(),
              (SweepStatus{1, SweepKind::Transfer, "transfer|scope", State::Cancelled, 2, 5, false}));
    EXPECT_EQ(reports.states().back(), std::make_pair(State::Cancelled, std::uint64_t{2}));
    EXPECT_EQ(save.value("SELECT COUNT(*) FROM fm27_interest"), "2");

    Script rest;
    auto resumed = sweep_to_end(sweeper, gate, save, rest, reports);
    ASSERT_TRUE(resumed) << resumed.error();
    EXPECT_EQ(resumed->total, 3u);
    EXPECT_EQ(rest.asked, range(3, 5));
    EXPECT_EQ(sweeper.status()->state, State::Done);
    EXPECT_EQ(save.value("SELECT COUNT(*) FROM fm27_interest"), "5");
}

TEST(Sweep, WhileOneRunsASecondStartIsBusy) {
    Save save(3);
    Sweeper sweeper;
    // The running sweep holds the first gate's ticket, so a second one cannot be had there. The
    // other gate supplies it, and the refusal then comes from the sweeper itself.
    interest27::EvaluationGate gate, other_gate;
    Script script;
    script.hold_at = 1;
    Reports reports;
    auto ticket = gate.enter();
    ASSERT_TRUE(ticket);
    ASSERT_TRUE(sweeper.start(by_ability(), std::move(*ticket), save.db, scripted(script), reports.hooks()));
    script.wait_until_held();

    Script second;
    auto busy = sweeper.start(by_ability(), std::move(*other_gate.enter()), save.db, scripted(second),
                              reports.hooks());
    EXPECT_EQ(busy, Result<SweepStatus>(fail("sweep27.busy")));
    EXPECT_EQ(sweeper.status()->id, 1u);
    script.release();
    sweeper.wait();
    EXPECT_TRUE(second.asked.empty());
    EXPECT_EQ(sweeper.status()->state, State::Done);
}

TEST(Sweep, EndsFailedWhenWhatTheVerdictsRestOnBreaksDuringTheRun) {
    struct Case {
        const char* name;
        std::function<void(Script&, Save&)> arrange;
        std::uint64_t done;
        const char* stored;
    };
    // In both cases the verdict in hand when the break is noticed is dropped. With the limit at 3
    // the third answer is lost and 2 remain. In the other case the hook changes the save's read
    // time during the second evaluation, so the request's key no longer fits and only the first
    // answer is stored.
    const Case cases[] = {
        {"the game's day moves on during the third player",
         [](Script& script, Save&) { script.invalid_after = 3; }, 2, "2"},
        {"a new read of the save during the second player",
         [](Script& script, Save& save) {
             script.after_each = [&save](std::size_t count) {
                 if (count == 2)
                     db::testing::exec(save.connection(), "UPDATE save_meta SET last_fast_read_at = 2000");
             };
         },
         1, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Save save(5);
        Sweeper sweeper;
        interest27::EvaluationGate gate;
        Script script;
        c.arrange(script, save);
        Reports reports;
        // The start itself succeeds; the failure shows only in the status and in the last report.
        ASSERT_TRUE(sweep_to_end(sweeper, gate, save, script, reports));
        EXPECT_EQ(sweeper.status()->state, State::Failed);
        EXPECT_EQ(sweeper.status()->done, c.done);
        EXPECT_EQ(reports.states().back(), std::make_pair(State::Failed, c.done));
        EXPECT_EQ(save.value("SELECT COUNT(*) FROM fm27_interest"), c.stored);
        EXPECT_TRUE(gate.enter());
    }
}

TEST(Sweep, ARefusalBeforeTheFirstPlayerMakesNoRecord) {
    Save save(3);
    Sweeper sweeper;
    interest27::EvaluationGate gate;
    Reports reports;
    Script script;
    // A complete run comes first so that there is a record to compare with: after the refusals the
    // status must still have id 1, and the reports must still be the two of this run.
    ASSERT_TRUE(sweep_to_end(sweeper, gate, save, script, reports));

    auto ticket = gate.enter();
    ASSERT_TRUE(ticket);
    auto refused = sweeper.start(
        by_ability(), std::move(*ticket), save.db,
        []() -> Result<std::unique_ptr<SweepEvaluator>> { return fail("sweep27.processChanged"); },
        reports.hooks());
    sweeper.wait();
    EXPECT_EQ(refused, Result<SweepStatus>(fail("sweep27.processChanged")));
    EXPECT_EQ(sweeper.status()->id, 1u);
    EXPECT_EQ(reports.records.size(), 2u);
    // A refused start gives its ticket back as well, or no evaluation could begin after it.
    EXPECT_TRUE(gate.enter());

    // Without an open save.
    *save.db.lock().value() = std::nullopt;
    Script unused;
    EXPECT_EQ(sweep_to_end(sweeper, gate, save, unused, reports),
              Result<SweepStatus>(fail("sweep27.noSave")));
    EXPECT_TRUE(unused.asked.empty());
}

TEST(Sweep, AThoroughSweepFindsNobodyToAskAgain) {
    Save save(3);
    // Player 1 has an unknown answer and players 2 and 3 have none. The total of 0 therefore shows
    // that a thorough sweep does not fall back to the players without a verdict either.
    interest27::testing::store_interest(save.connection(), 1, "unknown", "notCovered");
    Sweeper sweeper;
    interest27::EvaluationGate gate;
    Script script;
    Reports reports;
    EXPECT_FALSE(thorough_eligible());
    auto started = sweep_to_end(sweeper, gate, save, script, reports, by_ability(true));
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(started->total, 0u);
    EXPECT_FALSE(started->thorough_eligible);
    EXPECT_TRUE(script.asked.empty());
    EXPECT_EQ(sweeper.status()->state, State::Done);
    EXPECT_EQ(save.value("SELECT COUNT(*) FROM fm27_interest"), "1");
}

TEST(Sweep, ReportsItsCountsAboutEveryTwoSecondsWhileItRuns) {
    Save save(5);
    Sweeper sweeper;
    interest27::EvaluationGate gate;
    Script script;
    Reports reports;
    // Each evaluation takes 1.5 s of the sweep's clock.
    std::atomic<int> half_seconds{0};
    // Counted in half seconds, the clock stands at 1.5, 3, 4.5, 6 and 7.5 s after the five
    // players. The report at 3 s is the first at least 2 s after the start; 4.5 s is only 1.5 s
    // later, so the next comes at 6 s. That gives the counts 2 and 4, and the end reports 5.
    script.after_each = [&half_seconds](std::size_t) { half_seconds += 3; };
    auto ticket = gate.enter();
    ASSERT_TRUE(ticket);
    SweepHooks hooks = reports.hooks();
    // Replacing the clock makes the pace exact without real waiting. The counter is atomic because
    // the sweep's thread advances it while another thread may read it.
    hooks.clock = [&half_seconds] {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(500) * half_seconds.load());
    };
    ASSERT_TRUE(sweeper.start(by_ability(), std::move(*ticket), save.db, scripted(script), hooks));
    sweeper.wait();
    EXPECT_EQ(reports.states(),
              (std::vector<std::pair<State, std::uint64_t>>{
                  {State::Running, 0}, {State::Running, 2}, {State::Running, 4}, {State::Done, 5}}));
}

} // namespace
} // namespace tessary::sweep27::sweep_test
