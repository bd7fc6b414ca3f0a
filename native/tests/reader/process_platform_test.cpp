/*
 * Feeds hand-written region records to the code that decides which memory is worth scanning, so no
 * live process is needed. region_is_listed judges a single record by state, protection, type and
 * size. walk_regions applies such a choice to a list and also keeps the result inside the user
 * address range.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process_vm.hpp"
#include "reader/process_memory.hpp"

namespace process_platform_test {

namespace platform = tessary::platform;
namespace reader = tessary::reader;

TEST(RegionWalk, ListsOnlyCommittedReadableRegions) {
    using platform::RegionInfo;
    struct Case {
        const char* label;
        RegionInfo region;
        bool listed_with_images;
        bool listed_without_images;
    };
    const auto commit = platform::MEM_COMMIT;
    // Exactly one basic protection bit must be set, and it must allow reading: 0x06 combines 0x04
    // and 0x02 and is refused. The no-cache bit 0x200 does no harm, while the guard bit 0x100
    // rules a region out. A size of 2^63 no longer fits a signed 64-bit integer.
    for (const auto& c : {
             Case{"private read-write", {0x20000, 0x1000, commit, 0x04, platform::MEM_PRIVATE}, true, true},
             Case{"mapped read-only", {0x20000, 0x1000, commit, 0x02, platform::MEM_MAPPED}, true, true},
             Case{"image execute-read", {0x20000, 0x1000, commit, 0x20, platform::MEM_IMAGE}, true, false},
             Case{"image write-copy", {0x20000, 0x1000, commit, 0x08, platform::MEM_IMAGE}, true, false},
             Case{"execute write-copy", {0x20000, 0x1000, commit, 0x80, platform::MEM_PRIVATE}, true, true},
             Case{"read-write no-cache",
                  {0x20000, 0x1000, commit, 0x04 | 0x200, platform::MEM_PRIVATE},
                  true,
                  true},
             Case{"read-write guard",
                  {0x20000, 0x1000, commit, 0x04 | 0x100, platform::MEM_PRIVATE},
                  false,
                  false},
             Case{"execute only", {0x20000, 0x1000, commit, 0x10, platform::MEM_PRIVATE}, false, false},
             Case{"no access", {0x20000, 0x1000, commit, 0x01, platform::MEM_PRIVATE}, false, false},
             Case{
                 "two protection bits", {0x20000, 0x1000, commit, 0x06, platform::MEM_PRIVATE}, false, false},
             Case{"reserved", {0x20000, 0x1000, 0x2000, 0x04, platform::MEM_PRIVATE}, false, false},
             Case{"size beyond signed range",
                  {0x20000, 1ull << 63, commit, 0x04, platform::MEM_PRIVATE},
                  false,
                  false},
         }) {
        SCOPED_TRACE(c.label);
        // The second argument leaves images out when true, the opposite sense of the two field
        // names.
        EXPECT_EQ(reader::region_is_listed(c.region, false), c.listed_with_images);
        EXPECT_EQ(reader::region_is_listed(c.region, true), c.listed_without_images);
    }
}

TEST(RegionWalk, StaysWithinTheUserAddressRange) {
    const auto commit = platform::MEM_COMMIT;
    // The lower bound is 0x10000. The first region ends at 0x2000 and is dropped; the second runs
    // from 0xF000 to 0x12000 and is trimmed to start at 0x10000 with size 0x2000. The region
    // ending at 0x800000000000 stays whole, and the last one lies above the range.
    std::vector<platform::RegionInfo> regions{
        {0x1000, 0x1000, commit, 0x04, platform::MEM_PRIVATE},
        {0xF000, 0x3000, commit, 0x04, platform::MEM_PRIVATE},
        {0x20000, 0x1000, commit, 0x04, platform::MEM_IMAGE},
        {0x7FFFFFFFF000, 0x1000, commit, 0x04, platform::MEM_PRIVATE},
        {0xFFFFFFFFFF600000, 0x1000, commit, 0x20, platform::MEM_PRIVATE},
    };
    EXPECT_EQ(reader::walk_regions(regions, true),
              (std::vector<reader::MemoryRegion>{{0x10000, 0x2000}, {0x7FFFFFFFF000, 0x1000}}));
    EXPECT_EQ(
        reader::walk_regions(regions, false),
        (std::vector<reader::MemoryRegion>{{0x10000, 0x2000}, {0x20000, 0x1000}, {0x7FFFFFFFF000, 0x1000}}));
}

} // namespace process_platform_test
