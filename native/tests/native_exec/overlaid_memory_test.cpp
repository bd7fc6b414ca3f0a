// The memory of a probe script laid out over a process: which bytes the script wrote, and whose byte a
// read gives.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "overlaid_memory.hpp"
#include "plausible_read.hpp"

namespace overlaid_memory_test {

namespace {

using tessary::reader::Bytes;
using tessary::testkit::OverlaidMemory;
using tessary::testkit::SegmentMemory;
using tessary::testkit::WrittenBytes;

// A range that ends here has an exclusive end of 2^64, which is 0 in 64 bits. The case that adds
// {TOP - 1, 2} shows whether TOP is still held when address plus length wraps.
constexpr std::uint64_t TOP = ~std::uint64_t{0};

TEST(WrittenBytes, HoldsExactlyTheBytesWrittenWhereverRangesMeet) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> writes; // address, length
        std::vector<std::uint64_t> held;
        std::vector<std::uint64_t> not_held;
    };
    // The probed addresses sit on the edges of the ranges. In the joining case 0x10-0x11 and
    // 0x20-0x21 are bridged by 0x11-0x20, so 0x21 is held and 0x22 is the first byte outside.
    const Case cases[] = {
        {"one range", {{0x10, 4}}, {0x10, 0x13}, {0xf, 0x14}},
        {"touching ranges, either order", {{0x14, 2}, {0x10, 4}}, {0x10, 0x13, 0x14, 0x15}, {0xf, 0x16}},
        {"a range inside another", {{0x10, 8}, {0x12, 2}}, {0x10, 0x17}, {0x18}},
        {"a range joining two", {{0x10, 2}, {0x20, 2}, {0x11, 0x10}}, {0x10, 0x18, 0x21}, {0x22, 0xf}},
        {"apart", {{0x10, 1}, {0x12, 1}}, {0x10, 0x12}, {0x11}},
        {"no bytes", {{0x10, 0}}, {}, {0x10}},
        {"the last bytes of the address space", {{TOP - 1, 2}, {TOP - 3, 2}}, {TOP, TOP - 3}, {TOP - 4}},
        {"the first byte", {{0, 1}}, {0}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WrittenBytes written;
        for (auto [address, length] : c.writes)
            written.add(address, length);
        for (std::uint64_t address : c.held)
            EXPECT_TRUE(written.contains(address)) << address;
        for (std::uint64_t address : c.not_held)
            EXPECT_FALSE(written.contains(address)) << address;
    }
}

// Beneath: the page at 0x1000 holds 0x11 bytes, the page at 0x2000 0x22 bytes; nothing else.
std::unique_ptr<SegmentMemory> beneath() {
    auto memory = std::make_unique<SegmentMemory>();
    // The two pages have different fills, so a read shows which page each byte came from.
    memory->write(0x1000, std::vector<std::uint8_t>(0x1000, 0x11));
    memory->write(0x2000, std::vector<std::uint8_t>(0x1000, 0x22));
    return memory;
}

TEST(OverlaidMemory, GivesEachByteFromTheScriptWhereItWroteOneElseFromBeneathElseTheScriptsPage) {
    SegmentMemory top;
    WrittenBytes written;
    // Values go to top and addresses to written, and both must change together: top's page also
    // holds zeros the script did not write, and only written tells those from its bytes.
    auto write = [&](std::uint64_t address, std::vector<std::uint8_t> bytes) {
        top.write(address, bytes);
        written.add(address, bytes.size());
    };
    write(0x1ffe, {0xa1});
    write(0x3001, {0xb1});
    const OverlaidMemory memory(top, written, beneath());
    struct Case {
        const char* name;
        std::uint64_t address;
        std::uint64_t length;
        std::optional<Bytes> bytes;
    };
    // The read at 0x1ffd takes 0x11 from beneath although top has a zero there, then 0xa1, 0x11
    // and, from 0x2000, 0x22. At 0x3ffe only two bytes remain before 0x4000, so two come back
    // instead of four.
    const Case cases[] = {
        {"beneath only", 0x1000, 2, Bytes{0x11, 0x11}},
        {"a written byte among those beneath, across their page end", 0x1ffd, 4,
         Bytes{0x11, 0xa1, 0x11, 0x22}},
        {"from beneath on into the script's page: zero but for its byte", 0x2ffe, 4,
         Bytes{0x22, 0x22, 0, 0xb1}},
        {"the script's page, then nothing: a short read", 0x3ffe, 4, Bytes{0, 0}},
        {"nothing at all", 0x5000, 4, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(memory.read(c.address, c.length), c.bytes);
    }
    // A later write of the script shows.
    write(0x1000, {0xc1});
    // memory was built before this write, so it has to consult top and written at read time; a
    // snapshot would still give 0x11.
    EXPECT_EQ(memory.read(0x1000, 2), (Bytes{0xc1, 0x11}));
}

} // namespace

} // namespace overlaid_memory_test
