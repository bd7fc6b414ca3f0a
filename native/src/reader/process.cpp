#include "reader/process.hpp"

#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>

namespace tessary::reader {

std::optional<std::uint64_t> process_start_time(std::uint32_t pid) {
    // Field 22 of /proc/PID/stat is the start time in clock ticks since boot. The command name (field 2)
    // may hold blanks and parentheses, so the fields are counted from its closing parenthesis.
    std::ifstream file(fmt::format("/proc/{}/stat", pid));
    if (!file) return std::nullopt;
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(stat.substr(close + 1));
    std::string field;
    for (int number = 3; number <= 22; ++number) {
        if (!(rest >> field)) return std::nullopt;
        if (number == 22) {
            try {
                return std::stoull(field);
            } catch (...) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

} // namespace tessary::reader
