/*
 * Checks a sparse byte store made of mapped segments and of zeroed pages that writes create. Reads
 * run on over adjoining pieces and stop at the first byte that is absent or marked unreadable, and
 * the store logs each request. Some tests start from one shared layout of segments, gaps and
 * created pages, others build a small memory of their own. Each test has its own object, so
 * writes, unreadable marks and log entries do not carry over.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "core/panic.hpp"
#include "plausible_read.hpp"

namespace page_memory_test {

namespace {

using tessary::reader::Bytes;
using tessary::reader::MemoryRegion;
using tessary::testkit::SegmentMemory;
using Read = SegmentMemory::ReadRecord;

// Values wrap at 256: counting(0x100, 0x80) runs 0x80 to 0xff and then 0x00 to 0x7f, so its byte
// at offset 0xfc is 0x7c.
Bytes counting(std::size_t size, std::uint8_t first) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// Two adjacent segments, a gap, a segment that starts inside a page, and pages that writes created.
SegmentMemory laid_out() {
    SegmentMemory memory;
    memory.map(0x10000, counting(0x100, 0));
    memory.map(0x10100, counting(0x100, 0x80));
    // The segment begins halfway into the page at 0x40000, so the page created by the write at
    // 0x40010 has only 0x800 bytes.
    memory.map(0x40800, Bytes(0x100, 0xEE));
    memory.write_bytes(0x30ffe, std::string("\x01\x02\x03\x04", 4)); // creates the pages 0x30000, 0x31000
    memory.write_bytes(0x40010, "\x07");                             // the page 0x40000, clipped at 0x40800
    return memory;
}

TEST(PageMemory, ReadsRunAcrossSegmentsAndPagesUpToTheFirstUnreadableByte) {
    struct Case {
        const char* label;
        std::uint64_t address;
        std::uint64_t length;
        std::uint64_t got; // 0: nothing
    };
    // From 0x100f0 there are 0x10 bytes left in the first segment and 0x100 in the second, hence
    // 0x110. From 0x40000 the clipped page gives 0x800 and the segment 0x100, hence 0x900. A read
    // whose first byte is absent gives 0 even if the next byte exists, as at 0xffff.
    const Case cases[] = {
        {"inside a segment", 0x10010, 0x20, 0x20},
        {"across adjacent segments, stopping at the gap", 0x100f0, 0x1000, 0x110},
        {"at the gap", 0x10200, 4, 0},
        {"just below the first segment", 0xffff, 2, 0},
        {"across two created pages", 0x30000, 0x3000, 0x2000},
        {"from the end of one created page into the next", 0x30fff, 3, 3},
        {"below the created pages", 0x2ffff, 2, 0},
        {"from a clipped page into the segment it meets", 0x40000, 0x2000, 0x900},
        {"nothing asked", 0x10000, 0, 0},
    };
    SegmentMemory memory = laid_out();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> out(c.length);
        EXPECT_EQ(memory.read_into(c.address, out), c.got);
        auto bytes = memory.read(c.address, c.length);
        // An empty request succeeds with no bytes, while a request that finds nothing gives no
        // value; read_into returns 0 for both, so only read tells them apart.
        if (c.length == 0) {
            ASSERT_TRUE(bytes);
            EXPECT_TRUE(bytes->empty());
        } else if (c.got == 0) {
            EXPECT_FALSE(bytes);
        } else {
            ASSERT_TRUE(bytes);
            EXPECT_EQ(bytes->size(), c.got);
            // A short read fills only the front of out, so the comparison covers just the bytes
            // that read returned.
            EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), out.begin()));
        }
    }
}

TEST(PageMemory, CreatedPagesAreZeroWhereNothingWasWrittenAndSegmentsKeepTheirBytes) {
    SegmentMemory memory = laid_out();
    auto low = memory.read(0x30000, 0x1000);
    ASSERT_TRUE(low);
    // The two bytes that are not zero are the 1 and 2 written at 0x30ffe and 0x30fff; 3 and 4 fell
    // into the next page.
    EXPECT_EQ(std::count(low->begin(), low->end(), 0), 0x1000 - 2);
    EXPECT_EQ((*low)[0xffe], 1);
    EXPECT_EQ((*low)[0xfff], 2);
    EXPECT_EQ(memory.read(0x31000, 3), (Bytes{3, 4, 0}));
    EXPECT_EQ(memory.read(0x4000f, 3), (Bytes{0, 7, 0}));
    EXPECT_EQ(memory.read(0x407ff, 2), (Bytes{0, 0xEE}));

    // A write that starts in a segment stays in it and goes on into a page behind the segment's end.
    memory.write_bytes(0x101fe, std::string("\xAA\xBB\xCC\xDD", 4));
    // The segment's bytes at offsets 0xfc and 0xfd are 0x7c and 0x7d. AA and BB overwrite its last
    // two, CC and DD open the page behind it at 0x10200, and the rest of that page is zero.
    EXPECT_EQ(memory.read(0x101fc, 8), (Bytes{0x7c, 0x7d, 0xAA, 0xBB, 0xCC, 0xDD, 0, 0}));
    // Regions come in address order and touching ones stay separate. The write made the rest of
    // the page at 0x10000 readable from 0x10200: 0x1000 - 0x200 = 0xe00 bytes.
    EXPECT_EQ(memory.all_regions(), (std::vector<MemoryRegion>{{0x10000, 0x100},
                                                               {0x10100, 0x100},
                                                               {0x10200, 0xe00},
                                                               {0x30000, 0x1000},
                                                               {0x31000, 0x1000},
                                                               {0x40000, 0x800},
                                                               {0x40800, 0x100}}));
}

TEST(PageMemory, ALaterWriteWinsByteByByteLittleEndian) {
    SegmentMemory memory;
    // Eight bytes from 0x50000ffc straddle two pages. The next write replaces the middle four, 33
    // 44 55 66, with AA BB CC DD, and the last one replaces 77 with 99, leaving 88 at the end.
    memory.write_u64(0x50000ffc, 0x8877665544332211);
    memory.write_u32(0x50000ffe, 0xDDCCBBAA);
    memory.write_bytes(0x50001002, "\x99");
    EXPECT_EQ(memory.read(0x50000ffc, 8), (Bytes{0x11, 0x22, 0xAA, 0xBB, 0xCC, 0xDD, 0x99, 0x88}));
}

TEST(PageMemory, UnreadablePagesCutReadsAndRegionsWhoeverHoldsThem) {
    SegmentMemory memory;
    memory.map(0x60000, Bytes(0x3000, 5));
    memory.write_bytes(0x63000, "\x09");
    memory.make_unreadable(0x61000);
    memory.make_unreadable(0x63000);
    EXPECT_EQ(memory.read(0x60ffe, 16), (Bytes{5, 5}));
    EXPECT_FALSE(memory.read(0x61000, 1));
    // The second byte, at 0x62000, is readable, but a read does not skip an unreadable first byte.
    EXPECT_FALSE(memory.read(0x61fff, 2));
    EXPECT_EQ(memory.read(0x62000, 0x2000), Bytes(0x1000, 5));
    EXPECT_FALSE(memory.read(0x63000, 1));
    EXPECT_EQ(memory.all_regions(), (std::vector<MemoryRegion>{{0x60000, 0x1000}, {0x62000, 0x1000}}));

    memory.write_bytes(0x61000, "\x01"); // lands, stays unreadable
    EXPECT_FALSE(memory.read(0x61000, 1));
    // The address has to be the start of a page; one byte past it panics.
    EXPECT_THROW(memory.make_unreadable(0x61001), tessary::Panic);
}

TEST(PageMemory, LogsEveryReadInOrderFromEveryThread) {
    SegmentMemory memory = laid_out();
    std::uint8_t out[8];
    memory.read_into(0x10000, out);
    memory.read(0x99999, 3);
    memory.read(0x10004, 0);
    // The log keeps the requested length, so a failed read and an empty one are recorded too.
    EXPECT_EQ(memory.read_log(), (std::vector<Read>{{0x10000, 8}, {0x99999, 3}, {0x10004, 0}}));
    SegmentMemory copy = memory;
    memory.clear_read_log();
    EXPECT_TRUE(memory.read_log().empty());
    EXPECT_EQ(copy.read_log().size(), 3u);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&memory, t] {
            std::uint8_t buffer[4];
            // Each thread reads from its own address, so its entries can be counted apart from the
            // others'.
            for (int i = 0; i < 500; ++i)
                memory.read_into(0x10000 + static_cast<std::uint64_t>(t), buffer);
        });
    for (auto& thread : threads)
        thread.join();
    auto log = memory.read_log();
    ASSERT_EQ(log.size(), 2000u);
    // The order between threads is open, so only the counts are compared; an entry lost between
    // threads would lower them.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(std::count(log.begin(), log.end(), Read{0x10000 + static_cast<std::uint64_t>(t), 4}), 500);
}

TEST(PageMemory, WritesAtTheTopOfTheAddressSpace) {
    SegmentMemory memory;
    memory.write_bytes(0xfffffffffffffffe, "\x01\x02");
    // Only 0x1000 bytes lie between this address and 2^64, so half of the request is answered.
    EXPECT_EQ(memory.read(0xfffffffffffff000, 0x2000)->size(), 0x1000u);
    EXPECT_EQ(memory.read(0xfffffffffffffffe, 8), (Bytes{1, 2}));
    // The second byte would lie past the last address; the write panics and does not wrap to 0.
    EXPECT_THROW(memory.write_bytes(0xffffffffffffffff, "\x01\x02"), tessary::Panic);
}

} // namespace

} // namespace page_memory_test
