#include "permissions/shell_operations.hpp"

#include <nlohmann/json.hpp>

#include "app/identity.hpp"
#include "logging/log.hpp"

namespace tessary::permissions {

namespace {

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
        return log::Level::Info;
    }
}

Result<std::string> text_arg(std::string_view name, const json::Value& args, const char* key) {
    if (!args.is_object() || !args.contains(key) || !args[key].is_string())
        return fail(fmt::format("invalid args `{}` for command `{}`: missing or not a string", key, name));
    return args[key].get<std::string>();
}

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

Result<json::Value> ShellOperations::call(std::string_view name, const json::Value& args,
                                          const Caller& caller) const {
    TRY_VOID(admit(name, caller));
    return run(name, args);
}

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
        if (operation == "unlisten") return json::Value(nullptr);
        return fail(not_available_text(name));
    }
    if (plugin == "log" && operation == "log") {
        auto message = TRY(text_arg(name, args, "message"));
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
        auto folder = [&]() -> Result<std::filesystem::path> {
            switch (args["directory"].get<int>()) {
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
        bool url = operation == "open_url";
        auto target = TRY(text_arg(name, args, url ? "url" : "path"));
        if (url) {
            TRY_VOID(check_open_url(target));
        } else {
            auto log_dir = app.app_log_dir();
            TRY_VOID(check_open_path(target, log_dir ? *log_dir : std::filesystem::path()));
        }
        if (!services_.opener) return fail(not_available_text(name));
        TRY_VOID(services_.opener->open(target));
        return json::Value(nullptr);
    }
    if (plugin == "process" && operation == "restart") {
        if (!services_.restart) return fail(needs_window_text(name));
        services_.restart();
        return json::Value(nullptr);
    }
    if (plugin == "window") return run_window(name);
    if (plugin == "webview" && operation == "set_webview_zoom") {
        if (!services_.window) return fail(needs_window_text(name));
        if (!args.contains("value") || !args["value"].is_number() || !(args["value"].get<double>() > 0))
            return fail(fmt::format("invalid args `value` for command `{}`: not a positive number", name));
        services_.window->set_zoom(args["value"].get<double>());
        return json::Value(nullptr);
    }
    if (plugin == "webview" && !services_.window) return fail(needs_window_text(name));
    return fail(not_available_text(name));
}

Result<json::Value> ShellOperations::run_window(std::string_view name) const {
    WindowControl* window = services_.window;
    if (!window) return fail(needs_window_text(name));
    auto [plugin, operation] = split_name(name);
    if (operation == "minimize") {
        window->minimize();
    } else if (operation == "toggle_maximize" || operation == "internal_toggle_maximize") {
        window->toggle_maximize();
    } else if (operation == "maximize") {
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
        return json::Value(std::string(app::PRODUCT_NAME));
    } else {
        return fail(not_available_text(name));
    }
    return json::Value(nullptr);
}

} // namespace tessary::permissions
