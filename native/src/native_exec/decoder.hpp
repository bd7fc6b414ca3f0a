#pragma once

#include <array>
#include <cstdint>
#include <memory>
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

// ---------------------------------------------------------------------------------------------------------
// What an instruction uses, for the bookkeeping that follows values through a run: the registers and memory
// operands it reads and writes (the hidden ones included), the flags it tests and modifies, and the kind of
// control transfer it makes. The stepping itself needs none of this; it is worked out only on request.

// How an instruction uses a register or memory operand. AddressOnly: only the operand's address is used
// (Lea), no memory is touched.
enum class Access : std::uint8_t {
    None,
    Read,
    CondRead,
    Write,
    CondWrite,
    ReadWrite,
    ReadCondWrite,
    AddressOnly,
};

// Flag masks: the six arithmetic flags in the low six bits, then the direction flag and the rest.
inline constexpr std::uint32_t FLAG_OF = 1u << 0;
inline constexpr std::uint32_t FLAG_SF = 1u << 1;
inline constexpr std::uint32_t FLAG_ZF = 1u << 2;
inline constexpr std::uint32_t FLAG_AF = 1u << 3;
inline constexpr std::uint32_t FLAG_CF = 1u << 4;
inline constexpr std::uint32_t FLAG_PF = 1u << 5;
inline constexpr std::uint32_t FLAG_DF = 1u << 6;
inline constexpr std::uint32_t FLAG_SYSTEM = 1u << 7; // TF, IF, IOPL, NT, RF, VM, AC, VIF, VIP, ID
inline constexpr std::uint32_t ARITHMETIC_FLAGS = FLAG_OF | FLAG_SF | FLAG_ZF | FLAG_AF | FLAG_CF | FLAG_PF;

// The control transfers whose target or decision comes from the machine's state.
enum class FlowClass : std::uint8_t { None, IndirectBranch, ConditionalBranch, Return, IndirectCall };

struct UsedRegister {
    Register reg;
    Access access = Access::None;
};

// A memory operand as the instruction uses it. The address is displacement + base + index << scale_shift
// (+ the segment's base), cut to `address_bits`; a base of RIP counts as the next instruction's address.
// Implicit stack operands already carry their real displacement (a push writes 8 bytes below RSP).
struct UsedMemory {
    std::uint64_t displacement = 0;
    Register base;
    Register index;
    std::uint8_t scale_shift = 0;
    std::uint8_t address_bits = 64;
    bool vector_index32 = false; // a vector index of 32-bit elements: the element is sign-extended
    SegmentPrefix segment = SegmentPrefix::None;
    std::uint16_t size = 0; // bytes; 0 when the decoder gives none
    Access access = Access::None;
};

inline constexpr std::size_t MAX_USED_REGISTERS = 10;
inline constexpr std::size_t MAX_USED_MEMORY = 2;

struct InstructionInfo {
    std::array<UsedRegister, MAX_USED_REGISTERS> registers{};
    std::uint8_t register_count = 0;
    std::array<UsedMemory, MAX_USED_MEMORY> memory{};
    std::uint8_t memory_count = 0;
    std::uint32_t flags_read = 0;     // FLAG_* bits tested
    std::uint32_t flags_modified = 0; // FLAG_* bits written, cleared, set or left undefined
    FlowClass flow = FlowClass::None;

    std::span<const UsedRegister> used_registers() const { return {registers.data(), register_count}; }
    std::span<const UsedMemory> used_memory() const { return {memory.data(), memory_count}; }
};

// Works out and remembers the use information of instructions. One per machine, reused for every step;
// it remembers the instructions by address and bytes, so that changed code is described afresh.
class InstructionInfoCache {
public:
    InstructionInfoCache();
    ~InstructionInfoCache();
    InstructionInfoCache(const InstructionInfoCache&) = delete;
    InstructionInfoCache& operator=(const InstructionInfoCache&) = delete;

    // The information of the instruction at `address` made of `bytes` (its bytes, as decoded); null when the
    // bytes are not an instruction. The result stays valid until the next call.
    const InstructionInfo* describe(std::uint64_t address, std::span<const std::uint8_t> bytes);

private:
    struct Memo;
    std::unique_ptr<Memo> memo_;
};

} // namespace tessary::native_exec
