/*
 * Turns a failure of a web view process into a log line and, when the render process has ended,
 * into a reload or the large-save advisory. The failure_from functions translate what the engine
 * reports into a ProcessFailure, and on_process_failed acts on it. The reload count and the
 * teardown flag live in the shared watch record; its lock is held for the decision and released
 * before the reload or the advisory runs.
 */
#include "webview_watch/renderer_watch.hpp"

#include <fmt/format.h>

#include "logging/log.hpp"
#include "json/describe.hpp"

namespace tessary::webview_watch {

namespace {

// WebKitGTK's WebKitWebProcessTerminationReason values.
constexpr int WEBKIT_CRASHED = 0;
constexpr int WEBKIT_EXCEEDED_MEMORY_LIMIT = 1;
constexpr int WEBKIT_TERMINATED_BY_API = 2;

} // namespace

RendererWatch& renderer_watch() {
    static RendererWatch watch;
    return watch;
}

std::string_view verdict_name(WatchVerdict verdict) noexcept {
    return verdict == WatchVerdict::Dead ? "Dead" : "LargeSaveAdvisory";
}

std::string failure_line(const ProcessFailure& failure) {
    std::string exit_code = failure.exit_code ? fmt::format("Some({})", *failure.exit_code) : "None";
    std::string description =
        failure.description ? fmt::format("Some({})", json::debug_quote(*failure.description)) : "None";
    // A WebKitGTK crash reads "[webview-failed] kind=1 reason=3 exit_code=None desc=None".
    return fmt::format("[webview-failed] kind={} reason={} exit_code={} desc={}", failure.kind,
                       failure.reason, exit_code, description);
}

void on_process_failed(RendererWatch& watch, FailedWebView* sender, const ProcessFailure* failure,
                       const AdvisoryEmitter& emit_advisory) {
    if (!failure) {
        log::error(TARGET, "[webview-failed] (no event args)");
        return;
    }
    log::error(TARGET, "{}", failure_line(*failure));
    // The other kinds, among them an unresponsive page, end here with their log line.
    if (failure->kind != KIND_RENDER_PROCESS_EXITED) return;

    std::uint32_t count = 0;
    bool reloading = false;
    {
        // A poisoned lock still guards a whole record: the two fields are only ever set, never half-written.
        auto record = watch.lock_ignoring_poison();
        if (record->teardown) {
            log::info(TARGET,
                      "[webview-failed] renderer died during app teardown \u2014 skipping auto-reload ({})",
                      record->reload_count);
            return;
        }
        // The test and the increment share one lock, so two failures at once cannot both take the
        // last attempt. Counts 0, 1 and 2 lead to reloads logged as 1/3, 2/3 and 3/3; the fourth
        // failure finds 3 and goes on to the advisory.
        reloading = record->reload_count < RELOAD_CAP;
        if (reloading) ++record->reload_count;
        count = record->reload_count;
    }
    if (reloading) {
        // The attempt is already counted at this point, so a failure without a sender uses one up.
        if (!sender) return;
        sender->reload();
        log::info(TARGET, "[webview-failed] renderer died \u2014 auto-reload attempted ({}/{})", count,
                  RELOAD_CAP);
        return;
    }
    auto verdict = count >= RELOAD_CAP ? WatchVerdict::LargeSaveAdvisory : WatchVerdict::Dead;
    log::error(
        TARGET,
        "[webview-failed] reload cap reached ({}) \u2014 leaving renderer down; raising large-save advisory "
        "({})",
        count, verdict_name(verdict));
    if (verdict != WatchVerdict::LargeSaveAdvisory) return;
    // Nothing records that the advisory was raised, so a fifth failure raises it again.
    if (auto sent = emit_advisory(); !sent)
        log::error(TARGET, "[webview-failed] failed to emit large-save advisory: {}", sent.error());
}

ProcessFailure failure_from_webkit_termination(int webkit_reason) {
    ProcessFailure failure;
    failure.kind = KIND_RENDER_PROCESS_EXITED;
    switch (webkit_reason) {
    case WEBKIT_CRASHED:
        failure.reason = REASON_CRASHED;
        break;
    case WEBKIT_EXCEEDED_MEMORY_LIMIT:
        failure.reason = REASON_OUT_OF_MEMORY;
        break;
    case WEBKIT_TERMINATED_BY_API:
        failure.reason = REASON_TERMINATED;
        break;
    default:
        // A reason outside the three known ones still counts as an ended render process and is
        // reloaded like a crash.
        failure.reason = REASON_UNEXPECTED;
        break;
    }
    return failure;
}

ProcessFailure failure_from_unresponsive_renderer() {
    return ProcessFailure{KIND_RENDER_PROCESS_UNRESPONSIVE, REASON_UNRESPONSIVE, std::nullopt, std::nullopt};
}

} // namespace tessary::webview_watch
