/*
 * Checks how a run configuration is put together from a loaded module, first over a handmade image
 * and then over a running synthetic game. The image holds just enough of the PE format for the
 * import and TLS directories to be found, plus three variables that ImageFacts locates by RVA.
 * recruit_image_setup gathers these into one configuration or returns the text of what it could
 * not read. The last test uses a real process as the memory and passes the configuration on to
 * enumerate_paths, so both steps are exercised together.
 */
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "loadgame/plugin_module.hpp"
#include "plausible_read.hpp"
#include "reader/process.hpp"
#include "reader/process_memory.hpp"
#include "recruit27/run_args.hpp"
#include "recruit27/setup.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/image.hpp"
#include "synthetic/image_facts.hpp"

namespace tessary::recruit27::setup_test {
namespace {

constexpr std::uint64_t BASE = 0x180000000;
constexpr std::uint32_t SIZE = 0x10000;
constexpr std::uint32_t MAIN_THREAD_RVA = 0x4000, TLS_INDEX_RVA = 0x4004, TLS_WORD_RVA = 0x4008;

// A module image with one named import (memset, slot value 0x7ff000001000), a TLS template of 2,304
// bytes (byte i holds i mod 251) and the three game variables.
std::shared_ptr<testkit::SegmentMemory> game_module() {
    auto memory = std::make_shared<testkit::SegmentMemory>();
    // The NT headers start at 0x80. The 64-bit optional header begins 0x18 further on and its data
    // directories 0x70 into that, so they start at 0x80 + 0x88.
    memory->write_u32(BASE + 0x3c, 0x80);
    memory->write_u64(BASE + 0x80 + 0x30, BASE); // ImageBase
    memory->write_u32(BASE + 0x80 + 0x50, SIZE); // SizeOfImage
    // A directory entry takes eight bytes, its RVA first. The imports are entry 1, at 0x88 + 8 =
    // 0x90, and TLS is entry 9, at 0x88 + 72 = 0xd0.
    memory->write_u32(BASE + 0x80 + 0x90, 0x2000);
    memory->write_u32(BASE + 0x80 + 0xd0, 0x3000);
    memory->write_u32(BASE + 0x2000, 0x2100); // OriginalFirstThunk
    memory->write_u32(BASE + 0x2010, 0x2200); // FirstThunk
    // The name table's entry gives the RVA of a two-byte hint followed by the name, which is why
    // the name is written at 0x2302.
    memory->write_u64(BASE + 0x2100, 0x2300);
    memory->write_bytes(BASE + 0x2302, std::string("memset\0", 7));
    memory->write_u64(BASE + 0x2200, 0x7ff000001000);
    // The TLS directory stores the template's start and end as full addresses, unlike the import
    // tables, which hold RVAs.
    memory->write_u64(BASE + 0x3000, BASE + 0x5000);
    memory->write_u64(BASE + 0x3008, BASE + 0x5000 + 2304);
    // The pattern repeats after 251 bytes and not 256, so a template read 256 bytes off gives
    // other values.
    std::vector<std::uint8_t> raw(2304);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<std::uint8_t>(i % 251);
    memory->write(BASE + 0x5000, raw);
    memory->write_u32(BASE + MAIN_THREAD_RVA, 0x1234);
    memory->write_u32(BASE + TLS_INDEX_RVA, 5);
    memory->write_u32(BASE + TLS_WORD_RVA, 0xcafe);
    return memory;
}

std::shared_ptr<const ImageFacts> facts(std::uint32_t main = MAIN_THREAD_RVA,
                                        std::uint32_t index = TLS_INDEX_RVA,
                                        std::uint32_t word = TLS_WORD_RVA) {
    ImageFacts image;
    image.main_thread_id_rva = main;
    image.tls_index_rva = index;
    image.tls_word_rva = word;
    return std::make_shared<const ImageFacts>(image);
}

const reader::ModuleEntry MODULE{"game_plugin.dll", BASE, SIZE};

TEST(RecruitImageSetup, ConfiguresTheRecruitmentRuns) {
    auto memory = game_module();
    auto image = facts();
    auto config = recruit_image_setup(memory, MODULE, image);
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->timeout, std::chrono::nanoseconds(std::chrono::seconds(30)));
    EXPECT_EQ(config->max_paths, 64u);
    EXPECT_EQ(config->max_pass_outcomes, 256u);
    EXPECT_EQ(config->cancel, nullptr);
    // Comparing the shared pointers checks that the configuration keeps these very objects and no
    // copies.
    EXPECT_EQ(config->image, image);
    EXPECT_EQ(config->memory, memory);
    EXPECT_EQ(config->module_base, BASE);
    ASSERT_TRUE(config->pages);
    EXPECT_EQ(config->pages->module_start(), BASE);
    EXPECT_EQ(config->pages->module_end(), BASE + SIZE);
    ASSERT_TRUE(config->imports);
    // The key is the value held in the import slot, which is the address that calling code ends up
    // at, not the address of the slot.
    EXPECT_EQ(*config->imports, (ImportMap{{0x7ff000001000, 32}}));
    ASSERT_TRUE(config->tls_template);
    ASSERT_EQ(config->tls_template->size(), 2304u);
    // 260 mod 251 = 9.
    EXPECT_EQ((*config->tls_template)[260], 9);
    EXPECT_EQ(config->main_thread_id, 0x1234u);
    EXPECT_EQ(config->tls_index, 5u);
    EXPECT_EQ(config->tls_word, 0xcafeu);
    // The page source reads the memory it was given.
    auto page = config->pages->page(BASE + 0x4000);
    ASSERT_TRUE(page);
    // The lowest byte of the main thread id 0x1234, which is stored little-endian at this RVA.
    EXPECT_EQ((*page)[0], 0x34);
}

TEST(RecruitImageSetup, FailsWithTheTextOfWhatCouldNotBeRead) {
    struct Case {
        const char* label;
        std::shared_ptr<const ImageFacts> image;
        std::function<void(testkit::SegmentMemory&)> damage;
        std::string error;
    };
    // Nothing is written at RVA 0x9000 and above, so those reads fail although the module's size
    // of 0x10000 covers them. The error names the variable's start even when only its end is out
    // of reach: at 0x8ffe the first two bytes lie in the part that the write makes readable, the
    // other two do not.
    const Case cases[] = {
        {"the main thread id", facts(0x9000), nullptr, "global 0x180009000"},
        {"the TLS index", facts(MAIN_THREAD_RVA, 0x9ffe), nullptr, "global 0x180009ffe"},
        {"the TLS word", facts(MAIN_THREAD_RVA, TLS_INDEX_RVA, 0xa000), nullptr, "global 0x18000a000"},
        {"a variable across the end of what is readable", facts(MAIN_THREAD_RVA, TLS_INDEX_RVA, 0x8ffe),
         [](testkit::SegmentMemory& m) { m.write_u32(BASE + 0x8000, 1); }, "global 0x180008ffe"},
        {"the import directory", facts(),
         [](testkit::SegmentMemory& m) { m.write_u32(BASE + 0x80 + 0x90, 0); }, "no import directory"},
        {"the TLS directory", facts(), [](testkit::SegmentMemory& m) { m.write_u32(BASE + 0x80 + 0xd0, 0); },
         "no TLS directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The module is built anew for each case, so the damage done to one does not carry over to
        // the next.
        auto memory = game_module();
        // A case with nullptr holds an empty function, which would throw if it were called.
        if (c.damage) c.damage(*memory);
        auto config = recruit_image_setup(memory, MODULE, c.image);
        ASSERT_FALSE(config);
        EXPECT_EQ(config.error(), c.error);
    }
}

// The recruitment score routine of the running synthetic game, through the process layer: the set-up reads
// the module's imports, template and variables out of the process, and the enumeration runs the game's
// code over its memory.
TEST(RecruitImageSetup, EnumeratesTheRunningGamesScoreRoutine) {
    namespace synthetic = testkit::synthetic;
    synthetic::SyntheticGame::Options options;
    options.edition = synthetic::Edition::Fm27;
    options.players = 0;
    options.seed_player = false;
    auto game = synthetic::SyntheticGame::start(options);
    ASSERT_TRUE(game) << game.error();
    auto process = reader::open_game_process((*game)->pid());
    ASSERT_TRUE(process) << process.error();
    std::shared_ptr<const reader::MemorySource> memory = std::move(*process);
    auto module = loadgame::find_plugin_module(memory->modules());
    ASSERT_TRUE(module);

    auto image = std::make_shared<const ImageFacts>(synthetic::module_image_facts());
    auto config = recruit_image_setup(memory, *module, image);
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->main_thread_id, synthetic::MAIN_THREAD_ID);
    EXPECT_EQ(config->tls_index, synthetic::TLS_INDEX);
    EXPECT_EQ(config->tls_word, synthetic::TLS_WORD);
    ASSERT_TRUE(config->tls_template);
    EXPECT_EQ(*config->tls_template, synthetic::module_tls_template());

    // s = candidate + w0, plus 100 when the bool stub answers 1, plus the identity check's answer for the
    // candidate: 0 unless the run assumes the candidate is the identity, then the candidate itself.
    constexpr std::uint64_t CANDIDATE = 40, W0 = 2;
    const SearchContext context{.w0 = W0, .w1 = 7, .w2 = 8, .w3 = 9};
    Enumeration enumeration = enumerate_paths(*config, image->recruit_score_rva, {}, {},
                                              score_argument_builder(CANDIDATE, context));
    EXPECT_FALSE(enumeration.truncated);
    struct Path {
        Assumption assumption;
        std::uint64_t result;
    };
    const Assumption initial{Assumption::Kind::Initial, 0}, candidate{Assumption::Kind::Value, CANDIDATE};
    // Initially 40 + 2 = 42, or 142 when the stub answers 1. When the candidate is assumed to be
    // the identity, the check adds another 40, giving 82 and 182. The order counts too: the
    // initial assumption first, and within each assumption the stub's 0 before its 1.
    const std::vector<Path> expected = {{initial, 42}, {initial, 142}, {candidate, 82}, {candidate, 182}};
    // The loop indexes both lists, so a different count has to end the test here.
    ASSERT_EQ(enumeration.outcomes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const PathOutcome& outcome = enumeration.outcomes[i];
        EXPECT_EQ(outcome.assumption, expected[i].assumption);
        ASSERT_TRUE(outcome.result) << outcome.result.error().to_string();
        EXPECT_EQ(*outcome.result, expected[i].result);
        // The initial paths record the candidate as well, and it is the value that the last two
        // paths assume.
        EXPECT_EQ(outcome.identity_values, (std::set<std::uint64_t>{CANDIDATE}));
        ASSERT_EQ(outcome.choice_log.size(), 1u); // the bool stub, answered from the prefix
        EXPECT_EQ(outcome.choice_log[0].second, i % 2);
    }
}

} // namespace
} // namespace tessary::recruit27::setup_test
