#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "../interest27/verdict_fixture.hpp"
#include "interest27/interest_check.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/session.hpp"
#include "reader/gameversion.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "sweep27/commands.hpp"
#include "synthetic/game_process.hpp"

// The sweep's production evaluator over a running synthetic FM27 game: the game moving on to another day
// in the middle of a sweep ends it failed, with nothing stored of the player evaluated on the old day.
namespace tessary::sweep27::sweep_game_test {
namespace {

namespace synthetic = testkit::synthetic;

// Runs a hook after a number of evaluations of the evaluator it wraps.
class AfterEvaluations final : public SweepEvaluator {
public:
    AfterEvaluations(std::unique_ptr<SweepEvaluator> inner, std::size_t after, std::function<void()> hook)
        : inner_(std::move(inner)), after_(after), hook_(std::move(hook)) {}
    interest27::Verdict evaluate(const std::optional<std::uint64_t>& anchor) override {
        auto verdict = inner_->evaluate(anchor);
        if (++count_ == after_) hook_();
        return verdict;
    }
    VoidResult still_valid() override { return inner_->still_valid(); }

private:
    std::unique_ptr<SweepEvaluator> inner_;
    std::size_t count_ = 0;
    std::size_t after_;
    std::function<void()> hook_;
};

TEST(SweepOverTheGame, FailsWhenTheGamesDayMovesOnDuringTheRun) {
    // The synthetic module is no real build: only the test switch gives it the reference build's profile.
    ::setenv("FMT_INTEREST27_ANY_BUILD", "1", 1);
    auto game = synthetic::SyntheticGame::start({.players = 1'500, .edition = synthetic::Edition::Fm27});
    ASSERT_TRUE(game) << game.error();
    const std::uint32_t pid = (*game)->pid();
    const auto started_at = reader::process_start_time(pid);
    const auto module = reader::find_game_module(pid, reader::GAME_MODULE);
    auto memory = reader::open_game_process(pid);
    ASSERT_TRUE(started_at && module && memory);
    std::int64_t today = 0;
    {
        interest27::native::ScopedBuildProfile reference(interest27::native::reference_build_profile());
        auto date = interest27::native::read_game_today(**memory, module->base);
        ASSERT_TRUE(date);
        today = interest27::packed_game_date(*date);
    }

    const interest27::ReadKey key{1'000, today, 77};
    app::SaveDb save;
    {
        auto connection = interest27::testing::current_save_db();
        interest27::testing::insert_meta(connection, {.game_date_packed = today});
        for (int uid = 1; uid <= 4; ++uid)
            db::testing::exec(connection, fmt::format("INSERT INTO player (uid, idx, age, dob_year, in_save, "
                                                      "anchor_addr) VALUES ({0}, {0}, 24, 2003, 1, {1})",
                                                      uid, 0x1000 + uid));
        *save.lock().value() = std::move(connection);
    }
    const interest27::SaveFacts facts{key, db::FmProcess{pid, static_cast<std::int64_t>(*started_at)}};
    auto live = live_evaluator(facts, false);
    OpenEvaluator open = [&]() -> Result<std::unique_ptr<SweepEvaluator>> {
        auto opened = live();
        if (!opened) return fail(opened.error());
        return std::unique_ptr<SweepEvaluator>(std::make_unique<AfterEvaluations>(
            std::move(*opened), 2, [&game] { ASSERT_TRUE((*game)->advance_days(1)); }));
    };

    Sweeper sweeper;
    interest27::EvaluationGate gate;
    SweepRequest request;
    request.scope = "transfer|game";
    request.key = key;
    SweepHooks hooks;
    hooks.report = [](const SweepStatus&) {};
    auto ticket = gate.enter();
    ASSERT_TRUE(ticket);
    auto sweep = sweeper.start(std::move(request), std::move(*ticket), save, open, hooks);
    ASSERT_TRUE(sweep) << sweep.error();
    EXPECT_EQ(sweep->total, 4u);
    sweeper.wait();
    EXPECT_EQ(sweeper.status()->state, SweepState::Failed);
    EXPECT_EQ(sweeper.status()->done, 1u);
    EXPECT_EQ(db::testing::query_value(**save.lock().value(), "SELECT COUNT(*) FROM fm27_interest"), "1");

    // A new start is refused at once: the game no longer holds the read's day.
    auto again = gate.enter();
    ASSERT_TRUE(again);
    SweepRequest retry;
    retry.key = key;
    EXPECT_EQ(sweeper.start(std::move(retry), std::move(*again), save, live_evaluator(facts, false), hooks),
              Result<SweepStatus>(fail("sweep27.dateChanged")));
}

} // namespace
} // namespace tessary::sweep27::sweep_game_test
