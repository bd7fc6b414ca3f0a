// The module held sparse: sections past the standard layout keep only the pages written to, the file
// keeps its holes, and the FM27 world's module spans the reference build's RVAs without holding them.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <numeric>

#include <sys/stat.h>

#include "app_harness.hpp"
#include "synthetic/gate1_world.hpp"
#include "synthetic/image.hpp"
#include "synthetic/world.hpp"

namespace synthetic_sparse_image_test {

namespace {

using namespace tessary;
namespace synthetic = testkit::synthetic;

std::uint32_t le32(const synthetic::SparseBytes& file, std::uint64_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | file.at(at + static_cast<std::uint64_t>(i));
    return value;
}

struct SectionHeader {
    std::uint32_t rva = 0, size = 0, characteristics = 0;
};
std::vector<SectionHeader> sections_of(const synthetic::SparseBytes& file) {
    const std::uint32_t pe = le32(file, 60);
    const std::uint32_t count = le32(file, pe + 4) >> 16;
    std::vector<SectionHeader> out;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t entry = pe + 24 + 240 + 40 * i;
        out.push_back({le32(file, entry + 12), le32(file, entry + 8), le32(file, entry + 36)});
    }
    return out;
}

std::uint64_t stored(const synthetic::GameImage& image) {
    return std::accumulate(image.segments.begin(), image.segments.end(), std::uint64_t{0},
                           [](std::uint64_t sum, const synthetic::Segment& segment) {
                               return segment.module_image ? sum + segment.bytes.size() : sum;
                           });
}

TEST(SparseImage, FarSectionsKeepOnlyTheirWrittenPages) {
    synthetic::ImageBuilder builder;
    builder.add_section(".text2", 0x100000, 0x4000000, synthetic::SectionKind::Code);
    builder.add_section(".data2", 0x5000000, 0x10000, synthetic::SectionKind::Data);
    const std::uint64_t base = builder.module_base();
    builder.write_u16(base + 0x5000ffe, 0xBEEF);     // the last two bytes of a page
    builder.write_u32(base + 0x5001ffe, 0x12345678); // across two pages
    builder.write_u8(base + 0x5008000, 7);
    const synthetic::GameImage image = builder.build();

    EXPECT_EQ(image.module_file.size(), 0x5010000u);
    // The standard sections, one run of three pages and one page: never the 80 MiB between them.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces;
    for (const auto& piece : image.module_file.pieces())
        pieces.emplace_back(piece.offset, piece.bytes.size());
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1], std::make_pair(std::uint64_t{0x5000000}, std::uint64_t{0x3000}));
    EXPECT_EQ(pieces[2], std::make_pair(std::uint64_t{0x5008000}, std::uint64_t{0x1000}));
    EXPECT_EQ(stored(image), image.module_file.stored_bytes());
    EXPECT_EQ(image.module_file.at(0x5000ffe), 0xEF);
    EXPECT_EQ(image.module_file.at(0x5001fff), 0x56);
    EXPECT_EQ(image.module_file.at(0x5002000), 0x34);
    EXPECT_EQ(image.module_file.at(0x3000000), 0); // a hole inside the code section
    EXPECT_EQ(image.module_file.read(0x5001ffc, 8), (reader::Bytes{0, 0, 0x78, 0x56, 0x34, 0x12, 0, 0}));

    // The section table names them with their kinds; SizeOfImage is their end.
    auto sections = sections_of(image.module_file);
    ASSERT_EQ(sections.size(), 6u);
    EXPECT_EQ(sections[4].rva, 0x100000u);
    EXPECT_EQ(sections[4].characteristics & 0x20000000u, 0x20000000u); // executable
    EXPECT_EQ(sections[5].characteristics & 0x20000000u, 0u);
    EXPECT_EQ(le32(image.module_file, le32(image.module_file, 60) + 24 + 56), 0x5010000u);

    // Unit tests read the written pages; the holes are unmapped there.
    auto memory = synthetic::memory_of(image);
    EXPECT_EQ(memory->read(base + 0x5000ffe, 2), (reader::Bytes{0xEF, 0xBE}));
    EXPECT_FALSE(memory->read(base + 0x3000000, 1).has_value());
}

TEST(SparseImage, TheFileKeepsItsHolesAndReadsBackByteForByte) {
    synthetic::ImageBuilder builder;
    builder.add_section(".data2", 0x4000000, 0x8000, synthetic::SectionKind::Data);
    builder.write_u64(builder.module_base() + 0x4003000, 0x0102030405060708);
    const synthetic::GameImage image = builder.build();
    testkit::TempDir folder;
    const auto path = folder.path() / "game_plugin.dll";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(image.module_file.write_to(out));
    }
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), image.module_file.size());
    // Far fewer blocks than the 64 MiB the file spans.
    EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, 16u * 1024 * 1024);
    std::ifstream in(path, std::ios::binary);
    for (std::uint64_t at :
         {std::uint64_t{0}, std::uint64_t{0x1000}, std::uint64_t{0x2000000}, std::uint64_t{0x4003000},
          std::uint64_t{0x4003007}, image.module_file.size() - 1}) {
        in.seekg(static_cast<std::streamoff>(at));
        EXPECT_EQ(static_cast<std::uint8_t>(in.get()), image.module_file.at(at)) << at;
    }
}

TEST(SparseImage, TheFm27ModuleSpansTheReferenceRvasWithoutHoldingThem) {
    synthetic::WorldOptions options;
    options.players = 200;
    options.edition = synthetic::Edition::Fm27;
    options.version = synthetic::default_version(synthetic::Edition::Fm27);
    const synthetic::World world = synthetic::build_world(options);
    const auto& file = world.image.module_file;
    EXPECT_EQ(file.size(), synthetic::FM27_GLOBALS_END);
    EXPECT_GT(file.size(), 88u * 1024 * 1024);
    // What the module holds stays a few megabytes, like the FM26 module's.
    EXPECT_LT(stored(world.image), 6u * 1024 * 1024);
    EXPECT_EQ(stored(world.image), file.stored_bytes());

    // Code sections are executable; the data sections the class index copies stay small.
    std::uint64_t copied = 0;
    bool code_past_person_classes = false;
    for (const auto& section : sections_of(file)) {
        if (section.characteristics & 0x20000000u)
            code_past_person_classes |= section.rva <= 0x3b58210 && section.rva + section.size > 0x3b58210;
        else
            copied += section.size;
    }
    EXPECT_TRUE(code_past_person_classes);
    EXPECT_LT(copied, 5u * 1024 * 1024);

    // Today's date lies where the ported routines read it and is the date the reader finds.
    EXPECT_EQ(world.game_date_address, world.image.module_base + synthetic::FM27_TODAY_RVA);
    EXPECT_EQ(file.at(synthetic::FM27_TODAY_RVA), world.game_date_packed >> 8 & 0xFF);
    EXPECT_EQ(file.at(synthetic::FM27_TODAY_RVA + 2) | file.at(synthetic::FM27_TODAY_RVA + 3) << 8,
              world.game_date_packed >> 17);
    EXPECT_FALSE(world.gate1_cases.empty());
}

TEST(SparseImage, TheFm26ModuleHasNoFarSections) {
    synthetic::WorldOptions options;
    options.players = 50;
    const synthetic::World world = synthetic::build_world(options);
    EXPECT_EQ(world.image.module_file.pieces().size(), 1u);
    EXPECT_EQ(sections_of(world.image.module_file).size(), 4u);
    EXPECT_TRUE(world.gate1_cases.empty());
}

} // namespace

} // namespace synthetic_sparse_image_test
