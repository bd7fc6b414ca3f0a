#pragma once

#include <cstdint>
#include <optional>

namespace tessary::reader {

// The creation time of a process, or nothing when it cannot be read. Together with the process id it
// tells a restarted game apart from the one seen before, even when the id was reused.
std::optional<std::uint64_t> process_start_time(std::uint32_t pid);

} // namespace tessary::reader
