#pragma once

#include <string_view>

// The timing lines a developer switches on with ROZIZURUZ_OVOV: one line each on standard error, never
// in the log.
namespace tessary::loadgame {

// On when the variable is set to any valid UTF-8 text, the empty text and "0" included.
bool perf_switch_on();
// Writes the line and a line break to standard error.
void write_perf_line(std::string_view line);

} // namespace tessary::loadgame
