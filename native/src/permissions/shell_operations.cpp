/*
 * Takes a call from the page by its full name, has the page permissions admit it, and turns it
 * into work on the app handle, the window, the opener or the updater. call_async is the one gate:
 * with an updater present it sends updater operations to run_updater on a runtime thread, and the
 * rest through run on the caller's thread, which hands window operations on to run_window. call
 * wraps it and waits. An answer is a JSON value, null where there is nothing to tell, or one error
 * text.
 */
#include "permissions/shell_operations.hpp"

#include <future>

#include <nlohmann/json.hpp>

#include "app/command.hpp"
#include "app/events.hpp"
#include "panic_log/panic_log.hpp"

#include "app/identity.hpp"
#include "logging/log.hpp"

namespace tessary::permissions {

namespace {

constexpr std::string_view OPENER_LOG_TARGET = "app_lib::opener";

// The page's names for the folders it may ask for (its BaseDirectory numbers).
constexpr int APP_DATA = 14;
constexpr int APP_LOCAL_DATA = 15;
constexpr int APP_CACHE = 16;
constexpr int APP_LOG = 17;

// The page's log levels, 1 (trace) to 5 (error).
log::Level page_log_level(int level) {
    switch (level) {
    case 1:
        return log::Level::Trace;
    case 2:
        return log::Level::Debug;
    case 4:
        return log::Level::Warn;
    case 5:
        return log::Level::Error;
    default:
        // Level 3 and numbers outside 1 to 5 land here, so an odd level still gets its message
        // logged.
        return log::Level::Info;
    }
}

// Tests in this order because a key can be looked up only in an object that holds it. An empty
// string passes.
Result<std::string> text_arg(std::string_view name, const json::Value& args, const char* key) {
    if (!args.is_object() || !args.contains(key) || !args[key].is_string())
        return fail(fmt::format("invalid args `{}` for command `{}`: missing or not a string", key, name));
    return args[key].get<std::string>();
}

// Expects a name that begins with the prefix, which is cut off by length alone; admit therefore
// goes first. "plugin:window|minimize" gives "window" and "minimize"; without a bar the operation
// is empty. Both views point into name and end with it.
std::pair<std::string_view, std::string_view> split_name(std::string_view name) {
    auto rest = name.substr(SHELL_OPERATION_PREFIX.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos) return {rest, {}};
    return {rest.substr(0, bar), rest.substr(bar + 1)};
}

} // namespace

std::string not_available_text(std::string_view name) {
    return fmt::format("{} is not available in this version of FM Tessary", name);
}

std::string needs_window_text(std::string_view name) {
    return fmt::format("{} needs the desktop window; the browser mode has none", name);
}

// The updater's job may outlive this call, so it holds copies of name and args, but only a bare
// this: the object must stay alive until the job has answered.
void ShellOperations::call_async(std::string_view name, const json::Value& args, const Caller& caller,
                                 Answer answer) const {
    if (auto admitted = admit(name, caller); !admitted) return answer(fail(admitted.error()));
    // Without an updater its operations go to run as well, where no branch takes them and the
    // answer is that they are not available.
    if (split_name(name).first != "updater" || !services_.updater) return answer(run(name, args));
    // The updater's steps wait on the network and the disk: never on the caller's (the window's) thread.
    services_.app->runtime().spawn_blocking(
        [this, name = std::string(name), args = args, answer = std::move(answer)] {
            // Set before the work starts: if run_updater is cut short the assignment never
            // happens, and this text is what the page gets instead of no answer.
            Result<json::Value> result = fail(fmt::format("{} panicked; see the application log", name));
            panic_log::guard([&] { result = run_updater(name, args); });
            answer(std::move(result));
        });
}

Result<json::Value> ShellOperations::call(std::string_view name, const json::Value& args,
                                          const Caller& caller) const {
    // The callback refers to this promise in the current frame, and get holds the frame until the
    // answer is set. For an updater operation that lasts as long as its network and disk work,
    // with the calling thread blocked throughout.
    std::promise<Result<json::Value>> answered;
    auto future = answered.get_future();
    call_async(name, args, caller,
               [&answered](Result<json::Value> result) { answered.set_value(std::move(result)); });
    return future.get();
}

// Dereferences the updater untested; call_async comes here only when there is one. A check answers
// with the update found or null, and the other operations name an update by its rid.
Result<json::Value> ShellOperations::run_updater(std::string_view name, const json::Value& args) const {
    auto [plugin, operation] = split_name(name);
    updater::Updater& updater = *services_.updater;
    if (operation == "check") {
        // Stays empty when the timeout is absent or null. Zero is accepted; a negative number or a
        // fraction is refused.
        std::optional<std::chrono::milliseconds> timeout;
        if (args.is_object() && args.contains("timeout") && !args["timeout"].is_null()) {
            if (!args["timeout"].is_number_integer() || args["timeout"].get<std::int64_t>() < 0)
                return fail(fmt::format(
                    "invalid args `timeout` for command `{}`: not a whole number of milliseconds", name));
            timeout = std::chrono::milliseconds(args["timeout"].get<std::int64_t>());
        }
        auto found = TRY(updater.check(timeout));
        return found ? updater::to_json(*found) : json::Value(nullptr);
    }
    // The range is tested on 64 bits before the value is narrowed: 4294967296 would otherwise wrap
    // to 0 and name a different update. The test also precedes the operation's name, so an unknown
    // operation without a rid gets the rid error.
    if (!args.is_object() || !args.contains("rid") || !args["rid"].is_number_integer() ||
        args["rid"].get<std::int64_t>() < 0 || args["rid"].get<std::int64_t>() > UINT32_MAX)
        return fail(fmt::format("invalid args `rid` for command `{}`: missing or not an update id", name));
    auto rid = args["rid"].get<std::uint32_t>();
    if (operation == "download" || operation == "download_and_install") {
        auto reference = text_arg(name, args, "onEvent");
        if (!reference) return fail(reference.error());
        auto id = app::parse_channel_reference(*reference);
        if (!id) return fail(fmt::format("invalid args `onEvent` for command `{}`: {}", name, id.error()));
        // Lives in this frame and is captured by reference, so progress messages can be sent only
        // while download is running.
        app::Channel channel(*id, services_.app->events());
        TRY_VOID(updater.download(rid, [&channel](const json::Value& message) { channel.send(message); }));
        // A plain download ends here; download_and_install goes on to the install below, which a
        // failed download never reaches.
        if (operation == "download") return json::Value(nullptr);
    } else if (operation != "install") {
        return fail(not_available_text(name));
    }
    TRY_VOID(updater.install(rid));
    return json::Value(nullptr);
}

// Compares plugin first, then operation. A name that no branch takes falls through to the last
// line, so an admitted operation without a handler still gets an error.
Result<json::Value> ShellOperations::run(std::string_view name, const json::Value& args) const {
    auto [plugin, operation] = split_name(name);
    const app::AppHandle& app = *services_.app;

    if (plugin == "app") {
        if (operation == "version") return json::Value(std::string(app::VERSION));
        if (operation == "name") return json::Value(std::string(app::PRODUCT_NAME));
        if (operation == "identifier") return json::Value(std::string(app::IDENTIFIER));
        return fail(not_available_text(name));
    }
    if (plugin == "event") {
        // The page's transport keeps its own listeners: every event reaches it, so a listen needs no
        // record here, only an id the page can later hand back.
        if (operation == "listen") return json::Value(next_listener_id_.fetch_add(1));
        // No listener was recorded, so there is nothing to look up and the id is not even read.
        if (operation == "unlisten") return json::Value(nullptr);
        return fail(not_available_text(name));
    }
    if (plugin == "log" && operation == "log") {
        auto message = TRY(text_arg(name, args, "message"));
        // A missing or non-integer level counts as 3, which page_log_level turns into Info.
        int level =
            args.contains("level") && args["level"].is_number_integer() ? args["level"].get<int>() : 3;
        std::string target = "webview";
        if (args.contains("location") && args["location"].is_string() && !args["location"].empty())
            target = args["location"].get<std::string>();
        log::write(page_log_level(level), target, message);
        return json::Value(nullptr);
    }
    if (plugin == "path" && operation == "resolve_directory") {
        if (!args.contains("directory") || !args["directory"].is_number_integer())
            return fail(
                fmt::format("invalid args `directory` for command `{}`: missing or not an integer", name));
        // The lambda lets each case return a folder or an error as one Result, tested once below.
        auto folder = [&]() -> Result<std::filesystem::path> {
            switch (args["directory"].get<int>()) {
            // Numbers 14 and 15 give the same folder, since this platform keeps a single data
            // home.
            case APP_DATA:
            case APP_LOCAL_DATA:
                return app.app_data_dir();
            case APP_CACHE:
                return app.app_cache_dir();
            case APP_LOG:
                return app.app_log_dir();
            default:
                return fail("unknown path");
            }
        }();
        if (!folder) return fail(folder.error());
        auto path = *folder;
        if (args.contains("path") && args["path"].is_string() && !args["path"].empty())
            path /= args["path"].get<std::string>();
        return json::Value(path.string());
    }
    if (plugin == "opener" && (operation == "open_url" || operation == "open_path")) {
        // Chooses both the argument to read and the scope check to apply.
        bool url = operation == "open_url";
        auto target = TRY(text_arg(name, args, url ? "url" : "path"));
        // Gathers the ways to fail after the argument is read, so that one place below logs them
        // all. The scope check precedes the opener test: a target out of scope gets its own
        // refusal even where there is no opener.
        auto opened = [&]() -> VoidResult {
            if (url) {
                TRY_VOID(check_open_url(target));
            } else {
                auto log_dir = app.app_log_dir();
                TRY_VOID(check_open_path(target, log_dir ? *log_dir : std::filesystem::path()));
            }
            if (!services_.opener) return fail(not_available_text(name));
            return services_.opener->open(target);
        }();
        if (!opened) {
            log::warn(OPENER_LOG_TARGET, "{} refused: {}", name, opened.error());
            return fail(opened.error());
        }
        return json::Value(nullptr);
    }
    if (plugin == "process" && operation == "restart") {
        if (!services_.restart) return fail(needs_window_text(name));
        // Ends the program, so the null below may never reach the page.
        services_.restart();
        return json::Value(nullptr);
    }
    if (plugin == "window") return run_window(name);
    if (plugin == "webview" && operation == "set_webview_zoom") {
        if (!services_.window) return fail(needs_window_text(name));
        // Written as "not greater than zero" so that a NaN, which fails every comparison, is
        // refused along with zero and negative factors.
        if (!args.contains("value") || !args["value"].is_number() || !(args["value"].get<double>() > 0))
            return fail(fmt::format("invalid args `value` for command `{}`: not a positive number", name));
        services_.window->set_zoom(args["value"].get<double>());
        return json::Value(nullptr);
    }
    // For the remaining webview operations a missing window is reported ahead of a missing
    // handler.
    if (plugin == "webview" && !services_.window) return fail(needs_window_text(name));
    return fail(not_available_text(name));
}

// Acts on the window directly, so the caller must be on the thread that owns it. The window is
// tested before the operation, so without one even an unknown operation gets the window error.
Result<json::Value> ShellOperations::run_window(std::string_view name) const {
    WindowControl* window = services_.window;
    if (!window) return fail(needs_window_text(name));
    auto [plugin, operation] = split_name(name);
    if (operation == "minimize") {
        window->minimize();
    } else if (operation == "toggle_maximize" || operation == "internal_toggle_maximize") {
        window->toggle_maximize();
    } else if (operation == "maximize") {
        // WindowControl offers only a toggle, so the state is read first; toggling a window that
        // is already maximized would restore it.
        if (!window->is_maximized()) window->toggle_maximize();
    } else if (operation == "unmaximize") {
        if (window->is_maximized()) window->toggle_maximize();
    } else if (operation == "is_maximized") {
        return json::Value(window->is_maximized());
    } else if (operation == "close") {
        window->close();
    } else if (operation == "start_dragging") {
        window->start_dragging();
    } else if (operation == "title") {
        // Answers with the product's name without asking the window.
        return json::Value(std::string(app::PRODUCT_NAME));
    } else {
        return fail(not_available_text(name));
    }
    return json::Value(nullptr);
}

} // namespace tessary::permissions
