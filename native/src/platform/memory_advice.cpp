/*
 * Narrows a byte range to the whole pages inside it and hands those to madvise. The public calls
 * differ only in the advice value they pass, and madvise's result is dropped, so callers never
 * hear of a failure.
 */
#include "platform/memory_advice.hpp"

#include <cstdint>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace tessary::platform {

namespace {

// The whole pages inside [data, data + bytes), as (start, length); length 0 when there is none.
std::pair<void*, std::size_t> whole_pages(void* data, std::size_t bytes) noexcept {
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto start = reinterpret_cast<std::uintptr_t>(data);
    // The start rounds up and the end down: with 4096-byte pages, 10000 bytes at 5000 give 8192 to
    // 12288, one page.
    std::uintptr_t first = (start + page - 1) & ~(page - 1);
    std::uintptr_t last = (start + bytes) & ~(page - 1);
    // A range within one page gives first above last, and the subtraction would wrap.
    if (first >= last) return {nullptr, 0};
    return {reinterpret_cast<void*>(first), last - first};
}

void advise_whole_pages(void* data, std::size_t bytes, int advice) noexcept {
    auto [start, length] = whole_pages(data, bytes);
    if (length != 0) (void)madvise(start, length, advice);
}

} // namespace

void prepare_for_writing(void* data, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    advise_whole_pages(data, bytes, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

void prefer_large_pages(void* data, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    advise_whole_pages(data, bytes, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void give_back(void* data, std::size_t bytes) noexcept {
    advise_whole_pages(data, bytes, MADV_DONTNEED);
}

} // namespace tessary::platform
