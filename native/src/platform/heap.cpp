#include "platform/heap.hpp"

#include <cstdlib>

#include <malloc.h>

namespace tessary::platform {

namespace {

// Two arenas: threads that allocate at once (the read's scan threads, a search beside a load) contend
// less than on one, and the free memory stays in two places, not one per thread.
constexpr int HEAP_ARENAS = 2;

} // namespace

void bound_heap_arenas() noexcept {
    if (std::getenv("MALLOC_ARENA_MAX") != nullptr) return;
    (void)mallopt(M_ARENA_MAX, HEAP_ARENAS);
}

void release_free_heap() noexcept {
    (void)malloc_trim(0);
}

} // namespace tessary::platform
