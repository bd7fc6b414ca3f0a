/*
 * Checks the players matching a filter, one run at a time, and stores each verdict as it is made.
 * EvaluationGate hands out a ticket whose lifetime is the run; gate and ticket share one state,
 * through which a cancel from elsewhere reaches the loop. check_matching_players lists the
 * candidates under the save's lock, evaluates the pending ones without it, and takes it again to
 * store each verdict and to count at the end.
 */
#include "interest27/interest_check.hpp"

#include <chrono>

#include "db/queries/player_query.hpp"
#include "interest27/session.hpp"
#include "interest27/stored_verdict.hpp"

namespace tessary::interest27 {

// The mutex guards held, last_run and running. cancel is atomic because the ticket reads it
// without taking the mutex.
struct EvaluationTicket::Shared {
    std::mutex mutex;
    bool held = false;
    std::uint64_t last_run = 0;
    std::uint64_t running = 0;
    std::atomic<bool> cancel{false};
};

namespace {
namespace check {

constexpr std::string_view ANCHOR_SQL = "SELECT anchor_addr FROM player WHERE uid = ?1";
// The page size the candidates are listed with, in the filter's order.
constexpr std::uint32_t LIST_PAGE = 5000;

// Lists the candidates of a check under the save's lock: the matching players in the filter's order, up to
// the cap, skipping those with a verdict of the read when `next`; and the number matching.
struct Candidates {
    std::vector<std::int64_t> uids;
    std::unordered_map<std::int64_t, std::optional<std::uint64_t>> anchors;
    std::int64_t matching = 0;
};

// Pages through the filter until the cap is full or the matches run out. With next, a page of 5000
// with 4200 stored verdicts adds at most 800 players and the search goes on; without it, stored
// players use up the cap too, though they are not evaluated again.
Result<Candidates> list_candidates(db::Connection& connection, const ReadKey& key,
                                   const db::queries::PlayerFilter& filter, bool next) {
    Candidates candidates;
    db::queries::PlayerFilter paged = filter;
    paged.limit = LIST_PAGE;
    paged.offset = 0;
    while (candidates.uids.size() < CHECK_CAP) {
        auto page = TRY(db::queries::query_players(connection, paged, false, nullptr));
        candidates.matching = page.total;
        std::vector<std::int64_t> uids;
        uids.reserve(page.rows.size());
        for (const auto& row : page.rows)
            uids.push_back(row.uid);
        auto stored = TRY(load_interest_verdict(connection, key, uids));
        for (std::int64_t uid : uids) {
            if (candidates.uids.size() == CHECK_CAP) break;
            if (next && stored.contains(uid)) continue;
            candidates.uids.push_back(uid);
            // Until the real anchors are loaded below, the map serves only as the set of players
            // without a verdict.
            if (!stored.contains(uid)) candidates.anchors.emplace(uid, std::nullopt);
        }
        // A short page is the last one. If the matches end exactly on a page boundary, one more
        // query returns an empty page and ends the loop here.
        if (page.rows.size() < LIST_PAGE) break;
        paged.offset += LIST_PAGE;
    }
    std::vector<std::int64_t> unchecked;
    for (const auto& [uid, anchor] : candidates.anchors)
        unchecked.push_back(uid);
    // Replaces the placeholders; a uid whose player row is missing drops out and is not evaluated.
    candidates.anchors = TRY(player_anchors(connection, unchecked));
    return candidates;
}

// How many of the players matching the filter have a verdict of the read.
Result<std::int64_t> count_checked(db::Connection& connection, const ReadKey& key,
                                   const db::queries::PlayerFilter& filter) {
    // Counts over all matches, not just this run's candidates, so verdicts of earlier runs are
    // included.
    auto matches = TRY(db::queries::matching_player_uids(connection, filter));
    std::vector<std::int64_t> uids;
    uids.reserve(matches.size());
    for (const auto& match : matches)
        uids.push_back(match.uid);
    auto stored = TRY(load_interest_verdict(connection, key, uids));
    return static_cast<std::int64_t>(stored.size());
}

} // namespace check
} // namespace

EvaluationTicket::EvaluationTicket(std::shared_ptr<Shared> shared, std::uint64_t run)
    : shared_(std::move(shared)), run_(run) {}

// Moving empties the other ticket's pointer, so its destructor returns early and the gate is freed
// once, by the ticket that now holds the run.
EvaluationTicket::EvaluationTicket(EvaluationTicket&& other) noexcept
    : shared_(std::move(other.shared_)), run_(other.run_) {}

EvaluationTicket::~EvaluationTicket() {
    if (!shared_) return;
    // The lock is released before shared_ itself is destroyed, since members outlive the
    // destructor's body; the mutex is still there to unlock.
    std::lock_guard lock(shared_->mutex);
    shared_->held = false;
    shared_->running = 0;
}

bool EvaluationTicket::cancelled() const noexcept {
    return shared_ && shared_->cancel.load();
}

EvaluationGate::EvaluationGate() : shared_(std::make_shared<EvaluationTicket::Shared>()) {}

std::optional<EvaluationTicket> EvaluationGate::enter() {
    std::lock_guard lock(shared_->mutex);
    if (shared_->held) return std::nullopt;
    shared_->held = true;
    // Clears a cancel left over from the run before, which would otherwise stop this one at its
    // first player.
    shared_->cancel = false;
    // Numbers start at 1, which leaves 0 to mean that nothing runs.
    shared_->running = ++shared_->last_run;
    return EvaluationTicket(shared_, shared_->running);
}

void EvaluationGate::cancel(std::uint64_t run) {
    std::lock_guard lock(shared_->mutex);
    // A late cancel must not hit the next run: while run 3 is held, cancel(2) changes nothing.
    if (shared_->held && shared_->running == run) shared_->cancel = true;
}

EvaluationGate& interest_evaluations() {
    static EvaluationGate gate;
    return gate;
}

// A uid without a player row gets no entry; a row whose anchor is null or not positive gets an
// entry holding nothing. Callers depend on the difference: the first is skipped, the second is
// still evaluated.
Result<std::unordered_map<std::int64_t, std::optional<std::uint64_t>>>
player_anchors(db::Connection& connection, std::span<const std::int64_t> uids) {
    std::unordered_map<std::int64_t, std::optional<std::uint64_t>> anchors;
    if (uids.empty()) return anchors;
    auto statement = TRY(connection.prepare_cached(check::ANCHOR_SQL));
    for (std::int64_t uid : uids) {
        TRY_VOID(statement.bind_all(uid));
        const bool found = TRY(statement.step());
        if (found) {
            auto anchor = statement.column_optional_int64(0);
            anchors.insert_or_assign(
                uid, anchor && *anchor > 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(*anchor))
                                           : std::nullopt);
        }
        statement.reset();
    }
    return anchors;
}

Result<InterestCheckResult>
check_matching_players(app::SaveDb& save, const ReadKey& key, const db::queries::PlayerFilter& filter,
                       bool next, const EvaluationTicket& ticket, const PlayerEvaluator& evaluate,
                       const CheckProgress& progress, const std::function<std::int64_t()>& now_ms) {
    InterestCheckResult result;
    result.run = ticket.run();
    check::Candidates candidates;
    {
        auto guard = TRY(save.lock());
        if (!*guard) return fail(interest_error(CODE_NO_SAVE));
        candidates = TRY(check::list_candidates(**guard, key, filter, next));
    }
    result.matching = candidates.matching;

    std::vector<std::int64_t> pending;
    // Walks the list rather than the map, which has no order, so players are evaluated in the
    // filter's order.
    for (std::int64_t uid : candidates.uids)
        if (candidates.anchors.contains(uid)) pending.push_back(uid);
    const std::uint64_t total = pending.size();
    std::uint64_t done = 0;
    // Sent even when nothing is pending, so each run that gets past the listing reports at least
    // once.
    progress(done, total);
    for (std::int64_t uid : pending) {
        // Cancelling takes effect between players; an evaluation under way is finished and stored
        // first.
        if (ticket.cancelled()) {
            result.cancelled = true;
            break;
        }
        const Verdict verdict = evaluate(candidates.anchors.at(uid));
        auto guard = TRY(save.lock());
        // The lock was free during the evaluation. If the save has gone or its read has changed,
        // the verdict belongs to the old read, so it is dropped and the run ends as cancelled.
        if (!*guard || current_read_key(**guard) != key) {
            result.cancelled = true;
            break;
        }
        TRY_VOID(store_interest_verdict(**guard, key, uid, verdict.verdict_class, verdict.reason, now_ms()));
        progress(++done, total);
    }

    auto guard = TRY(save.lock());
    if (!*guard) return fail(interest_error(CODE_NO_SAVE));
    // After a change of read the count is skipped, because the key no longer describes the save.
    if (current_read_key(**guard) == key) result.checked = TRY(check::count_checked(**guard, key, filter));
    return result;
}

std::int64_t unix_now_ms() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A system clock set before 1970 gives 0, not a negative time.
    return ms < 0 ? 0 : ms;
}

} // namespace tessary::interest27
