/*
 * Sends load-progress events and holds back those that follow too closely. emit_load_progress
 * keeps its last time and phase in a context guarded by a mutex, while ScanEmitter keeps only a
 * time of its own and takes no lock.
 */
#include "loadgame/progress.hpp"

#include <utility>

#include "json/encode.hpp"

namespace tessary::loadgame {

std::chrono::steady_clock::time_point steady_now() {
    return std::chrono::steady_clock::now();
}

LoadProgressContext::LoadProgressContext(app::AppHandle app, ProgressClock clock)
    : app_(std::move(app)), clock_(std::move(clock)) {}

std::optional<std::chrono::steady_clock::time_point> LoadProgressContext::last_sent_at() const {
    std::lock_guard lock(mutex_);
    return last_sent_at_;
}

std::optional<std::string> LoadProgressContext::last_phase() const {
    std::lock_guard lock(mutex_);
    return last_phase_;
}

void emit_load_progress(LoadProgressContext& context, std::string_view phase, std::uint64_t done,
                        std::uint64_t total) {
    // Sent under the lock, so that events leave in the order their times were recorded.
    std::lock_guard lock(context.mutex_);
    auto now = context.clock_();
    // An event is dropped only when all four conditions hold. After one sent at 1000 ms, 5 of 10
    // in the same phase is dropped at 1100 and sent at 1150. Dropping leaves the recorded time
    // alone, so steady reports cannot postpone the next event forever.
    if (context.last_phase_ == phase && done < total && context.last_sent_at_ &&
        now - *context.last_sent_at_ < PROGRESS_INTERVAL)
        return;
    context.last_sent_at_ = now;
    context.last_phase_ = std::string(phase);
    context.app_.emit(LOAD_PROGRESS_EVENT, json::encode(LoadProgress{std::string(phase), done, total}));
}

// The clock called here is the member, not the moved-from parameter, so clock_ must stay declared
// before last_sent_at_.
ScanEmitter::ScanEmitter(app::AppHandle app, ProgressClock clock)
    : app_(std::move(app)), clock_(std::move(clock)), last_sent_at_(clock_() - std::chrono::seconds(1)) {}

bool ScanEmitter::emit(const LoadProgress& progress, bool completes_phase) {
    auto now = clock_();
    // Unlike emit_load_progress, a change of phase alone does not let an event through.
    if (!completes_phase && now - last_sent_at_ < PROGRESS_INTERVAL) return false;
    last_sent_at_ = now;
    app_.emit(LOAD_PROGRESS_EVENT, json::encode(progress));
    return true;
}

} // namespace tessary::loadgame
