/*
 * Connects the page's sweep commands with the program's one background sweeper. A start passes its
 * checks in order, takes the right to evaluate, reads the save's facts and hands request, ticket,
 * evaluator factory and report hook to the sweeper, which goes on with them on its own thread.
 * Status and cancel go straight to the sweeper. Refusals from the transfer verdicts are rewritten
 * to the sweep's prefix on the way out, so the page meets one family of codes for them.
 */
#include "sweep27/commands.hpp"

#include <optional>
#include <string>

#include "app/managed_states.hpp"
#include "db/queries/player_filter.hpp"
#include "db/queries/staff_filter.hpp"
#include "interest27/interest_check.hpp"
#include "interest27/live_evaluation.hpp"
#include "logging/log.hpp"
#include "json/encode.hpp"

namespace tessary::sweep27 {

namespace {
namespace commands {

constexpr std::string_view LOG_TARGET = "app_lib::sweep27";

// Fits a live evaluation to the interface the sweeper works with. It owns the evaluation and keeps
// the facts it was opened with, against which the day is checked again after each player.
class LiveSweepEvaluator final : public SweepEvaluator {
public:
    LiveSweepEvaluator(std::unique_ptr<interest27::LiveEvaluation> live, interest27::SaveFacts facts)
        : live_(std::move(live)), facts_(std::move(facts)) {}
    interest27::Verdict evaluate(const std::optional<std::uint64_t>& anchor) override {
        return live_->evaluate(anchor);
    }
    VoidResult still_valid() override {
        // Only success or failure counts here; the day itself is dropped.
        auto today = live_->still_today(facts_);
        if (!today) return fail(as_sweep_error(std::move(today).error()));
        return {};
    }

private:
    std::unique_ptr<interest27::LiveEvaluation> live_;
    interest27::SaveFacts facts_;
};

// Logs a refusal and returns the answer unchanged, so it can wrap the whole start at one place.
Result<SweepStatus> refused(std::string_view command, Result<SweepStatus> answer) {
    if (!answer) log::info(LOG_TARGET, "{}: REFUSED — {}", command, answer.error());
    return answer;
}

// The order of the checks decides which refusal the page gets when several apply: kind, open save,
// free ticket, then the save's facts. A return after the ticket was taken gives it up again, since
// the local variable owns it.
Result<SweepStatus> run_sweep_start(SweepKind kind, const std::optional<db::queries::PlayerFilter>& filter,
                                    bool thorough, bool experimental, std::string scope,
                                    const app::AppHandle& app, app::SaveDb& save) {
    if (kind != SweepKind::Transfer) return fail(sweep_error(CODE_UNSUPPORTED_KIND));
    {
        // The lock covers this test alone. The start below waits until the sweep's thread has
        // listed the players, which needs the same lock, so holding it that long would leave both
        // waiting for each other.
        auto guard = TRY(save.lock());
        if (!*guard) return fail(sweep_error(interest27::CODE_NO_SAVE));
    }
    auto ticket = interest27::interest_evaluations().enter();
    if (!ticket) return fail(sweep_error(CODE_BUSY));
    auto facts = interest27::save_facts(save);
    if (!facts) return fail(as_sweep_error(std::move(facts).error()));

    SweepRequest request;
    request.kind = kind;
    request.scope = std::move(scope);
    request.filter = filter.value_or(db::queries::PlayerFilter{});
    request.thorough = thorough;
    // Copied before the facts are moved into the evaluator below; the sweep stores its verdicts
    // under this key.
    request.key = facts->key;
    SweepHooks hooks;
    // Holds the event sink by reference and is called on the sweep's thread, so the sink must
    // outlive the sweep.
    hooks.report = [&events = app.events()](const SweepStatus& status) {
        events.emit(PROGRESS_EVENT, json::encode(status));
    };
    return background_sweep().start(std::move(request), std::move(*ticket), save,
                                    live_evaluator(std::move(*facts), experimental), std::move(hooks));
}

// The staff filter is accepted but not used, since only the transfer kind gets past the first
// check. A missing flag counts as false.
Result<SweepStatus> sweep_start(SweepKind kind, std::optional<db::queries::PlayerFilter> filter,
                                std::optional<db::queries::StaffFilter>, std::string scope,
                                std::optional<bool> experimental, std::optional<bool> thorough,
                                const app::AppHandle& app, app::SaveDb& save) {
    return refused("fm27_sweep_start",
                   run_sweep_start(kind, filter, thorough.value_or(false), experimental.value_or(false),
                                   std::move(scope), app, save));
}

std::optional<SweepStatus> sweep_status() {
    return background_sweep().status();
}

void sweep_cancel(std::uint64_t id) {
    background_sweep().cancel(id);
}

// How many players a thorough sweep would ask again: none while no build is eligible for it.
std::int64_t sweep_thorough_count(SweepKind, std::optional<db::queries::PlayerFilter>,
                                  std::optional<db::queries::StaffFilter>, const app::AppHandle&,
                                  app::SaveDb&) {
    return 0;
}

} // namespace commands
} // namespace

// Cuts the old prefix and puts the new one before the rest: "interest27.busy" becomes
// "sweep27.busy".
std::string as_sweep_error(std::string error) {
    if (error.starts_with(interest27::ERROR_PREFIX))
        return sweep_error(std::string_view(error).substr(interest27::ERROR_PREFIX.size()));
    return error;
}

OpenEvaluator live_evaluator(interest27::SaveFacts facts, bool experimental) {
    // Nothing is opened yet: the sweeper calls this on its own thread, so the lambda carries its
    // own copy of the facts.
    return [facts = std::move(facts), experimental]() -> Result<std::unique_ptr<SweepEvaluator>> {
        auto live = interest27::LiveEvaluation::open(facts, experimental);
        if (!live) return fail(as_sweep_error(std::move(live).error()));
        // The captured facts are const in here and are therefore copied into the evaluator, which
        // leaves the lambda fit for another call.
        return std::unique_ptr<SweepEvaluator>(
            std::make_unique<commands::LiveSweepEvaluator>(std::move(*live), facts));
    };
}

// The sweep's thread uses the save and the event sink by address, so it has to end before they are
// destroyed.
void stop_sweep_on_exit() {
    background_sweep().stop();
}

// The arguments are bound by position, so each list must follow its function's parameters; the
// quoted names are those of the command's arguments.
std::vector<app::Command> sweep_commands() {
    using app::arg;
    using app::state;
    using db::queries::PlayerFilter;
    using db::queries::StaffFilter;
    return {
        app::command<commands::sweep_start>(
            "fm27_sweep_start", app::Mode::Async, arg<SweepKind>("kind"),
            arg<std::optional<PlayerFilter>>("filter"), arg<std::optional<StaffFilter>>("staffFilter"),
            arg<std::string>("scope"), arg<std::optional<bool>>("experimental"),
            arg<std::optional<bool>>("thorough"), app::app_handle, state<app::SaveDb>("save")),
        app::command<commands::sweep_status>("fm27_sweep_status", app::Mode::Async),
        app::command<commands::sweep_cancel>("fm27_sweep_cancel", app::Mode::Async, arg<std::uint64_t>("id")),
        app::command<commands::sweep_thorough_count>(
            "fm27_sweep_thorough_count", app::Mode::Async, arg<SweepKind>("kind"),
            arg<std::optional<PlayerFilter>>("filter"), arg<std::optional<StaffFilter>>("staffFilter"),
            app::app_handle, state<app::SaveDb>("save")),
    };
}

} // namespace tessary::sweep27
