#pragma once

#include <vector>

#include "reader/record.hpp"

namespace tessary::loadgame {

// The record canary of a load: ethnicity (0 to 10) and skin tone (0 to 19) are the only bounded
// enumerations of a player record, so values beyond those ranges show a record layout the game has moved.
// Logs an Info line when every value is in range, else a Warn line with both out-of-range rates. It only
// reports: the values are written unchanged.
void log_record_canary(const std::vector<reader::NativePlayer>& players);

} // namespace tessary::loadgame
