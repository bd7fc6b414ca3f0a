#pragma once

#include "core/ascii.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The processes of this machine as the game's own platform would list them: a process id and the file
// name of the executable. The name is taken from the first command-line argument, as Windows does: a game
// under Wine or Proton runs inside a Wine loader, which leaves the program's Windows path there.
namespace tessary::platform {

// Error codes of failed process calls, as the Windows call would report the same failure.
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_PARTIAL_COPY = 299;

// The Windows error code for an errno value: access denied for EPERM and EACCES, a partial copy for
// memory that cannot be read (EFAULT, EIO), an invalid parameter (what Windows says of a process id that
// does not exist) for everything else.
std::uint32_t windows_error_from_errno(int error) noexcept;

// The whole of a small file such as one under /proc, or the errno of the open or read that failed. It
// never throws: a process may end while its files are read, and the read then fails (ESRCH).
std::expected<std::string, int> read_small_file(const std::string& path);

// The text before the first NUL of a file such as /proc/PID/cmdline (the first command-line argument),
// read no further than that NUL, or the errno of the open or read that failed.
std::expected<std::string, int> read_first_argument(const std::string& path);

struct ProcessEntry {
    std::uint32_t pid = 0;
    // The executable's file name (UTF-8, invalid bytes replaced by U+FFFD), such as "fm.exe".
    std::string exe_file;
    bool operator==(const ProcessEntry&) const = default;
};

// Every process now running, in ascending id order. Empty when /proc cannot be read.
std::vector<ProcessEntry> list_processes();

// The last component of a path, either separator ('/' or '\') counting.
std::string_view file_name_of(std::string_view path) noexcept;

using tessary::equals_ascii_ci;

// The executable's file name from its first command-line argument (the last component, either separator
// counting), or from its command name when there is no argument (kernel threads).
std::string image_file_name(std::string_view argv0, std::string_view comm);

// The image file name of one process, or nothing when the process is gone.
std::optional<std::string> process_exe_file(std::uint32_t pid);

// The target of /proc/PID/exe, or nothing when it cannot be read. Under Wine this is the loader.
std::optional<std::string> process_exe_link(std::uint32_t pid);

// Process creation times in the Windows unit: 100-nanosecond intervals since 1 January 1601 UTC.
inline constexpr std::uint64_t WINDOWS_TICKS_PER_SECOND = 10'000'000;
// 1 January 1970 in that unit.
inline constexpr std::uint64_t UNIX_EPOCH_AS_WINDOWS_TIME = 116'444'736'000'000'000;

// The start time (field 22, clock ticks since boot) of a /proc/PID/stat line. The command name in
// parentheses may itself hold blanks and parentheses, so fields are counted after its last ')'.
std::optional<std::uint64_t> parse_start_ticks(std::string_view stat_line);

// The boot time in seconds since 1970 (the "btime" line) of /proc/stat.
std::optional<std::uint64_t> parse_boot_time(std::string_view proc_stat);

// A start time in clock ticks since a boot at the given second, in the Windows unit.
std::uint64_t windows_start_time(std::uint64_t boot_time, std::uint64_t start_ticks,
                                 std::uint64_t ticks_per_second) noexcept;

// The creation time of a process in the Windows unit, or nothing when it cannot be read.
std::optional<std::uint64_t> process_start_time(std::uint32_t pid);

} // namespace tessary::platform
