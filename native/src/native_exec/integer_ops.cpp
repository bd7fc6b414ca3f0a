/*
 * Runs x86-64 integer, conditional, stack and branch instructions on a Machine. Selection looks up
 * a general handler by mnemonic number in static tables, then asks a second table of selectors
 * whether a template fixed to the operand form and width can replace it; instructions found in
 * none of the tables go to the SIMD selection. A handler reads its operands, updates flags and
 * writes the result, or returns a StopReason. On entry rip already points past the instruction,
 * since calls push it and untaken branches leave it alone. General and specialised handlers must
 * give equal results, so a change to one needs the same in its twin.
 */
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "native_exec/ops.hpp"

// The integer, conditional, stack and control-flow instructions. Every handler computes the flags it
// changes at once from its own operands; LOCK, REP and REPNE prefixes change nothing (one thread).
namespace tessary::native_exec {

namespace {

// Indices into Machine::regs in x86 encoding order, which is why RDX is 2 and RSP is 4.
constexpr std::uint8_t RAX = 0;
constexpr std::uint8_t RDX = 2;
constexpr std::uint8_t RSP = 4;

// Ones in the low width bytes: width 2 gives (1 << 16) - 1 = 0xffff. Eight and above is answered
// apart because shifting a 64-bit value by 64 is undefined.
constexpr std::uint64_t width_mask(unsigned width) {
    return width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
}

constexpr unsigned bit_count(unsigned width) {
    return width >= 8 ? 64 : 8 * width;
}

// The width must be at least 1, or the shift count would wrap. Bits above the width do not matter:
// 0x180 at width 1 still gives 1.
constexpr std::uint8_t sign_bit(std::uint64_t value, unsigned width) {
    return static_cast<std::uint8_t>((value >> (bit_count(width) - 1)) & 1);
}

// Moves the operand's top bit up to bit 63, then shifts back arithmetically so that copies of it
// fill the upper bits. At width 1, 0x80 goes up by 56 and comes back as -128. Anything above the
// width falls off on the way, so callers need not mask first.
constexpr std::int64_t sign_extend(std::uint64_t value, unsigned width) {
    unsigned unused = 64 - bit_count(width);
    return static_cast<std::int64_t>(value << unused) >> unused;
}

// Leaves CF, OF and AF to the caller. The result must already be cut to the width, since ZF
// compares all 64 bits. PF looks at the low byte alone and is 1 for an even number of set bits, so
// 3 gives 1 and 7 gives 0.
inline void set_result_flags(Flags& flags, std::uint64_t result, unsigned width) {
    flags.zf = static_cast<std::uint8_t>(result == 0);
    flags.sf = sign_bit(result, width);
    flags.pf = static_cast<std::uint8_t>(!__builtin_parityll(result & 0xff));
}

constexpr Register general(std::uint8_t index, unsigned width) {
    return Register{RegisterFile::General, index, static_cast<std::uint16_t>(width)};
}

// The stop carries the address of the dividing instruction itself, found by stepping back its
// length from the address after it.
StopReason divide_stop(const Instruction& instruction) {
    return StopReason::divide_error(instruction.next() - instruction.length);
}

unsigned width0(const Instruction& instruction) {
    return operand_width(instruction, 0);
}

// Handler for instructions that are recognised but not run: the machine stays untouched and the
// caller gets an unsupported stop.
StepVoid refuse(Machine&, const Instruction& instruction) {
    return std::unexpected(unsupported_stop(instruction));
}

// The stack grows downwards, so RSP drops by 8 first and the value is stored at the new top.
// Callers pass a value they have already read, so pushing RSP stores what it held before the drop.
StepVoid push_value(Machine& machine, std::uint64_t value) {
    machine.regs[RSP] -= 8;
    return machine.write_value(machine.regs[RSP], 8, Vec128{value, 0});
}

// Data movement.

StepVoid execute_mov(Machine& m, const Instruction& i) {
    // Movzx shares this handler, so it relies on read_operand giving a narrow source with zeros
    // above its own width.
    return write_operand(m, i, 0, TRY(read_operand(m, i, 1)));
}

// The sign is taken at the width of operand 1, the source, not at the destination's. A source byte
// 0xff becomes a 64-bit -1, which is then stored at the destination's width.
StepVoid execute_movsx(Machine& m, const Instruction& i) {
    std::uint64_t value = TRY(read_operand(m, i, 1));
    return write_operand(m, i, 0, static_cast<std::uint64_t>(sign_extend(value, operand_width(i, 1))));
}

StepVoid execute_lea(Machine& m, const Instruction& i) {
    return write_operand(m, i, 0, effective_address(m, i, false));
}

// Both operands are read before either is written. Operand 0 is written first, so when it is
// memory addressed through the register in operand 1, its address still comes from the old
// register value.
StepVoid execute_xchg(Machine& m, const Instruction& i) {
    std::uint64_t a = TRY(read_operand(m, i, 0));
    std::uint64_t b = TRY(read_operand(m, i, 1));
    TRY_VOID(write_operand(m, i, 0, b));
    return write_operand(m, i, 1, a);
}

// Writing at width 2 confines the change to AX, as x86 leaves the upper 48 bits of RAX alone for a
// 16-bit result.
StepVoid execute_cbw(Machine& m, const Instruction&) {
    write_register(m, general(RAX, 2), static_cast<std::uint64_t>(sign_extend(m.regs[RAX], 1)));
    return {};
}

StepVoid execute_cwde(Machine& m, const Instruction&) {
    write_register(m, general(RAX, 4), static_cast<std::uint64_t>(sign_extend(m.regs[RAX], 2)));
    return {};
}

// The result fills the whole register, so it is assigned directly; the two narrower forms go
// through write_register for the partial-register rules.
StepVoid execute_cdqe(Machine& m, const Instruction&) {
    m.regs[RAX] = static_cast<std::uint64_t>(sign_extend(m.regs[RAX], 4));
    return {};
}

// Fills DX with copies of bit 15 of AX, which makes DX:AX the sign-extended dividend a 16-bit
// signed divide expects. The next two handlers do the same from bits 31 and 63.
StepVoid execute_cwd(Machine& m, const Instruction&) {
    write_register(m, general(RDX, 2), ((m.regs[RAX] >> 15) & 1) ? 0xffff : 0);
    return {};
}

StepVoid execute_cdq(Machine& m, const Instruction&) {
    write_register(m, general(RDX, 4), ((m.regs[RAX] >> 31) & 1) ? 0xffffffff : 0);
    return {};
}

StepVoid execute_cqo(Machine& m, const Instruction&) {
    m.regs[RDX] = (m.regs[RAX] >> 63) ? ~0ull : 0;
    return {};
}

StepVoid execute_nop(Machine&, const Instruction&) {
    return {};
}

// Arithmetic and logic.

template <bool WithCarry> StepVoid execute_add(Machine& m, const Instruction& i) {
    std::uint64_t a = TRY(read_operand(m, i, 0));
    std::uint64_t b = TRY(read_operand(m, i, 1));
    // CF is taken before add_flags replaces it. Plain ADD passes 0, so a carry left by an earlier
    // instruction has no effect on the sum.
    std::uint64_t carry = WithCarry ? m.flags.cf : 0;
    return write_operand(m, i, 0, add_flags(m, a, b, carry, width0(i)));
}

// With Store false the result is dropped and the flags stay, which is CMP. The subtraction runs
// either way because the flags come from it.
template <bool WithBorrow, bool Store> StepVoid execute_sub(Machine& m, const Instruction& i) {
    std::uint64_t a = TRY(read_operand(m, i, 0));
    std::uint64_t b = TRY(read_operand(m, i, 1));
    std::uint64_t borrow = WithBorrow ? m.flags.cf : 0;
    std::uint64_t result = subtract_flags(m, a, b, borrow, width0(i));
    if constexpr (Store) return write_operand(m, i, 0, result);
    return {};
}

template <bool Increment> StepVoid execute_inc_dec(Machine& m, const Instruction& i) {
    std::uint64_t a = TRY(read_operand(m, i, 0));
    // INC and DEC leave CF alone on x86, while add_flags and subtract_flags set it, so the old
    // value is kept and put back. A loop that carries an ADC chain across its DEC depends on this.
    std::uint8_t carry = m.flags.cf;
    std::uint64_t result =
        Increment ? add_flags(m, a, 1, 0, width0(i)) : subtract_flags(m, a, 1, 0, width0(i));
    m.flags.cf = carry;
    return write_operand(m, i, 0, result);
}

StepVoid execute_neg(Machine& m, const Instruction& i) {
    std::uint64_t a = TRY(read_operand(m, i, 0));
    unsigned w = width0(i);
    std::uint64_t result = subtract_flags(m, 0, a, 0, w);
    // CF says whether the operand was nonzero at its own width; the mask keeps stray upper bits
    // from counting.
    m.flags.cf = static_cast<std::uint8_t>((a & width_mask(w)) != 0);
    return write_operand(m, i, 0, result);
}

StepVoid execute_xadd(Machine& m, const Instruction& i) {
    std::uint64_t a = TRY(read_operand(m, i, 0));
    std::uint64_t b = TRY(read_operand(m, i, 1));
    std::uint64_t sum = add_flags(m, a, b, 0, width0(i));
    TRY_VOID(write_operand(m, i, 1, a));
    return write_operand(m, i, 0, sum);
}

// Compares RAX's low part with operand 0 and sets the flags of that subtraction. With AL = 5 and a
// destination of 5, operand 1 is stored in the destination and ZF is 1; with a destination of 7,
// AL becomes 7 and the destination keeps its value.
StepVoid execute_cmpxchg(Machine& m, const Instruction& i) {
    unsigned w = width0(i);
    std::uint64_t mask = width_mask(w);
    std::uint64_t destination = TRY(read_operand(m, i, 0));
    std::uint64_t accumulator = m.regs[RAX] & mask;
    subtract_flags(m, accumulator, destination, 0, w);
    if (accumulator == (destination & mask)) return write_operand(m, i, 0, TRY(read_operand(m, i, 1)));
    write_register(m, general(RAX, w), destination);
    return {};
}

enum class Logic { And, Or, Xor };

// With Store false and Logic::And this is TEST: the flags are set as for AND and operand 0 is not
// written.
template <Logic Kind, bool Store> StepVoid execute_logic(Machine& m, const Instruction& i) {
    std::uint64_t a = TRY(read_operand(m, i, 0));
    std::uint64_t b = TRY(read_operand(m, i, 1));
    std::uint64_t value = Kind == Logic::And ? (a & b) : Kind == Logic::Or ? (a | b) : (a ^ b);
    std::uint64_t result = logic_flags(m, value, width0(i));
    if constexpr (Store) return write_operand(m, i, 0, result);
    return {};
}

// NOT changes no flags, hence no flag helper here. The mask removes the ones that ~ puts above the
// operand: at width 1, ~0x0f becomes 0xf0.
StepVoid execute_not(Machine& m, const Instruction& i) {
    std::uint64_t a = TRY(read_operand(m, i, 0));
    return write_operand(m, i, 0, ~a & width_mask(width0(i)));
}

// Multiply and divide.

// The one-operand forms' double-width result: AX for bytes, else the register pair.
void write_wide_result(Machine& m, unsigned w, std::uint64_t low, std::uint64_t high) {
    // At byte width the halves are joined as AH:AL in one write of AX, and RDX is not involved.
    // Divides use the same layout, with the quotient as the low half and the remainder as the high
    // half.
    if (w == 1) {
        write_register(m, general(RAX, 2), ((high & 0xff) << 8) | (low & 0xff));
    } else {
        write_register_pair(m, w, low, high);
    }
}

StepVoid execute_mul(Machine& m, const Instruction& i) {
    unsigned w = width0(i);
    std::uint64_t mask = width_mask(w);
    std::uint64_t source = TRY(read_operand(m, i, 0)) & mask;
    // 128 bits hold the full product of two 64-bit factors, so one shift yields the high half at
    // each width. At width 1, 0x10 * 0x10 = 0x100 gives low 0 and high 1, so AX becomes 0x0100 and
    // CF and OF are 1.
    unsigned __int128 product = static_cast<unsigned __int128>(m.regs[RAX] & mask) * source;
    std::uint64_t low = static_cast<std::uint64_t>(product) & mask;
    std::uint64_t high = static_cast<std::uint64_t>(product >> bit_count(w)) & mask;
    write_wide_result(m, w, low, high);
    m.flags.cf = m.flags.of = static_cast<std::uint8_t>(high != 0);
    return {};
}

StepVoid execute_imul(Machine& m, const Instruction& i) {
    unsigned w = width0(i);
    std::uint64_t mask = width_mask(w);
    // The one-operand form multiplies by RAX's low part and keeps the double-width product; the
    // forms with two or three operands keep the low half alone.
    if (i.operand_count <= 1) {
        std::int64_t source = sign_extend(TRY(read_operand(m, i, 0)) & mask, w);
        __int128 product = static_cast<__int128>(sign_extend(m.regs[RAX] & mask, w)) * source;
        auto bits = static_cast<unsigned __int128>(product);
        std::uint64_t low = static_cast<std::uint64_t>(bits) & mask;
        std::uint64_t high = static_cast<std::uint64_t>(bits >> bit_count(w)) & mask;
        write_wide_result(m, w, low, high);
        // CF and OF say that the low half, read as signed, is not the whole product. At width 1,
        // -128 * -1 = 128 gives low 0x80, which reads as -128, so both are set; 5 * -1 gives 0xfb,
        // which reads as -5, so both are clear.
        m.flags.cf = m.flags.of = static_cast<std::uint8_t>(product != sign_extend(low, w));
        return {};
    }
    // Three operands multiply operands 1 and 2 into operand 0; two operands multiply operand 0 by
    // operand 1 in place.
    unsigned first = i.operand_count >= 3 ? 1 : 0;
    std::uint64_t a = TRY(read_operand(m, i, first));
    std::uint64_t b = TRY(read_operand(m, i, first + 1));
    __int128 product = static_cast<__int128>(sign_extend(a & mask, w)) * sign_extend(b & mask, w);
    std::uint64_t result = static_cast<std::uint64_t>(static_cast<unsigned __int128>(product)) & mask;
    m.flags.cf = m.flags.of = static_cast<std::uint8_t>(product != sign_extend(result, w));
    // ZF, SF and PF follow the cut result here, while the one-operand form returns above without
    // touching them. fast_imul sets them in the same way and has to agree.
    set_result_flags(m.flags, result, w);
    return write_operand(m, i, 0, result);
}

template <bool Signed> StepVoid execute_div(Machine& m, const Instruction& i) {
    unsigned w = width0(i);
    std::uint64_t mask = width_mask(w);
    std::uint64_t divisor = TRY(read_operand(m, i, 0)) & mask;
    // Tested on the masked divisor and before a register is written, so the stop leaves the
    // machine as it was.
    if (divisor == 0) return std::unexpected(divide_stop(i));
    unsigned bits = bit_count(w);
    // A byte divide takes its dividend from AX; the wider ones put RDX's low part above RAX's.
    unsigned __int128 dividend =
        w == 1 ? (m.regs[RAX] & 0xffff)
               : (static_cast<unsigned __int128>(m.regs[RDX] & mask) << bits) | (m.regs[RAX] & mask);
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    if constexpr (Signed) {
        // The dividend is 2w bytes wide: shift its sign bit to bit 127 and back.
        unsigned unused = 128 - 2 * bits;
        // At width 1 the dividend has 16 bits and the shift is 112, so 0xfff9 becomes -7.
        __int128 signed_dividend = static_cast<__int128>(dividend << unused) >> unused;
        __int128 signed_divisor = sign_extend(divisor, w);
        // The smallest 128-bit number divided by -1 has no 128-bit result and the C++ division
        // would be undefined, so this pair stops before it. It can arise at width 8 alone, since
        // narrower dividends are sign-extended from fewer bits.
        constexpr __int128 smallest = static_cast<__int128>(static_cast<unsigned __int128>(1) << 127);
        if (signed_dividend == smallest && signed_divisor == -1) return std::unexpected(divide_stop(i));
        __int128 q = signed_dividend / signed_divisor;
        // The quotient must fit the signed operand: for bytes the limit is 128, so -128 to 127
        // pass. C++ division truncates toward zero as IDIV does, so -7 / 2 gives -3 with remainder
        // -1, stored as AL 0xfd and AH 0xff.
        __int128 limit = static_cast<__int128>(1) << (bits - 1);
        if (q < -limit || q > limit - 1) return std::unexpected(divide_stop(i));
        __int128 r = signed_dividend - q * signed_divisor;
        quotient = static_cast<std::uint64_t>(static_cast<unsigned __int128>(q));
        remainder = static_cast<std::uint64_t>(static_cast<unsigned __int128>(r));
    } else {
        unsigned __int128 q = dividend / divisor;
        // A quotient too wide for the operand is a divide error just like a zero divisor: AX of
        // 0x0203 divided by 2 is 257, above the byte mask of 255.
        if (q > mask) return std::unexpected(divide_stop(i));
        quotient = static_cast<std::uint64_t>(q);
        remainder = static_cast<std::uint64_t>(dividend - q * divisor);
    }
    write_wide_result(m, w, quotient & mask, remainder & mask);
    return {};
}

// Shifts and rotates.

enum class Shift { Left, Right, Arithmetic, RotateLeft, RotateRight };

// The shifted value (width-masked) of a count already cut to 1..63 and the flags it sets, shared by every
// form of the shifts.
template <Shift Kind> inline std::uint64_t shifted(Flags& f, std::uint64_t value, unsigned c, unsigned w) {
    std::uint64_t mask = width_mask(w);
    unsigned bits = bit_count(w);
    std::uint64_t result = 0;
    // CF is the last bit pushed out of the top, and OF tells whether it differs from the new sign.
    // A byte 0x81 shifted left by 1 gives 0x02 with CF 1, SF 0 and OF 1. Counts past the width
    // push out zeros, so CF is then 0.
    if constexpr (Kind == Shift::Left) {
        result = (c >= 64 ? 0 : value << c) & mask;
        f.cf = static_cast<std::uint8_t>(c <= bits ? (value >> (bits - c)) & 1 : 0);
        set_result_flags(f, result, w);
        f.of = static_cast<std::uint8_t>(f.sf ^ f.cf);
    } else if constexpr (Kind == Shift::Right) {
        result = value >> c;
        f.cf = static_cast<std::uint8_t>((value >> (c - 1)) & 1);
        // OF is the top bit from before the shift, so it has to come from value and not from
        // result.
        f.of = sign_bit(value, w);
        set_result_flags(f, result, w);
    } else if constexpr (Kind == Shift::Arithmetic) {
        // Extending to 64 bits first makes counts past the operand's width work: a byte 0x80
        // shifted by 20 becomes 0xff, and CF takes a copy of the sign.
        std::int64_t extended = sign_extend(value, w);
        result = static_cast<std::uint64_t>(extended >> c) & mask;
        f.cf = static_cast<std::uint8_t>((extended >> (c - 1)) & 1);
        f.of = 0;
        set_result_flags(f, result, w);
    } else {
        // Rotation repeats after the operand's width, so a byte turned by 9 moves by 1. A right
        // turn is done as the left turn that completes the circle: 0x81 right by 1 is left by 7
        // and gives 0xc0. A turn of 0 is kept apart because value >> bits would shift a 64-bit
        // operand by 64, which is undefined.
        unsigned turn = c % bits;
        std::uint64_t left = Kind == Shift::RotateLeft ? turn : (bits - turn) % bits;
        result = turn == 0 ? value : ((value << left) | (value >> (bits - left))) & mask;
        // Rotates set CF and OF and leave ZF, SF and PF alone. CF is the bit that wrapped round
        // last, now at the bottom after a left turn and at the top after a right one. A whole
        // number of turns still sets both flags, from the unchanged value.
        std::uint8_t top = sign_bit(result, w);
        if constexpr (Kind == Shift::RotateLeft) {
            f.cf = static_cast<std::uint8_t>(result & 1);
            f.of = static_cast<std::uint8_t>(f.cf ^ top);
        } else {
            f.cf = top;
            f.of = static_cast<std::uint8_t>(top ^ ((result >> (bits - 2)) & 1));
        }
    }
    return result;
}

template <Shift Kind> StepVoid execute_shift(Machine& m, const Instruction& i) {
    unsigned w = width0(i);
    // The shift-by-one forms may come without a count operand, and then the count is 1.
    std::uint64_t count = i.operand_count >= 2 ? TRY(read_operand(m, i, 1)) : 1;
    // x86 uses six count bits for 64-bit operands and five for the others, so 33 acts as 1 on a
    // 32-bit operand. A byte can still be shifted by up to 31, which shifted allows for.
    count &= w == 8 ? 0x3f : 0x1f;
    // Returning here keeps the flags as they were and gives shifted a count of at least 1; with 0
    // its c - 1 would wrap.
    if (count == 0) return {};
    std::uint64_t value = TRY(read_operand(m, i, 0)) & width_mask(w);
    return write_operand(m, i, 0, shifted<Kind>(m.flags, value, static_cast<unsigned>(count), w));
}

// Bit operations.

enum class BitChange { None, Set, Reset, Complement };

// The bit must be below 64. None falls to the default and returns the value itself, so BT on
// memory finds no change and does not store.
constexpr std::uint64_t changed_bit(std::uint64_t value, unsigned bit, BitChange change) {
    std::uint64_t one = 1ull << bit;
    switch (change) {
    case BitChange::Set:
        return value | one;
    case BitChange::Reset:
        return value & ~one;
    case BitChange::Complement:
        return value ^ one;
    default:
        return value;
    }
}

template <BitChange Change> StepVoid execute_bit_test(Machine& m, const Instruction& i) {
    if (i.operands[0].kind == OperandKind::Memory && i.operands[1].kind == OperandKind::Register) {
        // A register bit offset reaches any byte around the operand, below it too.
        std::int64_t offset = sign_extend(TRY(read_operand(m, i, 1)), operand_width(i, 1));
        // The arithmetic shift and the mask split negative offsets correctly: -1 is bit 7 of the
        // byte just below the operand, and 17 is bit 1 of the byte 2 above its start.
        std::uint64_t address = effective_address(m, i, true) + static_cast<std::uint64_t>(offset >> 3);
        std::uint8_t byte = TRY(m.read_u8(address));
        auto bit = static_cast<unsigned>(offset & 7);
        m.flags.cf = static_cast<std::uint8_t>((byte >> bit) & 1);
        auto changed = static_cast<std::uint8_t>(changed_bit(byte, bit, Change));
        // Memory is written when the bit really changes, so setting a bit that is already 1 makes
        // no store.
        if (changed != byte) return m.write_memory(address, std::span<const std::uint8_t>(&changed, 1));
        return {};
    }
    unsigned w = width0(i);
    std::uint64_t value = TRY(read_operand(m, i, 0));
    // Outside the memory-with-register case the offset wraps at the operand's width: bit 35 of a
    // 32-bit operand is bit 3.
    auto bit = static_cast<unsigned>(TRY(read_operand(m, i, 1)) % bit_count(w));
    m.flags.cf = static_cast<std::uint8_t>((value >> bit) & 1);
    if constexpr (Change != BitChange::None) return write_operand(m, i, 0, changed_bit(value, bit, Change));
    return {};
}

template <bool Forward> StepVoid execute_bit_scan(Machine& m, const Instruction& i) {
    unsigned w = width0(i);
    std::uint64_t source = TRY(read_operand(m, i, 1)) & width_mask(w);
    // With no set bit there is no index to give, so ZF is set and the destination keeps its value.
    if (source == 0) {
        m.flags.zf = 1;
        return {};
    }
    m.flags.zf = 0;
    // Once the source is masked, 64-bit counts are valid at smaller widths too: 0x50 gives 4
    // forward and 63 - 57 = 6 backward.
    return write_operand(m, i, 0, Forward ? std::countr_zero(source) : 63 - std::countl_zero(source));
}

template <bool Trailing> StepVoid execute_zero_count(Machine& m, const Instruction& i) {
    unsigned w = width0(i);
    unsigned bits = bit_count(w);
    std::uint64_t source = TRY(read_operand(m, i, 1)) & width_mask(w);
    // Unlike the scans, a zero source has a result, the operand's width in bits. Leading zeros are
    // counted over 64 bits and the excess taken off: 0x00ff at width 2 has 56, less 48 makes 8.
    unsigned result = source == 0 ? bits
                      : Trailing  ? static_cast<unsigned>(std::countr_zero(source))
                                  : static_cast<unsigned>(std::countl_zero(source)) - (64 - bits);
    // CF marks a zero source and ZF a zero count. A zero source counts as the full width, so the
    // two are never set together.
    m.flags.cf = static_cast<std::uint8_t>(source == 0);
    m.flags.zf = static_cast<std::uint8_t>(result == 0);
    return write_operand(m, i, 0, result);
}

StepVoid execute_popcnt(Machine& m, const Instruction& i) {
    std::uint64_t source = TRY(read_operand(m, i, 1));
    // POPCNT clears the other arithmetic flags. Resetting the whole struct does that, so a field
    // added to Flags would be reset here as well.
    m.flags = Flags{};
    m.flags.zf = static_cast<std::uint8_t>(source == 0);
    return write_operand(m, i, 0, static_cast<std::uint64_t>(std::popcount(source)));
}

// Conditional instructions.

StepVoid execute_setcc(Machine& m, const Instruction& i) {
    return write_operand(m, i, 0, condition_holds(m, i.condition) ? 1 : 0);
}

StepVoid execute_cmovcc(Machine& m, const Instruction& i) {
    // A failing condition leaves the source unread but still writes the destination, which clears the
    // upper half of a 32-bit register.
    unsigned source = condition_holds(m, i.condition) ? 1 : 0;
    // The index doubles as the operand number: 1 reads the source, 0 reads the destination so that
    // it is written back to itself.
    return write_operand(m, i, 0, TRY(read_operand(m, i, source)));
}

StepVoid execute_jcc(Machine& m, const Instruction& i) {
    // The target is worked out when the branch is taken; otherwise rip already names the following
    // instruction.
    if (condition_holds(m, i.condition)) m.rip = TRY(branch_target(m, i));
    return {};
}

// Stack and control flow.

StepVoid execute_jmp(Machine& m, const Instruction& i) {
    m.rip = TRY(branch_target(m, i));
    return {};
}

StepVoid execute_call(Machine& m, const Instruction& i) {
    // The target is read before the push because it may come from memory addressed through RSP,
    // which the push moves. rip still holds the address after the call, so it serves as the return
    // address.
    std::uint64_t target = TRY(branch_target(m, i));
    TRY_VOID(push_value(m, m.rip));
    m.rip = target;
    return {};
}

StepVoid execute_ret(Machine& m, const Instruction& i) {
    std::uint64_t target = TRY(m.pop_return());
    // An operand frees that many further bytes above the return address, which pop_return has
    // already taken off. rip is set last, so a failed read leaves it unchanged.
    if (i.operand_count >= 1) m.regs[RSP] += TRY(read_operand(m, i, 0));
    m.rip = target;
    return {};
}

StepVoid execute_push(Machine& m, const Instruction& i) {
    return push_value(m, TRY(read_operand(m, i, 0)));
}

StepVoid execute_pop(Machine& m, const Instruction& i) {
    // The value is popped before the destination is resolved, so a memory destination addressed
    // through RSP uses RSP after the pop, and POP RSP ends with the popped value.
    std::uint64_t value = TRY(m.pop_return());
    return write_operand(m, i, 0, value);
}

// The handler tables, indexed by mnemonic number, built once on first use.

using Entry = std::pair<std::string_view, Handler>;

// Numbers between the listed mnemonics stay null and names that mnemonic_id does not know are left
// out, so neither finds a handler. If two entries share a number, the later one wins.
std::vector<Handler> build_table(std::initializer_list<Entry> entries) {
    std::vector<Handler> table;
    for (const auto& [name, handler] : entries) {
        MnemonicId id = mnemonic_id(name);
        if (id == INVALID_MNEMONIC) continue;
        if (table.size() <= id) table.resize(id + 1u, nullptr);
        table[id] = handler;
    }
    return table;
}

// The table reaches just as far as its largest number, so an id past the end is treated like an
// empty slot.
Handler find(const std::vector<Handler>& table, MnemonicId id) {
    return id < table.size() ? table[id] : nullptr;
}

// Several names share a template: Cmp is Sub and Test is And with Store false, and Sal is the same
// shift as Shl. Fences, pauses and prefetches have no effect on this machine and run as Nop.
const std::vector<Handler>& integer_table() {
    static const std::vector<Handler> table = build_table({
        {"Mov", execute_mov},
        {"Movzx", execute_mov},
        {"Movsx", execute_movsx},
        {"Movsxd", execute_movsx},
        {"Lea", execute_lea},
        {"Xchg", execute_xchg},
        {"Cbw", execute_cbw},
        {"Cwde", execute_cwde},
        {"Cdqe", execute_cdqe},
        {"Cwd", execute_cwd},
        {"Cdq", execute_cdq},
        {"Cqo", execute_cqo},
        {"Nop", execute_nop},
        {"Pause", execute_nop},
        {"Lfence", execute_nop},
        {"Mfence", execute_nop},
        {"Sfence", execute_nop},
        {"Prefetchnta", execute_nop},
        {"Prefetcht0", execute_nop},
        {"Prefetcht1", execute_nop},
        {"Prefetcht2", execute_nop},
        {"Add", execute_add<false>},
        {"Adc", execute_add<true>},
        {"Sub", execute_sub<false, true>},
        {"Sbb", execute_sub<true, true>},
        {"Cmp", execute_sub<false, false>},
        {"Inc", execute_inc_dec<true>},
        {"Dec", execute_inc_dec<false>},
        {"Neg", execute_neg},
        {"Xadd", execute_xadd},
        {"Cmpxchg", execute_cmpxchg},
        {"And", execute_logic<Logic::And, true>},
        {"Or", execute_logic<Logic::Or, true>},
        {"Xor", execute_logic<Logic::Xor, true>},
        {"Test", execute_logic<Logic::And, false>},
        {"Not", execute_not},
        {"Mul", execute_mul},
        {"Imul", execute_imul},
        {"Div", execute_div<false>},
        {"Idiv", execute_div<true>},
        {"Shl", execute_shift<Shift::Left>},
        {"Sal", execute_shift<Shift::Left>},
        {"Shr", execute_shift<Shift::Right>},
        {"Sar", execute_shift<Shift::Arithmetic>},
        {"Rol", execute_shift<Shift::RotateLeft>},
        {"Ror", execute_shift<Shift::RotateRight>},
        {"Bt", execute_bit_test<BitChange::None>},
        {"Bts", execute_bit_test<BitChange::Set>},
        {"Btr", execute_bit_test<BitChange::Reset>},
        {"Btc", execute_bit_test<BitChange::Complement>},
        {"Bsf", execute_bit_scan<true>},
        {"Bsr", execute_bit_scan<false>},
        {"Tzcnt", execute_zero_count<true>},
        {"Lzcnt", execute_zero_count<false>},
        {"Popcnt", execute_popcnt},
    });
    return table;
}

// Families that run only when the decoder gave the instruction a condition code.
const std::vector<Handler>& conditional_table() {
    // Sixteen condition suffixes under three prefixes give 48 names but three handlers, because
    // the handlers read the condition from the instruction and not from the table.
    static const std::vector<Handler> table = [] {
        static constexpr std::string_view conditions[] = {"o", "no", "b", "nb", "z", "nz", "be", "nbe",
                                                          "s", "ns", "p", "np", "l", "nl", "le", "nle"};
        std::vector<Handler> built;
        auto add = [&built](const std::string& name, Handler handler) {
            MnemonicId id = mnemonic_id(name);
            if (id == INVALID_MNEMONIC) return;
            if (built.size() <= id) built.resize(id + 1u, nullptr);
            built[id] = handler;
        };
        for (std::string_view condition : conditions) {
            add("Set" + std::string(condition), execute_setcc);
            add("Cmov" + std::string(condition), execute_cmovcc);
            add("J" + std::string(condition), execute_jcc);
        }
        return built;
    }();
    return table;
}

// Hlt, Int3 and Ud2 are listed so that they are found here and answered by refuse, instead of
// being passed on to the SIMD selection.
const std::vector<Handler>& control_table() {
    static const std::vector<Handler> table = build_table({
        {"Call", execute_call},
        {"Jmp", execute_jmp},
        {"Pop", execute_pop},
        {"Push", execute_push},
        {"Ret", execute_ret},
        {"Hlt", refuse},
        {"Int3", refuse},
        {"Ud2", refuse},
    });
    return table;
}

// The general handler of an integer, conditional or control-flow instruction, or null.
Handler select_integer_handler(const Instruction& instruction) {
    if (Handler handler = find(integer_table(), instruction.mnemonic)) return handler;
    if (instruction.condition != Condition::None) {
        if (Handler handler = find(conditional_table(), instruction.mnemonic)) return handler;
    }
    return find(control_table(), instruction.mnemonic);
}

// ---- Specialised forms
//
// The hot instructions in their common operand forms get handlers fixed at selection time over the width,
// the operand form and the immediate's extension: they touch the registers and flags directly and read
// memory through the machine, and give exactly what the general handlers above give (the tests run both).
// Every other form keeps the general handler.

enum class Form : std::uint8_t { RegReg, RegImm, RegMem, MemReg, MemImm };
// How an immediate widens: as encoded (only where its encoded size covers the operand), or sign-extended
// from 8 or from 32 bits.
enum class Ext : std::uint8_t { Zero, Sign8, Sign32 };

// Compile-time forms of width_mask and of the sign bit's position, so that the fast handlers mask
// and shift by constants: for W = 2 they are 0xffff and 15.
template <unsigned W> constexpr std::uint64_t MASK = width_mask(W);
template <unsigned W> constexpr unsigned SIGN = bit_count(W) - 1;

// The cast to the narrow signed type drops the upper bits and makes its top bit the sign: 0xf0
// with Sign8 becomes -16, or 0xfffffffffffffff0. The arithmetic helpers then cut the value to W.
template <Ext E> std::uint64_t immediate_of(const Instruction& i) {
    const std::uint64_t first = i.immediates[0];
    if constexpr (E == Ext::Sign8) {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(first)));
    } else if constexpr (E == Ext::Sign32) {
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(first)));
    } else {
        return first;
    }
}

// Twin of set_result_flags with the width fixed. Here too the result must be masked beforehand for
// ZF to be right.
template <unsigned W> void result_flags(Flags& f, std::uint64_t result) {
    f.zf = static_cast<std::uint8_t>(result == 0);
    f.sf = static_cast<std::uint8_t>((result >> SIGN<W>)&1);
    f.pf = static_cast<std::uint8_t>(!__builtin_parityll(result & 0xff));
}

template <unsigned W> std::uint64_t fast_add(Flags& f, std::uint64_t a, std::uint64_t b) {
    const std::uint64_t x = a & MASK<W>;
    const std::uint64_t y = b & MASK<W>;
    std::uint64_t sum = 0;
    std::uint8_t carry = 0;
    // Eight-byte sums have no spare bit for the carry, so the overflow builtin reports it.
    // Narrower sums show it in the bit just past the width: at W = 1, 0xff + 1 = 0x100 gives carry
    // 1 and sum 0.
    if constexpr (W == 8) {
        carry = static_cast<std::uint8_t>(__builtin_add_overflow(x, y, &sum));
    } else {
        sum = x + y;
        carry = static_cast<std::uint8_t>((sum >> bit_count(W)) & 1);
        sum &= MASK<W>;
    }
    f.cf = carry;
    // OF is set when both addends share a sign that the sum lacks, AF when bit 3 carried into bit
    // 4. At W = 1, 0x7f + 0x01 gives 0x80 and sets both.
    f.of = static_cast<std::uint8_t>((((x ^ sum) & ~(x ^ y)) >> SIGN<W>)&1);
    f.af = static_cast<std::uint8_t>(((x ^ y ^ sum) >> 4) & 1);
    result_flags<W>(f, sum);
    return sum;
}

template <unsigned W> std::uint64_t fast_subtract(Flags& f, std::uint64_t a, std::uint64_t b) {
    const std::uint64_t x = a & MASK<W>;
    const std::uint64_t y = b & MASK<W>;
    const std::uint64_t result = (x - y) & MASK<W>;
    // The borrow is an unsigned comparison of the masked operands; stray upper bits would falsify
    // it.
    f.cf = static_cast<std::uint8_t>(x < y);
    // OF needs operands of different sign and a result whose sign is not x's. At W = 1, 0x80 -
    // 0x01 gives 0x7f with OF 1, because -129 does not fit a byte.
    f.of = static_cast<std::uint8_t>((((x ^ result) & (y ^ x)) >> SIGN<W>)&1);
    f.af = static_cast<std::uint8_t>(((y ^ x ^ result) >> 4) & 1);
    result_flags<W>(f, result);
    return result;
}

// x86 leaves AF undefined after logic instructions; clearing it gives a fixed outcome.
template <unsigned W> std::uint64_t fast_logic(Flags& f, std::uint64_t value) {
    const std::uint64_t result = value & MASK<W>;
    f.cf = 0;
    f.of = 0;
    f.af = 0;
    result_flags<W>(f, result);
    return result;
}

enum class Alu : std::uint8_t { Add, Sub, Cmp, And, Or, Xor, Test };

// CMP and TEST exist for their flags alone. Being constexpr, this lets fast_alu leave out the
// store when it is instantiated.
constexpr bool stores(Alu op) {
    return op != Alu::Cmp && op != Alu::Test;
}

template <Alu Op, unsigned W> std::uint64_t alu(Flags& f, std::uint64_t a, std::uint64_t b) {
    if constexpr (Op == Alu::Add) return fast_add<W>(f, a, b);
    if constexpr (Op == Alu::Sub || Op == Alu::Cmp) return fast_subtract<W>(f, a, b);
    if constexpr (Op == Alu::And || Op == Alu::Test) return fast_logic<W>(f, a & b);
    if constexpr (Op == Alu::Or) return fast_logic<W>(f, a | b);
    if constexpr (Op == Alu::Xor) return fast_logic<W>(f, a ^ b);
    // Each of the seven operations has returned by now; this just closes the function.
    return 0;
}

// Valid for a register operand alone. The selectors have checked the kind, so it is not tested
// again while running.
std::uint8_t reg0(const Instruction& i) {
    return i.operands[0].reg.index;
}
std::uint8_t reg1(const Instruction& i) {
    return i.operands[1].reg.index;
}

// Operand 1 of a form whose operand 1 is a register or an immediate.
template <Form F, unsigned W, Ext E> std::uint64_t second_operand(const Machine& m, const Instruction& i) {
    if constexpr (F == Form::RegReg || F == Form::MemReg) {
        return read_general<W>(m, reg1(i));
    } else {
        return immediate_of<E>(i);
    }
}

template <Alu Op, Form F, unsigned W, Ext E> StepVoid fast_alu(Machine& m, const Instruction& i) {
    if constexpr (F == Form::MemReg || F == Form::MemImm) {
        // The address is worked out once and used for both the load and the store.
        const std::uint64_t address = memory_address(m, i);
        const std::uint64_t a = TRY(load_value<W>(m, address));
        const std::uint64_t result = alu<Op, W>(m.flags, a, second_operand<F, W, E>(m, i));
        if constexpr (stores(Op)) return store_value<W>(m, address, result);
        return {};
    } else {
        std::uint64_t b = 0;
        if constexpr (F == Form::RegMem) {
            // The load comes before the flags and the register are touched, so a failed load
            // leaves both as they were.
            b = TRY(load_value<W>(m, memory_address(m, i)));
        } else {
            b = second_operand<F, W, E>(m, i);
        }
        const std::uint64_t result = alu<Op, W>(m.flags, read_general<W>(m, reg0(i)), b);
        if constexpr (stores(Op)) write_general<W>(m, reg0(i), result);
        return {};
    }
}

template <Form F, unsigned W, Ext E> StepVoid fast_mov(Machine& m, const Instruction& i) {
    if constexpr (F == Form::MemReg || F == Form::MemImm) {
        return store_value<W>(m, memory_address(m, i), second_operand<F, W, E>(m, i));
    } else if constexpr (F == Form::RegMem) {
        write_general<W>(m, reg0(i), TRY(load_value<W>(m, memory_address(m, i))));
        return {};
    } else {
        write_general<W>(m, reg0(i), second_operand<F, W, E>(m, i));
        return {};
    }
}

// Movzx, Movsx and Movsxd: a source S bytes wide into a register W bytes wide.
template <bool Signed, unsigned W, unsigned S, bool FromMemory>
StepVoid fast_extend(Machine& m, const Instruction& i) {
    std::uint64_t value = 0;
    if constexpr (FromMemory) {
        value = TRY(load_value<S>(m, memory_address(m, i)));
    } else {
        value = read_general<S>(m, reg1(i));
    }
    // The sign fills all 64 bits whatever W is, and write_general takes the part it needs: a byte
    // 0x80 goes into a 4-byte register as 0xffffff80.
    if constexpr (Signed) value = static_cast<std::uint64_t>(sign_extend(value, S));
    write_general<W>(m, reg0(i), value);
    return {};
}

// LEA reads no memory, so the parts are added here, wrapping modulo 2^64. Parts of 0x1000 and 3
// with a scale shift of 2 and a displacement of 8 give 0x1000 + 12 + 8 = 0x1014.
template <unsigned W> StepVoid fast_lea(Machine& m, const Instruction& i) {
    write_general<W>(m, reg0(i),
                     i.displacement + address_part(m, i.base) + (address_part(m, i.index) << i.scale_shift));
    return {};
}

template <bool Increment, bool InMemory, unsigned W> StepVoid fast_inc_dec(Machine& m, const Instruction& i) {
    // Kept for the same reason as in execute_inc_dec: fast_add and fast_subtract both overwrite
    // CF.
    const std::uint8_t carry = m.flags.cf;
    if constexpr (InMemory) {
        const std::uint64_t address = memory_address(m, i);
        const std::uint64_t a = TRY(load_value<W>(m, address));
        const std::uint64_t result = Increment ? fast_add<W>(m.flags, a, 1) : fast_subtract<W>(m.flags, a, 1);
        m.flags.cf = carry;
        return store_value<W>(m, address, result);
    } else {
        const std::uint64_t a = read_general<W>(m, reg0(i));
        const std::uint64_t result = Increment ? fast_add<W>(m.flags, a, 1) : fast_subtract<W>(m.flags, a, 1);
        m.flags.cf = carry;
        write_general<W>(m, reg0(i), result);
        return {};
    }
}

// Imul's two- and three-operand forms: RegReg and RegMem multiply operand 0 by operand 1, RegImm and
// MemImm multiply operand 1 (a register, or memory) by the immediate.
template <Form F, unsigned W, Ext E> StepVoid fast_imul(Machine& m, const Instruction& i) {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if constexpr (F == Form::RegReg) {
        a = read_general<W>(m, reg0(i));
        b = read_general<W>(m, reg1(i));
    } else if constexpr (F == Form::RegMem) {
        a = read_general<W>(m, reg0(i));
        b = TRY(load_value<W>(m, memory_address(m, i)));
    } else if constexpr (F == Form::RegImm) {
        a = read_general<W>(m, reg1(i));
        b = immediate_of<E>(i);
    } else {
        a = TRY(load_value<W>(m, memory_address(m, i)));
        b = immediate_of<E>(i);
    }
    // Masking and then extending brings registers, loaded values and widened immediates to the
    // same signed form.
    const std::int64_t x = sign_extend(a & MASK<W>, W);
    const std::int64_t y = sign_extend(b & MASK<W>, W);
    std::uint64_t result = 0;
    std::uint8_t overflow = 0;
    // Products of operands up to 4 bytes are at most 2^62 in size and fit 64 bits, so overflow
    // shows when the cut result no longer extends back to the product. Eight-byte products may not
    // fit, so the builtin stores the wrapped value and reports the overflow.
    if constexpr (W == 8) {
        std::int64_t product = 0;
        overflow = static_cast<std::uint8_t>(__builtin_mul_overflow(x, y, &product));
        result = static_cast<std::uint64_t>(product);
    } else {
        const std::int64_t product = x * y;
        result = static_cast<std::uint64_t>(product) & MASK<W>;
        overflow = static_cast<std::uint8_t>(product != sign_extend(result, W));
    }
    m.flags.cf = m.flags.of = overflow;
    result_flags<W>(m.flags, result);
    write_general<W>(m, reg0(i), result);
    return {};
}

// Shifts by an 8-bit immediate count.
template <Shift Kind, bool InMemory, unsigned W> StepVoid fast_shift(Machine& m, const Instruction& i) {
    // The same count rule as in execute_shift. A count of zero returns before the operand is
    // loaded and leaves the flags alone.
    const auto count = static_cast<unsigned>(i.immediates[0] & (W == 8 ? 0x3f : 0x1f));
    if (count == 0) return {};
    if constexpr (InMemory) {
        const std::uint64_t address = memory_address(m, i);
        const std::uint64_t value = TRY(load_value<W>(m, address));
        return store_value<W>(m, address, shifted<Kind>(m.flags, value, count, W));
    } else {
        // shifted expects a value already cut to W. Unlike execute_shift, this handler adds no
        // mask and relies on read_general and load_value for that.
        write_general<W>(m, reg0(i), shifted<Kind>(m.flags, read_general<W>(m, reg0(i)), count, W));
        return {};
    }
}

template <Condition C, unsigned W, bool FromMemory> StepVoid fast_cmov(Machine& m, const Instruction& i) {
    // A failing condition leaves the source unread and writes the destination's own value back.
    std::uint64_t value = 0;
    if constexpr (FromMemory) {
        if (condition_holds(m.flags, C)) {
            value = TRY(load_value<W>(m, memory_address(m, i)));
        } else {
            value = read_general<W>(m, reg0(i));
        }
    } else {
        value = condition_holds(m.flags, C) ? read_general<W>(m, reg1(i)) : read_general<W>(m, reg0(i));
    }
    // At W = 4 this write counts even when the condition failed, because it is what clears the
    // upper half of the register, as in execute_cmovcc.
    write_general<W>(m, reg0(i), value);
    return {};
}

template <Condition C, bool InMemory> StepVoid fast_setcc(Machine& m, const Instruction& i) {
    const std::uint64_t value = condition_holds(m.flags, C) ? 1 : 0;
    if constexpr (InMemory) {
        return store_value<1>(m, memory_address(m, i), value);
    } else {
        write_general<1>(m, reg0(i), value);
        return {};
    }
}

template <Condition C> StepVoid fast_jcc(Machine& m, const Instruction& i) {
    // rip is assigned either way; when the condition fails it gets its own value back, the address
    // of the following instruction.
    m.rip = condition_holds(m.flags, C) ? i.branch_target : m.rip;
    return {};
}

StepVoid fast_jmp(Machine& m, const Instruction& i) {
    m.rip = i.branch_target;
    return {};
}

// The target is fixed in the instruction, so nothing has to be read before the push. If the push
// fails, rip is still unchanged.
StepVoid fast_call(Machine& m, const Instruction& i) {
    TRY_VOID(push_value(m, m.rip));
    m.rip = i.branch_target;
    return {};
}

StepVoid fast_ret(Machine& m, const Instruction&) {
    m.rip = TRY(m.pop_return());
    return {};
}

// The register is read as an argument, before push_value lowers RSP, so PUSH RSP stores the old
// value. The mask keeps the index below 16, which selection has also checked.
StepVoid fast_push_register(Machine& m, const Instruction& i) {
    return push_value(m, m.regs[reg0(i) & 15]);
}

template <Ext E> StepVoid fast_push_immediate(Machine& m, const Instruction& i) {
    return push_value(m, immediate_of<E>(i));
}

// pop_return has moved RSP before the assignment, so POP RSP ends with the popped value and not
// with the moved pointer.
StepVoid fast_pop_register(Machine& m, const Instruction& i) {
    const std::uint64_t value = TRY(m.pop_return());
    m.regs[reg0(i) & 15] = value;
    return {};
}

// Selection.

template <unsigned W> using WidthTag = std::integral_constant<unsigned, W>;

// Turns a run-time width into a template argument: make gets a tag whose type carries the number,
// so a generic lambda can use it as a constant. Other widths give null, and select_handler then
// keeps the general handler.
template <class Make> Handler by_width(unsigned width, Make make) {
    switch (width) {
    case 1:
        return make(WidthTag<1>{});
    case 2:
        return make(WidthTag<2>{});
    case 4:
        return make(WidthTag<4>{});
    case 8:
        return make(WidthTag<8>{});
    default:
        return nullptr;
    }
}

// The callable is instantiated for all three extensions whichever one is passed, so it has to
// compile for each of them. The selectors meet this by returning null for combinations they do not
// support; by_form makes the same demand.
template <class Make> Handler by_ext(Ext ext, Make make) {
    switch (ext) {
    case Ext::Zero:
        return make(std::integral_constant<Ext, Ext::Zero>{});
    case Ext::Sign8:
        return make(std::integral_constant<Ext, Ext::Sign8>{});
    case Ext::Sign32:
        return make(std::integral_constant<Ext, Ext::Sign32>{});
    }
    return nullptr;
}

template <class Make> Handler by_form(Form form, Make make) {
    switch (form) {
    case Form::RegReg:
        return make(std::integral_constant<Form, Form::RegReg>{});
    case Form::RegImm:
        return make(std::integral_constant<Form, Form::RegImm>{});
    case Form::RegMem:
        return make(std::integral_constant<Form, Form::RegMem>{});
    case Form::MemReg:
        return make(std::integral_constant<Form, Form::MemReg>{});
    case Form::MemImm:
        return make(std::integral_constant<Form, Form::MemImm>{});
    }
    return nullptr;
}

template <Condition C> using ConditionTag = std::integral_constant<Condition, C>;

// With the condition as a template argument, the fast handlers need not read it from the
// instruction. None has nothing to test and gives null.
template <class Make> Handler by_condition(Condition condition, Make make) {
    switch (condition) {
    case Condition::None:
        return nullptr;
    case Condition::O:
        return make(ConditionTag<Condition::O>{});
    case Condition::No:
        return make(ConditionTag<Condition::No>{});
    case Condition::B:
        return make(ConditionTag<Condition::B>{});
    case Condition::Ae:
        return make(ConditionTag<Condition::Ae>{});
    case Condition::E:
        return make(ConditionTag<Condition::E>{});
    case Condition::Ne:
        return make(ConditionTag<Condition::Ne>{});
    case Condition::Be:
        return make(ConditionTag<Condition::Be>{});
    case Condition::A:
        return make(ConditionTag<Condition::A>{});
    case Condition::S:
        return make(ConditionTag<Condition::S>{});
    case Condition::Ns:
        return make(ConditionTag<Condition::Ns>{});
    case Condition::P:
        return make(ConditionTag<Condition::P>{});
    case Condition::Np:
        return make(ConditionTag<Condition::Np>{});
    case Condition::L:
        return make(ConditionTag<Condition::L>{});
    case Condition::Ge:
        return make(ConditionTag<Condition::Ge>{});
    case Condition::Le:
        return make(ConditionTag<Condition::Le>{});
    case Condition::G:
        return make(ConditionTag<Condition::G>{});
    }
    return nullptr;
}

// The size has to match exactly, so a 4-byte register is no match for width 8 and a handler for W
// bytes sees the whole operand.
bool is_general_register(const Operand& operand, unsigned width) {
    return operand.kind == OperandKind::Register && operand.reg.file == RegisterFile::General &&
           operand.reg.index < 16 && operand.reg.size == width;
}

// The memory size belongs to the instruction and not to the operand, so both are needed.
// plain_address must agree too, because the fast handlers form the address without the general
// effective_address.
bool is_plain_memory(const Instruction& i, const Operand& operand, unsigned width) {
    return operand.kind == OperandKind::Memory && i.memory_size == width && plain_address(i);
}

// How an immediate operand of `kind` reads at `width` bytes, when a specialised form can read it.
std::optional<Ext> immediate_ext(OperandKind kind, unsigned width) {
    // Ext::Zero passes the immediate on as it is, so a plain immediate is accepted when its
    // encoding is at least as wide as the operand. Imm8 at width 4 gives nullopt and the general
    // handler stays, while Imm8To32 is accepted with Sign8.
    switch (kind) {
    case OperandKind::Imm8:
        return width <= 1 ? std::optional(Ext::Zero) : std::nullopt;
    case OperandKind::Imm16:
        return width <= 2 ? std::optional(Ext::Zero) : std::nullopt;
    case OperandKind::Imm32:
        return width <= 4 ? std::optional(Ext::Zero) : std::nullopt;
    case OperandKind::Imm64:
        return Ext::Zero;
    case OperandKind::Imm8To16:
    case OperandKind::Imm8To32:
    case OperandKind::Imm8To64:
        return Ext::Sign8;
    case OperandKind::Imm32To64:
        return Ext::Sign32;
    default:
        return std::nullopt;
    }
}

// The operand form of a two-operand instruction whose operands are both `width` bytes wide.
struct BinaryForm {
    Form form;
    unsigned width;
    // Stays Zero for the forms without an immediate; the selectors give null for other values
    // there.
    Ext ext;
};

// Operand 0 sets the width and operand 1 must match it, unless it is an immediate. Anything that
// does not fit gives nullopt, which leaves the instruction to its general handler. Callers without
// an immediate form pass false for immediate_allowed.
std::optional<BinaryForm> binary_form(const Instruction& i, bool immediate_allowed = true) {
    if (i.operand_count != 2) return std::nullopt;
    const Operand& first = i.operands[0];
    const Operand& second = i.operands[1];
    const unsigned width = first.kind == OperandKind::Register ? first.reg.size : i.memory_size;
    if (width != 1 && width != 2 && width != 4 && width != 8) return std::nullopt;
    const bool register_first = is_general_register(first, width);
    const bool memory_first = is_plain_memory(i, first, width);
    if (!register_first && !memory_first) return std::nullopt;
    if (is_general_register(second, width))
        return BinaryForm{memory_first ? Form::MemReg : Form::RegReg, width, Ext::Zero};
    if (register_first && is_plain_memory(i, second, width))
        return BinaryForm{Form::RegMem, width, Ext::Zero};
    if (!immediate_allowed) return std::nullopt;
    if (std::optional<Ext> ext = immediate_ext(second.kind, width)) {
        return BinaryForm{memory_first ? Form::MemImm : Form::RegImm, width, *ext};
    }
    return std::nullopt;
}

// Whether a width and extension make a form worth instantiating: a 32-bit extension only for 64-bit
// operands.
template <unsigned W, Ext E> constexpr bool valid_ext() {
    return E != Ext::Sign32 || W == 8;
}

template <Alu Op> Handler select_alu(const Instruction& i) {
    const std::optional<BinaryForm> shape = binary_form(i);
    if (!shape) return nullptr;
    return by_form(shape->form, [&](auto form) {
        return by_width(shape->width, [&](auto width) {
            return by_ext(shape->ext, [&](auto ext) -> Handler {
                constexpr Form F = decltype(form)::value;
                constexpr unsigned W = decltype(width)::value;
                constexpr Ext E = decltype(ext)::value;
                // Combinations that make no sense are cut at compile time, so fast_alu is not
                // instantiated for them. Forms whose second operand is a register or memory ignore
                // the extension, so one instance with Zero is enough.
                if constexpr (!valid_ext<W, E>() ||
                              ((F == Form::RegReg || F == Form::RegMem || F == Form::MemReg) &&
                               E != Ext::Zero)) {
                    return nullptr;
                } else {
                    return fast_alu<Op, F, W, E>;
                }
            });
        });
    });
}

// Works like select_alu with the same filter. Moves that involve registers outside the general
// file fail in binary_form and stay with execute_mov.
Handler select_mov(const Instruction& i) {
    const std::optional<BinaryForm> shape = binary_form(i);
    if (!shape) return nullptr;
    return by_form(shape->form, [&](auto form) {
        return by_width(shape->width, [&](auto width) {
            return by_ext(shape->ext, [&](auto ext) -> Handler {
                constexpr Form F = decltype(form)::value;
                constexpr unsigned W = decltype(width)::value;
                constexpr Ext E = decltype(ext)::value;
                if constexpr (!valid_ext<W, E>() ||
                              ((F == Form::RegReg || F == Form::RegMem || F == Form::MemReg) &&
                               E != Ext::Zero)) {
                    return nullptr;
                } else {
                    return fast_mov<F, W, E>;
                }
            });
        });
    });
}

template <bool Signed> Handler select_extend(const Instruction& i) {
    if (i.operand_count != 2) return nullptr;
    const Operand& first = i.operands[0];
    const Operand& second = i.operands[1];
    if (first.kind != OperandKind::Register) return nullptr;
    const unsigned width = first.reg.size;
    if (!is_general_register(first, width)) return nullptr;
    const bool from_memory = second.kind == OperandKind::Memory;
    const unsigned source = from_memory ? i.memory_size : second.reg.size;
    // The source is checked against its own size, so this tests the kind of operand and the
    // address; by_width below turns away sizes other than 1, 2, 4 and 8.
    if (from_memory ? !is_plain_memory(i, second, source) : !is_general_register(second, source))
        return nullptr;
    return by_width(width, [&](auto w) {
        return by_width(source, [&](auto s) -> Handler {
            constexpr unsigned W = decltype(w)::value;
            constexpr unsigned S = decltype(s)::value;
            // A source wider than the destination has nothing to extend. Equal widths pass and act
            // as a plain move, which MOVSXD can encode with 4 bytes on both sides.
            if constexpr (S > W) {
                return nullptr;
            } else {
                return from_memory ? fast_extend<Signed, W, S, true> : fast_extend<Signed, W, S, false>;
            }
        });
    });
}

Handler select_lea(const Instruction& i) {
    // A plain address is required because fast_lea adds up displacement, base and scaled index and
    // nothing else.
    if (i.operand_count != 2 || i.operands[1].kind != OperandKind::Memory || !plain_address(i))
        return nullptr;
    const Operand& first = i.operands[0];
    if (first.kind != OperandKind::Register || !is_general_register(first, first.reg.size)) return nullptr;
    return by_width(first.reg.size, [](auto w) -> Handler { return fast_lea<decltype(w)::value>; });
}

template <bool Increment> Handler select_inc_dec(const Instruction& i) {
    if (i.operand_count != 1) return nullptr;
    const Operand& first = i.operands[0];
    const unsigned width = first.kind == OperandKind::Register ? first.reg.size : i.memory_size;
    // For a memory operand the width is memory_size itself, so the size test passes by
    // construction and by_width rejects unusual sizes.
    const bool in_memory = is_plain_memory(i, first, width);
    if (!in_memory && !is_general_register(first, width)) return nullptr;
    return by_width(width, [&](auto w) -> Handler {
        constexpr unsigned W = decltype(w)::value;
        return in_memory ? fast_inc_dec<Increment, true, W> : fast_inc_dec<Increment, false, W>;
    });
}

Handler select_imul(const Instruction& i) {
    const Operand& first = i.operands[0];
    if (first.kind != OperandKind::Register) return nullptr;
    const unsigned width = first.reg.size;
    // x86 has a byte IMUL in the one-operand form alone, which execute_imul handles.
    if (width == 1 || !is_general_register(first, width)) return nullptr;
    Form form = Form::RegReg;
    Ext ext = Ext::Zero;
    if (i.operand_count == 2) {
        // Immediates are refused here because IMUL by an immediate has three operands and is
        // handled in the next branch.
        const std::optional<BinaryForm> shape = binary_form(i, false);
        if (!shape) return nullptr;
        form = shape->form;
    } else if (i.operand_count == 3) {
        const std::optional<Ext> immediate = immediate_ext(i.operands[2].kind, width);
        if (!immediate) return nullptr;
        ext = *immediate;
        if (is_general_register(i.operands[1], width)) {
            form = Form::RegImm;
        } else if (is_plain_memory(i, i.operands[1], width)) {
            form = Form::MemImm;
        } else {
            return nullptr;
        }
    } else {
        return nullptr;
    }
    return by_form(form, [&](auto f) {
        return by_width(width, [&](auto w) {
            return by_ext(ext, [&](auto e) -> Handler {
                constexpr Form F = decltype(f)::value;
                constexpr unsigned W = decltype(w)::value;
                constexpr Ext E = decltype(e)::value;
                // Operand 0 is a register, so MemReg cannot come up at run time, but by_form
                // instantiates the lambda for it as well. fast_imul would treat it as MemImm, so
                // it is cut out here.
                if constexpr (W == 1 || F == Form::MemReg || !valid_ext<W, E>() ||
                              ((F == Form::RegReg || F == Form::RegMem) && E != Ext::Zero)) {
                    return nullptr;
                } else {
                    return fast_imul<F, W, E>;
                }
            });
        });
    });
}

template <Shift Kind> Handler select_shift(const Instruction& i) {
    // Just an immediate count is specialised, since fast_shift reads immediates[0]. A count in a
    // register and the forms without a count operand stay with execute_shift.
    if (i.operand_count != 2 || i.operands[1].kind != OperandKind::Imm8) return nullptr;
    const Operand& first = i.operands[0];
    const unsigned width = first.kind == OperandKind::Register ? first.reg.size : i.memory_size;
    const bool in_memory = is_plain_memory(i, first, width);
    if (!in_memory && !is_general_register(first, width)) return nullptr;
    return by_width(width, [&](auto w) -> Handler {
        constexpr unsigned W = decltype(w)::value;
        return in_memory ? fast_shift<Kind, true, W> : fast_shift<Kind, false, W>;
    });
}

Handler select_cmov(const Instruction& i) {
    const std::optional<BinaryForm> shape = binary_form(i, false);
    // CMOV writes a register and has no byte form on x86. The width is tested again below at
    // compile time so that no byte handler is instantiated.
    if (!shape || shape->form == Form::MemReg || shape->width == 1) return nullptr;
    const bool from_memory = shape->form == Form::RegMem;
    return by_condition(i.condition, [&](auto c) {
        return by_width(shape->width, [&](auto w) -> Handler {
            constexpr Condition C = decltype(c)::value;
            constexpr unsigned W = decltype(w)::value;
            if constexpr (W == 1) {
                return nullptr;
            } else {
                return from_memory ? fast_cmov<C, W, true> : fast_cmov<C, W, false>;
            }
        });
    });
}

Handler select_setcc(const Instruction& i) {
    if (i.operand_count != 1) return nullptr;
    const bool in_memory = is_plain_memory(i, i.operands[0], 1);
    if (!in_memory && !is_general_register(i.operands[0], 1)) return nullptr;
    return by_condition(i.condition, [&](auto c) -> Handler {
        constexpr Condition C = decltype(c)::value;
        return in_memory ? fast_setcc<C, true> : fast_setcc<C, false>;
    });
}

// Such a branch has its target in i.branch_target, known without looking at the machine. Jumps and
// calls through a register or memory fail the kind test and keep the general handler, which calls
// branch_target.
bool direct_branch(const Instruction& i) {
    return i.operand_count == 1 && i.operands[0].kind == OperandKind::NearBranch64;
}

Handler select_jcc(const Instruction& i) {
    if (!direct_branch(i)) return nullptr;
    return by_condition(i.condition, [](auto c) -> Handler { return fast_jcc<decltype(c)::value>; });
}

// The stack slot is 8 bytes, so the fast forms take 8-byte registers and immediates that widen to
// 64 bits. Pushes from memory and of other sizes keep execute_push.
Handler select_push(const Instruction& i) {
    if (i.operand_count != 1) return nullptr;
    if (is_general_register(i.operands[0], 8)) return fast_push_register;
    switch (i.operands[0].kind) {
    case OperandKind::Imm8To64:
        return fast_push_immediate<Ext::Sign8>;
    case OperandKind::Imm32To64:
        return fast_push_immediate<Ext::Sign32>;
    default:
        return nullptr;
    }
}

Handler select_pop(const Instruction& i) {
    return i.operand_count == 1 && is_general_register(i.operands[0], 8) ? fast_pop_register : nullptr;
}

using Selector = Handler (*)(const Instruction&);

// The specialised selectors by mnemonic number, built once; only mnemonics the tables above handle.
const std::vector<Selector>& fast_table() {
    // A mnemonic left out here, such as Adc, Neg or the rotates, runs in its general handler.
    // Adding a line is worthwhile only together with a general entry, since select_handler asks
    // for that first.
    static const std::vector<Selector> table = [] {
        std::vector<Selector> built;
        auto add = [&built](std::string_view name, Selector selector) {
            MnemonicId id = mnemonic_id(name);
            if (id == INVALID_MNEMONIC) return;
            if (built.size() <= id) built.resize(id + 1u, nullptr);
            built[id] = selector;
        };
        add("Mov", select_mov);
        add("Movzx", select_extend<false>);
        add("Movsx", select_extend<true>);
        add("Movsxd", select_extend<true>);
        add("Lea", select_lea);
        add("Add", select_alu<Alu::Add>);
        add("Sub", select_alu<Alu::Sub>);
        add("Cmp", select_alu<Alu::Cmp>);
        add("And", select_alu<Alu::And>);
        add("Or", select_alu<Alu::Or>);
        add("Xor", select_alu<Alu::Xor>);
        add("Test", select_alu<Alu::Test>);
        add("Inc", select_inc_dec<true>);
        add("Dec", select_inc_dec<false>);
        add("Imul", select_imul);
        add("Shl", select_shift<Shift::Left>);
        add("Sal", select_shift<Shift::Left>);
        add("Shr", select_shift<Shift::Right>);
        add("Sar", select_shift<Shift::Arithmetic>);
        add("Jmp", [](const Instruction& i) -> Handler { return direct_branch(i) ? fast_jmp : nullptr; });
        add("Call", [](const Instruction& i) -> Handler { return direct_branch(i) ? fast_call : nullptr; });
        // RET with an operand must also move RSP by that amount, which execute_ret does.
        add("Ret", [](const Instruction& i) -> Handler { return i.operand_count == 0 ? fast_ret : nullptr; });
        add("Push", select_push);
        add("Pop", select_pop);
        static constexpr std::string_view conditions[] = {"o", "no", "b", "nb", "z", "nz", "be", "nbe",
                                                          "s", "ns", "p", "np", "l", "nl", "le", "nle"};
        for (std::string_view condition : conditions) {
            add("Set" + std::string(condition), select_setcc);
            add("Cmov" + std::string(condition), select_cmov);
            add("J" + std::string(condition), select_jcc);
        }
        return built;
    }();
    return table;
}

// The specialised handler of an instruction the general tables handle, or null.
Handler select_fast_handler(const Instruction& i) {
    const std::vector<Selector>& table = fast_table();
    // Null here means that the mnemonic has no specialised form; the selector called below may
    // still return null for the operands at hand.
    if (i.mnemonic >= table.size() || table[i.mnemonic] == nullptr) return nullptr;
    return table[i.mnemonic](i);
}

} // namespace

// Does not consult the specialised integer forms, so its handler can serve as the reference that
// select_handler's choice is compared with.
Handler select_general_handler(const Instruction& instruction) {
    if (Handler handler = select_integer_handler(instruction)) return handler;
    return select_general_simd_handler(instruction);
}

Handler select_handler(const Instruction& instruction) {
    // The general lookup comes first and gates the fast one, so a specialised handler can only
    // replace a general one and there is a fallback when a selector declines.
    if (Handler handler = select_integer_handler(instruction)) {
        Handler fast = select_fast_handler(instruction);
        return fast != nullptr ? fast : handler;
    }
    return select_simd_handler(instruction);
}

// Selection is repeated on each call. For the integer instructions the choice depends on the
// instruction alone, so code that runs one many times can keep the result of select_handler.
StepVoid execute_instruction(Machine& machine, const Instruction& instruction) {
    return select_handler(instruction)(machine, instruction);
}

} // namespace tessary::native_exec
