#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessary::platform {

// The value of PRETTY_NAME in an os-release file ("Debian GNU/Linux 12 (bookworm)"), unquoted;
// the empty text when the file or the key is missing.
std::string os_pretty_name(const std::filesystem::path& file);
// The same for this machine: /etc/os-release, else /usr/lib/os-release.
std::string os_pretty_name();

// One value of an os-release line, with its shell-style quoting removed.
std::string unquote_os_release_value(std::string_view raw);

} // namespace tessary::platform
