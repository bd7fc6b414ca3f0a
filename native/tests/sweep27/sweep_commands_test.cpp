/*
 * Drives the sweep commands by name and JSON text and compares the answer or the refusal code.
 * Most tests need no sweep at all: they stop at a refusal, and which refusal comes back shows how
 * far the command got. The last test starts a real background sweep with an evaluator that blocks,
 * so that the busy answers, the status and the cancel can be observed at a fixed point. A mutex
 * and a condition variable keep the two threads in step there.
 */
#include "sweep27/commands.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../interest27/verdict_fixture.hpp"
#include "command_test.hpp"
#include "interest27/commands.hpp"
#include "interest27/interest_check.hpp"

// The sweep's commands through the dispatcher, with no game running: the decoding of their arguments, the
// refusals before a sweep begins, and the one-evaluation-at-a-time rule shared with the checks.
namespace tessary::sweep27::sweep_commands_test {
namespace {

using interest27::testing::MetaRow;

// The checks are registered beside the sweep because the busy test calls fm27_interest_check
// through the same dispatcher.
std::vector<app::Command> both_families() {
    auto commands = interest27::interest_commands();
    for (auto& command : sweep_commands())
        commands.push_back(std::move(command));
    return commands;
}

class SweepCommands : public testkit::CommandTest {
protected:
    SweepCommands() : CommandTest(both_families()) {}
    // TearDown runs before the fixture is destroyed, so a background sweep is stopped while the
    // states that hold its save still exist.
    void TearDown() override { background_sweep().stop(); }

    // The default row meets the conditions on the save, so a start gets as far as looking for the
    // game. The two players are the total of 2 in the busy test.
    void open_save(const MetaRow& row = {}) {
        auto db = interest27::testing::current_save_db();
        interest27::testing::insert_meta(db, row);
        db::testing::exec(db, "INSERT INTO player (uid, idx, age, dob_year, in_save, anchor_addr) VALUES "
                              "(1, 1, 20, 2007, 1, 4096), (2, 2, 20, 2007, 1, 8192)");
        open(std::move(db));
    }
};

// The kind is put between quotes, but the staff filter goes in as raw JSON, so a text value must
// bring its own quotes. Doubled braces are fmt's escape for single ones.
std::string start_args(std::string_view kind, std::string_view staff_filter = "null") {
    return fmt::format(R"({{"kind":"{}","filter":{{}},"staffFilter":{},"scope":"s","experimental":false,)"
                       R"("thorough":false}})",
                       kind, staff_filter);
}

TEST_F(SweepCommands, OnlyTheTransferKindCanBeSweptAndOnlyInAnOpenSave) {
    // No save is open in this test, yet these kinds answer unsupportedKind and not noSave: the
    // kind is checked before the save.
    for (const char* kind : {"loan", "staffReserves", "staffYouth"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(error("fm27_sweep_start", start_args(kind)), "sweep27.unsupportedKind");
    }
    EXPECT_EQ(error("fm27_sweep_start", start_args("transfer")), "sweep27.noSave");
    EXPECT_EQ(error("fm27_sweep_start", start_args("interested"))
                  .find("invalid args `kind` for command "
                        "`fm27_sweep_start`: unknown variant "
                        "`interested`"),
              0u);
}

TEST_F(SweepCommands, TheStaffFilterIsAbsentNullOrAStaffFilterRecord) {
    struct Case {
        const char* name;
        const char* staff_filter; // the member's text, or nullptr to leave the key out
        bool accepted;
    };
    const Case cases[] = {
        {"absent", nullptr, true},
        {"null", "null", true},
        {"an object", R"({"q":"ann","job_in":[3],"fm27_full":true})", true},
        {"an array of the fields in order", R"(["ann", null, true])", true},
        {"a number", "5", false},
        {"a text", R"("staff")", false},
        {"a boolean", "true", false},
        {"an object the staff commands refuse", R"({"limit":-1})", false},
    };
    const std::string rejected = "invalid args `staffFilter` for command ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The absent case also leaves out filter, experimental and thorough, so a start decodes
        // without them too.
        std::string start =
            c.staff_filter ? start_args("transfer", c.staff_filter) : R"({"kind":"transfer","scope":"s"})";
        std::string count = c.staff_filter
                                ? fmt::format(R"({{"kind":"transfer","staffFilter":{}}})", c.staff_filter)
                                : R"({"kind":"transfer"})";
        // With no save open, noSave is the sign that the arguments were decoded. The count needs
        // no save and answers 0, so for it the answer itself is the sign.
        if (c.accepted) {
            EXPECT_EQ(error("fm27_sweep_start", start), "sweep27.noSave");
            EXPECT_EQ(call("fm27_sweep_thorough_count", count), "0");
        } else {
            EXPECT_EQ(error("fm27_sweep_start", start).find(rejected + "`fm27_sweep_start`"), 0u);
            EXPECT_EQ(
                error("fm27_sweep_thorough_count", count).find(rejected + "`fm27_sweep_thorough_count`"), 0u);
        }
    }
    // The record is refused for the same reason as by the staff search.
    const std::string reason =
        error("fm27_sweep_thorough_count", R"({"kind":"transfer","staffFilter":{"limit":-1}})");
    EXPECT_NE(reason.find("invalid value: integer `-1`, expected u32"), std::string::npos) << reason;
}

TEST_F(SweepCommands, TheSavesAndTheGamesConditionsComeInTheirOrder) {
    struct Case {
        const char* name;
        MetaRow row;
        const char* code;
    };
    // The first two rows also lack the game date, so their codes prove the order: the edition is
    // checked before the date, and the club before the date. The third row lacks the date alone.
    const Case cases[] = {
        {"an FM26 career", {.save_id = "fm26_career", .game_date_packed = std::nullopt}, "sweep27.notFm27"},
        {"no managed club",
         {.game_date_packed = std::nullopt, .managed_club_id = std::nullopt},
         "sweep27.noClub"},
        {"no game date", {.game_date_packed = std::nullopt}, "sweep27.noDate"},
        {"everything the save needs, no game", {}, "sweep27.noGame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_save(c.row);
        EXPECT_EQ(error("fm27_sweep_start", start_args("transfer")), c.code);
    }
}

TEST_F(SweepCommands, AThoroughCountIsZeroForEveryKind) {
    open_save();
    for (const char* kind : {"transfer", "loan", "staffReserves", "staffYouth"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(call("fm27_sweep_thorough_count", fmt::format(R"({{"kind":"{}","filter":{{}}}})", kind)),
                  "0");
    }
}

TEST_F(SweepCommands, ACancelAnswersNullAndTakesOnlyAnUnsignedId) {
    // No sweep has this id, so null does not tell whether anything was stopped.
    EXPECT_EQ(call("fm27_sweep_cancel", R"({"id":12})"), "null");
    EXPECT_EQ(error("fm27_sweep_cancel", R"({"id":-1})"),
              "invalid args `id` for command `fm27_sweep_cancel`: invalid value: integer `-1`, expected u64");
}

// An evaluator that holds the first player until released.
struct Held {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
};

class HeldEvaluator final : public SweepEvaluator {
public:
    explicit HeldEvaluator(Held& held) : held_(held) {}
    interest27::Verdict evaluate(const std::optional<std::uint64_t>&) override {
        std::unique_lock lock(held_.mutex);
        held_.holding = true;
        held_.changed.notify_all();
        // Waiting gives the mutex up, so the test can lock it to set released. The flag is never
        // set back, so later players would pass without a stop.
        held_.changed.wait(lock, [this] { return held_.released; });
        return interest27::INTERESTED;
    }
    // With the evaluator valid throughout, this check cannot end the run as failed.
    VoidResult still_valid() override { return {}; }

private:
    Held& held_;
};

TEST_F(SweepCommands, ASweepAndACheckAreBusyForEachOther) {
    open_save();
    {
        auto check = interest27::interest_evaluations().enter();
        ASSERT_TRUE(check);
        EXPECT_EQ(error("fm27_sweep_start", start_args("transfer")), "sweep27.busy");
    }

    Held held;
    // Entering works again because the check's ticket was given back at the end of the block
    // above.
    auto ticket = interest27::interest_evaluations().enter();
    ASSERT_TRUE(ticket);
    SweepRequest request;
    request.scope = "transfer|s";
    request.key = interest27::testing::KEY;
    SweepHooks hooks;
    hooks.report = [](const SweepStatus&) {};
    // Started directly and not by command, since the command's path would stop at the missing
    // game. The sweep takes over the ticket, which is what makes the check below busy.
    auto started = background_sweep().start(
        std::move(request), std::move(*ticket), harness.states().get<app::SaveDb>(),
        [&held]() -> Result<std::unique_ptr<SweepEvaluator>> {
            return std::unique_ptr<SweepEvaluator>(std::make_unique<HeldEvaluator>(held));
        },
        std::move(hooks));
    ASSERT_TRUE(started) << started.error();
    {
        // Once the first player is held, nothing has been counted, so the status below can be
        // compared exactly, with done at 0.
        std::unique_lock lock(held.mutex);
        held.changed.wait(lock, [&held] { return held.holding; });
    }
    const std::string id = std::to_string(started->id);
    EXPECT_EQ(error("fm27_sweep_start", start_args("transfer")), "sweep27.busy");
    EXPECT_EQ(error("fm27_interest_check", R"({"filter":{}})"), "interest27.busy");
    EXPECT_EQ(call("fm27_sweep_status"), R"({"id":)" + id +
                                             R"(,"kind":"transfer","scope":"transfer|s","state":"running",)"
                                             R"("done":0,"total":2,"thoroughEligible":false})");
    // The cancel must come before the release. The held player still finishes and is counted, and
    // the second is not begun, giving 1 of 2; released first, the sweep might get through both.
    EXPECT_EQ(call("fm27_sweep_cancel", R"({"id":)" + id + "}"), "null");
    {
        std::lock_guard lock(held.mutex);
        held.released = true;
        held.changed.notify_all();
    }
    background_sweep().wait();
    EXPECT_EQ(call("fm27_sweep_status"), R"({"id":)" + id +
                                             R"(,"kind":"transfer","scope":"transfer|s","state":"cancelled",)"
                                             R"("done":1,"total":2,"thoroughEligible":false})");
    // The check may run again (and stops at the missing game).
    EXPECT_EQ(error("fm27_interest_check", R"({"filter":{}})"), "interest27.noGame");
}

} // namespace
} // namespace tessary::sweep27::sweep_commands_test
