#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process_list.hpp"
#include "platform/process_vm.hpp"
#include "reader/process_memory.hpp"

namespace platform = tessary::platform;
namespace reader = tessary::reader;

TEST(ImageFileName, NamesTheProgramAsWindowsWould) {
    struct Case {
        const char* label;
        std::string exe_link;
        std::string argv0;
        std::string comm;
        std::string expected;
    };
    for (const auto& c : {
             Case{"native program", "/opt/FM/fm.exe", "./fm.exe", "fm.exe", "fm.exe"},
             Case{"native program started under another argv0", "/opt/FM/fm.exe", "game", "game", "fm.exe"},
             Case{"wine loader with a Windows path", "/usr/bin/wine64-preloader",
                  "C:\\Program Files\\Football Manager 26\\fm.exe", "fm.exe", "fm.exe"},
             Case{"proton loader with a drive Z path", "/home/u/Proton/files/bin/wine64",
                  "Z:\\home\\u\\FM\\FM.EXE", "FM.EXE", "FM.EXE"},
             Case{"wine loader with a Unix path", "/usr/bin/wine-preloader", "/home/u/FM/fm.exe", "fm.exe",
                  "fm.exe"},
             Case{"unreadable executable link", "", "/usr/sbin/sshd", "sshd", "sshd"},
             Case{"kernel thread", "", "", "kworker/0:1", "kworker/0:1"},
             Case{"invalid bytes", "/opt/f\xFFm.exe", "", "", "f\xEF\xBF\xBDm.exe"},
         }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(platform::image_file_name(c.exe_link, c.argv0, c.comm), c.expected);
    }
}

TEST(MapsParser, ReadsEveryFieldAndSkipsBrokenLines) {
    auto maps = platform::parse_maps("00400000-00452000 r-xp 00000000 08:02 173521 /usr/bin/dbus daemon\n"
                                     "7f00-8f00 rw-s 00001000 00:05 42 /dev/shm/x (deleted)\n"
                                     "not a line\n"
                                     "9000-8000 rw-p 00000000 00:00 0\n"
                                     "01e23000-01e44000 rw-p 00000000 00:00 0                   [heap]\n"
                                     "7ffd0000-7ffd1000 ---p 00000000 00:00 0");
    ASSERT_EQ(maps.size(), 4u);
    EXPECT_EQ(maps[0], (platform::MapEntry{0x400000, 0x452000, true, false, true, false, 0, "08:02", 173521,
                                           "/usr/bin/dbus daemon"}));
    EXPECT_EQ(maps[1], (platform::MapEntry{0x7f00, 0x8f00, true, true, false, true, 0x1000, "00:05", 42,
                                           "/dev/shm/x"}));
    EXPECT_EQ(maps[2].path, "[heap]");
    EXPECT_FALSE(maps[2].file_backed());
    EXPECT_EQ(maps[3].path, "");
    EXPECT_FALSE(maps[3].read);
}

namespace {

// A PE header of the given image size in a page of bytes.
std::vector<std::uint8_t> pe_header(std::uint32_t size_of_image) {
    std::vector<std::uint8_t> page(4096, 0);
    page[0] = 'M';
    page[1] = 'Z';
    std::uint32_t pe = 0x80;
    std::memcpy(&page[0x3C], &pe, 4);
    std::memcpy(&page[pe], "PE\0\0", 4);
    std::memcpy(&page[pe + 24 + 56], &size_of_image, 4);
    return page;
}

} // namespace

TEST(ModuleList, FindsImagesOncePerFileAndSizesThemAsWindowsWould) {
    auto maps = platform::parse_maps(
        // A PE image whose header page alone is file-backed (its sections are copied into anonymous memory).
        "140000000-140001000 r--p 00000000 08:01 11 /games/FM/fm.exe\n"
        "140001000-140300000 r-xp 00000000 00:00 0\n"
        // An ELF library in three mappings.
        "7f0000000000-7f0000001000 r--p 00000000 08:01 12 /usr/lib/libz.so.1\n"
        "7f0000001000-7f0000003000 r-xp 00001000 08:01 12 /usr/lib/libz.so.1\n"
        "7f0000003000-7f0000004000 rw-p 00003000 08:01 12 /usr/lib/libz.so.1\n"
        // The same library mapped a second time, a data file and a mapping that does not start the file.
        "7f0000010000-7f0000011000 r--p 00000000 08:01 12 /usr/lib/libz.so.1\n"
        "7f0000020000-7f0000021000 r--p 00000000 08:01 13 /usr/share/locale-archive\n"
        "7f0000030000-7f0000031000 r--p 00002000 08:01 14 /usr/lib/libm.so.6\n");
    std::map<std::uint64_t, std::vector<std::uint8_t>> pages{
        {0x140000000, pe_header(0x300000)},
        {0x7f0000000000, {0x7F, 'E', 'L', 'F', 2, 1, 1}},
        {0x7f0000010000, {0x7F, 'E', 'L', 'F', 2, 1, 1}},
        {0x7f0000020000, {'l', 'o', 'c', 'a', 'l', 'e'}},
        {0x7f0000030000, {0x7F, 'E', 'L', 'F', 2, 1, 1}},
    };
    auto modules = platform::modules_of(maps, [&](std::uint64_t address, std::size_t) {
        auto page = pages.find(address);
        return page == pages.end() ? std::vector<std::uint8_t>{} : page->second;
    });
    EXPECT_EQ(modules, (std::vector<platform::ModuleRecord>{
                           {"fm.exe", "/games/FM/fm.exe", 0x140000000, 0x300000},
                           {"libz.so.1", "/usr/lib/libz.so.1", 0x7f0000000000, 0x11000},
                       }));

    auto regions = platform::regions_of(maps, modules);
    ASSERT_EQ(regions.size(), maps.size());
    EXPECT_EQ(regions[0], (platform::RegionInfo{0x140000000, 0x1000, platform::MEM_COMMIT,
                                                platform::PAGE_READONLY, platform::MEM_IMAGE}));
    EXPECT_EQ(regions[1], (platform::RegionInfo{0x140001000, 0x2FF000, platform::MEM_COMMIT,
                                                platform::PAGE_EXECUTE_READ, platform::MEM_IMAGE}));
    EXPECT_EQ(regions[4].protect, platform::PAGE_READWRITE);
    EXPECT_EQ(regions[6].type, platform::MEM_MAPPED);
}

TEST(RegionInfo, TypesAndProtectsEachKindOfMapping) {
    auto maps = platform::parse_maps("10000-11000 rw-p 00000000 00:00 0\n"
                                     "11000-12000 rw-s 00000000 00:01 5 /SYSV00000000\n"
                                     "12000-13000 rwxp 00000000 00:00 0\n"
                                     "13000-14000 --xp 00000000 00:00 0\n"
                                     "14000-15000 ---p 00000000 00:00 0\n"
                                     "15000-16000 -w-p 00000000 00:00 0\n"
                                     "16000-17000 r--p 00000000 00:00 0 [vvar]\n"
                                     "17000-18000 rw-s 00000000 00:01 6\n");
    auto regions = platform::regions_of(maps, {});
    std::vector<std::pair<std::uint32_t, std::uint32_t>> protect_and_type;
    for (const auto& region : regions)
        protect_and_type.emplace_back(region.protect, region.type);
    EXPECT_EQ(protect_and_type, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                    {platform::PAGE_READWRITE, platform::MEM_PRIVATE},
                                    {platform::PAGE_READWRITE, platform::MEM_MAPPED},
                                    {platform::PAGE_EXECUTE_READWRITE, platform::MEM_PRIVATE},
                                    {platform::PAGE_EXECUTE, platform::MEM_PRIVATE},
                                    {platform::PAGE_NOACCESS, platform::MEM_PRIVATE},
                                    {platform::PAGE_NOACCESS, platform::MEM_PRIVATE},
                                    {platform::PAGE_NOACCESS, platform::MEM_PRIVATE},
                                    {platform::PAGE_READWRITE, platform::MEM_MAPPED},
                                }));
}

TEST(RegionWalk, ListsOnlyCommittedReadableRegions) {
    using platform::RegionInfo;
    struct Case {
        const char* label;
        RegionInfo region;
        bool listed_with_images;
        bool listed_without_images;
    };
    const auto commit = platform::MEM_COMMIT;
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
        EXPECT_EQ(reader::region_is_listed(c.region, false), c.listed_with_images);
        EXPECT_EQ(reader::region_is_listed(c.region, true), c.listed_without_images);
    }
}

TEST(RegionWalk, StaysWithinTheUserAddressRange) {
    const auto commit = platform::MEM_COMMIT;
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
