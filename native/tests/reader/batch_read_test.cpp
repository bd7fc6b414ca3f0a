/*
 * Reads memory of the test's own process through ProcessMemory::read_batch and compares each
 * outcome with what a single read_into of the same range gives. A ThreePages mapping supplies the
 * addresses, and a request pairs one of them with a view of a buffer the test owns; results come
 * back in the request's got and in the bytes behind the view. The buffers must therefore outlive
 * the call, and ok() has to be checked before an address is used.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "reader/process_memory.hpp"

namespace tessary::reader::batch_read_test {
namespace {

// Three pages of this process with the middle one unreadable, each readable page filled with its number.
class ThreePages {
public:
    ThreePages() {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* mapped = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // On failure base_ stays null, so ok() turns false and the destructor has nothing to
        // unmap.
        if (mapped == MAP_FAILED) return;
        base_ = static_cast<std::uint8_t*>(mapped);
        std::memset(base_, 1, page_);
        std::memset(base_ + 2 * page_, 3, page_);
        mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~ThreePages() {
        if (base_) munmap(base_, 3 * page_);
    }
    std::uint64_t at(std::size_t offset) const { return reinterpret_cast<std::uintptr_t>(base_) + offset; }
    std::size_t page() const { return page_; }
    bool ok() const { return base_ != nullptr; }

private:
    std::size_t page_ = 0;
    std::uint8_t* base_ = nullptr;
};

TEST(ProcessMemoryBatch, AnUnreadableReadFailsOnlyItselfAsASingleReadWould) {
    ThreePages pages;
    ASSERT_TRUE(pages.ok());
    const std::size_t page = pages.page();
    ProcessMemory memory(static_cast<std::uint32_t>(getpid()));
    struct Case {
        std::string name;
        std::uint64_t address;
        std::size_t length;
        std::uint8_t fill; // 0: the read fails
    };
    const std::vector<Case> cases{
        {"first page", pages.at(0), 64, 1},
        {"unreadable page", pages.at(page + 8), 16, 0},
        {"third page", pages.at(2 * page), 64, 3},
        {"into the unreadable page", pages.at(page - 8), 16, 0},
        {"empty", pages.at(0), 0, 0},
        {"first page again", pages.at(8), 8, 1},
        {"out of the unreadable page", pages.at(2 * page - 8), 16, 0},
        {"third page again", pages.at(3 * page - 16), 16, 3},
    };
    std::vector<std::vector<std::uint8_t>> buffers;
    std::vector<BatchRead> reads;
    // 0xEE matches neither page fill, so a request that reports success without writing its buffer
    // fails the comparison below.
    for (const auto& c : cases)
        buffers.emplace_back(c.length, 0xEE);
    for (std::size_t i = 0; i < cases.size(); ++i)
        reads.push_back({cases[i].address, buffers[i]});
    memory.read_batch(reads);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> single(c.length);
        EXPECT_EQ(reads[i].got, memory.read_into(c.address, single));
        // A range that starts readable and runs into the middle page counts as failed as a whole:
        // got is 0, not the 8 bytes before the border. The empty case expects 0 either way.
        EXPECT_EQ(reads[i].got, c.fill ? c.length : 0u);
        if (c.fill) {
            EXPECT_EQ(buffers[i], std::vector<std::uint8_t>(c.length, c.fill));
        }
    }
}

TEST(ProcessMemoryBatch, TakesUpTo1024ReadsInOneCall) {
    ThreePages pages;
    ASSERT_TRUE(pages.ok());
    ProcessMemory memory(static_cast<std::uint32_t>(getpid()));
    std::vector<std::uint8_t> buffer(3000 * 8);
    std::vector<BatchRead> reads;
    // Offsets run from 0 to 63 * 8 = 504, inside the first page, so the whole buffer must end up
    // as 1.
    for (std::size_t i = 0; i < 3000; ++i)
        reads.push_back({pages.at(i % 64 * 8), std::span(buffer).subspan(i * 8, 8)});
    memory.read_batch(reads);
    // 3000 requests split into 1024 + 1024 + 952.
    EXPECT_EQ(memory.read_calls(), 3u);
    for (const auto& one : reads)
        ASSERT_EQ(one.got, 8u);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(buffer.size(), 1));
}

} // namespace
} // namespace tessary::reader::batch_read_test
