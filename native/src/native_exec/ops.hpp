#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "native_exec/decoder.hpp"
#include "native_exec/machine.hpp"

// Instruction semantics: operand access, flags and conditions, and the handlers of the integer and the
// vector instructions. A handler is chosen once per decoded instruction, so a step costs one indirect call.
namespace tessary::native_exec {

// Operand access. Index 4 reads as the low byte of the 8-bit immediate.
std::uint64_t effective_address(const Machine& machine, const Instruction& instruction, bool apply_segment);
Step<std::uint64_t> read_operand(Machine& machine, const Instruction& instruction, unsigned index);
StepVoid write_operand(Machine& machine, const Instruction& instruction, unsigned index, std::uint64_t value);
Step<Vec128> read_operand128(Machine& machine, const Instruction& instruction, unsigned index);
StepVoid write_operand128(Machine& machine, const Instruction& instruction, unsigned index, Vec128 value);
std::uint16_t operand_width(const Instruction& instruction, unsigned index);
inline std::uint64_t read_register(const Machine& machine, Register reg);
inline void write_register(Machine& machine, Register reg, std::uint64_t value);
void write_register_pair(Machine& machine, unsigned width, std::uint64_t low, std::uint64_t high);
Step<std::uint64_t> branch_target(Machine& machine, const Instruction& instruction);

// Flags of arithmetic and logic results; each returns the width-masked result.
std::uint64_t add_flags(Machine& machine, std::uint64_t a, std::uint64_t b, std::uint64_t carry,
                        unsigned width);
std::uint64_t subtract_flags(Machine& machine, std::uint64_t a, std::uint64_t b, std::uint64_t borrow,
                             unsigned width);
std::uint64_t logic_flags(Machine& machine, std::uint64_t value, unsigned width);
inline bool condition_holds(const Machine& machine, Condition condition);
// The compare predicates of cmpss/cmpsd: the low three bits of `predicate` count.
bool float_compare(double a, double b, unsigned predicate);
StopReason unsupported_stop(const Instruction& instruction);

using Handler = StepVoid (*)(Machine& machine, const Instruction& instruction);

// The handler of a decoded instruction: an integer, conditional or control-flow handler, a refusal, or
// the vector set's choice.
Handler select_handler(const Instruction& instruction);
// The vector set's handler of an instruction the integer set does not handle (refusing what it does not
// model).
Handler select_simd_handler(const Instruction& instruction);

// One instruction, choosing its handler on the spot (the machine keeps the choice with the decoded form).
StepVoid execute_instruction(Machine& machine, const Instruction& instruction);
StepVoid execute_simd(Machine& machine, const Instruction& instruction);

// The handlers chosen without the operand-form specialisations: every specialised handler gives what these
// give on the same machine (the tests run both).
Handler select_general_handler(const Instruction& instruction);
Handler select_general_simd_handler(const Instruction& instruction);

// ---- Inline fast paths

// The bits of a value `width` bytes wide (0 for width 0).
constexpr std::uint64_t operand_mask(unsigned width) {
    return width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
}

inline std::uint64_t read_register(const Machine& machine, Register reg) {
    switch (reg.file) {
    case RegisterFile::General:
        return machine.regs[reg.index & 15] & operand_mask(reg.size);
    case RegisterFile::GeneralHigh:
        return (machine.regs[reg.index & 3] >> 8) & 0xff;
    default:
        return 0;
    }
}

inline void write_register(Machine& machine, Register reg, std::uint64_t value) {
    switch (reg.file) {
    case RegisterFile::General: {
        std::uint64_t& full = machine.regs[reg.index & 15];
        // A 32-bit write clears the upper half; narrower writes keep every bit above them.
        std::uint64_t keep = reg.size >= 4 ? 0 : ~operand_mask(reg.size);
        full = (full & keep) | (value & operand_mask(reg.size));
        return;
    }
    case RegisterFile::GeneralHigh: {
        std::uint64_t& full = machine.regs[reg.index & 3];
        full = (full & ~0xff00ull) | ((value & 0xff) << 8);
        return;
    }
    default:
        return;
    }
}

// A general register `Width` bytes wide by its full register's number.
template <unsigned Width> std::uint64_t read_general(const Machine& machine, std::uint8_t index) {
    return machine.regs[index & 15] & operand_mask(Width);
}

template <unsigned Width> void write_general(Machine& machine, std::uint8_t index, std::uint64_t value) {
    std::uint64_t& full = machine.regs[index & 15];
    if constexpr (Width >= 4) {
        full = value & operand_mask(Width);
    } else {
        full = (full & ~operand_mask(Width)) | (value & operand_mask(Width));
    }
}

// The flag conditions, each a plain expression of the flag bytes.
constexpr bool condition_holds(const Flags& f, Condition condition) {
    switch (condition) {
    case Condition::None:
        return true;
    case Condition::O:
        return f.of != 0;
    case Condition::No:
        return f.of == 0;
    case Condition::B:
        return f.cf != 0;
    case Condition::Ae:
        return f.cf == 0;
    case Condition::E:
        return f.zf != 0;
    case Condition::Ne:
        return f.zf == 0;
    case Condition::Be:
        return (f.cf | f.zf) != 0;
    case Condition::A:
        return (f.cf | f.zf) == 0;
    case Condition::S:
        return f.sf != 0;
    case Condition::Ns:
        return f.sf == 0;
    case Condition::P:
        return f.pf != 0;
    case Condition::Np:
        return f.pf == 0;
    case Condition::L:
        return f.sf != f.of;
    case Condition::Ge:
        return f.sf == f.of;
    case Condition::Le:
        return (f.zf != 0) | (f.sf != f.of);
    case Condition::G:
        return (f.zf == 0) & (f.sf == f.of);
    }
    return false;
}

inline bool condition_holds(const Machine& machine, Condition condition) {
    return condition_holds(machine.flags, condition);
}

// Whether the specialised handlers may compute a memory operand's address with `memory_address`: its
// base a general register, the instruction pointer (already in the displacement) or none, its index a
// general register or none.
constexpr bool plain_address(const Instruction& instruction) {
    const RegisterFile base = instruction.base.file;
    const RegisterFile index = instruction.index.file;
    return (base == RegisterFile::General || base == RegisterFile::InstructionPointer ||
            base == RegisterFile::None) &&
           (index == RegisterFile::General || index == RegisterFile::None);
}

inline std::uint64_t address_part(const Machine& machine, Register reg) {
    const std::uint64_t value = machine.regs[reg.index & 15] & operand_mask(reg.size);
    return reg.file == RegisterFile::General ? value : 0;
}

// The address of a memory operand whose form `plain_address` accepts (the segment applied).
inline std::uint64_t memory_address(const Machine& machine, const Instruction& instruction) {
    const std::uint64_t address = instruction.displacement + address_part(machine, instruction.base) +
                                  (address_part(machine, instruction.index) << instruction.scale_shift);
    return instruction.segment == SegmentPrefix::Gs ? address + machine.teb_base : address;
}

// The host is little-endian like the guest: a value's bytes are copied as they lie.
static_assert(std::endian::native == std::endian::little);

// `Width` bytes (at most 8) at `address`, little-endian.
template <unsigned Width> Step<std::uint64_t> load_value(Machine& machine, std::uint64_t address) {
    static_assert(Width >= 1 && Width <= 8);
    std::array<std::uint8_t, 8> bytes{};
    if (auto read = machine.read_memory(address, std::span(bytes.data(), Width)); !read) {
        return std::unexpected(read.error());
    }
    std::uint64_t value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// The low `Width` bytes (at most 8) of `value` at `address`, little-endian.
template <unsigned Width> StepVoid store_value(Machine& machine, std::uint64_t address, std::uint64_t value) {
    static_assert(Width >= 1 && Width <= 8);
    std::array<std::uint8_t, 8> bytes{};
    std::memcpy(bytes.data(), &value, sizeof value);
    return machine.write_memory(address, std::span<const std::uint8_t>(bytes.data(), Width));
}

} // namespace tessary::native_exec
