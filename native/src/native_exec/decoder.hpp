#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The interpreter's view of one decoded x86-64 instruction. The decoder library stays behind this file's
// source: the rest of the interpreter sees only the compact form below, which the decode caches hold.
namespace tessary::native_exec {

// Which register file a register operand names. Only the general registers and XMM0-XMM15 hold values
// in the machine; the other files are named so that the handlers can read them as 0 or refuse them.
enum class RegisterFile : std::uint8_t {
    None,
    General,            // AL..R15L, AX..R15W, EAX..R15D, RAX..R15: `index` is the full 64-bit register
    GeneralHigh,        // AH, CH, DH, BH: bits 8-15 of the full register `index` (0 to 3)
    InstructionPointer, // EIP, RIP
    Segment,
    Xmm, // `index` 0 to 31
    Ymm,
    Zmm,
    Other, // control, debug, x87, MMX, mask and the flags registers
};

struct Register {
    RegisterFile file = RegisterFile::None;
    std::uint8_t index = 0; // the full 64-bit register (RAX 0 .. R15 15), or the vector register's number
    std::uint16_t size = 0; // bytes
    bool operator==(const Register&) const = default;
};

// Operand kinds, immediates by their encoded size against the operand size.
enum class OperandKind : std::uint8_t {
    None,
    Register,
    NearBranch16,
    NearBranch32,
    NearBranch64,
    FarBranch16,
    FarBranch32,
    Imm8,
    SecondImm8,
    Imm16,
    Imm32,
    Imm64,
    Imm8To16, // 8 bits sign-extended to 16
    Imm8To32,
    Imm8To64,
    Imm32To64,
    StringSource,      // segment:[SI/ESI/RSI]
    StringDestination, // ES:[DI/EDI/RDI]
    Memory,
};

// The condition an instruction tests, derived from its mnemonic (jz -> E, jnbe -> A, setnle -> G).
enum class Condition : std::uint8_t { None, O, No, B, Ae, E, Ne, Be, A, S, Ns, P, Np, L, Ge, Le, G };

enum class Encoding : std::uint8_t { Legacy, Vex, Other };

enum class SegmentPrefix : std::uint8_t { None, Es, Cs, Ss, Ds, Fs, Gs };

struct Operand {
    OperandKind kind = OperandKind::None;
    Register reg; // for OperandKind::Register
    bool operator==(const Operand&) const = default;
};

// The decoder's mnemonic number; only mnemonic_name() and mnemonic_id() give it meaning.
using MnemonicId = std::uint16_t;
inline constexpr MnemonicId INVALID_MNEMONIC = 0;

struct Instruction {
    std::uint64_t address = 0;
    std::uint8_t length = 0;
    MnemonicId mnemonic = INVALID_MNEMONIC;
    std::uint8_t operand_count = 0; // visible operands only
    Condition condition = Condition::None;
    Encoding encoding = Encoding::Legacy;
    SegmentPrefix segment = SegmentPrefix::None;
    std::array<Operand, 4> operands{};
    // The first immediate (any Imm kind but SecondImm8) and the second 8-bit immediate, each as encoded,
    // zero-extended from its encoded size; the operand kind says how it extends.
    std::array<std::uint64_t, 2> immediates{};
    // The memory operand: for an operand relative to the instruction pointer, `displacement` is already
    // the absolute address and `base` is RIP.
    std::uint64_t displacement = 0;
    Register base;
    Register index;
    std::uint8_t scale_shift = 0;    // 0 to 3
    std::uint16_t memory_size = 0;   // bytes
    std::uint64_t branch_target = 0; // a near branch's absolute target, cut to the operand size

    std::uint64_t next() const { return address + length; }
    bool invalid() const { return mnemonic == INVALID_MNEMONIC; }
};

// Decodes one instruction in 64-bit mode from at most 16 bytes at `address`. Bytes that are not an
// instruction, or that end inside one, give an instruction whose mnemonic is INVALID_MNEMONIC.
Instruction decode_instruction(std::uint64_t address, std::span<const std::uint8_t> bytes);

// The mnemonic as the decoder names it, first letter capital ("Bswap", "Ud2"); "(invalid)" for
// INVALID_MNEMONIC and any number the decoder does not know. The text lives as long as the program.
std::string_view mnemonic_name(MnemonicId mnemonic);

// The number of a mnemonic given its name as mnemonic_name() spells it; INVALID_MNEMONIC when unknown.
MnemonicId mnemonic_id(std::string_view name);

} // namespace tessary::native_exec
