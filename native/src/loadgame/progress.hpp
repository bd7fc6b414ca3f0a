#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app/app_handle.hpp"
#include "json/record.hpp"

// Progress of a load as the page's loading screen sees it: "load-progress" events of a phase with a done
// and a total count. A phase that reports often is thinned to one event per 150 ms, except the event
// that completes it, so the page is not flooded while its bar still ends full.
namespace tessary::loadgame {

// The payload of the "load-progress" event.
struct LoadProgress {
    std::string phase;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const LoadProgress&) const = default;
};

inline constexpr std::string_view LOAD_PROGRESS_EVENT = "load-progress";

// The least time between two events of one phase, unless the later one completes the phase.
inline constexpr std::chrono::milliseconds PROGRESS_INTERVAL{150};

using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;

// The steady clock's now.
std::chrono::steady_clock::time_point steady_now();

// The load's progress context: where events go, and the time and phase of the last event sent.
class LoadProgressContext {
public:
    explicit LoadProgressContext(app::AppHandle app, ProgressClock clock = steady_now);

    // The time and phase of the last event sent, nothing before the first.
    std::optional<std::chrono::steady_clock::time_point> last_sent_at() const;
    std::optional<std::string> last_phase() const;

private:
    friend void emit_load_progress(LoadProgressContext& context, std::string_view phase, std::uint64_t done,
                                   std::uint64_t total);

    app::AppHandle app_;
    ProgressClock clock_;
    mutable std::mutex mutex_;
    std::optional<std::chrono::steady_clock::time_point> last_sent_at_;
    std::optional<std::string> last_phase_;
};

// Sends "load-progress" with the phase and counts, except when the phase is the one of the last event
// sent, done is below total and less than 150 ms have passed since that event. Never fails.
void emit_load_progress(LoadProgressContext& context, std::string_view phase, std::uint64_t done,
                        std::uint64_t total);

// The load's progress reporter handed to the full read: the application handle and the time of the last
// "load-progress" event, which starts one second before the emitter's creation, so the first step's event
// leaves at once. The read owns it and drops it at its
// end, so its time never flows back into the load's own context.
class ScanEmitter {
public:
    explicit ScanEmitter(app::AppHandle app, ProgressClock clock = steady_now);

    std::chrono::steady_clock::time_point last_sent_at() const noexcept { return last_sent_at_; }

    // Sends the event when it completes its phase or 150 ms have passed since the last one, recording
    // the time of sending; answers whether it was sent.
    bool emit(const LoadProgress& progress, bool completes_phase);

private:
    app::AppHandle app_;
    ProgressClock clock_;
    std::chrono::steady_clock::time_point last_sent_at_;
};

} // namespace tessary::loadgame

template <> struct tessary::json::Record<tessary::loadgame::LoadProgress> {
    using T = tessary::loadgame::LoadProgress;
    static constexpr std::string_view name = "LoadProgress";
    static constexpr auto fields =
        std::tuple{field("phase", &T::phase), field("done", &T::done), field("total", &T::total)};
};
