#pragma once

#include "core/ascii.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The processes of this machine as the game's own platform would list them: a process id and the file
// name of the executable image. A game under Wine or Proton runs inside a Wine loader, so its image name
// is taken from the Windows command line Wine leaves in place of the loader's.
namespace tessary::platform {

// Error codes of failed process calls, as the Windows call would report the same failure.
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;

// The Windows error code for an errno value: access denied for EPERM and EACCES, an invalid parameter
// (what Windows says of a process id that does not exist) for everything else.
std::uint32_t windows_error_from_errno(int error) noexcept;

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

// The image file name from the three things /proc tells of a process: the file name of its executable
// link (empty when unreadable), its first command-line argument and its command name. A Wine loader's
// image is the Windows program named by the first argument.
std::string image_file_name(std::string_view exe_link_target, std::string_view argv0, std::string_view comm);

// The image file name of one process, or nothing when the process is gone.
std::optional<std::string> process_exe_file(std::uint32_t pid);

// The target of /proc/PID/exe, or nothing when it cannot be read.
std::optional<std::string> process_exe_link(std::uint32_t pid);

} // namespace tessary::platform
