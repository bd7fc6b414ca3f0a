/*
 * Reads the switch for the timing lines from the environment and prints them.
 */
#include "loadgame/perf.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/utf8.hpp"
#include "reader/full_read.hpp"

namespace tessary::loadgame {

bool perf_switch_on() {
    const char* value = std::getenv(reader::PERF_ENV);
    // Invalid bytes are replaced in the lossy copy, so only valid text equals its original.
    return value != nullptr && utf8_lossy(value) == value;
}

void write_perf_line(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::fputs(text.c_str(), stderr);
}

} // namespace tessary::loadgame
