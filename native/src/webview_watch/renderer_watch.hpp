#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/managed_state.hpp"
#include "core/result.hpp"

// The renderer-crash watch: every failure of the main web view's processes is logged; when the page's
// render process ends, the page is reloaded, at most three times in the life of the program, and
// after that the page's large-save warning is raised instead. Nothing is reloaded while the program
// is exiting.
namespace tessary::webview_watch {

inline constexpr std::string_view TARGET = "app_lib::webview_watch";
inline constexpr std::uint32_t RELOAD_CAP = 3;
inline constexpr std::string_view LARGE_SAVE_EVENT = "fmt:webview-large-save";

// Failure kinds and reasons, numbered as the log lines report them.
inline constexpr int KIND_BROWSER_PROCESS_EXITED = 0;
inline constexpr int KIND_RENDER_PROCESS_EXITED = 1;
inline constexpr int KIND_RENDER_PROCESS_UNRESPONSIVE = 2;
inline constexpr int REASON_UNEXPECTED = 0;
inline constexpr int REASON_UNRESPONSIVE = 1;
inline constexpr int REASON_TERMINATED = 2;
inline constexpr int REASON_CRASHED = 3;
inline constexpr int REASON_OUT_OF_MEMORY = 5;

struct WatchRecord {
    std::uint32_t reload_count = 0; // automatic reloads so far; never lowered
    bool teardown = false;          // set once exit is requested; never cleared
};
struct RendererWatch : app::Managed<WatchRecord> {};

// The program's one watch record.
RendererWatch& renderer_watch();

enum class WatchVerdict { Dead, LargeSaveAdvisory };
std::string_view verdict_name(WatchVerdict verdict) noexcept;

// One failure as the web view reports it; a detail it does not give is left at its fallback.
struct ProcessFailure {
    int kind = 0;
    int reason = 0;
    std::optional<int> exit_code;
    std::optional<std::string> description;
};

// The web view that raised the failure.
class FailedWebView {
public:
    virtual ~FailedWebView() = default;
    virtual void reload() = 0;
};

// Sends the large-save event (payload null) to every window.
using AdvisoryEmitter = std::function<VoidResult()>;

// Handles one failure event. The failure or the sender may be absent, as an engine may report them.
void on_process_failed(RendererWatch& watch, FailedWebView* sender, const ProcessFailure* failure,
                       const AdvisoryEmitter& emit_advisory);

// "[webview-failed] kind={} reason={} exit_code={} desc={}", optional details as Some(...) or None.
std::string failure_line(const ProcessFailure& failure);

// WebKitGTK's termination reasons (crashed, exceeded the memory limit, terminated by the program) as
// failures of the page's render process; WebKitGTK gives neither an exit code nor a description.
ProcessFailure failure_from_webkit_termination(int webkit_reason);
// A page that stopped answering: logged, never reloaded.
ProcessFailure failure_from_unresponsive_renderer();

} // namespace tessary::webview_watch
