// The program's entry: `tessary --serve [HOST:]PORT` runs the browser mode.
#include <csignal>
#include <cstdio>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "app/app_handle.hpp"
#include "app/registry.hpp"
#include "app/setup.hpp"
#include "frontend/frontend_files.hpp"
#include "logging/log.hpp"
#include "panic_log/panic_log.hpp"
#include "platform/save_dialog.hpp"
#include "platform/windows_registry.hpp"
#include "server/browser_mode.hpp"

namespace {

using namespace tessary;

constexpr std::string_view USAGE =
    "usage: tessary --serve [HOST:]PORT\n"
    "  Serves the application to a browser on the loopback address and prints the\n"
    "  address to open; PORT 0 takes a free port.\n";

int serve(std::string_view address_text) {
    auto address = server::parse_serve_address(address_text);
    if (!address) {
        fmt::print(stderr, "tessary: {}\n", address.error());
        return 2;
    }

    // SIGINT and SIGTERM end the program through its normal exit path, waited for on this thread.
    sigset_t exit_signals;
    sigemptyset(&exit_signals);
    sigaddset(&exit_signals, SIGINT);
    sigaddset(&exit_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &exit_signals, nullptr);

    app::StateRegistry states;
    app::EventBus events;
    app::AsyncRuntime runtime;
    app::AppHandle app(states, events, runtime, app::AppFolders::from_environment(),
                       app::PlatformServices{std::make_shared<platform::AbsentRegistry>(),
                                             platform::make_gtk_save_dialog()});
    auto registry = app::build_command_registry();
    app::Dispatcher dispatcher(registry, app);
    frontend::FrontendFiles files(frontend::FRONTEND_FILES);
    server::BrowserModeServer http(dispatcher, events, files, server::make_token());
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
        std::thread serving([&http] {
            panic_log::set_thread_name("http");
            panic_log::guard([&http] { http.serve(); });
        });
        int signal = 0;
        sigwait(&exit_signals, &signal);
        panic_log::EXIT_REQUESTED.store(true);
        http.stop();
        serving.join();
        runtime.shut_down();
        status = 0;
    });
    return status;
}

} // namespace

int main(int argc, char** argv) {
    panic_log::set_thread_name("main");
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        fmt::print("{}", USAGE);
        return 0;
    }
    if (args.size() != 2 || args[0] != "--serve") {
        fmt::print(stderr, "{}", USAGE);
        return 2;
    }
    int status = 101;
    panic_log::guard([&] { status = serve(args[1]); });
    return status;
}
