/*
 * Pins down, on simulated memory, how the game-memory routines read typed values, vectors, pairs,
 * virtual bases, virtual-function slots and links, and what they answer when a read fails. Helpers
 * build small memories in which chosen pages are unreadable; a test then calls a routine and
 * compares its value or its refusal label, and in many tests also the exact list of reads. The
 * virtual-function and global tests depend on the build profile installed before the call.
 * Mismatch records belong to a thread and keep their first entry, so tests that inspect them run
 * on a fresh thread.
 */
#include "interest27/native/game_memory.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interest27/native/build_profile.hpp"
#include "plausible_read.hpp"
#include "translating_profile.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::game_memory_test {
namespace {

using testkit::SegmentMemory;
using testkit::TranslatingProfile;
using ReadRecord = SegmentMemory::ReadRecord;

constexpr std::uint64_t MODULE = 0x180000000;
// Aligned to 0x1000, the page size these tests work with, so the low three hex digits of an offset
// give the place in its page: HEAP + 0x1ff8 is eight bytes before a page's end.
constexpr std::uint64_t HEAP = 0x20000000;
// Stands for the label a caller passes in. The routines that take it must hand it back unchanged
// as their error, whichever of their reads failed.
constexpr Refusal LABEL{"thing +0x10"};

// A refusal's text, or "value" when the routine answered.
template <class T> std::string outcome(const Ported<T>& result) {
    return result ? std::string("value") : std::string(result.error().text());
}

// Memory whose page at `HEAP + 0x1000` is readable and the next one not: a read running off its end is
// answered short.
SegmentMemory memory_with_edge() {
    SegmentMemory memory;
    // Stored low byte first: 0x11 lies at +0x1ff8 and 0x88 at +0x1fff. A read at +0x1ffd therefore
    // finds 0x66, 0x77 and 0x88 before the edge, which gives 0x7766 for two bytes and leaves a
    // four-byte read one byte short.
    memory.write_u64(HEAP + 0x1ff8, 0x8877665544332211);
    memory.write_u64(HEAP + 0x2000, 0);
    memory.make_unreadable(HEAP + 0x2000);
    return memory;
}

TEST(TypedReads, AcceptExactlyTheFieldsWidth) {
    const SegmentMemory memory = memory_with_edge();
    struct Case {
        const char* name;
        std::uint64_t address;
        // Without a value the read of that width must be refused; a short read is never filled up
        // with zeros or cut down to the bytes that were there.
        std::optional<std::uint64_t> u8, u16, u32, u64;
    };
    const Case cases[] = {
        {"all bytes readable", HEAP + 0x1ff8, 0x11, 0x2211, 0x44332211, 0x8877665544332211},
        {"three bytes left for a four-byte read", HEAP + 0x1ffd, 0x66, 0x7766, std::nullopt, std::nullopt},
        {"one byte left", HEAP + 0x1fff, 0x88, std::nullopt, std::nullopt, std::nullopt},
        {"nothing readable", HEAP + 0x2000, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"no memory at all", 0x7fff000000000000 + MODULE, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes a result of any of the four widths and widens it to 64 bits for the comparison. A
        // failed ASSERT leaves only this lambda, so the remaining widths of the case are still
        // checked.
        auto check = [&](const auto& result, std::optional<std::uint64_t> expected) {
            if (expected) {
                ASSERT_TRUE(result.has_value());
                EXPECT_EQ(static_cast<std::uint64_t>(*result), *expected);
            } else {
                ASSERT_FALSE(result.has_value());
                EXPECT_EQ(result.error(), LABEL);
            }
        };
        check(read_u8(memory, c.address, LABEL), c.u8);
        check(read_u16(memory, c.address, LABEL), c.u16);
        check(read_u32(memory, c.address, LABEL), c.u32);
        check(read_u64(memory, c.address, LABEL), c.u64);
    }
}

TEST(TypedReads, EachIsOneReadOfItsWidth) {
    SegmentMemory memory = memory_with_edge();
    memory.clear_read_log();
    (void)read_u8(memory, HEAP + 0x1ff8, LABEL);
    (void)read_u16(memory, HEAP + 0x1ff8, LABEL);
    (void)read_u32(memory, HEAP + 0x1ffd, LABEL);
    (void)read_f32(memory, HEAP + 0x1ff8, LABEL);
    (void)read_u64(memory, HEAP + 0x1ff8, LABEL);
    // The third read asks for four bytes where three are left and still appears once with its full
    // width: a short answer is not retried in smaller pieces. The float read counts as a four-byte
    // read.
    EXPECT_EQ(memory.read_log(), (std::vector<ReadRecord>{{HEAP + 0x1ff8, 1},
                                                          {HEAP + 0x1ff8, 2},
                                                          {HEAP + 0x1ffd, 4},
                                                          {HEAP + 0x1ff8, 4},
                                                          {HEAP + 0x1ff8, 8}}));
}

TEST(TypedReads, SingleFloatKeepsItsBits) {
    SegmentMemory memory;
    // As single floats these are 1.5, -1.0, a quiet NaN with a payload bit, and the smallest
    // subnormal. The last two would show a conversion that normalises NaNs or flushes tiny values
    // to zero.
    const std::uint32_t bits[] = {0x3fc00000, 0xbf800000, 0x7fc00001, 0x00000001};
    for (std::uint32_t pattern : bits) {
        memory.write_u32(HEAP, pattern);
        auto value = read_f32(memory, HEAP, LABEL);
        ASSERT_TRUE(value.has_value());
        // The bits are compared instead of the floats because a NaN is unequal even to itself.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*value), pattern);
    }
    memory.make_unreadable(HEAP);
    EXPECT_EQ(read_f32(memory, HEAP, LABEL).error(), LABEL);
}

// A vector at HEAP: begin and end as given; nothing lies at begin unless a case writes it.
SegmentMemory vector_at_heap(std::uint64_t begin, std::uint64_t end) {
    SegmentMemory memory;
    memory.write_u64(HEAP, begin);
    memory.write_u64(HEAP + 8, end);
    return memory;
}

TEST(ReadVector, ChecksItsShapeWithoutReadingTheElements) {
    constexpr std::uint64_t begin = 0x30000000;
    struct Case {
        const char* name;
        std::uint64_t end;
        std::uint64_t element_size;
        std::optional<std::uint64_t> count;
    };
    // The limit is on the count and not on the bytes: 1,600,000 bytes of 16-byte elements pass,
    // while 400,004 bytes of 4-byte elements make 100,001 and are refused. A span must also divide
    // evenly, which 17 by 8 does not. An end 16 below begin gives an unsigned span of 2^64 - 16, a
    // multiple of 8 that has to be refused all the same.
    const Case cases[] = {
        {"empty", begin, 8, 0},
        {"one element", begin + 8, 8, 1},
        {"100,000 elements", begin + 800'000, 8, 100'000},
        {"100,001 elements", begin + 800'008, 8, std::nullopt},
        {"100,000 elements of 16 bytes", begin + 1'600'000, 16, 100'000},
        {"100,001 elements of 4 bytes", begin + 400'004, 4, std::nullopt},
        {"a 17-byte span of 8-byte elements", begin + 17, 8, std::nullopt},
        {"end below begin by a whole number of elements", begin - 16, 8, std::nullopt},
        {"a span of 2^64 - 8 bytes", begin - 8, 8, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentMemory memory = vector_at_heap(begin, c.end);
        memory.clear_read_log();
        auto vector = read_vector(memory, HEAP, c.element_size, LABEL);
        if (c.count) {
            ASSERT_TRUE(vector.has_value());
            EXPECT_EQ(*vector, (GameVector{begin, *c.count}));
        } else {
            ASSERT_FALSE(vector.has_value());
            EXPECT_EQ(vector.error(), LABEL);
        }
        // Checked for refused shapes too: begin, then end, and nothing else. No case puts memory
        // at begin, so an accepted vector says nothing about whether its elements can be read.
        EXPECT_EQ(memory.read_log(), (std::vector<ReadRecord>{{HEAP, 8}, {HEAP + 8, 8}}));
    }
}

TEST(ReadVector, RefusesWhenBeginOrEndCannotBeRead) {
    SegmentMemory memory = vector_at_heap(0x30000000, 0x30000008);
    // Begin and end share this page, so both words are lost here; the second half of the test
    // takes away the end alone.
    memory.make_unreadable(HEAP);
    EXPECT_EQ(read_vector(memory, HEAP, 8, LABEL).error(), LABEL);
    // The end is the last 8 bytes of a readable page; the next page is unreadable.
    SegmentMemory short_end;
    short_end.write_u64(HEAP + 0xff0, 0x30000000);
    short_end.write_u64(HEAP + 0x1000, 0);
    short_end.make_unreadable(HEAP + 0x1000);
    // With the vector at HEAP + 0xff8, begin fills the last eight bytes of the readable page and
    // end, at HEAP + 0x1000, falls in the unreadable one.
    EXPECT_EQ(read_vector(short_end, HEAP + 0xff8, 8, LABEL).error(), LABEL);
}

TEST(ReadPair, AnswersTheFirstItemOrNothing) {
    constexpr std::uint64_t begin = 0x30000000;
    struct Case {
        const char* name;
        std::uint64_t end;
        bool item_readable;
        // Two levels: the outer one tells an answer from a refusal, the inner one an item from an
        // empty pair. The empty case has to spell out the inner type, since a bare nullopt would
        // mean refused.
        std::optional<std::optional<std::uint64_t>> expected; // none: refused
    };
    // Only begin equal to end counts as empty. In that case the item has no memory behind it, so
    // the answer must come without needing it; an end 8 below begin still gives the item, unlike
    // read_vector, which refuses such a span.
    const Case cases[] = {
        {"empty", begin, false, std::optional<std::uint64_t>{}},
        {"one item", begin + 8, true, std::optional<std::uint64_t>{0xabc}},
        {"end below begin is not checked", begin - 8, true, std::optional<std::uint64_t>{0xabc}},
        {"the item cannot be read", begin + 8, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentMemory memory = vector_at_heap(begin, c.end);
        if (c.item_readable) memory.write_u64(begin, 0xabc);
        auto pair = read_pair(memory, HEAP, LABEL);
        if (c.expected) {
            ASSERT_TRUE(pair.has_value());
            EXPECT_EQ(*pair, *c.expected);
        } else {
            ASSERT_FALSE(pair.has_value());
            EXPECT_EQ(pair.error(), LABEL);
        }
    }
}

TEST(VirtualBase, AddsTheSignedDisplacementToTheObject) {
    constexpr std::uint64_t object = HEAP + 0x800;
    constexpr std::uint64_t table = HEAP + 0x4000;
    struct Case {
        const char* name;
        std::uint64_t vbptr_offset;
        std::uint64_t table_offset;
        std::int32_t displacement;
        std::uint64_t expected;
    };
    // The displacement is sign-extended to 64 bits and the sum may wrap. For INT32_MIN, 0x20000800
    // - 0x80000000 gives 0xffffffffa0000800; zero extension would give 0xa0000800. With the table
    // pointer at +0x10 and a displacement of 0x40 the answer is object + 0x40, not object + 0x50.
    const Case cases[] = {
        {"positive", 8, 4, 0x120, object + 0x120},
        {"negative", 8, 4, -0x10, object - 0x10},
        {"most negative", 8, 8, INT32_MIN, object - 0x80000000},
        {"vbptr at +0x10 is not added", 0x10, 4, 0x40, object + 0x40},
        {"zero", 8, 0, 0, object},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentMemory memory;
        memory.write_u64(object + c.vbptr_offset, table);
        // Stored as the raw 32-bit pattern: -0x10 goes in as 0xfffffff0.
        memory.write_u32(table + c.table_offset, static_cast<std::uint32_t>(c.displacement));
        memory.clear_read_log();
        auto base = virtual_base(memory, object, c.vbptr_offset, c.table_offset, LABEL);
        ASSERT_TRUE(base.has_value());
        EXPECT_EQ(*base, c.expected);
        EXPECT_EQ(memory.read_log(),
                  (std::vector<ReadRecord>{{object + c.vbptr_offset, 8}, {table + c.table_offset, 4}}));
    }
}

TEST(VirtualBase, EitherFailedReadGivesTheOneLabel) {
    constexpr std::uint64_t object = HEAP + 0x800;
    SegmentMemory no_table;
    no_table.write_u64(object + 8, HEAP + 0x4000);
    no_table.make_unreadable(HEAP + 0x4000);
    EXPECT_EQ(virtual_base(no_table, object, 8, 4, LABEL).error(), LABEL);
    SegmentMemory no_object;
    no_object.write_u64(HEAP + 0x4000, 0);
    // Nothing was written near 0x50000000, so the first read, of the table pointer at +8, already
    // fails. The caller cannot tell this from the failed table read above, as both give its label.
    EXPECT_EQ(virtual_base(no_object, 0x50000000, 8, 4, LABEL).error(), LABEL);
}

// An object at HEAP + 0x100 whose table (at HEAP + 0x2000) holds `target` at `slot`.
SegmentMemory object_with_slot(std::uint64_t slot, std::uint64_t target) {
    SegmentMemory memory;
    // Object and table lie on different pages, so a test can make either one unreadable and leave
    // the other intact.
    memory.write_u64(HEAP + 0x100, HEAP + 0x2000);
    memory.write_u64(HEAP + 0x2000 + slot, target);
    return memory;
}

TEST(VirtualTarget, IsTheReferenceRvaOfTheSlotsFunction) {
    // Each pair is a reference RVA followed by the RVA of the same function in the running build.
    // virtual_target goes from the second to the first: 0x16b37e0 comes back as 0x166a930.
    const TranslatingProfile translated({{0xfa79b0, 0xfde8a0}, {0x166a930, 0x16b37e0}});
    struct Case {
        const char* name;
        const BuildProfile* profile;
        std::uint64_t target;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"reference build: target minus base", &reference_build_profile(), MODULE + 0x166a930, 0x166a930},
        {"reference build: any value, unchecked", &reference_build_profile(), MODULE + 0x123, 0x123},
        {"reference build: a target below the base wraps", &reference_build_profile(), MODULE - 0x10,
         0xfffffffffffffff0},
        {"translated build: taken back", &translated.profile(), MODULE + 0x16b37e0, 0x166a930},
        {"translated build: a reference RVA is not a running one", &translated.profile(), MODULE + 0x166a930,
         UNTRANSLATED_REFERENCE_RVA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must stand before the call: virtual_target has no profile parameter and translates by
        // the installed one.
        ScopedBuildProfile installed(*c.profile);
        SegmentMemory memory = object_with_slot(0x1b0, c.target);
        memory.clear_read_log();
        auto rva = virtual_target(memory, HEAP + 0x100, 0x1b0, MODULE, LABEL);
        // Holds for the untranslatable target as well: an RVA the profile does not know is
        // answered with UNTRANSLATED_REFERENCE_RVA as a value, and only failed reads are refusals.
        // Callers have to compare the value.
        ASSERT_TRUE(rva.has_value());
        EXPECT_EQ(*rva, c.expected);
        EXPECT_EQ(memory.read_log(),
                  (std::vector<ReadRecord>{{HEAP + 0x100, 8}, {HEAP + 0x2000 + 0x1b0, 8}}));
    }
}

TEST(VirtualTarget, RefusesWhenTheTableOrTheSlotCannotBeRead) {
    // The slot holds MODULE itself, an RVA of 0, and the expect_virtual_target call below expects
    // 0. Were the slot readable the function would match, so the refusal can only come from the
    // failed read.
    SegmentMemory no_slot = object_with_slot(0x1b0, MODULE);
    no_slot.make_unreadable(HEAP + 0x2000);
    EXPECT_EQ(virtual_target(no_slot, HEAP + 0x100, 0x1b0, MODULE, LABEL).error(), LABEL);
    EXPECT_EQ(expect_virtual_target(no_slot, HEAP + 0x100, 0x1b0, MODULE, 0, LABEL).error(), LABEL);
    SegmentMemory no_object = object_with_slot(0x1b0, MODULE);
    no_object.make_unreadable(HEAP);
    EXPECT_EQ(virtual_target(no_object, HEAP + 0x100, 0x1b0, MODULE, LABEL).error(), LABEL);
}

// Each case on a thread of its own, whose target diagnostics start clear.
template <class Body> void on_fresh_thread(Body&& body) {
    std::thread thread(std::forward<Body>(body));
    thread.join();
}

TEST(ExpectVirtualTarget, SucceedsOnlyOnTheExpectedFunctionAndNotesTheFirstMismatch) {
    const TranslatingProfile translated({{0xfa79b0, 0xfde8a0}});
    struct Case {
        const char* name;
        const BuildProfile* profile;
        std::uint64_t target_rva;
        bool accepted;
    };
    const Case cases[] = {
        {"reference build, expected function", &reference_build_profile(), 0xfa79b0, true},
        {"reference build, another function", &reference_build_profile(), 0xfa79c0, false},
        {"translated build, expected function", &translated.profile(), 0xfde8a0, true},
        {"translated build, the reference RVA itself", &translated.profile(), 0xfa79b0, false},
        {"translated build, the miss value never matches", &translated.profile(), UNTRANSLATED_REFERENCE_RVA,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        on_fresh_thread([&] {
            ScopedBuildProfile installed(*c.profile);
            const SegmentMemory memory = object_with_slot(0x130, MODULE + c.target_rva);
            auto result = expect_virtual_target(memory, HEAP + 0x100, 0x130, MODULE, 0xfa79b0, LABEL);
            EXPECT_EQ(result.has_value(), c.accepted);
            // The record is set exactly when the call refuses; a match must leave it clear.
            EXPECT_EQ(target_diagnostics().set, !c.accepted);
            if (!c.accepted) {
                EXPECT_EQ(result.error(), LABEL);
                // The noted value is the RVA as read, target minus module base, before any
                // translation. For the translated build with 0xfa79b0 in the slot it is 0xfa79b0
                // and not the miss value, so the record still names the function that was found.
                EXPECT_EQ(target_diagnostics().value, c.target_rva);
            }
        });
    }
}

TEST(ExpectVirtualTarget, KeepsTheThreadsFirstMismatch) {
    on_fresh_thread([] {
        const SegmentMemory first = object_with_slot(0x130, MODULE + 0x111);
        const SegmentMemory second = object_with_slot(0x130, MODULE + 0x222);
        EXPECT_FALSE(expect_virtual_target(first, HEAP + 0x100, 0x130, MODULE, 0xfa79b0, LABEL).has_value());
        EXPECT_FALSE(expect_virtual_target(second, HEAP + 0x100, 0x130, MODULE, 0xfa79b0, LABEL).has_value());
        // The second mismatch, 0x222, was refused like the first but must not replace it.
        EXPECT_EQ(target_diagnostics().value, 0x111u);
        // A read that fails is no mismatch, and virtual_target notes nothing.
        EXPECT_TRUE(virtual_target(second, HEAP + 0x100, 0x130, MODULE, LABEL).has_value());
        EXPECT_EQ(target_diagnostics().value, 0x111u);
    });
    on_fresh_thread([] {
        // The slot holds a wrong function on purpose: if it were read, 0x111 would be noted. A
        // clear record shows that the failed read ended the call before any comparison.
        SegmentMemory unreadable = object_with_slot(0x130, MODULE + 0x111);
        unreadable.make_unreadable(HEAP + 0x2000);
        EXPECT_FALSE(
            expect_virtual_target(unreadable, HEAP + 0x100, 0x130, MODULE, 0xfa79b0, LABEL).has_value());
        EXPECT_FALSE(target_diagnostics().set);
    });
}

TEST(ExpectVirtualTarget, On27_1_0KnowsTheTranslatedFunctionAndKeepsTheUntranslatedFirstMismatch) {
    on_fresh_thread([] {
        ScopedBuildProfile installed(build_27_1_0_profile());
        const SegmentMemory expected = object_with_slot(0x130, MODULE + 0xfde8a0);
        const SegmentMemory reference_rva = object_with_slot(0x130, MODULE + 0xfa79b0);
        const SegmentMemory other_function = object_with_slot(0x130, MODULE + 0x16b37e0);
        EXPECT_TRUE(
            expect_virtual_target(expected, HEAP + 0x100, 0x130, MODULE, 0xfa79b0, LABEL).has_value());
        EXPECT_FALSE(target_diagnostics().set);
        // The reference RVA is no 27.1.0 function: refused, and the running-build RVA noted as it was read.
        EXPECT_EQ(expect_virtual_target(reference_rva, HEAP + 0x100, 0x130, MODULE, 0xfa79b0, LABEL).error(),
                  LABEL);
        EXPECT_EQ(target_diagnostics().value, 0xfa79b0u);
        // A known function, but not the one expected: refused, the first mismatch stays.
        EXPECT_EQ(expect_virtual_target(other_function, HEAP + 0x100, 0x130, MODULE, 0xfa79b0, LABEL).error(),
                  LABEL);
        EXPECT_EQ(target_diagnostics().value, 0xfa79b0u);
        // A later success neither clears nor changes the record, so a set record does not mean
        // that the latest call failed.
        EXPECT_TRUE(
            expect_virtual_target(expected, HEAP + 0x100, 0x130, MODULE, 0xfa79b0, LABEL).has_value());
        EXPECT_TRUE(target_diagnostics().set);
        EXPECT_EQ(target_diagnostics().value, 0xfa79b0u);
        // Taking a running RVA back to a reference one and failing does not touch this record; a
        // reference RVA that to_build_rva cannot translate does, as the GameGlobals test shows.
        EXPECT_FALSE(rva_diagnostics().set);
    });
}

TEST(GameGlobals, AnRvaTheBuildLacksGivesAnAddressNoReadReaches) {
    on_fresh_thread([] {
        const TranslatingProfile translated({{0x57ca3b8, 0x58268e0}});
        ScopedBuildProfile installed(translated.profile());
        SegmentMemory memory;
        memory.write_bytes(MODULE + 0x58268e0, "\x07");
        // Readable memory is placed at the untranslated RVA as a trap: if to_build_rva passed an
        // unknown RVA through unchanged, the read below would answer 1 instead of being refused.
        memory.write_bytes(MODULE + 0x581c351, "\x01");
        EXPECT_EQ(*read_u8(memory, MODULE + to_build_rva(0x57ca3b8), Refusal{"date day"}), 7);
        EXPECT_EQ(read_u8(memory, MODULE + to_build_rva(0x581c351), Refusal{"G 0x581c351"}).error(),
                  Refusal{"G 0x581c351"});
        // The record holds the reference RVA that was asked for, not the unreachable address made
        // from it.
        EXPECT_EQ(rva_diagnostics().value, 0x581c351u);
    });
}

TEST(PersonFields, SubObjectAndPreviousClubComeThroughTheVirtualBaseTable) {
    constexpr std::uint64_t person = HEAP + 0x1000;
    constexpr std::uint64_t table = HEAP + 0x6000;
    SegmentMemory memory;
    memory.write_u64(person + 8, table);
    memory.write_u32(table + 4, static_cast<std::uint32_t>(-0x40));
    memory.write_u32(table + 8, 0x2000);
    memory.write_u64(person + 0x2000 + 0xe8, 0xc1c1c1);
    // The extra 8 is the offset of the table pointer within the person: person_vbase4 adds the
    // displacement to that place, giving person - 0x38. person_id_e8 instead adds its displacement
    // to the person itself, so its field lies at 0x2000 + 0xe8 = 0x20e8. The two must not share
    // one formula.
    EXPECT_EQ(*person_vbase4(memory, person), person - 0x40 + 8);
    memory.clear_read_log();
    EXPECT_EQ(*person_id_e8(memory, person), 0xc1c1c1u);
    EXPECT_EQ(memory.read_log(),
              (std::vector<ReadRecord>{{person + 8, 8}, {table + 8, 4}, {person + 0x20e8, 8}}));

    // Worked on as a copy, so the table stays readable in `memory` for the next variant.
    SegmentMemory no_table = memory;
    no_table.make_unreadable(table);
    // Both calls fail on the same page but name different labels, so the refusal text tells which
    // routine gave up.
    EXPECT_EQ(person_vbase4(no_table, person).error(), Refusal{"person vbtable[4]"});
    EXPECT_EQ(person_id_e8(no_table, person).error(), Refusal{"person vbtable"});
    SegmentMemory no_field = memory;
    // Rounds the field's address down to its page, from 0x200030e8 to 0x20003000. The person at
    // 0x20001000 and the table at 0x20006000 stay readable, so only the last read fails.
    no_field.make_unreadable((person + 0x20e8) & ~std::uint64_t{0xfff});
    EXPECT_EQ(person_id_e8(no_field, person).error(), Refusal{"person +0xe8"});
}

TEST(ResolveLink, OnlyStateTwoHoldsADirectTarget) {
    constexpr std::uint64_t link = HEAP + 0x300;
    struct Case {
        std::uint8_t state;
        std::string outcome;
    };
    // 3 and 255 also have bit 1 set and are above 2, so neither a bit test nor a "2 or more" test
    // would pass in place of equality.
    const Case cases[] = {
        {2, "value"},
        {0, "unresolved link (registry lookup not ported)"},
        {1, "unresolved link (registry lookup not ported)"},
        {3, "unresolved link (registry lookup not ported)"},
        {255, "unresolved link (registry lookup not ported)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        SegmentMemory memory;
        memory.write_u64(link, 0xdeadbeef);
        memory.write(link + 0xc, std::vector<std::uint8_t>{c.state});
        memory.clear_read_log();
        auto target = resolve_link(memory, link);
        EXPECT_EQ(outcome(target), c.outcome);
        if (target) {
            EXPECT_EQ(*target, 0xdeadbeefu);
        }
        // The state byte is read first and decides whether the target is read at all; in any other
        // state the eight bytes at the link are left alone, even though they hold a plausible
        // value here.
        std::vector<ReadRecord> reads{{link + 0xc, 1}};
        if (c.state == 2) reads.push_back({link, 8});
        EXPECT_EQ(memory.read_log(), reads);
    }
}

TEST(ResolveLink, FailedReadsGiveTheirOwnLabels) {
    // Chosen so that the link straddles two pages: its target fills +0xff8 to +0xfff and its state
    // byte lies at +0x1004. Dropping one page then breaks exactly one of the two reads.
    constexpr std::uint64_t link = HEAP + 0xff8;
    SegmentMemory no_state;
    no_state.write_u64(link, 1);
    no_state.write_u64(HEAP + 0x1000, 0);
    no_state.make_unreadable(HEAP + 0x1000);
    EXPECT_EQ(resolve_link(no_state, link).error(), Refusal{"link state"});
    // State readable, target not: the target's page is gone, the state sits on the next one.
    SegmentMemory no_target;
    no_target.write_u64(link, 1);
    no_target.write_bytes(link + 0xc, "\x02");
    no_target.make_unreadable(HEAP);
    EXPECT_EQ(resolve_link(no_target, link).error(), Refusal{"link target"});
}

} // namespace
} // namespace tessary::interest27::native::game_memory_test
