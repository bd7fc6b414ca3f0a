#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "app/managed_states.hpp"
#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/queries/player_filter.hpp"
#include "interest27/read_key.hpp"
#include "interest27/verdict.hpp"
#include "json/record.hpp"

// Evaluating and storing transfer verdicts for many players: one evaluation at a time in the whole program
// (a second is refused as busy), each under a run id that rises from one run to the next and that a cancel
// names; the check of the players matching a filter, in the filter's order, at most CHECK_CAP a call.
namespace tessary::interest27 {

// The most players one check evaluates.
inline constexpr std::uint32_t CHECK_CAP = 300;
// The most uids one answer of stored and evaluated verdicts covers; the rest of a longer list are left out.
inline constexpr std::size_t MAX_VERDICT_UIDS = 50;

// The right to evaluate, held for the whole of one evaluation.
class EvaluationTicket {
public:
    EvaluationTicket(EvaluationTicket&&) noexcept;
    EvaluationTicket& operator=(EvaluationTicket&&) = delete;
    ~EvaluationTicket();

    std::uint64_t run() const noexcept { return run_; }
    // Whether a cancel has named this run since it began.
    bool cancelled() const noexcept;

private:
    friend class EvaluationGate;
    struct Shared;
    EvaluationTicket(std::shared_ptr<Shared> shared, std::uint64_t run);
    std::shared_ptr<Shared> shared_;
    std::uint64_t run_ = 0;
};

class EvaluationGate {
public:
    EvaluationGate();
    // The ticket of a new run, or nothing while another run holds one.
    std::optional<EvaluationTicket> enter();
    // Stops the run of that id between two players; any other id changes nothing.
    void cancel(std::uint64_t run);

private:
    std::shared_ptr<EvaluationTicket::Shared> shared_;
};

// The program's one gate of transfer evaluations.
EvaluationGate& interest_evaluations();

// A player the verdicts can be asked for: his uid and the stored game address of his record, when the
// last full read stored one.
struct PlayerAnchor {
    std::int64_t uid = 0;
    std::optional<std::uint64_t> anchor;
};

// The players of the save among `uids`, by uid (a uid that is no player is missing).
Result<std::unordered_map<std::int64_t, std::optional<std::uint64_t>>>
player_anchors(db::Connection& connection, std::span<const std::int64_t> uids);

// The verdict of one player from his stored anchor.
using PlayerEvaluator = std::function<Verdict(const std::optional<std::uint64_t>& anchor)>;

struct InterestCheckResult {
    std::uint64_t run = 0;
    std::int64_t matching = 0; // players matching the filter
    std::int64_t checked = 0;  // of them, those with a verdict of the read
    std::uint32_t cap = CHECK_CAP;
    bool cancelled = false;
    bool operator==(const InterestCheckResult&) const = default;
};

// Called with the players evaluated so far and the number the check will evaluate.
using CheckProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Checks the players matching `filter` under `key`: without `next` the first CHECK_CAP matches in the
// filter's order, evaluating those without a verdict of the read; with `next` the first CHECK_CAP matches
// without one. Each verdict is stored as soon as it is known; the save is locked only to list and to
// store, and a change of the read key under the check ends it as cancelled. `now_ms` stamps each verdict.
Result<InterestCheckResult>
check_matching_players(app::SaveDb& save, const ReadKey& key, const db::queries::PlayerFilter& filter,
                       bool next, const EvaluationTicket& ticket, const PlayerEvaluator& evaluate,
                       const CheckProgress& progress, const std::function<std::int64_t()>& now_ms);

// Wall-clock Unix milliseconds.
std::int64_t unix_now_ms();

} // namespace tessary::interest27

template <> struct tessary::json::Record<tessary::interest27::InterestCheckResult> {
    static constexpr std::string_view name = "InterestCheckResult";
    static constexpr auto fields = std::tuple{
        field("run", &tessary::interest27::InterestCheckResult::run),
        field("matching", &tessary::interest27::InterestCheckResult::matching),
        field("checked", &tessary::interest27::InterestCheckResult::checked),
        field("cap", &tessary::interest27::InterestCheckResult::cap),
        field("cancelled", &tessary::interest27::InterestCheckResult::cancelled),
    };
};
