#pragma once

#include <atomic>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>

// Every panic of every thread goes into the log at ERROR before the standard panic output. A panic
// unwinds to the boundary of its task or thread, which reports it here and ends only that task.
namespace tessary::panic_log {

inline constexpr std::string_view TARGET = "app_lib::panic_log";

// The windowing layer's known teardown panic (a window event after the app has closed) carries this.
inline constexpr std::string_view TEARDOWN_MARKER = "cannot move state from Destroyed";
inline constexpr std::string_view WINDOWING_LIBRARY = "gtk 3.24";

// Set when exit is requested or the application exits; never set back.
extern std::atomic<bool> EXIT_REQUESTED;

// From here on, panics are logged before their standard output. Before it they reach only standard error.
void install();
bool installed() noexcept;

// Writes one record for a panic text on the target "app_lib::panic_log".
void log_panic(std::string_view panic_text);

// The panic hook: log_panic when installed, then the standard panic output on standard error.
void report_panic(std::string_view panic_text);

// Names the calling thread in the standard panic output ("thread '{name}' panicked at ...").
void set_thread_name(std::string name);

// Runs body; a failure escaping it is reported as a panic of this boundary. Returns whether body
// finished normally.
template <class Body>
bool guard(Body&& body, std::source_location boundary = std::source_location::current());

} // namespace tessary::panic_log

#include "core/panic.hpp"

template <class Body> bool tessary::panic_log::guard(Body&& body, std::source_location boundary) {
    try {
        body();
        return true;
    } catch (...) {
        report_panic(panic_text_of(std::current_exception(), boundary));
        return false;
    }
}
