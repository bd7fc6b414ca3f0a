#pragma once

#include <string>
#include <system_error>

#include <fmt/format.h>

namespace tessary::db {

// The display text of a file-system error, as the page receives it: the system's message followed by
// its number, "No such file or directory (os error 2)".
inline std::string io_error_text(const std::error_code& error) {
    return fmt::format("{} (os error {})", error.message(), error.value());
}

} // namespace tessary::db
