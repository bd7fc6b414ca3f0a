#pragma once

#include <string>
#include <string_view>

namespace tessary::reader {

// A path fit for reports: Windows separators, and the folder name after "\Users\" (or a leading
// "\home\", the Linux user folder) replaced by "<user>".
std::string redact_user_path(std::string_view path);

} // namespace tessary::reader
