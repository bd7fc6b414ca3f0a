#include "logging/log.hpp"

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
#include <spdlog/sinks/stdout_sinks.h>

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
    if (settings.to_stdout) sinks->push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    if (!settings.folder.empty()) sinks->push_back(TRY(OneFileSink::open(settings.folder)));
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

void write(Level level, std::string_view target, std::string_view message) {
    if (level > Level::Info) return; // the maximum level: DEBUG and TRACE are never written
    std::shared_ptr<const std::vector<spdlog::sink_ptr>> sinks;
    {
        std::lock_guard lock(installed_mutex);
        sinks = installed_sinks;
    }
    if (!sinks) return;
    spdlog::details::log_msg msg(spdlog::string_view_t(target.data(), target.size()), to_spdlog(level),
                                 spdlog::string_view_t(message.data(), message.size()));
    for (auto& sink : *sinks)
        sink->log(msg);
}

} // namespace tessary::log
