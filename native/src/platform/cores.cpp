/*
 * Counts the cores in the affinity mask, with the standard library's count as the fallback.
 */
#include "platform/cores.hpp"

#include <algorithm>
#include <thread>

#include <sched.h>

namespace tessary::platform {

unsigned usable_cores() noexcept {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof(mask), &mask) == 0) {
        int count = CPU_COUNT(&mask);
        if (count > 0) return static_cast<unsigned>(count);
    }
    // hardware_concurrency may return 0 when it cannot tell.
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace tessary::platform
