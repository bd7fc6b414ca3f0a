#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "core/result.hpp"
#include "platform/save_dialog.hpp"
#include "platform/windows_registry.hpp"

// The shell's own small commands: the page's breadcrumbs, the system version, the log's tail and
// saving an exported text.
namespace tessary::commands {

inline constexpr std::string_view LOG_TARGET = "app_lib::commands";

// The page's trail of user steps in the log: repeats and empty tags are dropped, and at most
// MAX_LOGGED lines are written per process.
class BreadcrumbTrail {
public:
    static constexpr std::uint64_t MAX_LOGGED = 400;
    static constexpr std::size_t MAX_TAG_CHARS = 120;

    // The log line for this breadcrumb, or nothing when it is not logged.
    std::optional<std::string> record(std::string_view tag, std::optional<std::uint32_t> seq);

private:
    std::mutex mutex_;
    std::string last_tag_;
    std::uint64_t logged_ = 0;
};

// Control characters (U+0000..U+001F, U+007F..U+009F) dropped, then the first 120 characters kept.
std::string clean_breadcrumb_tag(std::string_view tag);

void diag_breadcrumb(std::string tag, std::optional<std::uint32_t> seq);

// "Windows 11 Pro 23H2" from the registry's CurrentVersion key; the empty text when it cannot be read.
std::string windows_version_text(const platform::Registry& registry);
// The system's version line: the Windows one where a registry exists, else the os-release name.
std::string sys_windows_version(const app::AppHandle& app);

struct LogTail {
    std::string text;
    std::uint64_t bytes = 0;
};

inline constexpr std::uintmax_t LOG_TAIL_BYTES = 2'097'152;

// The last LOG_TAIL_BYTES of a log file, starting at a line; nothing when the file cannot be read.
std::optional<LogTail> read_log_tail(const std::filesystem::path& file);
std::optional<LogTail> read_app_log(const app::AppHandle& app);

// The extension a save dialog filters on for a suggested name: after the last dot of its last path
// component; none for a name without a dot or with only a leading one.
std::optional<std::string> file_extension(std::string_view name);

Result<std::optional<std::string>> save_text_file(const app::AppHandle& app, std::string default_name,
                                                  std::string content);

} // namespace tessary::commands

#include "json/record.hpp"

template <> struct tessary::json::Record<tessary::commands::LogTail> {
    static constexpr std::string_view name = "LogTail";
    static constexpr UnknownFields unknown_fields = UnknownFields::Ignore;
    static constexpr auto fields = std::tuple{field("text", &tessary::commands::LogTail::text),
                                              field("bytes", &tessary::commands::LogTail::bytes)};
};
