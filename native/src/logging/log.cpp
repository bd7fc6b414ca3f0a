/*
 * Sends each record as formatted text to up to three spdlog sinks: standard output, a size-limited
 * file and a callback for the page. write and write_lines discard records below Info, escape the
 * text and pass it to write_record, which copies the shared sink list under installed_mutex and
 * logs outside that lock. install builds a complete new list before swapping it in, so a record
 * under way keeps the sinks it began with. Each sink also has a mutex of its own, held while it
 * handles a record.
 */
#include "logging/log.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include <spdlog/details/log_msg.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/base_sink.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary::log {

namespace {

spdlog::level::level_enum to_spdlog(Level level) {
    switch (level) {
    case Level::Error:
        return spdlog::level::err;
    case Level::Warn:
        return spdlog::level::warn;
    case Level::Info:
        return spdlog::level::info;
    case Level::Debug:
        return spdlog::level::debug;
    case Level::Trace:
        return spdlog::level::trace;
    }
    return spdlog::level::info;
}

Level from_spdlog(spdlog::level::level_enum level) {
    switch (level) {
    case spdlog::level::critical:
    case spdlog::level::err:
        return Level::Error;
    case spdlog::level::warn:
        return Level::Warn;
    case spdlog::level::info:
        return Level::Info;
    case spdlog::level::debug:
        return Level::Debug;
    default:
        return Level::Trace;
    }
}

class LineFormatter final : public spdlog::formatter {
public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(msg.time.time_since_epoch()).count();
        auto line = format_line(seconds, from_spdlog(msg.level),
                                std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                                std::string_view(msg.payload.data(), msg.payload.size()));
        dest.append(line.data(), line.data() + line.size());
        // PageSink cuts off exactly this one byte, so the line must go on ending in a single line
        // break.
        dest.push_back('\n');
    }
    std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<LineFormatter>(); }
};

// Keeps exactly one log file: a record that would take it past the limit starts it afresh.
class OneFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    static Result<std::shared_ptr<OneFileSink>> open(const std::filesystem::path& folder) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            return fail(fmt::format("cannot create the log folder {}: {}", folder.string(), ec.message()));
        auto path = folder / std::string(LOG_FILE_NAME);
        auto size = std::filesystem::file_size(path, ec);
        // For a missing file file_size sets ec and nothing is removed. A file of exactly 2,000,000
        // bytes is removed here, since no further line could fit.
        if (!ec && size >= MAX_FILE_BYTES) std::filesystem::remove(path, ec);
        std::FILE* file = std::fopen(path.c_str(), "ab");
        if (!file)
            return fail(fmt::format("cannot open the log file {}: {}", path.string(), std::strerror(errno)));
        auto sink = std::shared_ptr<OneFileSink>(new OneFileSink(path, file));
        return sink;
    }
    ~OneFileSink() override {
        if (file_) std::fclose(file_);
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        // With 1,999,950 bytes written, a line of 50 still fits at exactly 2,000,000, while one of
        // 51 restarts the file and becomes its first line.
        if (size_ + line.size() > MAX_FILE_BYTES) restart();
        if (!file_) return;
        size_ += std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    }
    void flush_() override {
        if (file_) std::fflush(file_);
    }

private:
    OneFileSink(std::filesystem::path path, std::FILE* file) : path_(std::move(path)), file_(file) {
        // The position of a stream just opened for appending need not be the end, so seek there
        // before ftell; size_ then includes what earlier runs wrote.
        std::fseek(file_, 0, SEEK_END);
        auto at = std::ftell(file_);
        size_ = at > 0 ? static_cast<std::uintmax_t>(at) : 0;
    }
    void restart() {
        std::fclose(file_);
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        file_ = std::fopen(path_.c_str(), "wb");
        size_ = 0;
    }

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::uintmax_t size_ = 0;
};

// Standard output, which must never hold up the program: when it is a pipe nobody reads, the program
// would otherwise stop at its next record once the pipe is full. A line it cannot take at once is
// dropped; the count goes to `report_dropped` when it takes a line again. A line it takes only in part is
// finished before any other, so what it gets are whole lines.
class StdoutSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    StdoutSink(int fd, std::function<void(std::uint64_t)> report_dropped)
        : fd_(fd), report_dropped_(std::move(report_dropped)) {
        struct stat info {};
        // A regular file, or a descriptor fstat cannot examine, is used as given, with own_fd_
        // false so that the destructor leaves it open.
        if (::fstat(fd, &info) != 0 || S_ISREG(info.st_mode)) return;
        // A description of its own, so that non-blocking writes do not change the one the program shares
        // with whoever started it. A socket cannot be opened again: its writes wait for room first.
        int own =
            ::open(fmt::format("/proc/self/fd/{}", fd).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (own >= 0) {
            fd_ = own;
            own_fd_ = true;
        } else {
            poll_first_ = true;
        }
    }
    ~StdoutSink() override {
        if (own_fd_) ::close(fd_);
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        // Suppose a pipe takes 30 bytes of an 80-byte line: the other 50 wait here until the next
        // record, which sends them first. If some are still left, the new line is dropped and
        // counted, as it would land inside the old one.
        if (!unfinished_.empty()) {
            auto n = write_some(unfinished_);
            if (n > 0) unfinished_.erase(0, static_cast<std::size_t>(n));
            if (!unfinished_.empty()) {
                ++dropped_;
                return;
            }
        }
        auto n = write_some(std::string_view(line.data(), line.size()));
        if (n <= 0) {
            ++dropped_;
            return;
        }
        if (static_cast<std::size_t>(n) < line.size())
            unfinished_.assign(line.data() + n, line.size() - static_cast<std::size_t>(n));
        // The exchange zeroes the count before the callback runs, so three lost lines are reported
        // once as 3. The callback runs under this sink's lock and must not log to this sink.
        if (dropped_ > 0 && report_dropped_) report_dropped_(std::exchange(dropped_, 0));
    }
    void flush_() override {}

private:
    // Returns the bytes taken, or -1 when there is no room or the write fails; the caller treats
    // both alike. The zero timeout makes poll answer at once.
    ssize_t write_some(std::string_view bytes) {
        if (poll_first_) {
            pollfd ready{fd_, POLLOUT, 0};
            if (::poll(&ready, 1, 0) != 1 || !(ready.revents & POLLOUT)) return -1;
        }
        ssize_t n;
        do {
            n = ::write(fd_, bytes.data(), bytes.size());
        } while (n < 0 && errno == EINTR);
        return n;
    }

    int fd_;
    bool own_fd_ = false;
    bool poll_first_ = false;
    std::string unfinished_;
    std::uint64_t dropped_ = 0;
    std::function<void(std::uint64_t)> report_dropped_;
};

// deliver_ is called on the logging thread under this sink's lock, so a callback that logs an Info
// record through this facade from there would wait on itself.
class PageSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit PageSink(std::function<void(const std::string&, Level)> deliver)
        : deliver_(std::move(deliver)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        std::string text(line.data(), line.size() - 1); // without the line break
        deliver_(text, from_spdlog(msg.level));
    }
    void flush_() override {}

private:
    std::function<void(const std::string&, Level)> deliver_;
};

constexpr std::string_view LOGGING_TARGET = "app_lib::logging";

// A byte that needs no escape, for the common case of a clean message.
bool plain_byte(unsigned char c) {
    // 0xc2 and 0xe2 are the UTF-8 lead bytes of the C1 controls and of U+2028 and U+2029. Other
    // characters share them, such as the em dash (e2 80 94); they only cost the slow path and come
    // out unchanged.
    return c >= 0x20 && c != 0x7f && c != 0xc2 && c != 0xe2;
}

// Guards the pointer below, which is null while logging is off. The published list is const, so a
// change means installing a new one, and readers need the lock just to copy the pointer.
std::mutex installed_mutex;
std::shared_ptr<const std::vector<spdlog::sink_ptr>> installed_sinks;

} // namespace

std::string_view level_name(Level level) noexcept {
    switch (level) {
    case Level::Error:
        return "ERROR";
    case Level::Warn:
        return "WARN";
    case Level::Info:
        return "INFO";
    case Level::Debug:
        return "DEBUG";
    case Level::Trace:
        return "TRACE";
    }
    return "INFO";
}

// Runs opposite to the enum's own order, where Error is 0 and Trace 4, so the enum value cannot be
// sent as it is.
int page_level(Level level) noexcept {
    switch (level) {
    case Level::Trace:
        return 1;
    case Level::Debug:
        return 2;
    case Level::Info:
        return 3;
    case Level::Warn:
        return 4;
    case Level::Error:
        return 5;
    }
    return 3;
}

std::string format_line(std::int64_t unix_seconds, Level level, std::string_view target,
                        std::string_view message) {
    std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}", utc.tm_year + 1900,
                       utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, level_name(level),
                       target, message);
}

VoidResult install(Settings settings) {
    auto sinks = std::make_shared<std::vector<spdlog::sink_ptr>>();
    std::shared_ptr<OneFileSink> file;
    // Opened first, so a failure returns with the earlier set-up still installed.
    if (!settings.folder.empty()) file = TRY(OneFileSink::open(settings.folder));
    if (settings.to_stdout) {
        // Drop reports go straight to the file sink: through write they would come back to the
        // standard-output sink, whose lock is held. That sink is served before the file, so the
        // report stands above the record that got through. Without a file the report is lost.
        std::weak_ptr<OneFileSink> to_file = file;
        sinks->push_back(std::make_shared<StdoutSink>(settings.stdout_fd, [to_file](std::uint64_t dropped) {
            auto file = to_file.lock();
            if (!file) return;
            auto text = fmt::format(
                "{} log lines to standard output were dropped: it took no more for a while", dropped);
            file->log(spdlog::details::log_msg(LOGGING_TARGET, spdlog::level::warn, text));
        }));
    }
    if (file) sinks->push_back(file);
    if (settings.to_page) sinks->push_back(std::make_shared<PageSink>(std::move(settings.to_page)));
    for (auto& sink : *sinks) {
        sink->set_formatter(std::make_unique<LineFormatter>());
        sink->set_level(spdlog::level::trace);
    }
    std::lock_guard lock(installed_mutex);
    installed_sinks = std::move(sinks);
    return {};
}

void uninstall() {
    std::lock_guard lock(installed_mutex);
    installed_sinks.reset();
}

std::string escape_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // Gives 0 past the end, which none of the tests below accept, so a sequence cut short is
        // copied byte by byte.
        auto next = [&](std::size_t k) {
            return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
        };
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += fmt::format("\\x{:02x}", c);
        } else if (c == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) {
            // C1 controls, NEL (U+0085) among them.
            out += fmt::format("\\u{:04x}", next(1));
            i += 1;
        } else if (c == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9)) {
            out += next(2) == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

// The result points into text or storage, so both must outlive it. The storage is filled only when
// some byte may need an escape.
std::string_view escaped(std::string_view text, std::string& storage) {
    if (std::ranges::all_of(text, [](char c) { return plain_byte(static_cast<unsigned char>(c)); }))
        return text;
    storage = escape_controls(text);
    return storage;
}

void write_record(Level level, std::string_view target, std::string_view message) {
    std::shared_ptr<const std::vector<spdlog::sink_ptr>> sinks;
    {
        std::lock_guard lock(installed_mutex);
        // The copy keeps the sinks alive while an install or uninstall replaces the list, and the
        // lock is not held during slow output.
        sinks = installed_sinks;
    }
    if (!sinks) return;
    spdlog::details::log_msg msg(spdlog::string_view_t(target.data(), target.size()), to_spdlog(level),
                                 spdlog::string_view_t(message.data(), message.size()));
    for (auto& sink : *sinks)
        sink->log(msg);
}

} // namespace

void write(Level level, std::string_view target, std::string_view message) {
    if (level > Level::Info) return; // the maximum level: DEBUG and TRACE are never written
    std::string target_storage, message_storage;
    write_record(level, escaped(target, target_storage), escaped(message, message_storage));
}

void write_lines(Level level, std::string_view target, std::span<const std::string_view> lines) {
    if (level > Level::Info) return;
    std::string target_storage, message;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // This line break is added outside the escaping, and the joined message is not escaped
        // again, or it would turn into a backslash and an n.
        if (i > 0) message += '\n';
        message += escape_controls(lines[i]);
    }
    write_record(level, escaped(target, target_storage), message);
}

} // namespace tessary::log
