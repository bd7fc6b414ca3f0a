/*
 * Answers the page's commands about FM27 transfer interest and binds them to their names and
 * arguments. Verdicts already stored for the current read are taken from the save; new ones need
 * the facts of the save, an opened LiveEvaluation and a ticket of the one evaluation gate, which
 * the player command and the filter check share. The save's lock is held for short database steps
 * and let go while a player is evaluated, so the save's read key is compared again before a
 * verdict is stored.
 */
#include "interest27/commands.hpp"

#include <optional>
#include <vector>

#include "app/managed_states.hpp"
#include "db/queries/player_filter.hpp"
#include "interest27/interest_check.hpp"
#include "interest27/live_evaluation.hpp"
#include "interest27/production.hpp"
#include "interest27/session.hpp"
#include "interest27/stored_verdict.hpp"
#include "logging/log.hpp"
#include "json/value.hpp"

namespace tessary::interest27 {

namespace {
namespace commands {

constexpr std::string_view LOG_TARGET = "app_lib::interest27";

// A refusal of the commands that reach the game, logged with the code the page receives.
template <class T> Result<T> logged(std::string_view command, Result<T> answer) {
    // Only a refusal is logged; the answer goes back unchanged either way, so a command can be
    // wrapped without altering what the page receives.
    if (!answer) log::info(LOG_TARGET, "{}: REFUSED — {}", command, answer.error());
    return answer;
}

json::Value verdict_value(std::int64_t uid, std::string_view verdict_class,
                          const std::optional<std::string_view>& reason) {
    json::Value item = json::Value::object();
    item["uid"] = uid;
    item["class"] = verdict_class;
    // The key is written as null when there is no reason, so each item carries the same three
    // keys.
    item["reason"] = reason ? json::Value(*reason) : json::Value(nullptr);
    return item;
}

Result<json::Value> run_interest_support(std::optional<bool> experimental, app::SaveDb& save) {
    const auto facts = TRY(save_facts(save));
    const auto session = TRY(open_game_session(facts, experimental.value_or(false)));
    json::Value answer = json::Value::object();
    answer["build"] = session.profile->label;
    answer["experimental"] = session.profile->needs_experimental;
    // A failure of save_facts or open_game_session has already returned as an error, so an answer
    // that gets this far always says true.
    answer["enabled"] = true;
    return answer;
}

Result<json::Value> interest_support(std::optional<bool> experimental, app::SaveDb& save) {
    return logged("fm27_interest_support", run_interest_support(experimental, save));
}

// Works in three passes: stored verdicts are loaded under the lock, missing ones are evaluated if
// full is set, and the answer is put together in the order asked. A player with neither kind of
// verdict is left out: asked for 5, 7 and 9, with 5 stored, 7 evaluated and 9 without a player
// row, the answer holds 5 and 7. The page must therefore match items by uid, not by position.
Result<json::Value> interest_verdicts(std::vector<std::uint32_t> asked, bool full,
                                      std::optional<bool> experimental, app::SaveDb& save) {
    std::vector<std::int64_t> uids;
    for (std::uint32_t uid : asked) {
        // Uids beyond the limit are dropped without an error, so a longer list gets a partial
        // answer.
        if (uids.size() == MAX_VERDICT_UIDS) break;
        uids.push_back(uid);
    }
    std::optional<ReadKey> key;
    std::unordered_map<std::int64_t, StoredVerdict> stored;
    std::unordered_map<std::int64_t, std::optional<std::uint64_t>> anchors;
    {
        auto guard = TRY(save.lock());
        if (!*guard) return fail(interest_error(CODE_NO_SAVE));
        key = current_read_key(**guard);
        // A save without a read key has nothing a verdict could belong to; that is an empty
        // answer, not a refusal.
        if (!key) return json::Value::array();
        stored = TRY(load_interest_verdict(**guard, *key, uids));
        std::vector<std::int64_t> missing;
        for (std::int64_t uid : uids)
            if (!stored.contains(uid)) missing.push_back(uid);
        // Without full the map stays empty, which skips the whole evaluation below, so the game is
        // not opened just to show stored verdicts.
        if (full) anchors = TRY(player_anchors(**guard, missing));
    }

    std::unordered_map<std::int64_t, Verdict> evaluated;
    if (!anchors.empty()) {
        // When another evaluation holds the gate this one is skipped and the stored verdicts are
        // still answered, whereas the check refuses with CODE_BUSY. The ticket lives to the end of
        // this block.
        if (auto ticket = interest_evaluations().enter()) {
            const auto facts = TRY(save_facts(save));
            auto live = TRY(LiveEvaluation::open(facts, experimental.value_or(false)));
            for (std::int64_t uid : uids) {
                auto anchor = anchors.find(uid);
                // A uid without an anchor entry is already stored or has no player row. The second
                // test keeps a uid asked twice from being evaluated twice.
                if (anchor == anchors.end() || evaluated.contains(uid)) continue;
                const Verdict verdict = live->evaluate(anchor->second);
                auto guard = TRY(save.lock());
                // The save was unlocked during the evaluation and may have been closed or read
                // anew. The verdict just made is then dropped, while those stored before it stay
                // in the answer.
                if (!*guard || current_read_key(**guard) != facts.key) break;
                TRY_VOID(store_interest_verdict(**guard, facts.key, uid, verdict.verdict_class,
                                                verdict.reason, unix_now_ms()));
                evaluated.emplace(uid, verdict);
            }
        }
    }

    json::Value answer = json::Value::array();
    for (std::int64_t uid : uids) {
        if (auto found = stored.find(uid); found != stored.end()) {
            const auto& reason = found->second.reason;
            answer.push_back(verdict_value(uid, found->second.verdict_class,
                                           reason ? std::optional<std::string_view>(*reason) : std::nullopt));
        } else if (auto made = evaluated.find(uid); made != evaluated.end()) {
            answer.push_back(verdict_value(uid, made->second.verdict_class, made->second.reason));
        }
    }
    return answer;
}

Result<InterestCheckResult> run_interest_check(const db::queries::PlayerFilter& filter,
                                               std::optional<bool> experimental, std::optional<bool> next,
                                               const app::Window& window, app::SaveDb& save) {
    {
        // Looked at before the gate, so a missing save is reported as such even while another run
        // is busy. The block lets the lock go before the slow work starts.
        auto guard = TRY(save.lock());
        if (!*guard) return fail(interest_error(CODE_NO_SAVE));
    }
    // Held until the function returns; an early return through TRY also destroys the ticket and
    // frees the gate.
    auto ticket = interest_evaluations().enter();
    if (!ticket) return fail(interest_error(CODE_BUSY));
    const auto facts = TRY(save_facts(save));
    auto live = TRY(LiveEvaluation::open(facts, experimental.value_or(false)));
    const std::uint64_t run = ticket->run();
    // Each event carries the run number, which is what fm27_interest_cancel needs; the first one
    // is sent before any player is evaluated.
    auto progress = [&window, run](std::uint64_t done, std::uint64_t total) {
        nlohmann::ordered_json payload = nlohmann::ordered_json::object();
        payload["run"] = run;
        payload["done"] = done;
        payload["total"] = total;
        window.emit(PROGRESS_EVENT, payload);
    };
    auto evaluate = [&live](const std::optional<std::uint64_t>& anchor) { return live->evaluate(anchor); };
    auto result = TRY(check_matching_players(save, facts.key, filter, next.value_or(false), *ticket, evaluate,
                                             progress, unix_now_ms));
    log::info(LOG_TARGET, "fm27_interest_check: run {} checked {} of {} matching{}", result.run,
              result.checked, result.matching, result.cancelled ? " (cancelled)" : "");
    return result;
}

Result<InterestCheckResult> interest_check(db::queries::PlayerFilter filter, std::optional<bool> experimental,
                                           std::optional<bool> next, const app::Window& window,
                                           app::SaveDb& save) {
    return logged("fm27_interest_check", run_interest_check(filter, experimental, next, window, save));
}

// Only asks for the stop and returns at once; the check itself ends later and answers with its
// cancelled mark.
void interest_cancel(std::uint64_t run) {
    interest_evaluations().cancel(run);
}

// Needs the save's lock but no ticket, so a busy gate does not refuse it.
VoidResult interest_clear(app::SaveDb& save) {
    auto guard = TRY(save.lock());
    if (!*guard) return fail(interest_error(CODE_NO_SAVE));
    return clear_interest_verdicts(**guard);
}

} // namespace commands
} // namespace

// The arguments of each entry stand in the order of its function's parameters; a change to one has
// to be made in the other.
std::vector<app::Command> interest_commands() {
    using app::arg;
    using app::state;
    return {
        app::command<commands::interest_verdicts>(
            "fm27_interest", app::Mode::Async, arg<std::vector<std::uint32_t>>("uids"), arg<bool>("full"),
            arg<std::optional<bool>>("experimental"), state<app::SaveDb>("save")),
        app::command<commands::interest_check>(
            "fm27_interest_check", app::Mode::Async, arg<db::queries::PlayerFilter>("filter"),
            arg<std::optional<bool>>("experimental"), arg<std::optional<bool>>("next"), app::calling_window,
            state<app::SaveDb>("save")),
        app::command<commands::interest_cancel>("fm27_interest_cancel", app::Mode::Async,
                                                arg<std::uint64_t>("run")),
        app::command<commands::interest_clear>("fm27_interest_clear", app::Mode::Async,
                                               state<app::SaveDb>("save")),
        app::command<commands::interest_support>("fm27_interest_support", app::Mode::Async,
                                                 arg<std::optional<bool>>("experimental"),
                                                 state<app::SaveDb>("save")),
    };
}

} // namespace tessary::interest27
