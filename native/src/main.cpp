// The program's entry: the desktop window, or with `--serve [HOST:]PORT` the browser mode.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "app/app_handle.hpp"
#include "app/data_folder_lock.hpp"
#include "app/identity.hpp"
#include "app/registry.hpp"
#include "app/setup.hpp"
#include "frontend/frontend_files.hpp"
#include "lib/run.hpp"
#include "lib/run_events.hpp"
#include "logging/log.hpp"
#include "panic_log/panic_log.hpp"
#include "permissions/shell_operations.hpp"
#include "platform/credential_store.hpp"
#include "platform/heap.hpp"
#include "platform/opener.hpp"
#include "platform/save_dialog.hpp"
#include "platform/script_dialog.hpp"
#include "platform/windows_registry.hpp"
#include "server/browser_mode.hpp"
#include "updater/program_path.hpp"
#include "updater/updater.hpp"

namespace {

using namespace tessary;

int EXIT_SIGNAL_PIPE[2] = {-1, -1};

constexpr std::string_view USAGE =
    "usage: tessary\n"
    "       tessary --serve [HOST:]PORT\n"
    "  Without arguments, opens the application's window.\n"
    "  --serve serves the application to a browser on the loopback address and prints\n"
    "  the address to open; PORT 0 takes a free port.\n";

int serve(std::string_view address_text) {
    auto address = server::parse_serve_address(address_text);
    if (!address) {
        fmt::print(stderr, "tessary: {}\n", address.error());
        return 2;
    }

    // SIGINT and SIGTERM end the program through its normal exit path, waited for on this thread. A
    // library may start threads of its own before main(), which no signal mask of ours covers, so the
    // signal is handed over through a pipe from whichever thread receives it.
    if (pipe2(EXIT_SIGNAL_PIPE, O_CLOEXEC) != 0) {
        fmt::print(stderr, "tessary: cannot watch for exit signals\n");
        return 1;
    }
    struct sigaction on_exit_signal {};
    on_exit_signal.sa_handler = [](int) {
        char byte = 1;
        (void)!write(EXIT_SIGNAL_PIPE[1], &byte, 1);
    };
    on_exit_signal.sa_flags = SA_RESTART;
    sigemptyset(&on_exit_signal.sa_mask);
    sigaction(SIGINT, &on_exit_signal, nullptr);
    sigaction(SIGTERM, &on_exit_signal, nullptr);

    // The data folder is this program's before anything in it is opened, and stays so to the end: the
    // lock is the last thing let go. Without a folder the start-up below stops at its own step.
    auto folders = app::AppFolders::from_environment();
    auto folder_lock = app::lock_data_folder(folders);
    if (!folder_lock) {
        fmt::print(stderr, "tessary: {}\n", folder_lock.error());
        return 1;
    }

    app::StateRegistry states;
    app::EventBus events;
    app::AsyncRuntime runtime;
    auto file_dialog = platform::dialog_script_or(platform::make_gtk_save_dialog());
    auto opener = platform::make_xdg_opener();
    app::AppHandle app(states, events, runtime, std::move(folders),
                       app::PlatformServices{std::make_shared<platform::AbsentRegistry>(), file_dialog,
                                             platform::make_secret_service_store(), opener});
    auto registry = app::build_command_registry();
    app::Dispatcher dispatcher(registry, app);
    frontend::FrontendFiles files(frontend::FRONTEND_FILES);
    auto updater = std::make_shared<updater::Updater>(
        updater::config_from_environment(),
        updater::UpdaterOptions{.current_version = std::string(app::VERSION),
                                .program = updater::running_program_path()});
    // No window here: the shell's window operations and the relaunch answer with a refusal.
    permissions::ShellOperations shell(permissions::ShellServices{&app, nullptr, opener, {}, updater});
    server::BrowserModeServer http(dispatcher, events, files, server::make_token(), &shell);
    auto port = http.bind(*address);
    if (!port) {
        fmt::print(stderr, "tessary: {}\n", port.error());
        return 1;
    }
    fmt::print("serving {}\n", http.page_url());
    std::fflush(stdout);

    // Logging hands every record to the page through the event bus, so it ends while the bus lives;
    // a panic of start-up is reported here for the same reason.
    struct LoggingOff {
        ~LoggingOff() { log::uninstall(); }
    } logging_off;
    int status = 101;
    panic_log::guard([&] {
        if (auto setup = app::setup_app(app); !setup) PANIC("Failed to setup app: {}", setup.error());
        platform::announce_dialog_script(file_dialog);
        std::thread serving([&http] {
            panic_log::set_thread_name("http");
            panic_log::guard([&http] { http.serve(); });
        });
        char byte = 0;
        while (read(EXIT_SIGNAL_PIPE[0], &byte, 1) < 0 && errno == EINTR) {
        }
        lib::on_run_event(app, lib::RunEvent::ExitRequested);
        http.stop();
        serving.join();
        updater->shut_down();
        runtime.shut_down();
        lib::on_run_event(app, lib::RunEvent::Exit);
        status = 0;
    });
    return status;
}

} // namespace

int main(int argc, char** argv) {
    platform::bound_heap_arenas();
    panic_log::set_thread_name("main");
    // Named now, before an update can replace the file.
    updater::running_program_path();
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        fmt::print("{}", USAGE);
        return 0;
    }
    int status = 101;
    if (args.empty()) {
        panic_log::guard([&] { status = lib::run(argc, argv, frontend::FRONTEND_FILES); });
        return status;
    }
    if (args.size() != 2 || args[0] != "--serve") {
        fmt::print(stderr, "{}", USAGE);
        return 2;
    }
    panic_log::guard([&] { status = serve(args[1]); });
    return status;
}
