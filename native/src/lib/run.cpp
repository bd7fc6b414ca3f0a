#include "lib/run.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <pthread.h>
#include <string>
#include <unistd.h>

#include <fmt/format.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include "app/data_folder_lock.hpp"
#include "app/identity.hpp"
#include "app/registry.hpp"
#include "app/setup.hpp"
#include "desktop/main_loop_save_dialog.hpp"
#include "desktop/main_window.hpp"
#include "lib/app_context.hpp"
#include "lib/run_events.hpp"
#include "logging/log.hpp"
#include "platform/credential_store.hpp"
#include "platform/opener.hpp"
#include "platform/script_dialog.hpp"
#include "platform/windows_registry.hpp"
#include "updater/program_path.hpp"
#include "updater/updater.hpp"

namespace tessary::lib {

namespace {

constexpr std::size_t CONTEXT_STACK_BYTES = 8 * 1024 * 1024;

// The configuration is built on a thread with a large stack while the main thread waits.
AppContext build_context_on_large_stack(std::span<const frontend::EmbeddedFile> files) {
    struct Job {
        std::span<const frontend::EmbeddedFile> files;
        std::optional<AppContext> context;
    } job{files, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, CONTEXT_STACK_BYTES);
    pthread_t thread;
    int error = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            auto* job = static_cast<Job*>(data);
            job->context.emplace(build_context(job->files));
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) PANIC("unable to create thread with 8MiB stack: {}", std::strerror(error));
    pthread_join(thread, nullptr);
    return std::move(*job.context);
}

// A start-up that cannot go on, told in a dialog of its own: no main window is made.
void show_start_refusal(const std::string& message) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", message.c_str());
    std::string title(app::PRODUCT_NAME);
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

gboolean on_exit_signal(gpointer request_exit) {
    (*static_cast<std::function<void()>*>(request_exit))();
    return G_SOURCE_CONTINUE;
}

} // namespace

void default_webview_arguments() {
    std::string name(WEBVIEW_ARGUMENTS_VARIABLE);
    if (std::getenv(name.c_str())) return;
    std::string value(WEBVIEW_ARGUMENTS_DEFAULT);
    if (setenv(name.c_str(), value.c_str(), 0) != 0)
        PANIC("failed to set {} to {}: {}", name, value, std::strerror(errno));
}

int run(int argc, char** argv, std::span<const frontend::EmbeddedFile> files) {
    default_webview_arguments();
    AppContext context = build_context_on_large_stack(files);
    if (!gtk_init_check(&argc, &argv)) {
        fmt::print(stderr,
                   "tessary: no display to open the window on; `tessary --serve 127.0.0.1:0` serves the "
                   "application to a browser instead\n");
        return 1;
    }

    // The data folder is this program's before anything in it is opened or any window shown, and stays so
    // to the end: the lock is the last thing let go. Another program holding it gets one message and
    // nothing else. Without a folder the start-up below stops at its own step.
    auto folders = app::AppFolders::from_environment();
    auto folder_lock = app::lock_data_folder(folders);
    if (!folder_lock) {
        fmt::print(stderr, "tessary: {}\n", folder_lock.error());
        show_start_refusal(folder_lock.error());
        return 1;
    }

    app::StateRegistry states;
    app::EventBus events;
    app::AsyncRuntime runtime;
    auto save_dialog = std::make_shared<desktop::MainLoopSaveDialog>();
    auto file_dialog = platform::dialog_script_or(save_dialog);
    auto opener = platform::make_xdg_opener();
    app::AppHandle app(states, events, runtime, std::move(folders),
                       app::PlatformServices{std::make_shared<platform::AbsentRegistry>(), file_dialog,
                                             platform::make_secret_service_store(), opener});
    auto registry = app::build_command_registry();
    app::Dispatcher dispatcher(registry, app);

    // Logging hands every record to the page through the event bus, so it ends while the bus lives.
    struct LoggingOff {
        ~LoggingOff() { log::uninstall(); }
    } logging_off;

    std::unique_ptr<desktop::MainWindow> window;
    bool exiting = false;
    bool relaunch = false;
    std::function<void()> request_exit = [&] {
        if (exiting) return;
        exiting = true;
        on_run_event(app, RunEvent::ExitRequested);
        if (window) {
            if (auto saved = window->save_geometry(); !saved)
                log::warn(app::LOG_TARGET, "window-state save failed: {}", saved.error());
            save_dialog->close();
            window->destroy();
        }
        if (gtk_main_level() > 0) gtk_main_quit();
    };
    // Requests from the page and the window are carried out from the loop, not from inside the web
    // view's own callbacks, since the exit destroys the web view.
    std::function<void()> schedule_exit = [&] {
        g_idle_add(
            [](gpointer request) -> gboolean {
                (*static_cast<std::function<void()>*>(request))();
                return G_SOURCE_REMOVE;
            },
            &request_exit);
    };
    g_unix_signal_add(SIGTERM, on_exit_signal, &request_exit);
    g_unix_signal_add(SIGINT, on_exit_signal, &request_exit);

    auto updater = std::make_shared<updater::Updater>(
        updater::config_from_environment(),
        updater::UpdaterOptions{.current_version = std::string(context.version),
                                .program = updater::running_program_path()});
    permissions::ShellServices shell{&app, nullptr, opener,
                                     [&] {
                                         relaunch = true;
                                         schedule_exit();
                                     },
                                     updater};
    window = std::make_unique<desktop::MainWindow>(context.main_window, app, dispatcher, context.files,
                                                   std::move(shell), schedule_exit);
    save_dialog->set_parent(window->gtk_window());
    window->show();

    app::SetupOptions options;
    options.main_window = window.get();
    if (auto setup = app::setup_app(app, options); !setup) PANIC("Failed to setup app: {}", setup.error());
    platform::announce_dialog_script(file_dialog);
    on_run_event(app, RunEvent::Ready);

    if (!exiting) gtk_main();
    on_run_event(app, RunEvent::Exit);
    save_dialog->close();
    updater->shut_down();
    runtime.shut_down();
    window.reset();

    if (relaunch) {
        log::uninstall();
        // The file as named at start: after an update, /proc/self/exe names the old program, now removed.
        execv(updater::running_program_path().c_str(), argv);
        fmt::print(stderr, "tessary: relaunch failed: {}\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace tessary::lib
