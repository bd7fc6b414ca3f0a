#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/result.hpp"

// The one log facade: every module writes through it under its own target ("app_lib",
// "app_lib::commands", ...). Records below Info are never written anywhere.
namespace tessary::log {

enum class Level : std::uint8_t { Error, Warn, Info, Debug, Trace };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level) noexcept;
// The number the page receives with each record: 1 for TRACE up to 5 for ERROR.
int page_level(Level level) noexcept;

// The log file's size limit: the record that would take the file past it, or a start that finds the
// file at it, starts the file afresh, so there is only ever the one file.
inline constexpr std::uintmax_t MAX_FILE_BYTES = 2'000'000;
inline constexpr std::string_view LOG_FILE_NAME = "diredirid.oze";

struct Settings {
    bool to_stdout = true;
    // Where the standard-output target writes (tests hand in a pipe). Writing to it never blocks: lines
    // it cannot take at once are dropped, and their number goes to the file once it takes lines again.
    int stdout_fd = 1;
    // The log folder; the file is LOG_FILE_NAME inside it. Empty: no file.
    std::filesystem::path folder;
    // Receives every record as its formatted line (without the line break) and its level; the page
    // gets it as the event "log://log".
    std::function<void(const std::string& line, Level level)> to_page;
};

// Turns logging on with the three targets. Replaces an earlier set-up (tests install their own).
VoidResult install(Settings settings);
// Turns logging off again: records go nowhere (the state before install).
void uninstall();

// "[2026-01-31][09:15:02][INFO][app_lib] message", in UTC.
std::string format_line(std::int64_t unix_seconds, Level level, std::string_view target,
                        std::string_view message);

// The message and target as one line: control characters (line breaks, carriage returns, escape, the
// C1 controls and the Unicode line and paragraph separators) written as escapes such as "\n", "\x1b" or
// "\u2028". Text from the page or the game's memory thus never starts a line of its own.
std::string escape_controls(std::string_view text);

// Writes one record; its target and message are escaped into one line.
void write(Level level, std::string_view target, std::string_view message);
// Writes one record of several lines, each escaped on its own: the first carries the time, level and
// target, the others only their text.
void write_lines(Level level, std::string_view target, std::span<const std::string_view> lines);

template <class... Args> void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Error, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args> void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Warn, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args> void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Info, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args> void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Debug, target, fmt::format(f, std::forward<Args>(args)...));
}

} // namespace tessary::log
