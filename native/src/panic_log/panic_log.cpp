#include "panic_log/panic_log.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "logging/log.hpp"

namespace tessary::panic_log {

std::atomic<bool> EXIT_REQUESTED{false};

namespace {

std::atomic<bool> hook_installed{false};
thread_local std::string thread_name = "<unnamed>";

// The panic's record: the position on its line, the message after the first line break on the next, any
// further line break in the message escaped like every other control character.
void write_panic(log::Level level, const std::string& text) {
    std::string_view view = text;
    auto line_break = view.find('\n');
    if (line_break == std::string_view::npos) {
        std::string_view line[] = {view};
        return log::write_lines(level, TARGET, line);
    }
    std::string_view lines[] = {view.substr(0, line_break), view.substr(line_break + 1)};
    log::write_lines(level, TARGET, lines);
}

} // namespace

void install() {
    hook_installed.store(true);
}

bool installed() noexcept {
    return hook_installed.load();
}

void set_thread_name(std::string name) {
    thread_name = std::move(name);
}

void log_panic(std::string_view panic_text) {
    if (EXIT_REQUESTED.load() && panic_text.find(TEARDOWN_MARKER) != std::string_view::npos) {
        return write_panic(
            log::Level::Warn,
            fmt::format(
                "[panic][exit] window event after the app had closed (known {} teardown panic, logged "
                "after exit was requested): {}",
                WINDOWING_LIBRARY, panic_text));
    }
    write_panic(log::Level::Error, fmt::format("[panic] {}", panic_text));
}

void report_panic(std::string_view panic_text) {
    if (installed()) log_panic(panic_text);
    auto standard = fmt::format("\nthread '{}' {}\n", thread_name, panic_text);
    std::fwrite(standard.data(), 1, standard.size(), stderr);
    std::fflush(stderr);
}

} // namespace tessary::panic_log
