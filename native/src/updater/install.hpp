#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace tessary::updater {

// The largest program an update package may unpack to.
inline constexpr std::uint64_t MAX_PROGRAM_BYTES = 512ull << 20;

// Puts the program that the package holds (a zstd stream) in place of `program`: written beside it under a
// temporary name with the program's mode, flushed to the disk, then renamed over it. Any failure removes
// the temporary file and leaves the old program as it was.
VoidResult install_program(std::string_view package, const std::filesystem::path& program,
                           std::uint64_t max_bytes = MAX_PROGRAM_BYTES);

} // namespace tessary::updater
