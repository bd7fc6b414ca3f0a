// The synthetic thread environment over the synthetic game module: what game code reads through GS and its
// TLS index, and what each kind of run refuses to read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "recruit27/thread_env.hpp"
#include "synthetic/image.hpp"
#include "synthetic/image_facts.hpp"

namespace tessary::recruit27::thread_env_test {
namespace {

namespace synthetic = testkit::synthetic;
using native_exec::NoHooks;
using native_exec::PageSource;
using native_exec::TEB_BASE;
using native_exec::TLS_ARRAY;
using native_exec::TLS_BLOCK;
using Kind = Assumption::Kind;

// The template of every non-plain run below: the module's own unless a case gives a length.
TlsTemplate template_of_length(std::optional<std::size_t> length) {
    reader::Bytes bytes = synthetic::module_tls_template();
    // A shorter length cuts the template off, a longer one pads it with 0x5A; without a length it
    // keeps the module's 0xA00 bytes.
    if (length) bytes.resize(*length, 0x5A);
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// Gives each test a synthetic module and builds runs and machines over it. The module, its memory
// and the facts are shared by the cases of a test, while a run and a machine are made anew for
// each case, since model_teb_tls changes the machine's regions and its view of the memory.
class ThreadEnv : public ::testing::Test {
protected:
    ThreadEnv()
        : image_(synthetic::ImageBuilder().build()), memory_(synthetic::memory_of(image_)),
          base_(image_.module_base), pages_(*memory_, base_, base_ + image_.module_file.size()),
          facts_(std::make_shared<const ImageFacts>(synthetic::module_image_facts())) {}

    // A plain run gets no template, and a length passed with it has no effect. The other kinds
    // need one, because their TLS block is filled from it. Without facts of its own the run uses
    // the fixture's.
    std::unique_ptr<RunEnv> env(Assumption assumption, std::optional<std::size_t> length = std::nullopt,
                                std::shared_ptr<const ImageFacts> facts = nullptr) {
        auto made =
            std::make_unique<RunEnv>(facts ? facts : facts_, base_, std::make_shared<const ImportMap>(),
                                     synthetic::MAIN_THREAD_ID, std::vector<std::uint64_t>{});
        made->assumption = assumption;
        if (assumption.kind != Kind::Plain) made->tls_template = template_of_length(length);
        return made;
    }

    std::unique_ptr<Machine> machine() {
        // The facts hold the wall's bounds as RVAs, the machine takes them as addresses.
        return std::make_unique<Machine>(pages_, base_ + facts_->wall_start, base_ + facts_->wall_end);
    }

    // Members are initialised in this order, whatever the order of the constructor's list: the
    // memory is made from the image, and the page source takes the memory and the base. Moving the
    // page source up would use members that are not initialised yet.
    synthetic::GameImage image_;
    std::unique_ptr<testkit::SegmentMemory> memory_;
    std::uint64_t base_;
    PageSource pages_;
    std::shared_ptr<const ImageFacts> facts_;
};

std::vector<std::string_view> labels(const Machine& machine) {
    // The order is kept, so the comparison also covers the order of the regions in the machine.
    std::vector<std::string_view> out;
    for (const auto& region : machine.regions)
        out.push_back(region.label);
    return out;
}

TEST_F(ThreadEnv, GameCodeFindsItsTlsBlockThroughGsAndItsIndex) {
    struct Case {
        std::string_view name;
        Assumption assumption;
        std::vector<std::string_view> regions;
    };
    // A plain run provides a few parts of the block and refuses the others as "TLS read". A run
    // with a template provides the block up to the template's end, except for the draw state,
    // which has a label of its own.
    const Case cases[] = {
        {"plain", {Kind::Plain, 0}, {"TEB read", "TLS read"}},
        {"initial",
         {Kind::Initial, 0},
         {"TEB read", "unmodelled random draw", "TLS read beyond the template"}},
        {"value", {Kind::Value, 7}, {"TEB read", "unmodelled random draw", "TLS read beyond the template"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = env(c.assumption);
        auto cpu = machine();
        ASSERT_TRUE(model_teb_tls(*run, *cpu, synthetic::TLS_INDEX, 0x0BADF00D).has_value());
        EXPECT_EQ(cpu->teb_base, TEB_BASE);
        EXPECT_EQ(labels(*cpu), c.regions);
        // On 64-bit Windows GS leads to the TEB, where the pointer to the thread's TLS array is at
        // 0x58. Code follows it, takes the eight-byte entry at the module's index and finds its
        // block there.
        EXPECT_EQ(cpu->read_u64(TEB_BASE + 0x58), TLS_ARRAY);
        EXPECT_EQ(cpu->read_u64(TLS_ARRAY + 8 * synthetic::TLS_INDEX), TLS_BLOCK);
        // The flag variable, masked in the run's view only.
        EXPECT_EQ(cpu->read_u32(base_ + synthetic::TLS_FLAG_RVA), synthetic::TLS_FLAG & 7);
        // The memory is shared by the three cases. If the mask reached it, the second case would
        // start from a flag that is already masked and could not show the masking any more.
        EXPECT_EQ(memory_->read(base_ + synthetic::TLS_FLAG_RVA, 1), reader::Bytes{synthetic::TLS_FLAG});
        NoHooks hooks;
        // The same chain once more, this time walked by the module's own code, which ends at the
        // word given to model_teb_tls.
        EXPECT_EQ(cpu->call(base_ + synthetic::routine_rva("read_tls_word"), {}, hooks), 0x0BADF00D);
    }
}

TEST_F(ThreadEnv, TheArraySlotFollowsTheTlsIndex) {
    auto run = env({Kind::Initial, 0});
    auto cpu = machine();
    ASSERT_TRUE(model_teb_tls(*run, *cpu, 3, 0).has_value());
    // Slot 3 is at 0xf000 + 8 * 3 = 0xf018. The addresses are written out, so a change to the
    // constants is noticed here. The slot of the module's usual index reads as 0 and does not stop
    // the run.
    EXPECT_EQ(cpu->read_u64(0x6f400000f018), 0x6f4000000000u);
    EXPECT_EQ(cpu->read_u64(0x6f400000f000 + 8 * synthetic::TLS_INDEX), 0u);
}

TEST_F(ThreadEnv, ReadsOfWhatTheModelDoesNotProvideStopWithTheirRegionsLabel) {
    struct Case {
        std::string_view name;
        Assumption assumption;
        std::uint64_t address;
        std::size_t length;
        std::optional<std::string_view> stop; // none: the read succeeds
        std::uint64_t value = 0;
    };
    const reader::Bytes tls = synthetic::module_tls_template();
    // A read has to lie entirely within what is provided, or it stops as a whole. Eight bytes at
    // TEB + 0x54 cover only half of the pointer at 0x58, the read at 0x4b0 takes in four refused
    // bytes before the TLS word, and the one at 0x9FC runs four bytes past the template's end at
    // 0xA00. The fill of a plain run is the low byte of the assumption's value: 0x1A7 gives 0xA7.
    const Case cases[] = {
        {"TEB word other than the TLS pointer", {Kind::Initial, 0}, TEB_BASE + 0x30, 8, "TEB read"},
        {"TEB straddling the TLS pointer", {Kind::Plain, 0}, TEB_BASE + 0x54, 8, "TEB read"},
        {"plain: a template byte", {Kind::Plain, 0}, TLS_BLOCK + 0x10, 1, "TLS read"},
        {"plain: the word before the TLS word", {Kind::Plain, 0}, TLS_BLOCK + 0x4b0, 8, "TLS read"},
        {"plain: the TLS word", {Kind::Plain, 0}, TLS_BLOCK + 0x4b4, 4, {}, 0x0BADF00D},
        {"plain: the byte after it", {Kind::Plain, 0}, TLS_BLOCK + 0x4b8, 1, {}, 1},
        {"plain: the filled bytes, from the value",
         {Kind::Plain, 0x1A7},
         TLS_BLOCK + 0x800,
         8,
         {},
         0xA7A7A7A7A7A7A7A7},
        {"plain: the draw words", {Kind::Plain, 0}, TLS_BLOCK + 0x844, 4, {}, 0xFFFF},
        {"plain: past the filled bytes", {Kind::Plain, 0}, TLS_BLOCK + 0x8FF, 2, "TLS read"},
        {"a template byte", {Kind::Initial, 0}, TLS_BLOCK + 0x10, 1, {}, tls[0x10]},
        {"the TLS word over the template", {Kind::Zero, 0}, TLS_BLOCK + 0x4b4, 4, {}, 0x0BADF00D},
        {"the draw state inside the template",
         {Kind::Initial, 0},
         TLS_BLOCK + 0x850,
         1,
         "unmodelled random draw"},
        {"the draw state's last byte", {Kind::Initial, 0}, TLS_BLOCK + 0x867, 1, "unmodelled random draw"},
        {"after the draw state", {Kind::Initial, 0}, TLS_BLOCK + 0x868, 1, {}, tls[0x868]},
        {"the zero fill", {Kind::Initial, 0}, TLS_BLOCK + 0x9F8, 8, {}, 0},
        {"past the template", {Kind::Initial, 0}, TLS_BLOCK + 0xA00, 1, "TLS read beyond the template"},
        {"across the template's end",
         {Kind::Initial, 0},
         TLS_BLOCK + 0x9FC,
         8,
         "TLS read beyond the template"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = env(c.assumption);
        auto cpu = machine();
        ASSERT_TRUE(model_teb_tls(*run, *cpu, synthetic::TLS_INDEX, 0x0BADF00D).has_value());
        std::vector<std::uint8_t> out(c.length);
        auto read = cpu->read_memory(c.address, out);
        if (c.stop) {
            EXPECT_EQ(read, std::unexpected(StopReason::hook(*c.stop)));
        } else {
            ASSERT_TRUE(read.has_value());
            // The bytes are put together lowest first, as x64 stores them: FF FF 00 00 gives
            // 0xFFFF.
            std::uint64_t value = 0;
            for (std::size_t i = 0; i < c.length; ++i)
                value |= std::uint64_t{out[i]} << (8 * i);
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST_F(ThreadEnv, GameCodeReadingTheDrawStateStops) {
    auto run = env({Kind::Initial, 0});
    auto cpu = machine();
    ASSERT_TRUE(model_teb_tls(*run, *cpu, synthetic::TLS_INDEX, 0).has_value());
    NoHooks hooks;
    // The routine gets the offset into the block as its argument. Its stop has the same reason as
    // the direct read of 0x850, so a refusal inside running code reaches the caller of call
    // unchanged.
    const std::uint64_t entry = base_ + synthetic::routine_rva("read_tls_byte");
    EXPECT_EQ(cpu->call(entry, std::vector<std::uint64_t>{0x850}, hooks),
              std::unexpected(StopReason::hook("unmodelled random draw")));
}

TEST_F(ThreadEnv, WhatTheGameWritesItMayReadBack) {
    for (Assumption assumption : {Assumption{Kind::Plain, 0}, Assumption{Kind::Initial, 0}}) {
        SCOPED_TRACE(static_cast<int>(assumption.kind));
        auto run = env(assumption);
        auto cpu = machine();
        ASSERT_TRUE(model_teb_tls(*run, *cpu, synthetic::TLS_INDEX, 0).has_value());
        // Both addresses refuse a read before anything is written there: the first belongs to the
        // TEB, the second lies past what either kind of run provides. A write makes its bytes
        // readable, so code that stores something there can go on using it.
        for (std::uint64_t address : {TEB_BASE + 0x30, TLS_BLOCK + 0xA00}) {
            ASSERT_TRUE(cpu->write_value(address, 8, {0x1122334455667788, 0}).has_value());
            EXPECT_EQ(cpu->read_u64(address), 0x1122334455667788u);
        }
    }
}

TEST_F(ThreadEnv, TheTemplateMustCoverTheBlockAndFitBeforeTheArray) {
    struct Case {
        std::size_t length;
        std::optional<std::string_view> stop;
    };
    // 2304 is 0x900, where the filled bytes of a plain run end, and the least a template may have.
    // The upper limit is the distance from the block to the pointer array, 0x6f400000f000 -
    // 0x6f4000000000 = 0xF000; one byte more would overlap the array's first entry.
    const Case cases[] = {
        {2304, {}},   {2303, "TLS template too small"},   {0, "TLS template too small"},
        {0xF000, {}}, {0xF001, "TLS template too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        auto run = env({Kind::Initial, 0}, c.length);
        auto cpu = machine();
        auto set_up = model_teb_tls(*run, *cpu, synthetic::TLS_INDEX, 0);
        if (c.stop) {
            EXPECT_EQ(set_up, std::unexpected(StopReason::hook(*c.stop)));
        } else {
            // At length 0xF000 the last template byte is padding, 0x5A, and lies directly below
            // the array.
            ASSERT_TRUE(set_up.has_value());
            // The last template byte is readable, the pointer array intact.
            EXPECT_EQ(cpu->read_u8(TLS_BLOCK + c.length - 1), run->tls_template->back());
            EXPECT_EQ(cpu->read_u64(TLS_ARRAY + 8 * synthetic::TLS_INDEX), TLS_BLOCK);
        }
    }
}

TEST_F(ThreadEnv, AnUnreadableFlagVariableEndsTheSetUpWithItsFault) {
    // The facts are copied before the change, because the fixture's are const and shared. The
    // error is a fault at the variable's own address, not a labelled stop like those of the
    // refused regions.
    auto facts = std::make_shared<ImageFacts>(*facts_);
    facts->tls_flag_rva = 0x200000; // beyond the image
    auto run = env({Kind::Plain, 0}, std::nullopt, facts);
    auto cpu = machine();
    EXPECT_EQ(model_teb_tls(*run, *cpu, synthetic::TLS_INDEX, 0),
              std::unexpected(StopReason::fault(base_ + 0x200000)));
}

} // namespace
} // namespace tessary::recruit27::thread_env_test
