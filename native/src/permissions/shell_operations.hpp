#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include "app/app_handle.hpp"
#include "core/result.hpp"
#include "permissions/page_permissions.hpp"
#include "platform/opener.hpp"
#include "updater/updater.hpp"
#include "json/value.hpp"

// The shell's own operations that the page calls ("plugin:window|minimize", "plugin:app|version", ...),
// each admitted by the page permissions before it runs.
namespace tessary::permissions {

// The window the page's window operations act on. Called on the thread that owns the window.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual void minimize() = 0;
    virtual void toggle_maximize() = 0;
    virtual bool is_maximized() = 0;
    virtual void close() = 0;
    // Moves the window with the pointer from the press that is under way.
    virtual void start_dragging() = 0;
    virtual void set_zoom(double factor) = 0;
};

struct ShellServices {
    const app::AppHandle* app = nullptr;
    // Absent in the browser mode, which has no window of its own.
    WindowControl* window = nullptr;
    std::shared_ptr<platform::Opener> opener;
    // Ends the program and starts it again; absent where the program cannot relaunch itself.
    std::function<void()> restart;
    // Checks for, downloads and installs updates; absent where the program offers none.
    std::shared_ptr<updater::Updater> updater;
};

class ShellOperations {
public:
    explicit ShellOperations(ShellServices services) : services_(std::move(services)) {}

    using Answer = std::function<void(Result<json::Value>)>;

    // Admits the operation for the caller, then runs it and hands over the answer as JSON or the one
    // error text: at once on the calling thread, except the updater's, whose network and file work runs
    // on the async runtime and answers from there.
    void call_async(std::string_view name, const json::Value& args, const Caller& caller,
                    Answer answer) const;
    // The same, waiting for the answer.
    Result<json::Value> call(std::string_view name, const json::Value& args, const Caller& caller) const;

private:
    Result<json::Value> run(std::string_view name, const json::Value& args) const;
    Result<json::Value> run_updater(std::string_view name, const json::Value& args) const;
    Result<json::Value> run_window(std::string_view operation) const;

    ShellServices services_;
    mutable std::atomic<std::uint32_t> next_listener_id_{1};
};

// "{name} is not available in this version of FM Tessary": an admitted operation with nothing behind it yet.
std::string not_available_text(std::string_view name);
// "{name} needs the desktop window; the browser mode has none".
std::string needs_window_text(std::string_view name);

} // namespace tessary::permissions
