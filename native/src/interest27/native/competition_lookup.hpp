#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's competition table (G 0x5820728): a competition id names its entry when its top byte is 0x19;
// its low 23 bits are the index (0x7fffff: none). Game memory is only read.
namespace tessary::interest27::native {

// The competition of `id` in the game's competition table, or 0: the main array when the table's switch
// byte (G 0x5820e20) is 0 and the index lies in it, else the alternative array.
Ported<std::uint64_t> competition_by_id(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint32_t id);

} // namespace tessary::interest27::native
