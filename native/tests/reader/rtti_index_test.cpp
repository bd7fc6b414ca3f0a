#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "pe_image.hpp"
#include "plausible_read.hpp"
#include "reader/rtti_index.hpp"

namespace rtti_index_test {

namespace testkit = tessary::testkit;
using namespace tessary::reader;

namespace {

constexpr std::uint64_t BASE = 0x180000000;
const std::string CONTRACT = ".?AVFULL_CONTRACT@db@@";
const std::string HUMAN = ".?AVHUMAN_NON_PLAYER@db@@";
const std::string NATION_MANAGER = ".?AVNATION_MANAGER_DETAILS@@";
const std::string TEAM = ".?AVTEAM@db@@";
const std::string NATIONAL_TEAM = ".?AVNATIONAL_TEAM@db@@";

// A game module with a code section at 0x1000 and a data section at 0x2000 holding the run-time type
// records of a few classes.
class ModuleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        memory.map(BASE, Bytes(0x4000, 0));
        memory.add_module({"Game_Plugin.DLL", BASE, 0x4000});
        write_headers({{0x1000, 0x1000, testkit::PE_CODE_SECTION}, {0x2000, 0x2000}});
    }

    void write_headers(const std::vector<testkit::PeSection>& sections, std::uint32_t e_lfanew = 0x80) {
        auto header = testkit::make_pe_headers(sections, e_lfanew);
        memory.write_bytes(BASE, std::string(header.begin(), header.end()));
    }
    void descriptor(std::uint32_t rva, const std::string& name) {
        memory.write_bytes(BASE + rva + 16, name + '\0');
    }
    void locator(std::uint32_t rva, std::uint32_t descriptor_rva, std::uint32_t signature = 1) {
        memory.write_u32(BASE + rva, signature);
        memory.write_u32(BASE + rva + 12, descriptor_rva);
        memory.write_u32(BASE + rva + 20, rva);
    }
    // The virtual table starts at `rva`; the locator pointer sits just before it.
    void vtable(std::uint32_t rva, std::uint32_t locator_rva) {
        memory.write_u64(BASE + rva - 8, BASE + locator_rva);
    }

    testkit::SegmentMemory memory;
};

TEST_F(ModuleFixture, IndexesEveryVirtualTableOfTheAskedClassesAscending) {
    // FULL_CONTRACT has two subobject locators, each with its own table (listed out of order in memory).
    descriptor(0x2000, CONTRACT);
    locator(0x2100, 0x2000);
    locator(0x2120, 0x2000);
    vtable(0x2308, 0x2120);
    vtable(0x2208, 0x2100);
    // HUMAN_NON_PLAYER has one table.
    descriptor(0x2400, HUMAN);
    locator(0x2500, 0x2400);
    vtable(0x2608, 0x2500);

    auto index = build_rtti_index(memory, "game_plugin.dll", {HUMAN, CONTRACT, NATION_MANAGER});
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, (RttiIndex{{CONTRACT, {BASE + 0x2208, BASE + 0x2308}}, {HUMAN, {BASE + 0x2608}}}));
    for (std::uint64_t table : index->at(CONTRACT))
        EXPECT_EQ(rtti_class_name(memory, table), CONTRACT);
}

TEST_F(ModuleFixture, LeavesOutClassesWithoutAConfirmedVirtualTable) {
    descriptor(0x2000, TEAM);          // a descriptor with no locator at all
    descriptor(0x2100, NATIONAL_TEAM); // its only table pointer lies in code, which is never searched
    locator(0x2200, 0x2100);
    memory.write_u64(BASE + 0x1100, BASE + 0x2200);
    descriptor(0x2300, HUMAN); // its locator's signature is not that of a 64-bit image
    locator(0x2400, 0x2300, 0);
    vtable(0x2508, 0x2400);
    descriptor(0x2600, NATION_MANAGER); // its locator's own RVA is wrong
    locator(0x2700, 0x2600);
    memory.write_u32(BASE + 0x2700 + 20, 0x2704);
    vtable(0x2808, 0x2700);

    auto index = build_rtti_index(memory, "game_plugin.dll", {TEAM, NATIONAL_TEAM, HUMAN, NATION_MANAGER});
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->empty());
}

TEST_F(ModuleFixture, MatchesTheWholeNameOnly) {
    // ".?AVTEAM@db@@" must not be found inside ".?AVNATIONAL_TEAM@db@@" or as a prefix of a longer name.
    descriptor(0x2000, NATIONAL_TEAM);
    locator(0x2100, 0x2000);
    vtable(0x2208, 0x2100);
    descriptor(0x2300, TEAM + "X");
    locator(0x2400, 0x2300);
    vtable(0x2508, 0x2400);

    auto index = build_rtti_index(memory, "game_plugin.dll", {TEAM, NATIONAL_TEAM});
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, (RttiIndex{{NATIONAL_TEAM, {BASE + 0x2208}}}));
}

TEST_F(ModuleFixture, GivesNoIndexWhenTheModuleOrItsHeadersCannotBeRead) {
    EXPECT_FALSE(build_rtti_index(memory, "other.dll", {CONTRACT})) << "module not loaded";

    write_headers({{0x1000, 0x1000}, {0x2000, 0x2000}}, 0x1000 - 24 - 240 - 40);
    EXPECT_FALSE(build_rtti_index(memory, "game_plugin.dll", {CONTRACT}))
        << "section table past the first page";

    write_headers({{0x2000, 0x2000}});
    memory.write_bytes(BASE, "XX");
    EXPECT_FALSE(build_rtti_index(memory, "game_plugin.dll", {CONTRACT})) << "no MZ";

    testkit::SegmentMemory unmapped;
    unmapped.add_module({"game_plugin.dll", BASE, 0x4000});
    EXPECT_FALSE(build_rtti_index(unmapped, "game_plugin.dll", {CONTRACT})) << "headers unreadable";
}

TEST_F(ModuleFixture, SearchesUnreadablePartsOfASectionAsZeros) {
    // The data section claims more bytes than are mapped: the mapped part is still searched.
    write_headers({{0x1000, 0x1000, testkit::PE_CODE_SECTION}, {0x2000, 0x10000}});
    descriptor(0x2000, CONTRACT);
    locator(0x2100, 0x2000);
    vtable(0x2208, 0x2100);
    auto index = build_rtti_index(memory, "game_plugin.dll", {CONTRACT});
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, (RttiIndex{{CONTRACT, {BASE + 0x2208}}}));
}

TEST_F(ModuleFixture, BoundsTheCopiesOfACorruptHeadersManyHugeSectionsAndStillFindsTheFirst) {
    // Ninety more data sections of 128 MiB each over the same bytes: about 11 GiB claimed, of which
    // only the first few are copied, each as far as it can be read.
    std::vector<testkit::PeSection> sections{{0x1000, 0x1000, testkit::PE_CODE_SECTION}, {0x2000, 0x2000}};
    for (int i = 0; i < 90; ++i)
        sections.push_back({0x2000, 128u * 1024 * 1024});
    write_headers(sections);
    descriptor(0x2000, CONTRACT);
    locator(0x2100, 0x2000);
    vtable(0x2208, 0x2100);
    testkit::LogCapture capture;

    auto index = build_rtti_index(memory, "game_plugin.dll", {CONTRACT});
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, (RttiIndex{{CONTRACT, {BASE + 0x2208}}}));
    EXPECT_FALSE(capture.lines_containing("class index: section").empty());
}

} // namespace
} // namespace rtti_index_test
