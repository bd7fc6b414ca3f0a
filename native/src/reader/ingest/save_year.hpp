#pragma once

#include <cstdint>
#include <vector>

#include "reader/record.hpp"

namespace tessary::ingest {

// The year of the save: the most frequent birth year plus age over the players whose birth year and age
// are both known (not 0). Of equally frequent years the latest wins; 0 when no player votes.
std::uint32_t vote_save_year(const std::vector<reader::NativePlayer>& players);

} // namespace tessary::ingest
