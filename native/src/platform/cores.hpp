#pragma once

// The processor cores this process may run on.
namespace tessary::platform {

// How many cores the process may run on (its affinity mask, which a user can narrow with `taskset`);
// the machine's count when the mask cannot be read; at least 1.
unsigned usable_cores() noexcept;

} // namespace tessary::platform
