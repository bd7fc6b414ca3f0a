/*
 * Brings the program up in an order where each step relies on earlier ones. Logging comes first,
 * so that the start line and later warnings have somewhere to go, and the panic log is installed
 * before the data steps that may panic. The global database is opened and migrated before the
 * states are registered, because GlobalDb takes over its connection.
 */
#include "app/setup.hpp"

#include <system_error>

#include "app/identity.hpp"
#include "app/managed_states.hpp"
#include "db/connection.hpp"
#include "db/migrations.hpp"
#include "logging/log.hpp"
#include "panic_log/panic_log.hpp"

namespace tessary::app {

namespace {

VoidResult start_logging(const AppHandle& app, const SetupOptions& options) {
    auto folder = app.app_log_dir();
    if (!folder) return fail(folder.error());
    log::Settings settings;
    settings.to_stdout = options.log_to_stdout;
    settings.folder = *folder;
    // The sink keeps this pointer after the function returns, so the event bus must outlive the
    // installed logging.
    EventBus* events = &app.events();
    settings.to_page = [events](const std::string& line, log::Level level) {
        nlohmann::ordered_json payload;
        payload["message"] = line;
        payload["level"] = log::page_level(level);
        events->emit("log://log", payload);
    };
    return log::install(std::move(settings));
}

} // namespace

VoidResult setup_app(const AppHandle& app, SetupOptions options) {
    TRY_VOID(start_logging(app, options));
    log::info(LOG_TARGET, "{} v{} started", PRODUCT_NAME, VERSION);
    panic_log::install();

    auto data_dir = app.app_data_dir();
    if (!data_dir) PANIC("app_data_dir: {}", data_dir.error());
    std::error_code ec;
    // Also creates the data folder itself, which global.sqlite needs below; folders that already
    // exist are no error.
    std::filesystem::create_directories(*data_dir / "saves", ec);
    if (ec) PANIC("create saves dir: {}", ec.message());

    auto global_db = db::open_rw_connection(*data_dir / "global.sqlite");
    if (!global_db) PANIC("open global.sqlite: {}", global_db.error());
    if (auto schema = db::run_migrations(*global_db, db::GLOBAL_COMPONENT, db::GLOBAL_MIGRATIONS); !schema)
        PANIC("global schema: {}", schema.error());

    // The connection is moved away here, so global_db must not be used afterwards.
    manage_initial_states(app.states(), std::move(*global_db));

    if (auto* window = options.main_window) {
        if (auto restored = window->restore_geometry(); !restored)
            log::warn(LOG_TARGET, "window-state restore failed: {}", restored.error());
        window->pin_webview_scale();
        // Without the watch the program runs on; a crashed page then stays blank until reopened.
        (void)window->watch_renderer();
    }
    return {};
}

} // namespace tessary::app
