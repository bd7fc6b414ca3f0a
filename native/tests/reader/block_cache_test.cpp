/*
 * Checks which reads BlockCache answers from whole blocks it has fetched and which it hands on to
 * the source beneath it. FakeMemory is that source: its bytes follow from their address, and it
 * logs the requests that reach it, so a test can verify both the returned data and the traffic.
 * take_reads empties the log, so its result covers only the reads since the previous call, and
 * tests rely on that order.
 */
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/panic.hpp"
#include "reader/block_cache.hpp"

namespace block_cache_test {

using tessary::reader::BlockCache;
using tessary::reader::Bytes;
using tessary::reader::MemoryRegion;
using tessary::reader::ModuleEntry;

namespace {

// Memory whose byte at address a is (a * 7 + a / 256) mod 256 inside [begin, end), unreadable elsewhere;
// every read is recorded. A read that runs past the end returns only the readable part.
class FakeMemory final : public tessary::reader::MemorySource {
public:
    FakeMemory(std::uint64_t begin, std::uint64_t end) : begin_(begin), end_(end) {}

    // The a / 256 term makes the same offset differ between neighbouring blocks: BASE gives 0 and
    // BASE + 4096 gives 16. Bytes served from the wrong neighbour therefore show up.
    static std::uint8_t byte_at(std::uint64_t a) { return static_cast<std::uint8_t>(a * 7 + a / 256); }
    static Bytes expected(std::uint64_t address, std::uint64_t length) {
        Bytes out;
        for (std::uint64_t i = 0; i < length; ++i)
            out.push_back(byte_at(address + i));
        return out;
    }

    std::optional<Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        std::lock_guard lock(mutex_);
        // Logged before the checks below, so empty and failing reads show up in the log too.
        reads_.push_back({address, length});
        // Length 0 succeeds at any address, even outside the range.
        if (length == 0) return Bytes{};
        if (address < begin_ || address >= end_) return std::nullopt;
        // Near the end the length is cut: with end_ at BASE + 1000, 8 bytes from BASE + 996 give
        // 4.
        return expected(address, std::min(length, end_ - address));
    }
    // The extra entry sets this list apart from regions(), so a cache that forwarded one call to
    // the other would be noticed.
    std::vector<MemoryRegion> all_regions() const override { return {{begin_, end_ - begin_}, {0x9000, 16}}; }
    std::vector<MemoryRegion> regions() const override { return {{begin_, end_ - begin_}}; }
    std::vector<ModuleEntry> modules() const override { return {{"game_plugin.dll", 0x140000000, 4096}}; }
    std::uint32_t pid() const override { return 4242; }

    struct Read {
        std::uint64_t address;
        std::uint64_t length;
        bool operator==(const Read&) const = default;
    };
    std::vector<Read> take_reads() {
        std::lock_guard lock(mutex_);
        return std::exchange(reads_, {});
    }

private:
    std::uint64_t begin_, end_;
    // Mutable, like the log it guards, because read() is const and still has to record.
    mutable std::mutex mutex_;
    mutable std::vector<Read> reads_;
};

constexpr std::uint64_t BLOCK = 4096;
constexpr std::uint64_t BASE = 0x10000000;

} // namespace

TEST(BlockCache, RefusesBlockSizesThatAreNotPowersOfTwoOfAtLeast64) {
    FakeMemory memory(BASE, BASE + BLOCK);
    // 32 is a power of two but too small; 100 and 4095 are large enough but not powers of two.
    for (std::uint64_t size : {0ull, 32ull, 100ull, 4095ull}) {
        SCOPED_TRACE(size);
        try {
            BlockCache cache(memory, size);
            FAIL() << "accepted";
        } catch (const tessary::Panic& panic) {
            EXPECT_EQ(panic.message(), "block must be a power of two >= 64");
        }
    }
    // The bound keeps the blocks within 64 MiB in total: 64 * 1048576 and 4096 * 16384 both come
    // to that. A block of 128 MiB exceeds it alone, and the count then stays at 1 instead of
    // dropping to 0.
    EXPECT_EQ(BlockCache(memory, 64).max_blocks(), 1048576u);
    EXPECT_EQ(BlockCache(memory, 4096).max_blocks(), 16384u);
    EXPECT_EQ(BlockCache(memory, 1ull << 27).max_blocks(), 1u);
}

TEST(BlockCache, DecidesWhichReadsItServesFromBlocks) {
    struct Case {
        const char* label;
        std::uint64_t address;
        std::uint64_t length;
        std::vector<FakeMemory::Read> inner_reads;
    };
    // The expected inner read tells the paths apart: {BASE, BLOCK} means a block was fetched,
    // while the caller's own address and length mean the read was handed on. Half a block, 2048,
    // still counts as small enough. An end of 4088 + 8 = 4096 stays inside the block, and 4092 + 8
    // = 4100 does not.
    std::vector<Case> cases{
        {"half a block at a block start is cached", BASE, 2048, {{BASE, BLOCK}}},
        {"one byte over half a block goes straight through", BASE, 2049, {{BASE, 2049}}},
        {"a read across the block end goes straight through", BASE + 4092, 8, {{BASE + 4092, 8}}},
        {"a read ending at the block end is cached", BASE + 4088, 8, {{BASE, BLOCK}}},
        {"length 0 goes straight through", BASE + 10, 0, {{BASE + 10, 0}}},
        {"an address with the top bit set goes straight through",
         0x8000000000000010ull,
         8,
         {{0x8000000000000010ull, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeMemory memory(BASE, BASE + 4 * BLOCK);
        BlockCache cache(memory, BLOCK);
        auto got = cache.read(c.address, c.length);
        EXPECT_EQ(memory.take_reads(), c.inner_reads);
        // The address with the top bit set lies outside the fake's range, so the forwarded read
        // comes back empty-handed. The zero-length case still has a value, an empty one.
        if (c.address < (1ull << 63)) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, FakeMemory::expected(c.address, c.length));
        } else {
            EXPECT_FALSE(got.has_value());
        }
    }
}

TEST(BlockCache, ServesFieldsOfOneBlockFromOneInnerRead) {
    FakeMemory memory(BASE, BASE + 4 * BLOCK);
    BlockCache cache(memory, BLOCK);
    EXPECT_EQ(cache.read(BASE + BLOCK + 16, 4), FakeMemory::expected(BASE + BLOCK + 16, 4));
    EXPECT_EQ(cache.read(BASE + BLOCK + 400, 8), FakeMemory::expected(BASE + BLOCK + 400, 8));
    EXPECT_EQ(cache.read(BASE + BLOCK + 16, 4), FakeMemory::expected(BASE + BLOCK + 16, 4));
    // The log starts at the block's start, not at the first field's address, and holds one entry
    // for three reads.
    EXPECT_EQ(memory.take_reads(), (std::vector<FakeMemory::Read>{{BASE + BLOCK, BLOCK}}));
    EXPECT_EQ(cache.cached_blocks(), 1u);
}

TEST(BlockCache, ShortBlockServesItsBytesAndSendsTheRestThrough) {
    // The inner source gives only the first 1000 bytes of the block.
    FakeMemory memory(BASE, BASE + 1000);
    BlockCache cache(memory, BLOCK);
    // The read ends at 992 + 8 = 1000, exactly where the fetched bytes end, so the short block can
    // still serve it.
    EXPECT_EQ(cache.read(BASE + 992, 8), FakeMemory::expected(BASE + 992, 8));
    EXPECT_EQ(cache.read(BASE + 10, 8), FakeMemory::expected(BASE + 10, 8));
    EXPECT_EQ(memory.take_reads(), (std::vector<FakeMemory::Read>{{BASE, BLOCK}}));

    // Beyond the fetched bytes: the inner source each time, with its own (short or empty) answer.
    EXPECT_EQ(cache.read(BASE + 996, 8), FakeMemory::expected(BASE + 996, 4));
    // Repeated on purpose: the failure is not remembered per read, so both attempts appear in the
    // log.
    EXPECT_FALSE(cache.read(BASE + 2000, 8).has_value());
    EXPECT_FALSE(cache.read(BASE + 2000, 8).has_value());
    EXPECT_EQ(memory.take_reads(),
              (std::vector<FakeMemory::Read>{{BASE + 996, 8}, {BASE + 2000, 8}, {BASE + 2000, 8}}));
}

TEST(BlockCache, UnreadableBlockIsMarkedAndNotFetchedAgain) {
    FakeMemory memory(BASE, BASE + BLOCK);
    BlockCache cache(memory, BLOCK);
    // The first read tries the whole block, fails, and then asks for its own 8 bytes. The second
    // finds the block marked and sends only its own request, which makes three inner reads instead
    // of four.
    EXPECT_FALSE(cache.read(BASE + BLOCK + 8, 8).has_value());
    EXPECT_FALSE(cache.read(BASE + BLOCK + 64, 8).has_value());
    EXPECT_EQ(memory.take_reads(),
              (std::vector<FakeMemory::Read>{
                  {BASE + BLOCK, BLOCK}, {BASE + BLOCK + 8, 8}, {BASE + BLOCK + 64, 8}}));
    // The mark for an unreadable block takes up an entry like a fetched block does.
    EXPECT_EQ(cache.cached_blocks(), 1u);
}

TEST(BlockCache, FlushesEverythingWhenTheBoundIsReached) {
    // The range has more than 16384 blocks, so the block that goes past the bound is readable too.
    FakeMemory memory(BASE, BASE + 20000 * BLOCK);
    BlockCache cache(memory, BLOCK);
    // Fills the cache exactly to its bound, which must not flush anything yet.
    for (std::uint64_t i = 0; i < 16384; ++i)
        ASSERT_TRUE(cache.read(BASE + i * BLOCK, 8).has_value());
    EXPECT_EQ(cache.cached_blocks(), 16384u);
    // Drops the 16384 fetches from the log so that the final check sees only what follows the
    // flush.
    memory.take_reads();

    // The 16,385th distinct block empties the map first, and its read is still right.
    EXPECT_EQ(cache.read(BASE + 16384 * BLOCK + 100, 8), FakeMemory::expected(BASE + 16384 * BLOCK + 100, 8));
    // Only the block that was just fetched is left.
    EXPECT_EQ(cache.cached_blocks(), 1u);
    // A block read before the flush is fetched again.
    EXPECT_EQ(cache.read(BASE + 5, 3), FakeMemory::expected(BASE + 5, 3));
    EXPECT_EQ(memory.take_reads(),
              (std::vector<FakeMemory::Read>{{BASE + 16384 * BLOCK, BLOCK}, {BASE, BLOCK}}));
}

TEST(BlockCache, ForwardsRegionsModulesAndProcessIdUnchanged) {
    FakeMemory memory(BASE, BASE + BLOCK);
    BlockCache cache(memory, BLOCK);
    EXPECT_EQ(cache.all_regions(), memory.all_regions());
    EXPECT_EQ(cache.regions(), memory.regions());
    EXPECT_EQ(cache.modules(), memory.modules());
    EXPECT_EQ(cache.pid(), 4242u);
    // Forwarding these calls must not cause any memory read.
    EXPECT_TRUE(memory.take_reads().empty());
}

} // namespace block_cache_test
