/*
 * Short x86-64 byte sequences are decoded at one fixed address and the fields of the resulting
 * Instruction are compared with hand-worked values. Most tests walk a table whose text names the
 * case when a check fails. Together they pin what users of the decoder rely on: which operands are
 * counted, how immediates and displacements are widened, that branch and RIP-relative targets are
 * absolute, and that undecodable bytes give an invalid instruction.
 */
#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "native_exec/decoder.hpp"

namespace tessary::native_exec::decoder_test {
namespace {

// The address given to the decoded bytes. Expected targets are written relative to it, so they
// show the arithmetic from the instruction's place.
constexpr std::uint64_t AT = 0x180001000;

// The bytes start at the given address; the tests below keep the default.
Instruction decode(const std::vector<std::uint8_t>& bytes, std::uint64_t address = AT) {
    return decode_instruction(address, bytes);
}

// The index is the processor's own register number, so 0 is rax, 1 rcx, 3 rbx and 6 rsi, with 8
// and up for r8 onwards. The size is in bytes: general(0, 4) is eax.
Register general(std::uint8_t index, std::uint16_t size) {
    return {RegisterFile::General, index, size};
}

struct OperandCountCase {
    std::string_view text;
    std::vector<std::uint8_t> bytes;
    std::string_view mnemonic;
    std::uint8_t count;
};

// Hidden operands (flags, the stack memory of push, the implied RDX:RAX of mul) are not counted.
TEST(DecoderTest, CountsVisibleOperandsOnly) {
    // The shift by 1 has no immediate byte, yet its count is a visible operand and makes two. The
    // string move names its memory only through fixed registers and so has none.
    const std::vector<OperandCountCase> cases = {
        {"mul ecx", {0xF7, 0xE1}, "Mul", 1},
        {"push rax", {0x50}, "Push", 1},
        {"pop rcx", {0x59}, "Pop", 1},
        {"ret", {0xC3}, "Ret", 0},
        {"cdq", {0x99}, "Cdq", 0},
        {"add eax, ecx", {0x01, 0xC8}, "Add", 2},
        {"imul eax, ecx, 16", {0x6B, 0xC1, 0x10}, "Imul", 3},
        {"bswap eax", {0x0F, 0xC8}, "Bswap", 1},
        {"ud2", {0x0F, 0x0B}, "Ud2", 0},
        {"shl eax, 1", {0xD1, 0xE0}, "Shl", 2},
        {"movsb (its string operands are hidden)", {0xA4}, "Movsb", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Instruction instruction = decode(c.bytes);
        ASSERT_FALSE(instruction.invalid());
        EXPECT_EQ(mnemonic_name(instruction.mnemonic), c.mnemonic);
        EXPECT_EQ(instruction.operand_count, c.count);
        // The length must equal the whole table entry, so an entry may hold just one instruction
        // with no bytes after it.
        EXPECT_EQ(instruction.length, c.bytes.size());
        EXPECT_EQ(instruction.next(), AT + c.bytes.size());
        // Slots past the count must read as None, so that code walking all slots finds no
        // leftovers.
        for (std::size_t slot = c.count; slot < instruction.operands.size(); ++slot) {
            EXPECT_EQ(instruction.operands[slot].kind, OperandKind::None) << slot;
        }
    }
}

// The slot says which operand is the immediate: 0 for push, 1 for mov, 2 for the three-operand
// imul.
struct ImmediateCase {
    std::string_view text;
    std::vector<std::uint8_t> bytes;
    std::size_t slot;
    OperandKind kind;
    std::uint64_t value; // as encoded, zero-extended
};

// The kind tells how many bits were encoded and how wide they become, while the value stays
// unextended. For "add rax, -1" the value is 0xFF with Imm8To64, so code that used the value
// without extending its sign would add 255.
TEST(DecoderTest, ImmediateKindsFollowEncodedAgainstOperandSize) {
    const std::vector<ImmediateCase> cases = {
        {"mov al, 5", {0xB0, 0x05}, 1, OperandKind::Imm8, 5},
        {"add ax, -1", {0x66, 0x83, 0xC0, 0xFF}, 1, OperandKind::Imm8To16, 0xFF},
        {"add eax, -2", {0x83, 0xC0, 0xFE}, 1, OperandKind::Imm8To32, 0xFE},
        {"add rax, -1", {0x48, 0x83, 0xC0, 0xFF}, 1, OperandKind::Imm8To64, 0xFF},
        {"push -1", {0x6A, 0xFF}, 0, OperandKind::Imm8To64, 0xFF},
        {"imul eax, ecx, -16", {0x6B, 0xC1, 0xF0}, 2, OperandKind::Imm8To32, 0xF0},
        {"mov ax, 0x8001", {0x66, 0xB8, 0x01, 0x80}, 1, OperandKind::Imm16, 0x8001},
        {"ret 16", {0xC2, 0x10, 0x00}, 0, OperandKind::Imm16, 16},
        {"mov eax, 0x87654321", {0xB8, 0x21, 0x43, 0x65, 0x87}, 1, OperandKind::Imm32, 0x87654321},
        {"mov rax, -0x789abcdf",
         {0x48, 0xC7, 0xC0, 0x21, 0x43, 0x65, 0x87},
         1,
         OperandKind::Imm32To64,
         0x87654321},
        {"mov rax, imm64",
         {0x48, 0xB8, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11},
         1,
         OperandKind::Imm64,
         0x1122334455667788},
        {"shl eax, 3", {0xC1, 0xE0, 0x03}, 1, OperandKind::Imm8, 3},
        {"shl eax, 1 (implied)", {0xD1, 0xE0}, 1, OperandKind::Imm8, 1},
        {"enter 16, 1", {0xC8, 0x10, 0x00, 0x01}, 0, OperandKind::Imm16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Instruction instruction = decode(c.bytes);
        ASSERT_FALSE(instruction.invalid());
        EXPECT_EQ(instruction.operands[c.slot].kind, c.kind);
        // The first immediate sits in entry 0 whatever slot its operand has.
        EXPECT_EQ(instruction.immediates[0], c.value);
    }
}

// Enter is the instruction here with two immediates. The second has its own kind and its own
// entry, so a reader must choose the entry by kind. 0x81 has its top bit set and still comes back
// unextended.
TEST(DecoderTest, SecondImmediateIsItsOwnKindAndValue) {
    const Instruction enter = decode({0xC8, 0x10, 0x00, 0x81}); // enter 16, 0x81
    ASSERT_EQ(enter.operand_count, 2);
    EXPECT_EQ(enter.operands[0].kind, OperandKind::Imm16);
    EXPECT_EQ(enter.operands[1].kind, OperandKind::SecondImm8);
    EXPECT_EQ(enter.immediates[0], 16U);
    EXPECT_EQ(enter.immediates[1], 0x81U);
}

struct ConditionCase {
    std::string_view text;
    std::vector<std::uint8_t> bytes;
    Condition condition;
};

TEST(DecoderTest, ConditionsComeFromTheMnemonic) {
    // Several spellings share one condition: jnb gives Ae, jnbe gives A and jnle gives G, and the
    // set and cmov forms follow the same scheme. Loope and loopne carry the flag half of their
    // test, though they also count down a register. Loop, jrcxz and jecxz look only at the count
    // register, so they have None, just like an unconditional jump.
    const std::vector<ConditionCase> cases = {
        {"jo", {0x70, 0x00}, Condition::O},
        {"jno", {0x71, 0x00}, Condition::No},
        {"jb", {0x72, 0x00}, Condition::B},
        {"jnb", {0x73, 0x00}, Condition::Ae},
        {"jz", {0x74, 0x00}, Condition::E},
        {"jnz", {0x75, 0x00}, Condition::Ne},
        {"jbe", {0x76, 0x00}, Condition::Be},
        {"jnbe rel32", {0x0F, 0x87, 0x00, 0x00, 0x00, 0x00}, Condition::A},
        {"js", {0x78, 0x00}, Condition::S},
        {"jns", {0x79, 0x00}, Condition::Ns},
        {"jp", {0x7A, 0x00}, Condition::P},
        {"jnp", {0x7B, 0x00}, Condition::Np},
        {"jl", {0x7C, 0x00}, Condition::L},
        {"jnl", {0x7D, 0x00}, Condition::Ge},
        {"jle", {0x7E, 0x00}, Condition::Le},
        {"jnle", {0x7F, 0x00}, Condition::G},
        {"setnle al", {0x0F, 0x9F, 0xC0}, Condition::G},
        {"setz al", {0x0F, 0x94, 0xC0}, Condition::E},
        {"cmovb eax, ecx", {0x0F, 0x42, 0xC1}, Condition::B},
        {"cmovnbe eax, ecx", {0x0F, 0x47, 0xC1}, Condition::A},
        {"loope", {0xE1, 0x00}, Condition::E},
        {"loopne", {0xE0, 0x00}, Condition::Ne},
        {"loop", {0xE2, 0x00}, Condition::None},
        {"jrcxz", {0xE3, 0x00}, Condition::None},
        {"jecxz", {0x67, 0xE3, 0x00}, Condition::None},
        {"jmp", {0xEB, 0x00}, Condition::None},
        {"add eax, ecx", {0x01, 0xC8}, Condition::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Instruction instruction = decode(c.bytes);
        ASSERT_FALSE(instruction.invalid());
        EXPECT_EQ(instruction.condition, c.condition);
    }
}

// The target is the full address, not the encoded distance.
struct TargetCase {
    std::string_view text;
    std::vector<std::uint8_t> bytes;
    OperandKind kind;
    std::uint64_t target;
};

// The distance is signed and counts from the end of the instruction. "call self" is 5 bytes long
// and encodes -5, which leads back to AT; "jz self" is 2 bytes long and encodes -2. The byte 0x80
// means -128, so that jump goes backwards.
TEST(DecoderTest, BranchTargetsAreAbsolute) {
    const std::vector<TargetCase> cases = {
        {"jmp +0x100 (rel32)", {0xE9, 0x00, 0x01, 0x00, 0x00}, OperandKind::NearBranch64, AT + 5 + 0x100},
        {"call self", {0xE8, 0xFB, 0xFF, 0xFF, 0xFF}, OperandKind::NearBranch64, AT},
        {"jz self (rel8)", {0x74, 0xFE}, OperandKind::NearBranch64, AT},
        {"jnz -0x80", {0x75, 0x80}, OperandKind::NearBranch64, AT + 2 - 0x80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Instruction instruction = decode(c.bytes);
        ASSERT_FALSE(instruction.invalid());
        EXPECT_EQ(instruction.operand_count, 1);
        EXPECT_EQ(instruction.operands[0].kind, c.kind);
        EXPECT_EQ(instruction.branch_target, c.target);
    }
}

TEST(DecoderTest, RipRelativeMemoryGivesTheAbsoluteAddress) {
    const Instruction load = decode({0x48, 0x8B, 0x05, 0x10, 0x00, 0x00, 0x00}); // mov rax, [rip+0x10]
    ASSERT_EQ(load.operands[1].kind, OperandKind::Memory);
    // The displacement already includes the instruction's end: 0x180001000 + 7 + 0x10 gives
    // 0x180001017. The base still names the instruction pointer, so code that computes the address
    // must not add it a second time.
    EXPECT_EQ(load.displacement, AT + 7 + 0x10);
    EXPECT_EQ(load.base.file, RegisterFile::InstructionPointer);
    EXPECT_EQ(load.index.file, RegisterFile::None);
    EXPECT_EQ(load.memory_size, 8);

    const Instruction lea = decode({0x48, 0x8D, 0x0D, 0xF8, 0xFF, 0xFF, 0xFF}); // lea rcx, [rip-8]
    // A negative distance works the same way: 7 - 8 lands one byte before the instruction.
    EXPECT_EQ(lea.displacement, AT + 7 - 8);
    EXPECT_EQ(lea.operands[0].reg, general(1, 8));
}

TEST(DecoderTest, MemoryOperandFields) {
    const Instruction load = decode({0x8B, 0x44, 0x8B, 0x08}); // mov eax, [rbx+rcx*4+8]
    EXPECT_EQ(load.operands[0].reg, general(0, 4));
    EXPECT_EQ(load.operands[1].kind, OperandKind::Memory);
    EXPECT_EQ(load.base, general(3, 8));
    EXPECT_EQ(load.index, general(1, 8));
    // The scale is kept as a shift, so a factor of 4 is 2. The address is rbx + (rcx << 2) + 8.
    EXPECT_EQ(load.scale_shift, 2);
    EXPECT_EQ(load.displacement, 8U);
    // The size is that of the data moved, 4 bytes for eax, not that of the address registers.
    EXPECT_EQ(load.memory_size, 4);
    EXPECT_EQ(load.segment, SegmentPrefix::None);

    const Instruction negative = decode({0x88, 0x43, 0xF0}); // mov [rbx-0x10], al
    // Unlike an immediate, a displacement is sign-extended to 64 bits: the byte 0xF0 becomes
    // 0xFFFFFFFFFFFFFFF0, and adding it with wraparound subtracts 16.
    EXPECT_EQ(negative.displacement, static_cast<std::uint64_t>(-0x10));
    EXPECT_EQ(negative.memory_size, 1);
}

struct SegmentCase {
    std::string_view text;
    std::vector<std::uint8_t> bytes;
    SegmentPrefix segment;
};

// Only a prefix in the bytes counts. An access through rsp uses the stack segment by default and
// still gives None.
TEST(DecoderTest, SegmentIsTheExplicitOverride) {
    const std::vector<SegmentCase> cases = {
        {"mov rax, gs:[0x30]", {0x65, 0x48, 0x8B, 0x04, 0x25, 0x30, 0x00, 0x00, 0x00}, SegmentPrefix::Gs},
        {"mov eax, fs:[rax]", {0x64, 0x8B, 0x00}, SegmentPrefix::Fs},
        {"mov eax, [rax]", {0x8B, 0x00}, SegmentPrefix::None},
        {"mov eax, [rsp]", {0x8B, 0x04, 0x24}, SegmentPrefix::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decode(c.bytes).segment, c.segment);
    }
}

// Checking the first and last operand lets two-operand and three-operand forms share one table.
struct RegisterCase {
    std::string_view text;
    std::vector<std::uint8_t> bytes;
    Register first;
    Register last; // the last visible operand
    Encoding encoding;
};

TEST(DecoderTest, RegistersAndEncodings) {
    // ah is register 0 in a file of its own, so it cannot be taken for al or for the register
    // numbered 4. The bare 0x40 prefix in the second case matters: without it the same bits would
    // mean dh and not sil. The zmm form uses neither the legacy nor the VEX encoding and is
    // reported as Other.
    const std::vector<RegisterCase> cases = {
        {"mov ah, bl", {0x88, 0xDC}, {RegisterFile::GeneralHigh, 0, 1}, general(3, 1), Encoding::Legacy},
        {"mov sil, al", {0x40, 0x88, 0xC6}, general(6, 1), general(0, 1), Encoding::Legacy},
        {"mov r9d, eax", {0x41, 0x89, 0xC1}, general(9, 4), general(0, 4), Encoding::Legacy},
        {"mov r15w, cx", {0x66, 0x41, 0x89, 0xCF}, general(15, 2), general(1, 2), Encoding::Legacy},
        {"addps xmm1, xmm10",
         {0x41, 0x0F, 0x58, 0xCA},
         {RegisterFile::Xmm, 1, 16},
         {RegisterFile::Xmm, 10, 16},
         Encoding::Legacy},
        {"vaddps ymm0, ymm1, ymm2",
         {0xC5, 0xF4, 0x58, 0xC2},
         {RegisterFile::Ymm, 0, 32},
         {RegisterFile::Ymm, 2, 32},
         Encoding::Vex},
        {"vaddps zmm0, zmm1, zmm2",
         {0x62, 0xF1, 0x74, 0x48, 0x58, 0xC2},
         {RegisterFile::Zmm, 0, 64},
         {RegisterFile::Zmm, 2, 64},
         Encoding::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Instruction instruction = decode(c.bytes);
        ASSERT_FALSE(instruction.invalid());
        // Guards the subtraction below and makes sure that first and last are different operands.
        ASSERT_GE(instruction.operand_count, 2);
        EXPECT_EQ(instruction.operands[0].reg, c.first);
        EXPECT_EQ(instruction.operands[instruction.operand_count - 1].reg, c.last);
        EXPECT_EQ(instruction.encoding, c.encoding);
    }
}

struct InvalidCase {
    std::string_view text;
    std::vector<std::uint8_t> bytes;
};

TEST(DecoderTest, InvalidCodeAndTruncatedBytesGiveTheInvalidMnemonic) {
    // Empty input, a byte with no meaning in 64-bit mode, instructions cut short and prefixes
    // without an opcode all end in the same result, so callers have one check to make. The address
    // is still filled in, which lets them say where decoding stopped.
    const std::vector<InvalidCase> cases = {
        {"nothing", {}},
        {"push es (not in 64-bit mode)", {0x06}},
        {"mov rax, [rip+x] cut after 5 bytes", {0x48, 0x8B, 0x05, 0x10, 0x00}},
        {"jnbe rel32 cut", {0x0F, 0x87, 0x00}},
        {"lone REX prefix", {0x48}},
        {"over 15 bytes of prefixes", std::vector<std::uint8_t>(15, 0x66)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Instruction instruction = decode(c.bytes);
        EXPECT_TRUE(instruction.invalid());
        EXPECT_EQ(mnemonic_name(instruction.mnemonic), "(invalid)");
        EXPECT_EQ(instruction.address, AT);
    }
    // Bytes beyond the sixteenth are never looked at.
    std::vector<std::uint8_t> long_nop(16, 0x66);
    // The only opcode comes as the seventeenth byte, beyond the 15 bytes an instruction may have.
    long_nop.push_back(0x90);
    EXPECT_TRUE(decode(long_nop).invalid());
}

// Names are matched by exact case, so "bswap" is unknown although "Bswap" exists. Unknown names
// and the placeholder "(invalid)" give INVALID_MNEMONIC, and a number without a name gives the
// placeholder back.
TEST(DecoderTest, MnemonicNamesAndNumbersRoundTrip) {
    const Instruction bswap = decode({0x0F, 0xC8});
    EXPECT_EQ(mnemonic_id("Bswap"), bswap.mnemonic);
    EXPECT_EQ(mnemonic_name(mnemonic_id("Ud2")), "Ud2");
    EXPECT_EQ(mnemonic_id("bswap"), INVALID_MNEMONIC);
    EXPECT_EQ(mnemonic_id("Nonsense"), INVALID_MNEMONIC);
    EXPECT_EQ(mnemonic_id("(invalid)"), INVALID_MNEMONIC);
    EXPECT_EQ(mnemonic_name(INVALID_MNEMONIC), "(invalid)");
    EXPECT_EQ(mnemonic_name(0xFFFF), "(invalid)");
}

} // namespace
} // namespace tessary::native_exec::decoder_test
