/*
 * The tests check the helper that hands out assembled machine code by file name, using the routine
 * file "basic". A routine carries its linked address, its bytes and its labels; they are compared
 * with known encodings, then placed into a SegmentMemory and read back. A label's address is
 * absolute, so the routine's own address has to be subtracted to find its bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assembled_routines.hpp"
#include "core/panic.hpp"

namespace assembled_routines_test {

namespace {

using tessary::testkit::assembled_routine;
using tessary::testkit::SegmentMemory;

// Takes a linked address and turns it into an offset into the bytes. The address must not lie
// below the routine's, as the unsigned subtraction would wrap around.
std::vector<std::uint8_t> bytes_at(const tessary::testkit::AssembledRoutine& routine, std::uint64_t address,
                                   std::size_t count) {
    auto offset = static_cast<std::size_t>(address - routine.address);
    EXPECT_LE(offset + count, routine.bytes.size());
    auto from = routine.bytes.subspan(offset, count);
    return {from.begin(), from.end()};
}

TEST(AssembledRoutines, LabelsNameTheirLinkedAddressesAndTheBytesThere) {
    const auto& basic = assembled_routine("basic");
    EXPECT_EQ(basic.name, "basic");
    EXPECT_EQ(basic.address, 0x500000001000u);
    struct Case {
        const char* label;
        std::uint64_t offset;
        std::vector<std::uint8_t> first_bytes;
    };
    const Case cases[] = {
        {"return_first_argument", 0x0, {0x48, 0x89, 0xc8, 0xc3}},             // mov rax, rcx; ret
        {"sum_to", 0x4, {0x31, 0xc0}},                                        // xor eax, eax
        {"read_constant", 0x14, {0x48, 0x8b, 0x05}},                          // mov rax, [rip + ...]
        {"constant", 0x20, {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}}, // its data, little-endian
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::uint64_t address = basic.symbol(c.label);
        EXPECT_EQ(address, basic.address + c.offset);
        EXPECT_EQ(bytes_at(basic, address, c.first_bytes.size()), c.first_bytes);
    }
    // The RIP-relative displacement reaches the constant from the end of its 7-byte instruction.
    std::uint64_t load = basic.symbol("read_constant");
    // Three bytes of prefix, opcode and operand form come before the displacement. The load starts
    // at 0x14 and ends at 0x1b, so reaching the constant at 0x20 takes a displacement of 5.
    auto displacement = bytes_at(basic, load + 3, 4);
    // The bytes are little-endian. The top one is widened to unsigned before its shift, because as
    // an int it could run into the sign bit.
    std::uint32_t relative = displacement[0] | displacement[1] << 8 | displacement[2] << 16 |
                             static_cast<std::uint32_t>(displacement[3]) << 24;
    EXPECT_EQ(load + 7 + relative, basic.symbol("constant"));
}

TEST(AssembledRoutines, PlaceWritesTheBytesAtTheRoutinesAddress) {
    const auto& basic = assembled_routine("basic");
    SegmentMemory memory;
    place(memory, basic);
    auto placed = memory.read(basic.address, basic.bytes.size() + 1);
    ASSERT_TRUE(placed);
    ASSERT_GE(placed->size(), basic.bytes.size()); // the page behind the code is zero
    EXPECT_TRUE(std::equal(basic.bytes.begin(), basic.bytes.end(), placed->begin()));
    // Nothing is mapped below the routine, so a read one byte before it fails and does not give
    // zeros.
    EXPECT_FALSE(memory.read(basic.address - 1, 1));
}

TEST(AssembledRoutines, LabelBytesRunToTheNextLabelAndPlaceAnywhere) {
    const auto& basic = assembled_routine("basic");
    // From 0x4 to the next label at 0x14 makes 0x10 bytes.
    EXPECT_EQ(basic.label_bytes("sum_to").size(), 0x10u);             // up to read_constant
    EXPECT_EQ(basic.label_bytes("return_first_argument").size(), 4u); // mov rax, rcx; ret
    // Comparing pointers shows that the result is a view into the routine's bytes and not a copy.
    EXPECT_EQ(basic.label_bytes("constant").data(), basic.bytes.data() + 0x20);
    EXPECT_EQ(basic.label_bytes("constant").size(), basic.bytes.size() - 0x20); // the last label: to the end
    SegmentMemory memory;
    // This code uses only registers, so it also fits at an address other than the one it was
    // linked for.
    place_label(memory, basic, "return_first_argument", 0x7000);
    auto placed = memory.read(0x7000, 4);
    ASSERT_TRUE(placed);
    EXPECT_EQ(*placed, (tessary::reader::Bytes{0x48, 0x89, 0xc8, 0xc3}));
    EXPECT_THROW(basic.label_bytes("no_such_label"), tessary::Panic);
}

// A mistyped name must stop a test at once, not give it an empty routine or a zero address.
TEST(AssembledRoutines, UnknownFilesAndLabelsPanic) {
    EXPECT_THROW(assembled_routine("no_such_file"), tessary::Panic);
    EXPECT_THROW(assembled_routine("basic").symbol("no_such_label"), tessary::Panic);
    EXPECT_THROW(assembled_routine("basic").symbol(".Lnext"), tessary::Panic); // local labels are not kept
}

} // namespace

} // namespace assembled_routines_test
