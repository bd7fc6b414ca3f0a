/*
 * Checks the building blocks for executing single instructions: register access by width, address
 * calculation, operand reads and writes, immediates, branch targets, flag results, conditions and
 * floating-point comparison. The fixture stacks a Machine on a PageSource on a SegmentMemory
 * holding two patterned pages. Tests fill in Instruction fields by hand instead of decoding bytes,
 * set registers or flags on machine_, call one helper and look at its result and the changed
 * state. machine_ lives for a whole test, so table-driven tests reset whatever the previous row
 * could have left behind.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flag_bits.hpp"
#include "native_exec/ops.hpp"
#include "plausible_read.hpp"

namespace tessary::native_exec::ops_test {
namespace {

constexpr std::uint64_t DATA = 0x10000;
constexpr std::uint64_t MODULE = 0x180000000;

// Size is in bytes, and index is the hardware number of the register, shared by all its widths:
// rax, eax, ax and al are all index 0.
constexpr Register general(std::uint8_t index, std::uint16_t size) {
    return Register{RegisterFile::General, index, size};
}
constexpr Register RAX = general(0, 8), EAX = general(0, 4), AX = general(0, 2), AL = general(0, 1);
constexpr Register RCX = general(1, 8), ECX = general(1, 4), RDX = general(2, 8), EDX = general(2, 4);
// Has the same index and size as AL; only the register file marks it as bits 8 to 15 of rax.
constexpr Register AH{RegisterFile::GeneralHigh, 0, 1};
constexpr Register R9B = general(9, 1);

using testing::FlagBits;
using testing::flags_of;

using testing::describe;

// A machine over two readable data pages at DATA (the second page starts at DATA + 0x1000); everything
// else is unreadable.
class OpsTest : public ::testing::Test {
protected:
    OpsTest() {
        reader::Bytes bytes(2 * PAGE_SIZE);
        // Gives neighbouring bytes different values, so the pages are not uniform; the pattern
        // repeats every 256 bytes.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
        memory_.map(DATA, bytes);
    }

    // An instruction whose operand 0 is the memory operand described by the arguments.
    static Instruction memory_instruction(Register base, Register index, std::uint8_t scale_shift,
                                          std::uint64_t displacement, std::uint16_t size) {
        Instruction instruction = named("Mov");
        instruction.operand_count = 2;
        instruction.operands[0].kind = OperandKind::Memory;
        // The parts of the address sit on the instruction itself, while operand 0 only carries the
        // memory kind.
        instruction.base = base;
        instruction.index = index;
        // This is a shift count, not a factor: 3 multiplies the index by 8.
        instruction.scale_shift = scale_shift;
        instruction.displacement = displacement;
        instruction.memory_size = size;
        return instruction;
    }

    // Address and length are set because a stop for an unsupported instruction reports where the
    // instruction is; tests that expect one look for MODULE + 0x40.
    static Instruction named(std::string_view mnemonic) {
        Instruction instruction;
        instruction.mnemonic = mnemonic_id(mnemonic);
        instruction.address = MODULE + 0x40;
        instruction.length = 3;
        return instruction;
    }

    // Reads back through the machine, so it sees what earlier writes stored. A failed read marks
    // the test as failed and yields 0, and the test carries on.
    std::uint64_t data_u64(std::uint64_t address) {
        auto value = machine_.read_u64(address);
        EXPECT_TRUE(value.has_value());
        return value.value_or(0);
    }

    // The order of these three members matters: pages_ is built from memory_, and machine_ from
    // pages_. The constructor body maps the data after all three exist.
    testkit::SegmentMemory memory_;
    PageSource pages_{memory_, MODULE, MODULE + 0x1000};
    Machine machine_{pages_, 0, 0};
};

TEST_F(OpsTest, RegisterWritesFollowTheWidthRules) {
    struct Case {
        const char* name;
        Register reg;
        std::uint64_t before;
        std::uint64_t value;
        std::uint64_t after;
    };
    // A 32-bit write clears the upper half, as on x86-64, while narrower writes keep the rest. For
    // al, the value 0x1ff is cut to 0xff and the other 56 bits of 0x1122334455667788 stay, giving
    // 0x11223344556677ff.
    const Case cases[] = {
        {"eax zero-extends", EAX, ~0ull, 1, 1},
        {"ax keeps bits 16-63", AX, ~0ull, 1, 0xffffffffffff0001},
        {"al keeps bits 8-63", AL, 0x1122334455667788, 0x1ff, 0x11223344556677ff},
        {"ah changes only bits 8-15", AH, 0x1122334455667788, 0x12, 0x1122334455661288},
        {"rax takes the whole value", RAX, 5, 0x8000000000000001, 0x8000000000000001},
        {"r9b is the low byte of r9", R9B, 0xffff, 0x00, 0xff00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With every register zeroed first, the inner loop notices a write that lands in the wrong
        // one.
        machine_.regs = {};
        machine_.regs[c.reg.index] = c.before;
        write_register(machine_, c.reg, c.value);
        EXPECT_EQ(machine_.regs[c.reg.index], c.after);
        for (std::size_t other = 0; other < machine_.regs.size(); ++other) {
            if (other != c.reg.index) {
                EXPECT_EQ(machine_.regs[other], 0u);
            }
        }
    }
}

TEST_F(OpsTest, RegisterReadsAtTheirOwnWidth) {
    machine_.regs[0] = 0x1122334455667788;
    // Non-zero on purpose: the InstructionPointer read below must give 0 even so. Rip-relative
    // displacements are already absolute, and adding rip would count it twice.
    machine_.rip = 0x1234;
    EXPECT_EQ(read_register(machine_, RAX), 0x1122334455667788u);
    EXPECT_EQ(read_register(machine_, EAX), 0x55667788u);
    EXPECT_EQ(read_register(machine_, AX), 0x7788u);
    EXPECT_EQ(read_register(machine_, AL), 0x88u);
    EXPECT_EQ(read_register(machine_, AH), 0x77u);
    EXPECT_EQ(read_register(machine_, Register{RegisterFile::InstructionPointer, 0, 8}), 0u);
    EXPECT_EQ(read_register(machine_, Register{RegisterFile::Xmm, 0, 16}), 0u);
}

TEST_F(OpsTest, NonGeneralRegistersReadZeroAndIgnoreWrites) {
    const Register others[] = {{RegisterFile::Segment, 4, 2}, {RegisterFile::Other, 0, 8}};
    for (Register reg : others) {
        SCOPED_TRACE(static_cast<int>(reg.file));
        Instruction instruction = named("Mov");
        instruction.operand_count = 2;
        instruction.operands[0] = Operand{OperandKind::Register, reg};
        // A recognisable filler, so both a stray write of all ones and a read that reaches a
        // general register would show.
        machine_.regs.fill(0x5a5a);
        auto regs = machine_.regs;
        // The write reports success although nothing is stored; such registers are ignored and do
        // not stop the machine.
        EXPECT_TRUE(write_operand(machine_, instruction, 0, ~0ull).has_value());
        EXPECT_EQ(machine_.regs, regs);
        EXPECT_EQ(read_operand(machine_, instruction, 0), 0u);
    }
}

TEST_F(OpsTest, EffectiveAddressAddsRegistersAtTheirWidthAndOnlyGsMoves) {
    struct Case {
        const char* name;
        Register base;
        Register index;
        std::uint8_t scale;
        std::uint64_t displacement;
        SegmentPrefix segment;
        // When false, the segment base is left out even if the instruction has a gs prefix.
        bool apply_segment;
        std::uint64_t expected;
    };
    constexpr Register none{};
    constexpr Register rip{RegisterFile::InstructionPointer, 0, 8};
    const Case cases[] = {
        {"base, scaled index, displacement", RCX, RDX, 3, 0x10, SegmentPrefix::None, true,
         0x1000 + 0x10 + 2 * 8},
        {"32-bit index counts its low half", RCX, EDX, 3, 0x10, SegmentPrefix::None, true,
         0x1000 + 0x10 + 2 * 8},
        {"32-bit base sum is not cut to 32 bits", ECX, EDX, 0, 0x10, SegmentPrefix::None, true,
         0x1000 + 0x10 + 2},
        {"gs adds the thread block", none, none, 0, 0x30, SegmentPrefix::Gs, true, TEB_BASE + 0x30},
        {"gs left out when asked", none, none, 0, 0x30, SegmentPrefix::Gs, false, 0x30},
        {"fs adds nothing", none, none, 0, 0x30, SegmentPrefix::Fs, true, 0x30},
        {"rip-relative is already absolute", rip, none, 0, MODULE + 0x88, SegmentPrefix::None, true,
         MODULE + 0x88},
        {"the sum wraps at 64 bits", RAX, none, 0, 0x20, SegmentPrefix::None, true, 0x10},
    };
    // Set for all rows, so the fs row also proves that this base is not added for fs. The gs row
    // expects it plus 0x30.
    machine_.teb_base = TEB_BASE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This is 0xfffffffffffffff0, so adding 0x20 passes the top of the 64-bit range and leaves
        // 0x10.
        machine_.regs[0] = ~0ull - 0xf;        // RAX
        machine_.regs[1] = 0xffffffff00001000; // RCX: a 32-bit read gives 0x1000
        machine_.regs[2] = 0xabcdef0000000002; // RDX: a 32-bit read gives 2
        // Rows that use the full 64-bit register need it without the high bits, which would
        // otherwise enter the sum. The 32-bit rows keep them to prove that they are dropped.
        if (c.base == RCX) machine_.regs[1] = 0x1000;
        if (c.index == RDX) machine_.regs[2] = 2;
        Instruction instruction = memory_instruction(c.base, c.index, c.scale, c.displacement, 8);
        instruction.segment = c.segment;
        EXPECT_EQ(effective_address(machine_, instruction, c.apply_segment), c.expected);
    }
    // The register is read at 32 bits but the sum is made at 64: 0xffffffff + 0x10 gives
    // 0x10000000f, where a sum cut to 32 bits would give 0xf.
    machine_.regs[1] = 0xffffffff;
    Instruction high = memory_instruction(ECX, Register{}, 0, 0x10, 8);
    EXPECT_EQ(effective_address(machine_, high, true), 0x10000000fu);
}

TEST_F(OpsTest, MemoryOperandsReadAndWriteLittleEndianAtTheirSize) {
    machine_.regs[1] = DATA;
    machine_.regs[2] = 0xffffffff00000002; // only the low half counts as EDX
    // Resolves to DATA + 2 * 8 + 0x10 = DATA + 0x20, the address the checks below use.
    Instruction eight = memory_instruction(RCX, EDX, 3, 0x10, 8);
    ASSERT_TRUE(write_operand(machine_, eight, 0, 0x0807060504030201).has_value());
    EXPECT_EQ(data_u64(DATA + 0x20), 0x0807060504030201u);
    EXPECT_EQ(read_operand(machine_, eight, 0), 0x0807060504030201u);

    Instruction two = memory_instruction(RCX, Register{}, 0, 0x20, 2);
    EXPECT_EQ(read_operand(machine_, two, 0), 0x0201u);
    // Only the low two bytes, 0xcc and 0xbb, are stored. The six bytes above them keep their
    // earlier values, which is why the next check reads the whole eight.
    ASSERT_TRUE(write_operand(machine_, two, 0, 0xaaaabbcc).has_value());
    EXPECT_EQ(data_u64(DATA + 0x20), 0x080706050403bbccu);

    // Past the eighth byte a 64-bit write stores zeros; the 128-bit forms carry all sixteen.
    Instruction sixteen = memory_instruction(RCX, Register{}, 0, 0x40, 16);
    ASSERT_TRUE(write_operand(machine_, sixteen, 0, 0x1111).has_value());
    EXPECT_EQ(data_u64(DATA + 0x48), 0u);
    ASSERT_TRUE(write_operand128(machine_, sixteen, 0, Vec128{1, 2}).has_value());
    EXPECT_EQ(read_operand128(machine_, sixteen, 0), (Vec128{1, 2}));
    // The 64-bit read of a 16-byte operand returns the low half and drops the 2 in the high half.
    EXPECT_EQ(read_operand(machine_, sixteen, 0), 1u);

    // A 32-byte operand reads sixteen of them, and a 64-bit read of it is still its low eight.
    Instruction wide = memory_instruction(RCX, Register{}, 0, 0x40, 32);
    EXPECT_EQ(read_operand128(machine_, wide, 0), (Vec128{1, 2}));
}

TEST_F(OpsTest, MemoryOperandsStopWhereTheMachineCannotReach) {
    // Starts four bytes before the end of the mapped pages, so the first half is readable and the
    // second is not.
    Instruction across = memory_instruction(Register{}, Register{}, 0, DATA + 2 * PAGE_SIZE - 4, 8);
    auto read = read_operand(machine_, across, 0);
    ASSERT_FALSE(read.has_value());
    // The fault names the first byte that cannot be read, not the start of the operand.
    EXPECT_EQ(read.error(), StopReason::fault(DATA + 2 * PAGE_SIZE));
    auto write = write_operand(machine_, across, 0, 0);
    ASSERT_FALSE(write.has_value());
    EXPECT_EQ(write.error().kind, StopReason::Kind::Fault);
    // A wide operand is read whole, so an unreadable byte past the sixteenth still stops it.
    Instruction wide = memory_instruction(Register{}, Register{}, 0, DATA + 2 * PAGE_SIZE - 16, 32);
    EXPECT_FALSE(read_operand(machine_, wide, 0).has_value());
}

TEST_F(OpsTest, ImmediatesExtendByTheirKind) {
    struct Case {
        OperandKind kind;
        std::uint64_t encoded;
        std::uint64_t value;
        std::uint16_t width;
    };
    // Sign-extending kinds extend to all 64 bits, even when the operand is narrower: Imm8To16
    // turns 0x80 into 0xffffffffffffff80 and reports a width of 2. Code that uses the value has to
    // cut it to that width. Plain kinds such as Imm8 and Imm32 are zero-extended.
    const Case cases[] = {
        {OperandKind::Imm8, 0x80, 0x80, 1},
        {OperandKind::Imm8To16, 0x80, 0xffffffffffffff80, 2},
        {OperandKind::Imm8To32, 0x80, 0xffffffffffffff80, 4},
        {OperandKind::Imm8To64, 0x80, 0xffffffffffffff80, 8},
        {OperandKind::Imm8To64, 0x7f, 0x7f, 8},
        {OperandKind::Imm16, 0x8000, 0x8000, 2},
        {OperandKind::Imm32, 0x80000000, 0x80000000, 4},
        {OperandKind::Imm32To64, 0x80000000, 0xffffffff80000000, 8},
        {OperandKind::Imm64, 0x8000000000000000, 0x8000000000000000, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Instruction instruction = named("Mov");
        instruction.operand_count = 2;
        instruction.operands[1].kind = c.kind;
        // The first immediate goes in slot 0 although it belongs to operand 1; the slots count
        // immediates, not operands.
        instruction.immediates[0] = c.encoded;
        EXPECT_EQ(read_operand(machine_, instruction, 1), c.value);
        // The high half stays zero even when the low half was sign-extended.
        EXPECT_EQ(read_operand128(machine_, instruction, 1), (Vec128{c.value, 0}));
        EXPECT_EQ(operand_width(instruction, 1), c.width);
    }
}

TEST_F(OpsTest, SecondImmediateAndTheFifthOperand) {
    Instruction instruction = named("Extrq");
    instruction.operand_count = 3;
    instruction.operands[1].kind = OperandKind::Imm8;
    instruction.operands[2].kind = OperandKind::SecondImm8;
    // Both values have bits above the low byte, so the reads must cut them: 0x1f3 gives 0xf3 and
    // 0x2c4 gives 0xc4.
    instruction.immediates = {0x1f3, 0x2c4};
    EXPECT_EQ(read_operand(machine_, instruction, 1), 0xf3u);
    EXPECT_EQ(read_operand(machine_, instruction, 2), 0xc4u);
    // Operand 4 gives the low byte of the first immediate without a kind being set for it, and
    // although operand_count is 3.
    EXPECT_EQ(read_operand(machine_, instruction, 4), 0xf3u);
    EXPECT_EQ(operand_width(instruction, 4), 1u);
}

TEST_F(OpsTest, OperandsNoOperationReadsStopAsUnsupported) {
    const OperandKind kinds[] = {OperandKind::NearBranch32, OperandKind::FarBranch32,
                                 OperandKind::StringSource, OperandKind::StringDestination};
    for (OperandKind kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        Instruction instruction = named("Movsb");
        instruction.operand_count = 2;
        instruction.operands[0].kind = kind;
        // Reads and both kinds of write must return this same stop, with the mnemonic and the
        // address that named gave the instruction.
        StopReason expected = StopReason::unsupported("Movsb", MODULE + 0x40);
        EXPECT_EQ(read_operand(machine_, instruction, 0), std::unexpected(expected));
        EXPECT_EQ(write_operand(machine_, instruction, 0, 1), std::unexpected(expected));
        EXPECT_EQ(write_operand128(machine_, instruction, 0, Vec128{}), std::unexpected(expected));
    }
    // An immediate can be read, but it is no place to store a result, so writing to it must fail.
    Instruction immediate = named("Mov");
    immediate.operands[0].kind = OperandKind::Imm32;
    EXPECT_FALSE(write_operand(machine_, immediate, 0, 1).has_value());
}

TEST_F(OpsTest, UnsupportedStopNamesTheMnemonicAtTheInstructionsOwnAddress) {
    Instruction instruction = named("Bswap");
    instruction.address = 0; // the address comes from the next address and the length
    instruction.length = 2;
    instruction.address = MODULE + 0x100 - 2;
    EXPECT_EQ(unsupported_stop(instruction), StopReason::unsupported("Bswap", MODULE + 0xfe));
    // A default instruction has no mnemonic set, and the stop still carries a readable text for
    // it.
    EXPECT_EQ(unsupported_stop(Instruction{}).text, "(invalid)");
}

TEST_F(OpsTest, OperandWidthByKind) {
    // The width comes from a different place for each kind: memory_size for memory, the register's
    // own size for a register, and the kind itself for an immediate. operand_count stays 2, yet
    // operands 2 and 3 are answered as well.
    Instruction instruction = memory_instruction(RCX, Register{}, 0, 0, 4);
    instruction.operands[1] = Operand{OperandKind::Register, AX};
    instruction.operands[2].kind = OperandKind::Imm8To64;
    instruction.operands[3].kind = OperandKind::NearBranch32;
    EXPECT_EQ(operand_width(instruction, 0), 4u);
    EXPECT_EQ(operand_width(instruction, 1), 2u);
    EXPECT_EQ(operand_width(instruction, 2), 8u);
    // A near branch reports eight bytes here, not the four its kind might suggest.
    EXPECT_EQ(operand_width(instruction, 3), 8u);
}

TEST_F(OpsTest, VectorRegistersThroughTheWideForms) {
    Instruction instruction = named("Movdqa");
    instruction.operand_count = 2;
    instruction.operands[0] = Operand{OperandKind::Register, Register{RegisterFile::Xmm, 3, 16}};
    instruction.operands[1] = Operand{OperandKind::Register, RCX};
    instruction.operands[2] = Operand{OperandKind::Register, Register{RegisterFile::Xmm, 20, 16}};
    machine_.regs[1] = 0x77;
    ASSERT_TRUE(write_operand128(machine_, instruction, 0, Vec128{5, 6}).has_value());
    EXPECT_EQ(machine_.xmm[3], (Vec128{5, 6}));
    EXPECT_EQ(read_operand128(machine_, instruction, 0), (Vec128{5, 6}));
    // A general register read through the wide form fills the low half and leaves the high half
    // zero.
    EXPECT_EQ(read_operand128(machine_, instruction, 1), (Vec128{0x77, 0}));
    // The opposite direction keeps only the low half: 0x99 reaches rcx and 0x55 is dropped.
    ASSERT_TRUE(write_operand128(machine_, instruction, 1, Vec128{0x99, 0x55}).has_value());
    EXPECT_EQ(machine_.regs[1], 0x99u);
    // Registers past XMM15 are not backed.
    EXPECT_TRUE(write_operand128(machine_, instruction, 2, Vec128{1, 1}).has_value());
    // The write above reports success but stores nothing, so this read gives zeros and not the {1,
    // 1} that was written.
    EXPECT_EQ(read_operand128(machine_, instruction, 2), (Vec128{}));
}

TEST_F(OpsTest, RegisterPairByWidth) {
    struct Case {
        unsigned width;
        std::uint64_t rax, rdx;
    };
    // The pair follows the same width rules as single registers: two bytes keep the upper 48 bits
    // of both, four bytes clear the upper halves.
    const Case cases[] = {
        {2, 0xffffffffffff1111, 0xffffffffffff2222},
        {4, 0x11111111, 0x22222222},
        {8, 0x1111111111111111, 0x2222222222222222},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // All ones beforehand make kept and cleared bits easy to tell apart.
        machine_.regs[0] = machine_.regs[2] = ~0ull;
        write_register_pair(machine_, c.width, 0x1111111111111111, 0x2222222222222222);
        EXPECT_EQ(machine_.regs[0], c.rax);
        EXPECT_EQ(machine_.regs[2], c.rdx);
    }
}

TEST_F(OpsTest, BranchTargetsByKind) {
    Instruction instruction = named("Jmp");
    instruction.operand_count = 1;
    // Wider than 32 bits, so each near kind shows its own cut: 16 bits leave 0x9abc, 32 bits leave
    // 0x56789abc, and 64 bits keep it all.
    instruction.branch_target = 0x123456789abc;
    const std::pair<OperandKind, std::uint64_t> near[] = {{OperandKind::NearBranch16, 0x9abc},
                                                          {OperandKind::NearBranch32, 0x56789abc},
                                                          {OperandKind::NearBranch64, 0x123456789abc}};
    for (auto [kind, target] : near) {
        instruction.operands[0].kind = kind;
        EXPECT_EQ(branch_target(machine_, instruction), target);
    }
    instruction.operands[0] = Operand{OperandKind::Register, RCX};
    machine_.regs[1] = 0x4242;
    EXPECT_EQ(branch_target(machine_, instruction), 0x4242u);
    // Only the kind changes and the register stays filled in, so the stop below must come from the
    // kind.
    instruction.operands[0].kind = OperandKind::FarBranch32;
    EXPECT_EQ(branch_target(machine_, instruction).error().kind, StopReason::Kind::Unsupported);
}

// One addition or subtraction with its outcome. carry is the carry or borrow going in, width is in
// bytes, and result is already cut to that width.
struct FlagCase {
    const char* name;
    bool subtract;
    std::uint64_t a, b, carry;
    unsigned width;
    std::uint64_t result;
    FlagBits flags;
};

TEST_F(OpsTest, AddAndSubtractFlags) {
    // The first row shows how the flags arise: 0x7f + 1 = 0x80 carries out of the low four bits
    // (af), sets the top bit (sf) and leaves the signed byte range (of). There is no carry out of
    // the byte, and 0x80 has a single set bit, so pf is clear.
    const FlagCase cases[] = {
        // cf pf af zf sf of
        {"0x7f + 1 overflows a byte", false, 0x7f, 1, 0, 1, 0x80, {0, 0, 1, 0, 1, 1}},
        {"0xff + 1 carries out of a byte", false, 0xff, 1, 0, 1, 0, {1, 1, 1, 1, 0, 0}},
        {"bits above the width do not count", false, 0x1ff, 0x100, 0, 1, 0xff, {0, 1, 0, 0, 1, 0}},
        {"carry-in joins the sum", false, 0xfffe, 1, 1, 2, 0, {1, 1, 1, 1, 0, 0}},
        {"0x7fff + 1 overflows a word", false, 0x7fff, 1, 0, 2, 0x8000, {0, 1, 1, 0, 1, 1}},
        {"dword carry", false, 0xffffffff, 0xffffffff, 0, 4, 0xfffffffe, {1, 0, 1, 0, 1, 0}},
        {"qword all ones plus one with carry", false, ~0ull, 1, 1, 8, 1, {1, 0, 1, 0, 0, 0}},
        {"qword all ones plus all ones with carry", false, ~0ull, ~0ull, 1, 8, ~0ull, {1, 1, 1, 0, 1, 0}},
        {"qword signed overflow", false, 0x7fffffffffffffff, 1, 0, 8, 0x8000000000000000, {0, 1, 1, 0, 1, 1}},
        {"negative plus negative overflows", false, 0x80, 0x80, 0, 1, 0, {1, 1, 0, 1, 0, 1}},
        {"0 - 1 at 32 bits", true, 0, 1, 0, 4, 0xffffffff, {1, 1, 1, 0, 1, 0}},
        {"0x80 - 1 overflows a byte", true, 0x80, 1, 0, 1, 0x7f, {0, 0, 1, 0, 0, 1}},
        {"equal values", true, 0x1234, 0x1234, 0, 2, 0, {0, 1, 0, 1, 0, 0}},
        {"borrow-in joins the difference", true, 5, 5, 1, 1, 0xff, {1, 1, 1, 0, 1, 0}},
        {"all ones and borrow gives a back with carry",
         true,
         0x1234,
         ~0ull,
         1,
         8,
         0x1234,
         {1, 0, 1, 0, 0, 0}},
        {"qword signed overflow", true, 0x8000000000000000, 1, 0, 8, 0x7fffffffffffffff, {0, 1, 1, 0, 0, 1}},
        {"bits above the width do not count", true, 0x100, 0x1, 0, 1, 0xff, {1, 1, 1, 0, 1, 0}},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with every flag set, so a flag that the operation forgets to clear shows up as a
        // difference.
        machine_.flags = flags_of({1, 1, 1, 1, 1, 1});
        // The eight-byte rows with a carry-in matter most, as no wider integer result holds the
        // lost bit. All ones plus all ones plus 1 wraps back to all ones, equal to a, so testing
        // result < a would miss the carry. In the same way 0x1234 minus all ones minus 1 returns
        // to 0x1234 and still borrows.
        std::uint64_t result = c.subtract ? subtract_flags(machine_, c.a, c.b, c.carry, c.width)
                                          : add_flags(machine_, c.a, c.b, c.carry, c.width);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(describe(machine_.flags), describe(flags_of(c.flags)));
    }
}

TEST_F(OpsTest, LogicFlagsClearCarryOverflowAndAdjust) {
    struct Case {
        std::uint64_t value;
        unsigned width;
        std::uint64_t result;
        FlagBits flags;
    };
    // Parity counts only the low byte: 0x80000000 has a zero low byte and sets pf, while
    // 0x8000000000000001 has one set bit there and does not. In the first row 0x100 lies wholly
    // above a one-byte width, so the result counts as zero.
    const Case cases[] = {
        {0x100, 1, 0, {0, 1, 0, 1, 0, 0}},
        {0x80, 1, 0x80, {0, 0, 0, 0, 1, 0}},
        {0x3, 2, 0x3, {0, 1, 0, 0, 0, 0}},
        {0xffffffff80000000, 4, 0x80000000, {0, 1, 0, 0, 1, 0}},
        {0x8000000000000001, 8, 0x8000000000000001, {0, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        machine_.flags = flags_of({1, 1, 1, 1, 1, 1});
        EXPECT_EQ(logic_flags(machine_, c.value, c.width), c.result);
        EXPECT_EQ(describe(machine_.flags), describe(flags_of(c.flags)));
    }
}

TEST_F(OpsTest, ConditionsOverTheFlags) {
    struct Case {
        Condition condition;
        // Flag sets under which the condition must be true; those in fails must make it false.
        // Testing both sides catches a condition that ignores the flags.
        std::vector<FlagBits> holds;
        std::vector<FlagBits> fails;
    };
    // cf pf af zf sf of
    const FlagBits none{0, 0, 0, 0, 0, 0}, cf{1, 0, 0, 0, 0, 0}, zf{0, 0, 0, 1, 0, 0}, sf{0, 0, 0, 0, 1, 0},
        of{0, 0, 0, 0, 0, 1}, pf{0, 1, 0, 0, 0, 0}, sf_of{0, 0, 0, 0, 1, 1}, zf_sf_of{0, 0, 0, 1, 1, 1},
        all{1, 1, 1, 1, 1, 1};
    // The signed conditions compare sf with of: L holds when just one of them is set and fails
    // when both or neither are. Le also holds on zf, which zf_sf_of shows, since there sf and of
    // are equal and only zf can make it true. None holds whatever the flags are.
    const Case cases[] = {
        {Condition::None, {none, all}, {}},
        {Condition::O, {of, all}, {none, sf}},
        {Condition::No, {none, sf}, {of, all}},
        {Condition::B, {cf, all}, {none, zf}},
        {Condition::Ae, {none, zf}, {cf, all}},
        {Condition::E, {zf, all}, {none, cf}},
        {Condition::Ne, {none, cf}, {zf, all}},
        {Condition::Be, {cf, zf, all}, {none, sf}},
        {Condition::A, {none, sf}, {cf, zf}},
        {Condition::S, {sf, all}, {none, of}},
        {Condition::Ns, {none, of}, {sf, all}},
        {Condition::P, {pf, all}, {none, cf}},
        {Condition::Np, {none, cf}, {pf, all}},
        {Condition::L, {sf, of}, {none, sf_of, zf}},
        {Condition::Ge, {none, sf_of, zf}, {sf, of}},
        {Condition::Le, {sf, of, zf, zf_sf_of}, {none, sf_of}},
        {Condition::G, {none, sf_of}, {sf, of, zf, zf_sf_of}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.condition));
        for (const FlagBits& bits : c.holds) {
            machine_.flags = flags_of(bits);
            EXPECT_TRUE(condition_holds(machine_, c.condition)) << describe(machine_.flags);
        }
        for (const FlagBits& bits : c.fails) {
            machine_.flags = flags_of(bits);
            EXPECT_FALSE(condition_holds(machine_, c.condition)) << describe(machine_.flags);
        }
    }
}

TEST(FloatCompare, PredicatesByTheirLowThreeBits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b;
        std::array<bool, 8> expected; // predicates 0 to 7
    };
    // Predicates 4 to 7 are the negations of 0 to 3, so each row's second half is the inverse of
    // its first. With a NaN, equal, less and less-or-equal are all false and their negations true;
    // predicate 5 is therefore "not less", which differs from "greater or equal". Zeros of
    // opposite sign compare equal.
    const Case cases[] = {
        {1.0, 1.0, {true, false, true, false, false, true, false, true}},
        {1.0, 2.0, {false, true, true, false, true, false, false, true}},
        {2.0, 1.0, {false, false, false, false, true, true, true, true}},
        {nan, 1.0, {false, false, false, true, true, true, true, false}},
        {1.0, nan, {false, false, false, true, true, true, true, false}},
        {-0.0, 0.0, {true, false, true, false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        for (unsigned predicate = 0; predicate < 8; ++predicate) {
            EXPECT_EQ(float_compare(c.a, c.b, predicate), c.expected[predicate]) << predicate;
            // Predicates 8 to 15 must answer exactly as 0 to 7 do, so bit 3 may not change the
            // result.
            EXPECT_EQ(float_compare(c.a, c.b, predicate + 8), c.expected[predicate]) << predicate + 8;
        }
    }
}

} // namespace
} // namespace tessary::native_exec::ops_test
