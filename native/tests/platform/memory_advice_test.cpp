#include "platform/memory_advice.hpp"

#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using tessary::platform::give_back;
using tessary::platform::prefer_large_pages;
using tessary::platform::prepare_for_writing;

TEST(MemoryAdvice, PreparingKeepsTheBytesAndGivingBackTouchesOnlyWholePagesInside) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = 8 * page;
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* bytes = static_cast<std::uint8_t*>(mapped);
    // Pages 0 and 2 written; the rest never touched.
    for (std::size_t i = 0; i < page; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i % 251 + 1);
        bytes[2 * page + i] = 7;
    }

    // The whole range made writable, from a point inside the first page: nothing read changes.
    prepare_for_writing(bytes + 10, size - 10);
    for (std::size_t i = 0; i < page; ++i)
        ASSERT_EQ(bytes[i], static_cast<std::uint8_t>(i % 251 + 1)) << i;
    EXPECT_EQ(bytes[2 * page + 5], 7);
    EXPECT_EQ(bytes[page + 5], 0);
    // Asking for large pages over it changes nothing read either.
    prefer_large_pages(bytes + 10, size - 10);
    EXPECT_EQ(bytes[page - 1], static_cast<std::uint8_t>((page - 1) % 251 + 1));
    EXPECT_EQ(bytes[2 * page + 5], 7);

    // Given back from inside page 0 to inside page 3: only pages 1 and 2 lie wholly inside.
    give_back(bytes + page / 2, 3 * page + 1);
    EXPECT_EQ(bytes[page - 1], static_cast<std::uint8_t>((page - 1) % 251 + 1)); // page 0 kept
    EXPECT_EQ(bytes[2 * page + 5], 0);                                           // page 2 given back
    bytes[3 * page] = 9;
    give_back(bytes + 3 * page + 1, page); // no whole page inside
    EXPECT_EQ(bytes[3 * page], 9);
    munmap(mapped, size);
}

} // namespace
