/*
 * Gives instruction handlers their operand access, branch targets and flag arithmetic. Reads turn
 * a register, memory or immediate operand into a 64- or 128-bit value, and writes go the other
 * way, with memory operands located by effective_address. A failure comes back as the error of the
 * Step or StepVoid, either passed up from the machine's memory access or made by unsupported_stop
 * for an operand that cannot be used that way. The flag helpers cut their inputs to the operand
 * width, set machine.flags and return the masked result for the handler to store.
 */
#include "native_exec/ops.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/result.hpp"

namespace tessary::native_exec {

namespace {

// Width 4 gives 0xffffffff. Width 8 is handled apart because shifting a 64-bit value by 64 is
// undefined.
constexpr std::uint64_t width_mask(unsigned width) {
    return width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
}

// The position of the top bit: 7 for one byte, 31 for four. The width must be at least 1, or the
// subtraction wraps.
constexpr unsigned sign_shift(unsigned width) {
    return width >= 8 ? 63 : 8 * width - 1;
}

// PF looks at the low byte only, whatever the width: 0x03 has two set bits and gives 1, 0x101 has
// one in its low byte and gives 0.
constexpr std::uint8_t parity_even(std::uint64_t value) {
    return static_cast<std::uint8_t>(!__builtin_parityll(value & 0xff));
}

// ZF, SF and PF of a width-masked result.
inline void set_result_flags(Flags& flags, std::uint64_t result, unsigned width) {
    // A stray bit above the width would make a zero result look nonzero, so the caller masks
    // first.
    flags.zf = static_cast<std::uint8_t>(result == 0);
    flags.sf = static_cast<std::uint8_t>((result >> sign_shift(width)) & 1);
    flags.pf = parity_even(result);
}

// Memory operands wider than this are read and written in chunks of it (FXSAVE-sized areas).
constexpr std::size_t MEMORY_CHUNK = 64;

// Takes at most eight bytes and zero-extends shorter input: 0x34, 0x12 becomes 0x1234, and an
// empty span gives 0.
std::uint64_t little_endian(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    std::size_t count = std::min<std::size_t>(bytes.size(), 8);
    for (std::size_t i = 0; i < count; ++i)
        value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
}

// Reads `size` bytes at `address` and gives the first 16 of them; larger operands are read whole so that
// an unreadable byte anywhere in them stops the instruction.
Step<Vec128> read_memory_operand(Machine& machine, std::uint64_t address, std::size_t size) {
    std::array<std::uint8_t, MEMORY_CHUNK> buffer{};
    std::size_t first = std::min(size, MEMORY_CHUNK);
    TRY_VOID(machine.read_memory(address, std::span(buffer.data(), first)));
    // A 10-byte operand fills the low half with its first eight bytes and puts the last two at the
    // bottom of the high half.
    Vec128 value{little_endian(std::span(buffer.data(), std::min<std::size_t>(first, 8))),
                 first > 8 ? little_endian(std::span(buffer.data() + 8, std::min<std::size_t>(first - 8, 8)))
                           : 0};
    // The value is already taken, so these reads may overwrite the buffer; they matter only for
    // their failure. A 512-byte operand makes seven more reads after the first.
    for (std::size_t done = first; done < size;) {
        std::size_t chunk = std::min(size - done, MEMORY_CHUNK);
        TRY_VOID(machine.read_memory(address + done, std::span(buffer.data(), chunk)));
        done += chunk;
    }
    return value;
}

// Writes `value` over `size` bytes at `address`; bytes past the sixteenth are 0.
StepVoid write_memory_operand(Machine& machine, std::uint64_t address, std::size_t size, Vec128 value) {
    // A 64-byte operand gets 16 bytes from the value and then one chunk of 48 zeros.
    std::size_t first = std::min<std::size_t>(size, 16);
    TRY_VOID(machine.write_value(address, first, value));
    static constexpr std::array<std::uint8_t, MEMORY_CHUNK> zeros{};
    for (std::size_t done = first; done < size;) {
        std::size_t chunk = std::min(size - done, MEMORY_CHUNK);
        TRY_VOID(machine.write_memory(address + done, std::span(zeros.data(), chunk)));
        done += chunk;
    }
    return {};
}

// The value of a non-memory, non-register operand, or a stop for the kinds no operation reads.
Step<std::uint64_t> read_immediate(const Instruction& instruction, OperandKind kind) {
    std::uint64_t first = instruction.immediates[0];
    switch (kind) {
    case OperandKind::Imm8:
        return first & 0xff;
    case OperandKind::SecondImm8:
        return instruction.immediates[1] & 0xff;
    case OperandKind::Imm16:
        return first & 0xffff;
    case OperandKind::Imm32:
        return first & 0xffffffff;
    case OperandKind::Imm64:
        return first;
    // The sign is extended to all 64 bits even for the 16- and 32-bit forms: 0xff becomes
    // 0xffffffffffffffff. The excess is cut off later, when a flag helper masks its inputs or a
    // register write applies its width.
    case OperandKind::Imm8To16:
    case OperandKind::Imm8To32:
    case OperandKind::Imm8To64:
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(first)));
    case OperandKind::Imm32To64:
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(first)));
    default:
        return std::unexpected(unsupported_stop(instruction));
    }
}

} // namespace

// Sums wrap modulo 2^64. Displacement 0x10, base 0x1000, index 3 and scale shift 2 give 0x101c.
// With apply_segment false the result is the bare offset, without the GS base.
std::uint64_t effective_address(const Machine& machine, const Instruction& instruction, bool apply_segment) {
    // The instruction pointer reads as 0 here: a RIP-relative displacement is already absolute.
    std::uint64_t address = instruction.displacement + read_register(machine, instruction.base) +
                            (read_register(machine, instruction.index) << instruction.scale_shift);
    if (apply_segment && instruction.segment == SegmentPrefix::Gs) address += machine.teb_base;
    return address;
}

Step<std::uint64_t> read_operand(Machine& machine, const Instruction& instruction, unsigned index) {
    if (index == 4) return instruction.immediates[0] & 0xff;
    if (index > 4) return std::unexpected(unsupported_stop(instruction));
    const Operand& operand = instruction.operands[index];
    switch (operand.kind) {
    case OperandKind::Register:
        // A vector register reads as 0 through this path; read_operand128 is the one that sees its
        // contents.
        return read_register(machine, operand.reg);
    case OperandKind::Memory: {
        // The operand is read at its full memory size although at most eight bytes are returned,
        // so a failing read further along still stops the instruction.
        Vec128 value = TRY(read_memory_operand(machine, effective_address(machine, instruction, true),
                                               instruction.memory_size));
        return value.lo;
    }
    default:
        return read_immediate(instruction, operand.kind);
    }
}

StepVoid write_operand(Machine& machine, const Instruction& instruction, unsigned index,
                       std::uint64_t value) {
    // Index 4 stands for an immediate byte, which can be read but not written.
    if (index > 3) return std::unexpected(unsupported_stop(instruction));
    const Operand& operand = instruction.operands[index];
    switch (operand.kind) {
    case OperandKind::Register:
        // Follows the register rules of write_register: four-byte writes clear the upper half,
        // narrower ones keep the other bits, and vector registers are left alone.
        write_register(machine, operand.reg, value);
        return {};
    case OperandKind::Memory:
        // For operands wider than eight bytes, everything past the value is written as zeros.
        return write_memory_operand(machine, effective_address(machine, instruction, true),
                                    instruction.memory_size, Vec128{value, 0});
    default:
        return std::unexpected(unsupported_stop(instruction));
    }
}

Step<Vec128> read_operand128(Machine& machine, const Instruction& instruction, unsigned index) {
    if (index == 4) return Vec128{instruction.immediates[0] & 0xff, 0};
    if (index > 4) return std::unexpected(unsupported_stop(instruction));
    const Operand& operand = instruction.operands[index];
    switch (operand.kind) {
    case OperandKind::Register:
        if (operand.reg.file == RegisterFile::Xmm) {
            // Gives all 16 bytes whatever width the instruction works on, so a scalar handler has
            // to pick its own part.
            return operand.reg.index < machine.xmm.size() ? machine.xmm[operand.reg.index] : Vec128{};
        }
        return Vec128{read_register(machine, operand.reg), 0};
    case OperandKind::Memory:
        // Unlike read_operand, this touches no byte past the sixteenth.
        return read_memory_operand(machine, effective_address(machine, instruction, true),
                                   std::min<std::size_t>(instruction.memory_size, 16));
    default:
        return Vec128{TRY(read_immediate(instruction, operand.kind)), 0};
    }
}

StepVoid write_operand128(Machine& machine, const Instruction& instruction, unsigned index, Vec128 value) {
    if (index > 3) return std::unexpected(unsupported_stop(instruction));
    const Operand& operand = instruction.operands[index];
    switch (operand.kind) {
    case OperandKind::Register:
        if (operand.reg.file == RegisterFile::Xmm) {
            // Replaces the whole register. A handler that must keep the upper lanes has to merge
            // them into the value beforehand.
            if (operand.reg.index < machine.xmm.size()) machine.xmm[operand.reg.index] = value;
            return {};
        }
        write_register(machine, operand.reg, value.lo);
        return {};
    case OperandKind::Memory:
        return machine.write_value(effective_address(machine, instruction, true),
                                   std::min<std::size_t>(instruction.memory_size, 16), value);
    default:
        return std::unexpected(unsupported_stop(instruction));
    }
}

std::uint16_t operand_width(const Instruction& instruction, unsigned index) {
    if (index >= 4) return 1;
    const Operand& operand = instruction.operands[index];
    switch (operand.kind) {
    case OperandKind::Register:
        return operand.reg.size;
    case OperandKind::Imm8:
    case OperandKind::SecondImm8:
        return 1;
    case OperandKind::Imm16:
    case OperandKind::Imm8To16:
        // A sign-extended immediate counts with the width it is extended to, not the one byte it
        // is encoded in.
        return 2;
    case OperandKind::Imm32:
    case OperandKind::Imm8To32:
        return 4;
    case OperandKind::Memory:
        return instruction.memory_size;
    default:
        // Reached by the 64-bit immediate forms, including those extended to 64 bits, and by every
        // kind not listed above.
        return 8;
    }
}

// Registers 0 and 2 are RAX and RDX in x86 numbering. Widths 2 and 4 write the matching parts,
// with 4 also clearing the upper halves. Any other width writes all eight bytes, so a byte-sized
// result held in AH and AL does not fit here.
void write_register_pair(Machine& machine, unsigned width, std::uint64_t low, std::uint64_t high) {
    auto size = static_cast<std::uint16_t>(width == 2 || width == 4 ? width : 8);
    write_register(machine, Register{RegisterFile::General, 0, size}, low);
    write_register(machine, Register{RegisterFile::General, 2, size}, high);
}

Step<std::uint64_t> branch_target(Machine& machine, const Instruction& instruction) {
    switch (instruction.operands[0].kind) {
    case OperandKind::NearBranch16:
        return instruction.branch_target & 0xffff;
    case OperandKind::NearBranch32:
        return instruction.branch_target & 0xffffffff;
    case OperandKind::NearBranch64:
        return instruction.branch_target;
    default:
        // An indirect branch takes its target from a register or memory, so it can fail like any
        // other operand read.
        return read_operand(machine, instruction, 0);
    }
}

std::uint64_t add_flags(Machine& machine, std::uint64_t a, std::uint64_t b, std::uint64_t carry,
                        unsigned width) {
    std::uint64_t mask = width_mask(width);
    std::uint64_t x = a & mask;
    std::uint64_t y = b & mask;
    std::uint64_t partial = 0;
    std::uint64_t sum = 0;
    // For 64-bit operands the mask is all ones and sum > mask can never hold, so the carry shows
    // only in these two overflows. For narrower ones the sum keeps its extra bit: 0xff + 0x01 at
    // width 1 gives 0x100, so CF is 1 and the result 0.
    bool first_overflow = __builtin_add_overflow(x, y, &partial);
    bool second_overflow = __builtin_add_overflow(partial, carry, &sum);
    std::uint64_t result = sum & mask;
    Flags& flags = machine.flags;
    flags.cf = static_cast<std::uint8_t>(first_overflow | second_overflow | (sum > mask));
    // Signed overflow means the inputs agree in sign and the result differs: 0x7f + 0x01 gives
    // 0x80 and sets OF.
    flags.of = static_cast<std::uint8_t>((((x ^ result) & ~(x ^ y)) >> sign_shift(width)) & 1);
    // XORing both inputs with the result leaves the carry into each bit; bit 4 holds the carry out
    // of the low nibble, as in 0x0f + 0x01.
    flags.af = static_cast<std::uint8_t>(((x ^ y ^ result) >> 4) & 1);
    set_result_flags(flags, result, width);
    return result;
}

std::uint64_t subtract_flags(Machine& machine, std::uint64_t a, std::uint64_t b, std::uint64_t borrow,
                             unsigned width) {
    std::uint64_t mask = width_mask(width);
    std::uint64_t x = a & mask;
    std::uint64_t y = b & mask;
    std::uint64_t taken = 0;
    // The borrow is added to y unmasked, so that it cannot vanish. At width 1, 0x00 - 0xff - 1 has
    // 0x100 to take: the result is 0, yet CF is set because 0 is below 0x100. At width 8 the same
    // sum wraps to 0, and only taken_overflow still reports the borrow.
    bool taken_overflow = __builtin_add_overflow(y, borrow, &taken);
    std::uint64_t result = (x - taken) & mask;
    Flags& flags = machine.flags;
    flags.cf = static_cast<std::uint8_t>(taken_overflow | (x < taken));
    // Overflow needs inputs of different sign and a result whose sign differs from x: 0x80 - 0x01
    // gives 0x7f and sets OF.
    flags.of = static_cast<std::uint8_t>((((x ^ result) & (y ^ x)) >> sign_shift(width)) & 1);
    flags.af = static_cast<std::uint8_t>(((y ^ x ^ result) >> 4) & 1);
    set_result_flags(flags, result, width);
    return result;
}

std::uint64_t logic_flags(Machine& machine, std::uint64_t value, unsigned width) {
    std::uint64_t result = value & width_mask(width);
    Flags& flags = machine.flags;
    flags.cf = 0;
    flags.of = 0;
    // The processor leaves AF undefined after logic instructions; a fixed 0 keeps runs repeatable.
    flags.af = 0;
    set_result_flags(flags, result, width);
    return result;
}

bool float_compare(double a, double b, unsigned predicate) {
    switch (predicate & 7) {
    case 0:
        return a == b;
    case 1:
        return a < b;
    case 2:
        return a <= b;
    case 3:
        return std::isnan(a) || std::isnan(b);
    // Cases 4 to 6 negate the first three instead of using the opposite operator, so they are true
    // when an operand is NaN. With a NaN and 1.0, a < b is false and case 5 gives true, where a >=
    // b would give false.
    case 4:
        return !(a == b);
    case 5:
        return !(a < b);
    case 6:
        return !(a <= b);
    default:
        return !std::isnan(a) && !std::isnan(b);
    }
}

StopReason unsupported_stop(const Instruction& instruction) {
    // Stepping back from the next instruction by the length gives the address of the refused
    // instruction itself.
    return StopReason::unsupported(mnemonic_name(instruction.mnemonic),
                                   instruction.next() - instruction.length);
}

} // namespace tessary::native_exec
