/*
 * Runs a sweep from its start to its last report. The starting thread hands everything over in a
 * shared run state and waits for one answer; the new thread opens the evaluator, lists the
 * players, answers, and then evaluates and stores player by player. One mutex guards the record
 * and the running flag that both sides read, another serializes starting and joining. The sweep's
 * thread never takes the second, so joining under it cannot lock up. However a sweep ends, the
 * ticket is given back before the end is announced.
 */
#include "sweep27/sweep.hpp"

#include <future>
#include <unordered_map>
#include <vector>

#include <pthread.h>

#include "db/queries/player_query.hpp"
#include "interest27/session.hpp"
#include "interest27/stored_verdict.hpp"
#include "logging/log.hpp"
#include "panic_log/panic_log.hpp"

namespace tessary::sweep27 {

namespace {
namespace sweep {

constexpr std::string_view LOG_TARGET = "app_lib::sweep27";
// The page size the players are listed with, in the filter's order.
constexpr std::uint32_t LIST_PAGE = db::queries::MAX_PAGE_SIZE;

// A player still to be evaluated. The anchor may be empty and is passed to the evaluator that way.
struct Pending {
    std::int64_t uid = 0;
    std::optional<std::uint64_t> anchor;
};

// The players matching the filter, in its order, without a verdict of the read, with their anchors.
Result<std::vector<Pending>> list_pending(db::Connection& connection, const interest27::ReadKey& key,
                                          const db::queries::PlayerFilter& filter) {
    std::vector<std::int64_t> unchecked;
    // A copy, so that the request's own limit and offset do not narrow the sweep to one page of
    // the list.
    db::queries::PlayerFilter paged = filter;
    paged.limit = LIST_PAGE;
    paged.offset = 0;
    for (;;) {
        auto page = TRY(db::queries::query_players(connection, paged, false, nullptr));
        std::vector<std::int64_t> uids;
        uids.reserve(page.rows.size());
        for (const auto& row : page.rows)
            uids.push_back(row.uid);
        auto stored = interest27::load_interest_verdict(connection, key, uids);
        if (!stored) return fail(std::move(stored).error());
        // Players with a stored verdict are left out, so a sweep started after a cancelled one on
        // the same read goes on with the rest.
        for (std::int64_t uid : uids)
            if (!stored->contains(uid)) unchecked.push_back(uid);
        // A page that is not full is the last. When the matches fill the pages exactly, one more
        // query returns no rows and ends the loop.
        if (page.rows.size() < LIST_PAGE) break;
        paged.offset += LIST_PAGE;
    }
    auto anchors = interest27::player_anchors(connection, unchecked);
    if (!anchors) return fail(std::move(anchors).error());
    std::vector<Pending> pending;
    pending.reserve(unchecked.size());
    // A player without an entry among the anchors is dropped and does not count in the total.
    for (std::int64_t uid : unchecked)
        if (auto found = anchors->find(uid); found != anchors->end()) pending.push_back({uid, found->second});
    return pending;
}

void name_this_thread() {
    panic_log::set_thread_name(std::string(THREAD_NAME));
    // Linux allows 15 bytes and the terminator here; a longer name would be refused.
    pthread_setname_np(pthread_self(), std::string(THREAD_NAME).c_str());
}

} // namespace sweep
} // namespace

std::string sweep_error(std::string_view code) {
    std::string text(ERROR_PREFIX);
    text += code;
    return text;
}

bool thorough_eligible() {
    return false;
}

// What the starting thread and the sweep's thread share. It holds the save by address, so the save
// must outlive the sweep.
struct Sweeper::Run {
    SweepRequest request;
    std::optional<interest27::EvaluationTicket> ticket;
    app::SaveDb* save = nullptr;
    OpenEvaluator open;
    SweepHooks hooks;
    std::promise<Result<SweepStatus>> opened;
    bool answered = false;

    void answer(Result<SweepStatus> result) {
        // A promise takes one value and throws on a second. This lets the failure path answer
        // without knowing whether the sweep had already begun.
        if (answered) return;
        answered = true;
        opened.set_value(std::move(result));
    }
};

// Destroying a std::thread that is still joinable ends the program, so the thread is joined first.
Sweeper::~Sweeper() {
    stop();
}

std::optional<SweepStatus> Sweeper::status() const {
    std::lock_guard lock(mutex_);
    return newest_;
}

void Sweeper::cancel(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    // Only raises a flag, which the loop reads before each player; the player in work is still
    // finished and stored.
    if (running_ && newest_ && newest_->id == id) cancel_ = true;
}

void Sweeper::wait() {
    std::lock_guard lock(start_mutex_);
    if (thread_.joinable()) thread_.join();
}

void Sweeper::stop() {
    std::lock_guard lock(start_mutex_);
    {
        // Released before the join: the sweep's thread needs this mutex to finish. For the same
        // reason a report hook must not call stop, wait or start, which would wait for the thread
        // it runs on.
        std::lock_guard state(mutex_);
        if (running_) cancel_ = true;
    }
    if (thread_.joinable()) thread_.join();
}

Result<SweepStatus> Sweeper::start(SweepRequest request, interest27::EvaluationTicket ticket,
                                   app::SaveDb& save, OpenEvaluator open, SweepHooks hooks) {
    std::lock_guard starting(start_mutex_);
    {
        std::lock_guard lock(mutex_);
        if (running_) return fail(sweep_error(CODE_BUSY));
    }
    // The previous sweep has ended its work; its thread is at most on its way out.
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard lock(mutex_);
        running_ = true;
        // Clears a request left from an earlier sweep, which would otherwise cancel this one
        // before its first player.
        cancel_ = false;
    }
    auto run_state = std::make_shared<Run>();
    run_state->request = std::move(request);
    run_state->ticket.emplace(std::move(ticket));
    run_state->save = &save;
    run_state->open = std::move(open);
    run_state->hooks = std::move(hooks);
    auto answer = run_state->opened.get_future();
    // The thread holds its own share of the run state, as it works on long after this method has
    // returned.
    thread_ = std::thread([this, run_state] {
        sweep::name_this_thread();
        const bool finished = panic_log::guard([this, &run_state] { run(*run_state); });
        if (!finished) {
            run_state->ticket.reset();
            finish(SweepState::Failed);
            // Without an answer here, a failure before the listing was done would leave the
            // starting thread waiting forever.
            run_state->answer(fail(sweep_error("failed")));
            if (auto ended = status()) run_state->hooks.report(*ended);
        }
    });
    return answer.get();
}

void Sweeper::finish(SweepState state) {
    std::lock_guard lock(mutex_);
    // An ended sweep keeps its state: if the last report throws after the sweep was marked Done,
    // the failure path gets here with running_ false and changes nothing.
    if (!running_) return;
    running_ = false;
    if (newest_ && newest_->state == SweepState::Running) newest_->state = state;
}

// Has two phases: up to the answer an error makes no record and goes back to the starter; after it
// an error ends the record as Failed.
void Sweeper::run(Run& run) {
    const SweepRequest& request = run.request;
    auto opened = run.open();
    std::vector<sweep::Pending> pending;
    Result<void> listed;
    // A thorough sweep lists nobody, so it begins with a total of 0 and ends as Done at once.
    if (opened && !request.thorough) {
        auto guard = run.save->lock();
        if (!guard) {
            listed = fail(std::move(guard).error());
        } else if (!**guard) {
            listed = fail(sweep_error(interest27::CODE_NO_SAVE));
        } else if (auto found = sweep::list_pending(***guard, request.key, request.filter); !found) {
            listed = fail(std::move(found).error());
        } else {
            pending = std::move(*found);
        }
    }
    if (!opened || !listed) {
        std::string error = opened ? listed.error() : opened.error();
        // Ticket and running flag are given up before the answer, so a caller who receives the
        // error can start again right away.
        run.ticket.reset();
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        run.answer(fail(std::move(error)));
        return;
    }
    auto& evaluator = **opened;

    SweepStatus record;
    {
        std::lock_guard lock(mutex_);
        // The id is raised only here, so a sweep that was refused uses up none; the first record
        // has id 1.
        record = SweepStatus{++last_id_, request.kind,   request.scope,      SweepState::Running,
                             0,          pending.size(), thorough_eligible()};
        newest_ = record;
    }
    log::info(sweep::LOG_TARGET, "fm27_sweep: sweep {} of {} players started{}", record.id, record.total,
              request.thorough ? " (thorough)" : "");
    run.answer(record);
    run.hooks.report(record);

    SweepState end = SweepState::Done;
    std::string why;
    auto last_report = run.hooks.clock();
    for (const auto& player : pending) {
        if (cancel_) {
            end = SweepState::Cancelled;
            break;
        }
        const interest27::Verdict verdict = evaluator.evaluate(player.anchor);
        // Asked after the evaluation and before the store, so a verdict worked out while the game
        // moved on is not kept.
        if (auto valid = evaluator.still_valid(); !valid) {
            end = SweepState::Failed;
            why = valid.error();
            break;
        }
        {
            // Locked for each player anew and not during the evaluation, which leaves the save
            // free for other work in between. The read is compared under the same lock as the
            // store, so it cannot change between the two.
            auto guard = run.save->lock();
            if (!guard || !**guard || interest27::current_read_key(***guard) != request.key) {
                end = SweepState::Failed;
                why = "the save's read changed";
                break;
            }
            auto stored = interest27::store_interest_verdict(
                ***guard, request.key, player.uid, verdict.verdict_class, verdict.reason, run.hooks.now_ms());
            if (!stored) {
                end = SweepState::Failed;
                why = stored.error();
                break;
            }
        }
        {
            // The count is raised in the shared record and copied out, so the report below runs
            // without the lock and its hook may ask for the status.
            std::lock_guard lock(mutex_);
            record = *newest_;
            record.done = ++newest_->done;
        }
        // Looked at only after a stored player. With the last report at 0 s and players done at
        // 1.5 s and 3.2 s, the second one reports, and the next report is due from 5.2 s on.
        if (const auto now = run.hooks.clock(); now - last_report >= PROGRESS_INTERVAL) {
            last_report = now;
            run.hooks.report(record);
        }
    }

    // The evaluator closes while the ticket is still held, so the next holder does not overlap
    // with it. The final report comes last, when a new sweep can already be accepted.
    opened->reset();
    run.ticket.reset();
    finish(end);
    // Still this sweep's record: a new start joins this thread before it can replace it.
    const SweepStatus ended = *status();
    if (end == SweepState::Failed)
        log::info(sweep::LOG_TARGET, "fm27_sweep: sweep {} failed after {} of {}: {}", ended.id, ended.done,
                  ended.total, why);
    else
        log::info(sweep::LOG_TARGET, "fm27_sweep: sweep {} {} after {} of {}", ended.id,
                  json::variant_name(ended.state), ended.done, ended.total);
    run.hooks.report(ended);
}

Sweeper& background_sweep() {
    // Created on first use and destroyed at program exit, where its destructor stops a sweep still
    // running.
    static Sweeper sweeper;
    return sweeper;
}

} // namespace tessary::sweep27
