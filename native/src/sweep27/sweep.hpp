#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/managed_states.hpp"
#include "core/result.hpp"
#include "db/queries/player_filter.hpp"
#include "interest27/interest_check.hpp"
#include "interest27/read_key.hpp"
#include "interest27/verdict.hpp"
#include "json/record.hpp"

// The background sweep: the transfer verdicts of every player matching a filter that has none of the
// current read, evaluated one after another on a thread of its own while the user works, each stored as
// soon as it is known. One sweep runs at a time, and while it runs it holds the program's one right to
// evaluate, so a check waits for it as it would for another check.
namespace tessary::sweep27 {

enum class SweepKind { Transfer, Loan, StaffReserves, StaffYouth };
enum class SweepState { Running, Done, Cancelled, Failed };

inline constexpr std::string_view ERROR_PREFIX = "sweep27.";
inline constexpr std::string_view CODE_BUSY = "busy";
inline constexpr std::string_view CODE_UNSUPPORTED_KIND = "unsupportedKind";
inline constexpr std::string_view PROGRESS_EVENT = "fm27-sweep-progress";
inline constexpr std::string_view THREAD_NAME = "fm27-sweep";
// How often a running sweep reports its counts besides its changes of state.
inline constexpr std::chrono::seconds PROGRESS_INTERVAL{2};

// "sweep27." followed by the code.
std::string sweep_error(std::string_view code);

// The record of one sweep, as the page sees it.
struct SweepStatus {
    std::uint64_t id = 0; // rises from one sweep of the program's run to the next
    SweepKind kind = SweepKind::Transfer;
    std::string scope; // the page's name for what was swept, as it gave it
    SweepState state = SweepState::Running;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool thorough_eligible = false;
    bool operator==(const SweepStatus&) const = default;
};

// A thorough sweep asks the players whose stored answer is unknown again, with the interpreter armed,
// which needs the running build's complete image facts. No compiled-in build's facts are complete yet, so
// no build is eligible: a thorough sweep finds nobody to ask.
bool thorough_eligible();

// What one sweep evaluates with. It is opened on the sweep's own thread and used only there.
class SweepEvaluator {
public:
    virtual ~SweepEvaluator() = default;
    // The verdict of the player whose record's stored address is `anchor`.
    virtual interest27::Verdict evaluate(const std::optional<std::uint64_t>& anchor) = 0;
    // Whether what the verdicts rest on still holds (the game, its day); an error ends the sweep failed.
    virtual VoidResult still_valid() = 0;
};
using OpenEvaluator = std::function<Result<std::unique_ptr<SweepEvaluator>>()>;

struct SweepRequest {
    SweepKind kind = SweepKind::Transfer;
    std::string scope;
    db::queries::PlayerFilter filter;
    bool thorough = false;
    interest27::ReadKey key; // the read the verdicts are stored under
};

struct SweepHooks {
    // Called with the record on every change of state, and about every PROGRESS_INTERVAL while it runs.
    std::function<void(const SweepStatus&)> report;
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
    // Stamps each stored verdict, in Unix milliseconds.
    std::function<std::int64_t()> now_ms = interest27::unix_now_ms;
};

class Sweeper {
public:
    Sweeper() = default;
    ~Sweeper();
    Sweeper(const Sweeper&) = delete;
    Sweeper& operator=(const Sweeper&) = delete;

    // Starts a sweep under the held ticket on a new thread named THREAD_NAME, which opens the evaluator,
    // lists the players matching the filter in its order that have no verdict of the read, and then
    // evaluates and stores them one by one. Answers the new record once the players are listed, or the
    // error that stopped the sweep before it began (no record is made then); "sweep27.busy" while another
    // sweep runs.
    Result<SweepStatus> start(SweepRequest request, interest27::EvaluationTicket ticket, app::SaveDb& save,
                              OpenEvaluator open, SweepHooks hooks);
    // The newest record, or nothing before the first sweep.
    std::optional<SweepStatus> status() const;
    // Stops the running sweep of that id between two players; any other id changes nothing.
    void cancel(std::uint64_t id);
    // Waits until the last sweep's thread has ended.
    void wait();
    // Cancels the running sweep and waits for its thread.
    void stop();

private:
    struct Run;
    void run(Run& run);
    void finish(SweepState state);

    std::mutex start_mutex_; // one start at a time; guards thread_
    std::thread thread_;
    mutable std::mutex mutex_;
    std::optional<SweepStatus> newest_;
    std::uint64_t last_id_ = 0;
    bool running_ = false;
    std::atomic<bool> cancel_{false};
};

// The program's one background sweep.
Sweeper& background_sweep();

} // namespace tessary::sweep27

template <> struct tessary::json::Enum<tessary::sweep27::SweepKind> {
    using SweepKind = tessary::sweep27::SweepKind;
    static constexpr std::array variants{
        variant(SweepKind::Transfer, "transfer"),
        variant(SweepKind::Loan, "loan"),
        variant(SweepKind::StaffReserves, "staffReserves"),
        variant(SweepKind::StaffYouth, "staffYouth"),
    };
};

template <> struct tessary::json::Enum<tessary::sweep27::SweepState> {
    using SweepState = tessary::sweep27::SweepState;
    static constexpr std::array variants{
        variant(SweepState::Running, "running"),
        variant(SweepState::Done, "done"),
        variant(SweepState::Cancelled, "cancelled"),
        variant(SweepState::Failed, "failed"),
    };
};

template <> struct tessary::json::Record<tessary::sweep27::SweepStatus> {
    using SweepStatus = tessary::sweep27::SweepStatus;
    static constexpr std::string_view name = "SweepStatus";
    static constexpr auto fields = std::tuple{
        field("id", &SweepStatus::id),
        field("kind", &SweepStatus::kind),
        field("scope", &SweepStatus::scope),
        field("state", &SweepStatus::state),
        field("done", &SweepStatus::done),
        field("total", &SweepStatus::total),
        field("thoroughEligible", &SweepStatus::thorough_eligible),
    };
};
