#pragma once

#include <cstdint>
#include <vector>

#include "core/result.hpp"
#include "reader/memory.hpp"
#include "recruit27/env.hpp"

// The game module's import map and TLS template, read out of its PE image in the game process.
namespace tessary::recruit27 {

// `image` reads headers, descriptors and names; `memory` the resolved import-table slots.
Result<ImportMap> parse_game_image_imports(const reader::MemorySource& image,
                                           const reader::MemorySource& memory, std::uint64_t module_base);
Result<std::vector<std::uint8_t>> parse_game_image_tls(const reader::MemorySource& image,
                                                       std::uint64_t module_base);

} // namespace tessary::recruit27
