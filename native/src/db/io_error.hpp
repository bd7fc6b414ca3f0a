#pragma once

#include <string>
#include <system_error>

#include "core/file_io.hpp"

namespace tessary::db {

// The display text of a file-system error, as the page receives it.
inline std::string io_error_text(const std::error_code& error) {
    return os_error_text(error);
}

} // namespace tessary::db
