/*
 * Runs the XMM instructions in two stages: selection turns a decoded instruction into a handler,
 * and the handler then changes the machine. Selection looks up the mnemonic number in tables built
 * once from names, checks the operand shapes against the family's row, and picks the two-operand
 * form, the three-operand form or a specialised handler. A form reads the source, puts the first
 * input in the destination register if the encoding names it separately, and calls the family's
 * body. Bodies therefore treat operand 0 as both left input and result, and rely on selection
 * having checked it. A rejected instruction still gets a handler, one that reports the stop when
 * it runs.
 */
#include <immintrin.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "native_exec/ops.hpp"

// The vector instructions: SSE and their 128-bit VEX forms over XMM0-XMM15. Floating-point results come
// from the host's instruction of the same name (the intrinsics below), so operand order, NaN payloads and
// rounding are the processor's; the host's rounding mode is never changed and no exception state is kept.
namespace tessary::native_exec {

namespace {

// One instruction family's semantics: the source already read (128 bits), the index it was read from and
// the 8-bit immediate that follows it (0 when the instruction has none).
using Body = StepVoid (*)(Machine& machine, const Instruction& instruction, Vec128 source,
                          unsigned source_index, std::uint8_t immediate);

// These casts reinterpret the same 16 bytes and convert no values. std::bit_cast compiles only
// while Vec128 is trivially copyable and exactly as large as the host vector type, so a change to
// its layout shows up at build time.
__m128i as_integers(Vec128 value) {
    return std::bit_cast<__m128i>(value);
}
__m128 as_floats(Vec128 value) {
    return std::bit_cast<__m128>(value);
}
__m128d as_doubles(Vec128 value) {
    return std::bit_cast<__m128d>(value);
}
Vec128 to_vec(__m128i value) {
    return std::bit_cast<Vec128>(value);
}
Vec128 to_vec(__m128 value) {
    return std::bit_cast<Vec128>(value);
}
Vec128 to_vec(__m128d value) {
    return std::bit_cast<Vec128>(value);
}

// Lane 0 is the lowest part of lo, as on the little-endian host. With 16-bit lanes there are
// eight: lanes 0 to 3 come from lo and lanes 4 to 7 from hi.
template <class Lane> std::array<Lane, 16 / sizeof(Lane)> lanes(Vec128 value) {
    return std::bit_cast<std::array<Lane, 16 / sizeof(Lane)>>(value);
}
template <class Lane> Vec128 from_lanes(const std::array<Lane, 16 / sizeof(Lane)>& value) {
    return std::bit_cast<Vec128>(value);
}

// The index limit matters as much as the file: handlers index machine.xmm with this number and
// make no further test.
bool is_xmm(const Operand& operand) {
    return operand.kind == OperandKind::Register && operand.reg.file == RegisterFile::Xmm &&
           operand.reg.index < 16;
}
// Both general files count here. The specialised handlers use the stricter is_general_of, which
// takes one file and one exact size.
bool is_general(const Operand& operand) {
    return operand.kind == OperandKind::Register &&
           (operand.reg.file == RegisterFile::General || operand.reg.file == RegisterFile::GeneralHigh);
}
bool is_memory(const Operand& operand) {
    return operand.kind == OperandKind::Memory;
}
// An operand kind left out of this list falls to the default. immediate_at would then answer 0 for
// it, and operands_fit would reject it as a shift count.
bool is_immediate(const Operand& operand) {
    switch (operand.kind) {
    case OperandKind::Imm8:
    case OperandKind::SecondImm8:
    case OperandKind::Imm16:
    case OperandKind::Imm32:
    case OperandKind::Imm64:
    case OperandKind::Imm8To16:
    case OperandKind::Imm8To32:
    case OperandKind::Imm8To64:
    case OperandKind::Imm32To64:
        return true;
    default:
        return false;
    }
}

// Gives 0 when the operand is absent or is no immediate, so the forms can ask without knowing
// whether the instruction carries one. SecondImm8 lives in slot 1 and the other kinds in slot 0;
// only the low 8 bits are kept.
std::uint8_t immediate_at(const Instruction& instruction, unsigned index) {
    if (index >= instruction.operand_count || !is_immediate(instruction.operands[index])) return 0;
    const unsigned slot = instruction.operands[index].kind == OperandKind::SecondImm8 ? 1 : 0;
    return static_cast<std::uint8_t>(instruction.immediates[slot]);
}

// Returns a reference into the machine, so an assignment through it is the register write itself.
// Operand 0 must already be known to be XMM0-XMM15: operands_fit proves that for Destination::Xmm
// families, and the move bodies test it themselves before calling.
Vec128& destination(Machine& machine, const Instruction& instruction) {
    return machine.xmm[instruction.operands[0].reg.index];
}

// Has the signature of a Handler so that selection can return it like any other. The error arises
// when the instruction is executed, not when it is selected, and the machine is left untouched.
StepVoid refuse(Machine&, const Instruction& instruction) {
    return std::unexpected(unsupported_stop(instruction));
}

// A vector register source straight from the machine (the common case, without the general operand read).
Step<Vec128> read_source(Machine& machine, const Instruction& instruction, unsigned index) {
    const Operand& operand = instruction.operands[index];
    if (is_xmm(operand)) return machine.xmm[operand.reg.index];
    // Memory, general registers and immediates take this path, whose failure the forms pass on to
    // their caller.
    return read_operand128(machine, instruction, index);
}

// Legacy two-operand form: the source is operand 1, the immediate operand 2.
template <Body body> StepVoid two_operand_form(Machine& machine, const Instruction& instruction) {
    auto source = read_source(machine, instruction, 1);
    // A failed read leaves here before the body runs, so the destination register still has its
    // old contents.
    if (!source) return std::unexpected(source.error());
    // The source goes in by value. A body may therefore overwrite the destination even when both
    // operands name the same register.
    return body(machine, instruction, *source, 1, immediate_at(instruction, 2));
}

// VEX three-operand form: operand 2 is read before operand 1 is copied into operand 0, so a source that
// names the destination keeps its old value; then the legacy form runs on operand 2 and immediate 3.
template <Body body> StepVoid three_operand_form(Machine& machine, const Instruction& instruction) {
    auto source = read_source(machine, instruction, 2);
    if (!source) return std::unexpected(source.error());
    // Example for Vsubsd xmm1, xmm2, xmm1 with xmm1 = 3 and xmm2 = 10: the source 3 is saved, 10
    // is copied into xmm1, and the body computes 10 - 3 = 7. Copying first would lose the 3 and
    // give 0. A failed read has returned by now, so it changes no register.
    machine.xmm[instruction.operands[0].reg.index] = machine.xmm[instruction.operands[1].reg.index];
    // Index 2 tells the body which operand the source came from; move_scalar and convert_integer
    // look at that operand again for its kind or width.
    return body(machine, instruction, *source, 2, immediate_at(instruction, 3));
}

// ---- Moves

StepVoid move_whole(Machine& machine, const Instruction& instruction, Vec128 source, unsigned, std::uint8_t) {
    // Loads, stores and register copies share this body, because the general write settles whether
    // operand 0 is a register or memory.
    return write_operand128(machine, instruction, 0, source);
}

// The effect depends on the operand kinds. A store writes the low bits, a register-to-register
// move replaces only the low bits of the destination, and a load clears everything above them.
template <unsigned bits>
StepVoid move_scalar(Machine& machine, const Instruction& instruction, Vec128 source, unsigned source_index,
                     std::uint8_t) {
    // Shifting a 64-bit value by 64 is undefined in C++, so the full mask is spelled out for 64
    // bits. For 32 bits the mask is 0xffffffff.
    constexpr std::uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
    if (!is_xmm(instruction.operands[0]))
        return write_operand128(machine, instruction, 0, {source.lo & mask, 0});
    Vec128& dst = destination(machine, instruction);
    if (is_xmm(instruction.operands[source_index])) {
        // With 32 bits, a destination lo of 0x1111111122222222 and a source lo of
        // 0x3333333344444444 give 0x1111111144444444; hi stays as it was. In the three-operand
        // form the kept bits are those of operand 1, which has just been copied into the
        // destination.
        dst.lo = (dst.lo & ~mask) | (source.lo & mask);
    } else {
        dst = {source.lo & mask, 0};
    }
    return {};
}

// Unlike move_scalar, this clears the rest of an XMM destination even when the source is a
// register too. The source may also be a general register.
template <unsigned bits>
StepVoid move_low(Machine& machine, const Instruction& instruction, Vec128 source, unsigned, std::uint8_t) {
    const std::uint64_t value = bits == 64 ? source.lo : source.lo & 0xffffffffu;
    if (is_xmm(instruction.operands[0])) {
        destination(machine, instruction) = {value, 0};
        return {};
    }
    // Reached for a general register or memory destination.
    return write_operand128(machine, instruction, 0, {value, 0});
}

// ---- Scalar floating point

enum class Arithmetic : std::uint8_t { Add, Subtract, Multiply, Divide, Sqrt, Min, Max };

// True when the result is the source lane, which makes the operation depend on operand order: the
// minimum of a NaN destination and 1 is 1, while the minimum of 1 and a NaN source is the NaN.
template <class Lane> bool chooses_source(Lane dst, Lane src, Arithmetic op) {
    // Min and max answer the source lane for a NaN on either side and for two zeros of any sign.
    if (std::isnan(dst) || std::isnan(src) || (dst == 0 && src == 0)) return true;
    // The test is negated so that a tie also answers the source. For Min, destination 2 and source
    // 5 keep the 2, while destination 5 and source 2 take the source.
    return op == Arithmetic::Min ? !(dst < src) : !(dst > src);
}

// The operation is a template argument, so each instantiation keeps just one of the branches
// below. Only the low 32 bits of the destination change; the three upper lanes come from its old
// value, carried in `a`.
template <Arithmetic op>
StepVoid scalar_single(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                       std::uint8_t) {
    Vec128& dst = destination(machine, instruction);
    const __m128 a = as_floats(dst), b = as_floats(source);
    if constexpr (op == Arithmetic::Add) dst = to_vec(_mm_add_ss(a, b));
    if constexpr (op == Arithmetic::Subtract) dst = to_vec(_mm_sub_ss(a, b));
    if constexpr (op == Arithmetic::Multiply) dst = to_vec(_mm_mul_ss(a, b));
    if constexpr (op == Arithmetic::Divide) dst = to_vec(_mm_div_ss(a, b));
    // _mm_sqrt_ss takes its upper lanes from its own operand, here the source. _mm_move_ss puts
    // the destination's upper lanes back; without it the source's would end up in the result.
    if constexpr (op == Arithmetic::Sqrt) dst = to_vec(_mm_move_ss(a, _mm_sqrt_ss(b)));
    if constexpr (op == Arithmetic::Min || op == Arithmetic::Max) {
        if (chooses_source(_mm_cvtss_f32(a), _mm_cvtss_f32(b), op)) {
            // Copies the source's bits rather than a computed float, so a NaN arrives unchanged.
            // If the destination lane wins there is nothing to write.
            dst.lo = (dst.lo & ~0xffffffffull) | (source.lo & 0xffffffffull);
        }
    }
    return {};
}

// The same scheme on the low 64 bits: the destination's hi survives each of the operations. The
// specialised handlers reuse the add, subtract, multiply and divide instantiations.
template <Arithmetic op>
StepVoid scalar_double(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                       std::uint8_t) {
    Vec128& dst = destination(machine, instruction);
    const __m128d a = as_doubles(dst), b = as_doubles(source);
    if constexpr (op == Arithmetic::Add) dst = to_vec(_mm_add_sd(a, b));
    if constexpr (op == Arithmetic::Subtract) dst = to_vec(_mm_sub_sd(a, b));
    if constexpr (op == Arithmetic::Multiply) dst = to_vec(_mm_mul_sd(a, b));
    if constexpr (op == Arithmetic::Divide) dst = to_vec(_mm_div_sd(a, b));
    // The double intrinsic takes the upper half from its first argument, so no extra merge is
    // needed as in scalar_single.
    if constexpr (op == Arithmetic::Sqrt) dst = to_vec(_mm_sqrt_sd(a, b));
    if constexpr (op == Arithmetic::Min || op == Arithmetic::Max) {
        if (chooses_source(_mm_cvtsd_f64(a), _mm_cvtsd_f64(b), op)) dst.lo = source.lo;
    }
    return {};
}

// ---- Bitwise

enum class Bitwise : std::uint8_t { And, AndNot, Or, Xor };

// Works on bits alone, which is why the single, double and integer mnemonics of an operation share
// one instantiation.
template <Bitwise op>
StepVoid bitwise(Machine& machine, const Instruction& instruction, Vec128 source, unsigned, std::uint8_t) {
    Vec128& dst = destination(machine, instruction);
    if constexpr (op == Bitwise::And) dst = {dst.lo & source.lo, dst.hi & source.hi};
    // The destination is the operand that gets inverted, so the order matters: destination 1100
    // and source 1010 in binary give 0010.
    if constexpr (op == Bitwise::AndNot) dst = {~dst.lo & source.lo, ~dst.hi & source.hi};
    if constexpr (op == Bitwise::Or) dst = {dst.lo | source.lo, dst.hi | source.hi};
    if constexpr (op == Bitwise::Xor) dst = {dst.lo ^ source.lo, dst.hi ^ source.hi};
    return {};
}

// ---- Compares

template <bool single>
StepVoid compare_scalar(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                        std::uint8_t immediate) {
    // The destination is the left side of the comparison and the immediate picks the predicate
    // inside float_compare. The answer is a mask: all ones in the compared lane if the predicate
    // holds, otherwise zeros, with the bits above that lane kept.
    Vec128& dst = destination(machine, instruction);
    if constexpr (single) {
        const bool holds =
            float_compare(_mm_cvtss_f32(as_floats(dst)), _mm_cvtss_f32(as_floats(source)), immediate);
        dst.lo = (dst.lo & ~0xffffffffull) | (holds ? 0xffffffffull : 0);
    } else {
        const bool holds =
            float_compare(_mm_cvtsd_f64(as_doubles(dst)), _mm_cvtsd_f64(as_doubles(source)), immediate);
        dst.lo = holds ? ~0ull : 0;
    }
    return {};
}

// Writes flags and no register, so the destination is taken as a copy. For a = 1 and b = 2 it sets
// only CF, for equal values only ZF, and for a NaN on either side ZF, PF and CF together.
template <bool single>
StepVoid compare_flags(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                       std::uint8_t) {
    const Vec128 dst = destination(machine, instruction);
    // Singles are widened to double so that one comparison serves both sizes. The widening is
    // exact and cannot change the order of two values.
    const double a = single ? _mm_cvtss_f32(as_floats(dst)) : _mm_cvtsd_f64(as_doubles(dst));
    const double b = single ? _mm_cvtss_f32(as_floats(source)) : _mm_cvtsd_f64(as_doubles(source));
    Flags& flags = machine.flags;
    if (std::isnan(a) || std::isnan(b)) {
        // ZF alone therefore does not mean equal: PF is what tells an unordered result from a true
        // equality.
        flags.zf = flags.pf = flags.cf = 1;
    } else {
        flags.zf = a == b;
        flags.pf = 0;
        flags.cf = a < b;
    }
    // Cleared on both paths, so no value from an earlier instruction shows through.
    flags.of = flags.sf = flags.af = 0;
    return {};
}

// ---- Conversions

StepVoid convert_single_to_double(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                                  std::uint8_t) {
    Vec128& dst = destination(machine, instruction);
    // Fills the low 64 bits with the converted value and keeps the destination's hi. Each single
    // has an exact double, so this direction does not round.
    dst = to_vec(_mm_cvtss_sd(as_doubles(dst), as_floats(source)));
    return {};
}

StepVoid convert_double_to_single(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                                  std::uint8_t) {
    Vec128& dst = destination(machine, instruction);
    // Replaces only the low 32 bits; the other 96 come from the old destination. A double that has
    // no exact single is rounded here.
    dst = to_vec(_mm_cvtsd_ss(as_floats(dst), as_doubles(source)));
    return {};
}

// `width` is in bytes and must be at least 1, since 0 would ask for a shift by 64. The value is
// moved to the top as unsigned and brought back with a signed shift that copies the sign: for
// width 4, 0xffffffff moves up by 32 and returns as -1.
std::int64_t sign_extended(std::uint64_t value, unsigned width) {
    if (width >= 8) return static_cast<std::int64_t>(value);
    const unsigned shift = 64 - 8 * width;
    return static_cast<std::int64_t>(value << shift) >> shift;
}

template <bool single>
StepVoid convert_integer(Machine& machine, const Instruction& instruction, Vec128 source,
                         unsigned source_index, std::uint8_t) {
    Vec128& dst = destination(machine, instruction);
    // The width belongs to the source operand, which is operand 2 in the three-operand form;
    // asking operand 0 would give the size of the XMM register.
    const unsigned width = operand_width(instruction, source_index);
    // Without the sign extension a 32-bit source of 0xffffffff would convert to 4294967295 instead
    // of -1.
    const std::int64_t value = sign_extended(source.lo, width);
    // A 4-byte source uses the 32-bit conversion and other widths the 64-bit one. Both intrinsics
    // take the old destination as first argument and keep its upper lanes.
    if (width == 4) {
        const int narrow = static_cast<int>(value);
        dst = single ? to_vec(_mm_cvtsi32_ss(as_floats(dst), narrow))
                     : to_vec(_mm_cvtsi32_sd(as_doubles(dst), narrow));
    } else {
        dst = single ? to_vec(_mm_cvtsi64_ss(as_floats(dst), value))
                     : to_vec(_mm_cvtsi64_sd(as_doubles(dst), value));
    }
    return {};
}

// The host's conversion gives the integer indefinite (0x80000000, 0x8000000000000000) for NaN and for
// values out of range, and rounds to nearest even where it does not truncate.
template <bool single, bool truncate>
StepVoid convert_to_integer(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                            std::uint8_t) {
    std::uint64_t value = 0;
    // The Integer destination rule admits only widths 4 and 8, so the else branch handles exactly
    // the 4-byte case. For either width, 3.5 gives 3 when truncating and 4 when rounding, while
    // 2.5 gives 2 both ways.
    if (operand_width(instruction, 0) == 8) {
        if constexpr (single) {
            value = static_cast<std::uint64_t>(truncate ? _mm_cvttss_si64(as_floats(source))
                                                        : _mm_cvtss_si64(as_floats(source)));
        } else {
            value = static_cast<std::uint64_t>(truncate ? _mm_cvttsd_si64(as_doubles(source))
                                                        : _mm_cvtsd_si64(as_doubles(source)));
        }
    } else {
        if constexpr (single) {
            // The cast to 32 bits before widening fills the upper half with zeros: a result of -1
            // is passed on as 0x00000000ffffffff, not as 64 one bits.
            value = static_cast<std::uint32_t>(truncate ? _mm_cvttss_si32(as_floats(source))
                                                        : _mm_cvtss_si32(as_floats(source)));
        } else {
            value = static_cast<std::uint32_t>(truncate ? _mm_cvttsd_si32(as_doubles(source))
                                                        : _mm_cvtsd_si32(as_doubles(source)));
        }
    }
    return write_operand(machine, instruction, 0, value);
}

// Uses only the two low dwords of the source, since two doubles fill the register. Each 32-bit
// integer is exact as a double.
StepVoid convert_dwords_to_doubles(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                                   std::uint8_t) {
    return write_operand128(machine, instruction, 0, to_vec(_mm_cvtepi32_pd(as_integers(source))));
}
// Converts all four dwords. Magnitudes above 2 to the 24th may have no exact single and are then
// rounded.
StepVoid convert_dwords_to_singles(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                                   std::uint8_t) {
    return write_operand128(machine, instruction, 0, to_vec(_mm_cvtepi32_ps(as_integers(source))));
}
// Two doubles yield two dwords in the low half, and the intrinsic zeroes the upper half. A NaN or
// a value out of range gives 0x80000000 in its lane.
StepVoid truncate_doubles_to_dwords(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                                    std::uint8_t) {
    return write_operand128(machine, instruction, 0, to_vec(_mm_cvttpd_epi32(as_doubles(source))));
}
// Four lanes in, four out, with the same 0x80000000 answer for a NaN or a value out of range.
StepVoid truncate_singles_to_dwords(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                                    std::uint8_t) {
    return write_operand128(machine, instruction, 0, to_vec(_mm_cvttps_epi32(as_floats(source))));
}

// ---- Rounding (the host's round instructions; only these functions need SSE4.1)

// Immediate bit 2 picks the current mode, which is always round to nearest even here.
unsigned rounding_mode(std::uint8_t immediate) {
    // Yields 0 to 3: nearest, down, up, toward zero. Bit 3 is dropped because the callers suppress
    // exceptions in each case anyway. An immediate of 0x0b has bit 2 clear and low bits 3, so it
    // truncates; 0x04 gives 0.
    return (immediate & 4) != 0 ? 0 : immediate & 3;
}

// The target attribute enables SSE4.1 for this function alone, so the build needs no global switch
// for it. The switch is needed because the intrinsic takes its mode as a compile-time constant and
// cannot be handed a runtime value.
__attribute__((target("sse4.1"))) StepVoid round_single(Machine& machine, const Instruction& instruction,
                                                        Vec128 source, unsigned, std::uint8_t immediate) {
    Vec128& dst = destination(machine, instruction);
    const __m128 a = as_floats(dst), b = as_floats(source);
    switch (rounding_mode(immediate)) {
    case 0:
        dst = to_vec(_mm_round_ss(a, b, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
        break;
    case 1:
        dst = to_vec(_mm_round_ss(a, b, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
        break;
    case 2:
        dst = to_vec(_mm_round_ss(a, b, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC));
        break;
    // Only mode 3 gets here, as rounding_mode returns nothing above it.
    default:
        dst = to_vec(_mm_round_ss(a, b, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
        break;
    }
    return {};
}

// Same structure for the low double, with the destination's hi kept. A source of -1.5 becomes -2
// in modes 0 and 1, and -1 in modes 2 and 3.
__attribute__((target("sse4.1"))) StepVoid round_double(Machine& machine, const Instruction& instruction,
                                                        Vec128 source, unsigned, std::uint8_t immediate) {
    Vec128& dst = destination(machine, instruction);
    const __m128d a = as_doubles(dst), b = as_doubles(source);
    switch (rounding_mode(immediate)) {
    case 0:
        dst = to_vec(_mm_round_sd(a, b, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
        break;
    case 1:
        dst = to_vec(_mm_round_sd(a, b, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
        break;
    case 2:
        dst = to_vec(_mm_round_sd(a, b, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC));
        break;
    default:
        dst = to_vec(_mm_round_sd(a, b, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
        break;
    }
    return {};
}

// ---- Packed integers

enum class Lanewise : std::uint8_t { Add, Subtract, Equal, Greater, MultiplyLow, MinimumUnsigned };

// Lanes are unsigned, so sums and differences wrap within their lane and no carry reaches the
// next: in bytes, 0xff + 0x02 gives 0x01. Types narrower than int are computed as int and cut back
// by the casts.
template <class Lane, Lanewise op>
StepVoid lanewise(Machine& machine, const Instruction& instruction, Vec128 source, unsigned, std::uint8_t) {
    Vec128& dst = destination(machine, instruction);
    auto a = lanes<Lane>(dst);
    const auto b = lanes<Lane>(source);
    for (std::size_t i = 0; i < a.size(); ++i) {
        if constexpr (op == Lanewise::Add) a[i] = static_cast<Lane>(a[i] + b[i]);
        if constexpr (op == Lanewise::Subtract) a[i] = static_cast<Lane>(a[i] - b[i]);
        // A match is a lane of all ones, not the number 1, so the result can serve as a mask for
        // the bitwise instructions.
        if constexpr (op == Lanewise::Equal) a[i] = a[i] == b[i] ? static_cast<Lane>(~Lane{0}) : Lane{0};
        if constexpr (op == Lanewise::Greater) {
            using Signed = std::make_signed_t<Lane>;
            // The lanes are compared as signed numbers: byte 0x80 is -128 and so not greater than
            // 0x01, though it would be as an unsigned value.
            a[i] =
                static_cast<Signed>(a[i]) > static_cast<Signed>(b[i]) ? static_cast<Lane>(~Lane{0}) : Lane{0};
        }
        // Two 16-bit lanes would otherwise be multiplied as int, and 0xffff * 0xffff overflows
        // that, which is undefined. As uint32_t the product is 0xfffe0001 and the lane keeps
        // 0x0001.
        if constexpr (op == Lanewise::MultiplyLow)
            a[i] = static_cast<Lane>(static_cast<std::uint32_t>(a[i]) * b[i]);
        if constexpr (op == Lanewise::MinimumUnsigned) a[i] = a[i] < b[i] ? a[i] : b[i];
    }
    dst = from_lanes<Lane>(a);
    return {};
}

// Left and Right bring in zeros; Arithmetic brings in copies of the lane's sign bit.
enum class ShiftKind : std::uint8_t { Left, Right, Arithmetic };

// One count, in bits, applies to each lane of the destination. It comes from the source argument,
// not from the immediate argument, because an immediate count is itself read as the source
// operand.
template <class Lane, ShiftKind kind>
StepVoid shift_lanes(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                     std::uint8_t) {
    constexpr std::uint64_t width = 8 * sizeof(Lane);
    Vec128& dst = destination(machine, instruction);
    // An immediate count reads zero-extended; a register or memory count is its whole low qword.
    const std::uint64_t count = source.lo;
    auto a = lanes<Lane>(dst);
    for (auto& lane : a) {
        if constexpr (kind == ShiftKind::Arithmetic) {
            using Signed = std::make_signed_t<Lane>;
            // Large counts are held at width - 1, where only copies of the sign remain. With
            // 16-bit lanes a count of 40 becomes 15, turning 0x8000 into 0xffff and 0x7fff into 0.
            const unsigned by = static_cast<unsigned>(count < width - 1 ? count : width - 1);
            lane = static_cast<Lane>(static_cast<Signed>(lane) >> by);
        } else if (count >= width) {
            // Shifting by the full width or more is undefined for the wide lanes in C++, so the
            // zero result is written out. The test uses all 64 bits of the count: 0x100000000
            // clears the lane instead of being cut down to 0.
            lane = 0;
        } else if constexpr (kind == ShiftKind::Left) {
            lane = static_cast<Lane>(lane << count);
        } else {
            lane = static_cast<Lane>(lane >> count);
        }
    }
    dst = from_lanes<Lane>(a);
    return {};
}

// Shifts the register as one 128-bit number, so bytes cross between lo and hi. The count is in
// bytes, unlike in shift_lanes.
template <bool left>
StepVoid shift_bytes(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                     std::uint8_t) {
    Vec128& dst = destination(machine, instruction);
    const std::uint64_t count = source.lo;
    // Sixteen bytes or more push everything out. The early return also keeps the shift below under
    // 128 bits, the point where it would be undefined.
    if (count > 15) {
        dst = {};
        return {};
    }
    const unsigned __int128 whole = (static_cast<unsigned __int128>(dst.hi) << 64) | dst.lo;
    // A left shift by 8 bytes moves lo into hi and leaves lo zero; a right shift by 8 does the
    // reverse.
    const unsigned __int128 shifted = left ? whole << (8 * count) : whole >> (8 * count);
    dst = {static_cast<std::uint64_t>(shifted), static_cast<std::uint64_t>(shifted >> 64)};
    return {};
}

// ---- Shuffles, blends, packs

template <class Lane>
StepVoid unpack_low(Machine& machine, const Instruction& instruction, Vec128 source, unsigned, std::uint8_t) {
    // Interleaves the low halves of both operands, with destination lanes in the even places and
    // source lanes in the odd ones. With dwords, a0 a1 a2 a3 and b0 b1 b2 b3 give a0 b0 a1 b1; the
    // upper halves are discarded.
    Vec128& dst = destination(machine, instruction);
    const auto a = lanes<Lane>(dst), b = lanes<Lane>(source);
    std::array<Lane, 16 / sizeof(Lane)> result{};
    for (std::size_t i = 0; i < result.size() / 2; ++i) {
        result[2 * i] = a[i];
        result[2 * i + 1] = b[i];
    }
    dst = from_lanes<Lane>(result);
    return {};
}

// Each 2-bit field of the immediate selects a lane. The two low results come from the destination
// and the two high ones from the source: 0x4e has the fields 2, 3, 0, 1 from the bottom up and
// gives a2 a3 b0 b1.
StepVoid shuffle_singles(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                         std::uint8_t immediate) {
    Vec128& dst = destination(machine, instruction);
    const auto a = lanes<std::uint32_t>(dst), b = lanes<std::uint32_t>(source);
    dst = from_lanes<std::uint32_t>(
        {a[immediate & 3], a[(immediate >> 2) & 3], b[(immediate >> 4) & 3], b[(immediate >> 6) & 3]});
    return {};
}

// All four lanes come from the source, so the old destination plays no part. Immediate 0x1b has
// the fields 3, 2, 1, 0 from the bottom up and reverses the dwords; 0 copies dword 0 into each
// lane.
StepVoid shuffle_dwords(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                        std::uint8_t immediate) {
    const auto b = lanes<std::uint32_t>(source);
    std::array<std::uint32_t, 4> result{};
    for (unsigned i = 0; i < 4; ++i)
        result[i] = b[(immediate >> (2 * i)) & 3];
    return write_operand128(machine, instruction, 0, from_lanes<std::uint32_t>(result));
}

// Starts from a copy of the source, so words 4 to 7 pass through unchanged.
StepVoid shuffle_low_words(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                           std::uint8_t immediate) {
    auto result = lanes<std::uint16_t>(source);
    // The loop picks from this snapshot because it overwrites `result` as it goes. Immediate 0xe1
    // swaps words 0 and 1; reading from `result` instead would leave word 1 in both places.
    const auto b = result;
    for (unsigned i = 0; i < 4; ++i)
        result[i] = b[(immediate >> (2 * i)) & 3];
    return write_operand128(machine, instruction, 0, from_lanes<std::uint16_t>(result));
}

// The destination supplies the bytes and the source says which to take. A selector with its top
// bit set gives zero, otherwise its low four bits are the index: 0x80 gives 0 and 0x13 picks byte
// 3.
StepVoid shuffle_bytes(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                       std::uint8_t) {
    Vec128& dst = destination(machine, instruction);
    const auto a = lanes<std::uint8_t>(dst), b = lanes<std::uint8_t>(source);
    std::array<std::uint8_t, 16> result{};
    for (unsigned i = 0; i < 16; ++i)
        result[i] = (b[i] & 0x80) != 0 ? 0 : a[b[i] & 15];
    dst = from_lanes<std::uint8_t>(result);
    return {};
}

// Bit i of the immediate replaces word i with the source's. With 0x0f the low half comes from the
// source and the high half stays.
StepVoid blend_words(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                     std::uint8_t immediate) {
    Vec128& dst = destination(machine, instruction);
    auto a = lanes<std::uint16_t>(dst);
    const auto b = lanes<std::uint16_t>(source);
    for (unsigned i = 0; i < 8; ++i) {
        if ((immediate >> i) & 1) a[i] = b[i];
    }
    dst = from_lanes<std::uint16_t>(a);
    return {};
}

// XMM0 is an implied third input that does not go through the source checks. Only the top bit of
// each of its dwords decides. The family has no entry in VEX_FORMS, so this body runs in the
// two-operand form.
StepVoid blend_singles_by_xmm0(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                               std::uint8_t) {
    Vec128& dst = destination(machine, instruction);
    auto a = lanes<std::uint32_t>(dst);
    // The selector is copied out before the destination is written, so the instruction may also
    // name XMM0 as its destination.
    const auto b = lanes<std::uint32_t>(source), selector = lanes<std::uint32_t>(machine.xmm[0]);
    for (unsigned i = 0; i < 4; ++i) {
        if ((selector[i] & 0x80000000u) != 0) a[i] = b[i];
    }
    dst = from_lanes<std::uint32_t>(a);
    return {};
}

// Clamps as a signed number instead of cutting bits off: 40000 becomes 32767 and -40000 becomes
// -32768, stored as 0x8000.
std::uint16_t saturated_word(std::uint32_t dword) {
    const std::int32_t value = static_cast<std::int32_t>(dword);
    return static_cast<std::uint16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

// The destination's four dwords fill the low words and the source's four the high words, each
// clamped by saturated_word.
StepVoid pack_dwords_to_words(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                              std::uint8_t) {
    Vec128& dst = destination(machine, instruction);
    const auto a = lanes<std::uint32_t>(dst), b = lanes<std::uint32_t>(source);
    std::array<std::uint16_t, 8> result{};
    for (unsigned i = 0; i < 4; ++i) {
        result[i] = saturated_word(a[i]);
        result[i + 4] = saturated_word(b[i]);
    }
    dst = from_lanes<std::uint16_t>(result);
    return {};
}

// Widening moves: each narrow lane of the source's low part becomes a wide lane.
template <class Narrow, class Wide>
StepVoid widen(Machine& machine, const Instruction& instruction, Vec128 source, unsigned, std::uint8_t) {
    // The signedness of Narrow decides the extension: byte 0x80 becomes 0xff80 as int8_t and
    // 0x0080 as uint8_t. Only as many narrow lanes are used as wide ones fit, so widening bytes to
    // qwords uses 2 of the 16.
    const auto narrow = lanes<Narrow>(source);
    std::array<std::make_unsigned_t<Wide>, 16 / sizeof(Wide)> result{};
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = static_cast<std::make_unsigned_t<Wide>>(static_cast<Wide>(narrow[i]));
    }
    return write_operand128(machine, instruction, 0, from_lanes<std::make_unsigned_t<Wide>>(result));
}

// ---- Lane insert and extract, masks

template <class Lane>
StepVoid insert_lane(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                     std::uint8_t immediate) {
    Vec128& dst = destination(machine, instruction);
    auto a = lanes<Lane>(dst);
    // The lane count is a power of two, so the mask wraps the index into range: with eight words,
    // immediate 0x1a selects lane 2. The cast drops the source bits above the lane's width. In the
    // three-operand form the other lanes are those of operand 1.
    a[immediate & (a.size() - 1)] = static_cast<Lane>(source.lo);
    dst = from_lanes<Lane>(a);
    return {};
}

template <class Lane>
StepVoid extract_lane(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                      std::uint8_t immediate) {
    const auto a = lanes<Lane>(source);
    // The index wraps as in insert_lane. Lane types are unsigned, so the value widens with zeros
    // and carries no sign into a larger destination.
    return write_operand(machine, instruction, 0, a[immediate & (a.size() - 1)]);
}

// Bit i of the result is the top bit of byte i, so the value lies between 0 and 0xffff. Writing it
// as a full 64-bit value leaves the bits above bit 15 zero.
StepVoid byte_mask(Machine& machine, const Instruction& instruction, Vec128 source, unsigned, std::uint8_t) {
    const auto a = lanes<std::uint8_t>(source);
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 16; ++i)
        mask |= static_cast<std::uint64_t>(a[i] >> 7) << i;
    return write_operand(machine, instruction, 0, mask);
}

// The same idea on four dwords, giving a value from 0 to 15. The bits are taken as they are, so a
// negative zero or a NaN with its sign set counts too.
StepVoid single_sign_mask(Machine& machine, const Instruction& instruction, Vec128 source, unsigned,
                          std::uint8_t) {
    const auto a = lanes<std::uint32_t>(source);
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 4; ++i)
        mask |= static_cast<std::uint64_t>(a[i] >> 31) << i;
    return write_operand(machine, instruction, 0, mask);
}

// ---- The table

// What operand 0 must be.
enum class Destination : std::uint8_t {
    Xmm,        // XMM0-XMM15
    Any,        // anything write_operand128 takes
    General,    // a general register
    Integer,    // a general register of 4 or 8 bytes (the float-to-integer conversions)
    ScalarMove, // Movss/Movsd: XMM with an XMM or memory source, or memory with an XMM source
    Extract,    // a general register or memory, and operand 1 XMM0-XMM15
};

// What the source operand may be.
enum class Source : std::uint8_t {
    Vector,  // XMM0-XMM15 or memory
    Integer, // a general register or memory
    Count,   // XMM0-XMM15, memory or an immediate (packed shifts)
    Any,     // any register or memory (Movd, Movq)
};

// One row of the table: a body wrapped in both operand forms, together with the operand shapes
// operands_fit must find before either may run.
struct Family {
    std::string_view name;
    Handler two_operand;
    // Chosen only for VEX encodings that pass takes_three_operand_rule.
    Handler three_operand;
    Destination destination;
    Source source;
    // Lets an immediate in operand 2 act as the source of the three-operand form. For other
    // families an immediate there is a control byte.
    bool packed_shift;
};

// Wrapping both forms around one body keeps the semantics of the two encodings the same. A source
// of an XMM register or memory is the default, so rows spell out only the exceptions.
template <Body body>
constexpr Family family(std::string_view name, Destination destination, Source source = Source::Vector,
                        bool packed_shift = false) {
    return {name, two_operand_form<body>, three_operand_form<body>, destination, source, packed_shift};
}

using D = Destination;
using S = Source;
using A = Arithmetic;
using L = Lanewise;
using K = ShiftKind;
using std::int16_t, std::int32_t, std::int8_t, std::uint16_t, std::uint32_t, std::uint64_t, std::uint8_t;

// A row's position is the number stored in Tables, and select_fast_simd works it out again from
// the row's address, so rows must be used by reference and not copied. Their order has no other
// meaning, but names must stay unique because lookups stop at the first match.
constexpr std::array FAMILIES = {
    family<move_whole>("Movaps", D::Any),
    family<move_whole>("Movapd", D::Any),
    family<move_whole>("Movups", D::Any),
    family<move_whole>("Movupd", D::Any),
    family<move_whole>("Movdqa", D::Any),
    family<move_whole>("Movdqu", D::Any),
    family<move_whole>("Lddqu", D::Any),
    family<move_scalar<32>>("Movss", D::ScalarMove),
    family<move_scalar<64>>("Movsd", D::ScalarMove),
    family<move_low<32>>("Movd", D::Any, S::Any),
    family<move_low<64>>("Movq", D::Any, S::Any),
    family<scalar_single<A::Add>>("Addss", D::Xmm),
    family<scalar_single<A::Subtract>>("Subss", D::Xmm),
    family<scalar_single<A::Multiply>>("Mulss", D::Xmm),
    family<scalar_single<A::Divide>>("Divss", D::Xmm),
    family<scalar_single<A::Min>>("Minss", D::Xmm),
    family<scalar_single<A::Max>>("Maxss", D::Xmm),
    family<scalar_single<A::Sqrt>>("Sqrtss", D::Xmm),
    family<scalar_double<A::Add>>("Addsd", D::Xmm),
    family<scalar_double<A::Subtract>>("Subsd", D::Xmm),
    family<scalar_double<A::Multiply>>("Mulsd", D::Xmm),
    family<scalar_double<A::Divide>>("Divsd", D::Xmm),
    family<scalar_double<A::Min>>("Minsd", D::Xmm),
    family<scalar_double<A::Max>>("Maxsd", D::Xmm),
    family<scalar_double<A::Sqrt>>("Sqrtsd", D::Xmm),
    family<bitwise<Bitwise::And>>("Andps", D::Xmm),
    family<bitwise<Bitwise::And>>("Andpd", D::Xmm),
    family<bitwise<Bitwise::And>>("Pand", D::Xmm),
    family<bitwise<Bitwise::AndNot>>("Andnps", D::Xmm),
    family<bitwise<Bitwise::AndNot>>("Andnpd", D::Xmm),
    family<bitwise<Bitwise::AndNot>>("Pandn", D::Xmm),
    family<bitwise<Bitwise::Or>>("Orps", D::Xmm),
    family<bitwise<Bitwise::Or>>("Orpd", D::Xmm),
    family<bitwise<Bitwise::Or>>("Por", D::Xmm),
    family<bitwise<Bitwise::Xor>>("Xorps", D::Xmm),
    family<bitwise<Bitwise::Xor>>("Xorpd", D::Xmm),
    family<bitwise<Bitwise::Xor>>("Pxor", D::Xmm),
    family<compare_scalar<true>>("Cmpss", D::Xmm),
    family<compare_scalar<false>>("Cmpsd", D::Xmm),
    family<compare_flags<true>>("Comiss", D::Xmm),
    family<compare_flags<true>>("Ucomiss", D::Xmm),
    family<compare_flags<false>>("Comisd", D::Xmm),
    family<compare_flags<false>>("Ucomisd", D::Xmm),
    family<convert_single_to_double>("Cvtss2sd", D::Xmm),
    family<convert_double_to_single>("Cvtsd2ss", D::Xmm),
    family<convert_integer<true>>("Cvtsi2ss", D::Xmm, S::Integer),
    family<convert_integer<false>>("Cvtsi2sd", D::Xmm, S::Integer),
    family<convert_to_integer<true, false>>("Cvtss2si", D::Integer),
    family<convert_to_integer<false, false>>("Cvtsd2si", D::Integer),
    family<convert_to_integer<true, true>>("Cvttss2si", D::Integer),
    family<convert_to_integer<false, true>>("Cvttsd2si", D::Integer),
    family<convert_dwords_to_doubles>("Cvtdq2pd", D::Any),
    family<convert_dwords_to_singles>("Cvtdq2ps", D::Any),
    family<truncate_doubles_to_dwords>("Cvttpd2dq", D::Any),
    family<truncate_singles_to_dwords>("Cvttps2dq", D::Any),
    family<round_single>("Roundss", D::Xmm),
    family<round_double>("Roundsd", D::Xmm),
    family<lanewise<uint8_t, L::Add>>("Paddb", D::Xmm),
    family<lanewise<uint8_t, L::Subtract>>("Psubb", D::Xmm),
    family<lanewise<uint8_t, L::Equal>>("Pcmpeqb", D::Xmm),
    family<lanewise<uint8_t, L::Greater>>("Pcmpgtb", D::Xmm),
    family<lanewise<uint16_t, L::Add>>("Paddw", D::Xmm),
    family<lanewise<uint16_t, L::Subtract>>("Psubw", D::Xmm),
    family<lanewise<uint16_t, L::MultiplyLow>>("Pmullw", D::Xmm),
    family<lanewise<uint16_t, L::MinimumUnsigned>>("Pminuw", D::Xmm),
    family<lanewise<uint16_t, L::Equal>>("Pcmpeqw", D::Xmm),
    family<lanewise<uint32_t, L::Add>>("Paddd", D::Xmm),
    family<lanewise<uint32_t, L::Subtract>>("Psubd", D::Xmm),
    family<lanewise<uint32_t, L::Equal>>("Pcmpeqd", D::Xmm),
    family<lanewise<uint64_t, L::Add>>("Paddq", D::Xmm),
    family<lanewise<uint64_t, L::Subtract>>("Psubq", D::Xmm),
    family<lanewise<uint64_t, L::Equal>>("Pcmpeqq", D::Xmm),
    family<shift_lanes<uint16_t, K::Left>>("Psllw", D::Xmm, S::Count, true),
    family<shift_lanes<uint16_t, K::Right>>("Psrlw", D::Xmm, S::Count, true),
    family<shift_lanes<uint16_t, K::Arithmetic>>("Psraw", D::Xmm, S::Count, true),
    family<shift_lanes<uint32_t, K::Left>>("Pslld", D::Xmm, S::Count, true),
    family<shift_lanes<uint32_t, K::Right>>("Psrld", D::Xmm, S::Count, true),
    family<shift_lanes<uint32_t, K::Arithmetic>>("Psrad", D::Xmm, S::Count, true),
    family<shift_lanes<uint64_t, K::Left>>("Psllq", D::Xmm, S::Count, true),
    family<shift_lanes<uint64_t, K::Right>>("Psrlq", D::Xmm, S::Count, true),
    family<shift_bytes<true>>("Pslldq", D::Xmm, S::Count, true),
    family<shift_bytes<false>>("Psrldq", D::Xmm, S::Count, true),
    family<unpack_low<uint32_t>>("Punpckldq", D::Xmm),
    family<unpack_low<uint32_t>>("Unpcklps", D::Xmm),
    family<unpack_low<uint64_t>>("Punpcklqdq", D::Xmm),
    family<unpack_low<uint64_t>>("Unpcklpd", D::Xmm),
    family<shuffle_singles>("Shufps", D::Xmm),
    family<shuffle_dwords>("Pshufd", D::Any),
    family<shuffle_low_words>("Pshuflw", D::Any),
    family<shuffle_bytes>("Pshufb", D::Xmm),
    family<blend_words>("Pblendw", D::Xmm),
    family<blend_singles_by_xmm0>("Blendvps", D::Xmm),
    family<pack_dwords_to_words>("Packssdw", D::Xmm),
    family<widen<int8_t, int16_t>>("Pmovsxbw", D::Any),
    family<widen<uint8_t, uint16_t>>("Pmovzxbw", D::Any),
    family<widen<int8_t, int32_t>>("Pmovsxbd", D::Any),
    family<widen<uint8_t, uint32_t>>("Pmovzxbd", D::Any),
    family<widen<int8_t, std::int64_t>>("Pmovsxbq", D::Any),
    family<widen<uint8_t, uint64_t>>("Pmovzxbq", D::Any),
    family<widen<int16_t, int32_t>>("Pmovsxwd", D::Any),
    family<widen<uint16_t, uint32_t>>("Pmovzxwd", D::Any),
    family<widen<int16_t, std::int64_t>>("Pmovsxwq", D::Any),
    family<widen<uint16_t, uint64_t>>("Pmovzxwq", D::Any),
    family<widen<int32_t, std::int64_t>>("Pmovsxdq", D::Any),
    family<widen<uint32_t, uint64_t>>("Pmovzxdq", D::Any),
    family<insert_lane<uint8_t>>("Pinsrb", D::Xmm, S::Integer),
    family<insert_lane<uint16_t>>("Pinsrw", D::Xmm, S::Integer),
    family<insert_lane<uint32_t>>("Pinsrd", D::Xmm, S::Integer),
    family<insert_lane<uint64_t>>("Pinsrq", D::Xmm, S::Integer),
    family<extract_lane<uint8_t>>("Pextrb", D::Extract),
    family<extract_lane<uint16_t>>("Pextrw", D::Extract),
    family<extract_lane<uint32_t>>("Pextrd", D::Extract),
    family<extract_lane<uint64_t>>("Pextrq", D::Extract),
    family<byte_mask>("Pmovmskb", D::General),
    family<single_sign_mask>("Movmskps", D::General),
};
// The array size is deduced from the rows, so this catches a row lost or added by accident and has
// to change along with the table. The highest index, 114, fits in a byte below NO_FAMILY.
static_assert(FAMILIES.size() == 115);

// Legacy names whose VEX form (the name with a V in front) runs as the legacy instruction.
constexpr std::array<std::string_view, 105> VEX_FORMS = {
    "Addsd",    "Addss",     "Andnpd",     "Andnps",    "Andpd",     "Andps",     "Cmpsd",    "Cmpss",
    "Comisd",   "Comiss",    "Cvtdq2pd",   "Cvtdq2ps",  "Cvtsd2si",  "Cvtsd2ss",  "Cvtsi2sd", "Cvtsi2ss",
    "Cvtss2sd", "Cvtss2si",  "Cvttpd2dq",  "Cvttps2dq", "Cvttsd2si", "Cvttss2si", "Divsd",    "Divss",
    "Maxsd",    "Maxss",     "Minsd",      "Minss",     "Movmskps",  "Movsd",     "Movss",    "Mulsd",
    "Mulss",    "Orpd",      "Orps",       "Packssdw",  "Paddb",     "Paddd",     "Paddq",    "Paddw",
    "Pand",     "Pandn",     "Pblendw",    "Pcmpeqb",   "Pcmpeqd",   "Pcmpeqq",   "Pcmpeqw",  "Pcmpgtb",
    "Pextrb",   "Pextrd",    "Pextrq",     "Pextrw",    "Pinsrb",    "Pinsrd",    "Pinsrq",   "Pinsrw",
    "Pminuw",   "Pmovmskb",  "Pmovsxbd",   "Pmovsxbq",  "Pmovsxbw",  "Pmovsxdq",  "Pmovsxwd", "Pmovsxwq",
    "Pmovzxbd", "Pmovzxbq",  "Pmovzxbw",   "Pmovzxdq",  "Pmovzxwd",  "Pmovzxwq",  "Pmullw",   "Por",
    "Pshufb",   "Pshufd",    "Pshuflw",    "Pslld",     "Pslldq",    "Psllq",     "Psllw",    "Psrad",
    "Psraw",    "Psrld",     "Psrldq",     "Psrlq",     "Psrlw",     "Psubb",     "Psubd",    "Psubq",
    "Psubw",    "Punpckldq", "Punpcklqdq", "Pxor",      "Roundsd",   "Roundss",   "Shufps",   "Sqrtsd",
    "Sqrtss",   "Subsd",     "Subss",      "Ucomisd",   "Ucomiss",   "Unpcklpd",  "Unpcklps", "Xorpd",
    "Xorps"};

// The vector moves that run as Movaps with two operands, whatever their encoding.
constexpr std::array<std::string_view, 6> WHOLE_MOVES = {"Vmovapd", "Vmovaps", "Vmovupd",
                                                         "Vmovups", "Vmovdqa", "Vmovdqu"};

// Marks a mnemonic without a row. The table has to stay smaller than this value, or a real index
// would read as absent.
constexpr std::uint8_t NO_FAMILY = 0xff;

// A linear search by name, used only while Tables is being built. Null means that no row has the
// name, and the builder skips such an entry.
const Family* find_family(std::string_view name) {
    for (const Family& entry : FAMILIES) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

// Mnemonic number to family, built once from the names; a step never compares a name.
struct Tables {
    std::vector<std::uint8_t> legacy;      // mnemonic -> FAMILIES index, or NO_FAMILY
    std::vector<std::uint8_t> vex;         // V-mnemonic -> FAMILIES index of its legacy name, or NO_FAMILY
    std::vector<std::uint8_t> two_operand; // moves run as a legacy move with two operands in any encoding

    // Works in two passes, because the vectors are indexed by mnemonic number and the highest
    // number is known only after the names have been resolved. The first pass collects pairs; the
    // second sizes the vectors and fills them in.
    Tables() {
        std::vector<std::pair<MnemonicId, std::uint8_t>> legacy_ids, vex_ids, two_operand_ids;
        MnemonicId highest = 0;
        auto add = [&highest](auto& ids, MnemonicId id, const Family* entry) {
            // A name without a mnemonic number is left out here, which also keeps the invalid
            // number from setting the size of the tables.
            if (id == INVALID_MNEMONIC || entry == nullptr) return;
            // The pointer difference is the row number, so `entry` has to point into FAMILIES
            // itself.
            ids.emplace_back(id, static_cast<std::uint8_t>(entry - FAMILIES.data()));
            highest = id > highest ? id : highest;
        };
        for (const Family& entry : FAMILIES)
            add(legacy_ids, mnemonic_id(entry.name), &entry);
        for (std::string_view name : VEX_FORMS) {
            std::string vex_name = "V" + std::string(name);
            // Lowers the first letter of the legacy name, now at position 1: Addsd becomes VAddsd
            // and then Vaddsd. This relies on the names in VEX_FORMS starting with a capital
            // letter.
            vex_name[1] = static_cast<char>(vex_name[1] - 'A' + 'a');
            add(vex_ids, mnemonic_id(vex_name), find_family(name));
        }
        for (std::string_view name : WHOLE_MOVES)
            add(two_operand_ids, mnemonic_id(name), find_family("Movaps"));
        // These two need their own families instead of Movaps, because they move 32 or 64 bits and
        // also accept general registers.
        add(two_operand_ids, mnemonic_id("Vmovd"), find_family("Movd"));
        add(two_operand_ids, mnemonic_id("Vmovq"), find_family("Movq"));
        // One more than the highest number makes that number itself a valid index. All three
        // vectors get the same length, so general_choice can check its index against one of them.
        legacy.assign(highest + 1u, NO_FAMILY);
        vex.assign(highest + 1u, NO_FAMILY);
        two_operand.assign(highest + 1u, NO_FAMILY);
        for (auto [id, index] : legacy_ids)
            legacy[id] = index;
        for (auto [id, index] : vex_ids)
            vex[id] = index;
        for (auto [id, index] : two_operand_ids)
            two_operand[id] = index;
    }
};

// Built on the first call, with the one-time initialisation C++ guarantees for a local static even
// across threads, and constant from then on.
const Tables& tables() {
    static const Tables built;
    return built;
}

// One such operand is enough to reject the whole instruction, whichever position it has and
// whether or not a handler would read it.
bool names_missing_register(const Instruction& instruction) {
    for (unsigned i = 0; i < instruction.operand_count && i < instruction.operands.size(); ++i) {
        const Operand& operand = instruction.operands[i];
        if (operand.kind != OperandKind::Register) continue;
        switch (operand.reg.file) {
        case RegisterFile::Ymm:
        case RegisterFile::Zmm:
        case RegisterFile::Other: // MMX, mask registers: no state of theirs is modelled
            return true;
        case RegisterFile::Xmm:
            // The register file has 16 entries here, so a higher number has no slot to read or
            // write.
            if (operand.reg.index >= 16) return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// Tells a second source from a control byte. Vaddsd xmm1, xmm2, xmm3 qualifies, while Vpshufd
// xmm1, xmm2, 0x1b does not, as its operand 2 is the immediate and its source is operand 1. Vpslld
// xmm1, xmm2, 4 qualifies through packed_shift: the 4 is the source and xmm2 the value to shift.
bool takes_three_operand_rule(const Instruction& instruction, const Family& entry) {
    return instruction.operand_count >= 3 && is_xmm(instruction.operands[0]) &&
           is_xmm(instruction.operands[1]) && (entry.packed_shift || !is_immediate(instruction.operands[2]));
}

bool operands_fit(const Instruction& instruction, const Family& entry, unsigned source_index) {
    // Guards the reads below. The callers pass 1 or 2, so passing this test also proves that
    // operand 0 exists.
    if (source_index >= instruction.operand_count) return false;
    const Operand& dst = instruction.operands[0];
    const Operand& src = instruction.operands[source_index];
    switch (entry.source) {
    case Source::Vector:
        if (!is_xmm(src) && !is_memory(src)) return false;
        break;
    case Source::Integer:
        if (!is_general(src) && !is_memory(src)) return false;
        break;
    case Source::Count:
        if (!is_xmm(src) && !is_memory(src) && !is_immediate(src)) return false;
        break;
    case Source::Any:
        if (!is_xmm(src) && !is_general(src) && !is_memory(src)) return false;
        break;
    }
    switch (entry.destination) {
    case Destination::Xmm:
        return is_xmm(dst);
    case Destination::Any:
        return is_xmm(dst) || is_general(dst) || is_memory(dst);
    case Destination::General:
        return is_general(dst);
    case Destination::Integer:
        // Other general widths, such as 2 bytes, are rejected here so that convert_to_integer has
        // just two cases to handle.
        return is_general(dst) && (operand_width(instruction, 0) == 4 || operand_width(instruction, 0) == 8);
    case Destination::ScalarMove:
        // Neither operand a vector register: the string form of Movsd.
        return (is_xmm(dst) && (is_xmm(src) || is_memory(src))) || (is_memory(dst) && is_xmm(src));
    case Destination::Extract:
        return (is_general(dst) || is_memory(dst)) && is_xmm(src);
    }
    return false;
}

// ---- Specialised forms: the scalar double arithmetic and the scalar moves between registers (and
// to and from 64-bit memory), with the operands fixed at selection time. Each runs the same body as its
// family's general form on the same source.

constexpr std::size_t family_index(std::string_view name) {
    // Runs at compile time to supply the case labels in select_fast_simd, which thus follow the
    // rows when they move. An unknown name gives the table size, a value no row has.
    for (std::size_t i = 0; i < FAMILIES.size(); ++i) {
        if (FAMILIES[i].name == name) return i;
    }
    return FAMILIES.size();
}

// Gives the register number of operand 0, whichever register that is, not XMM0 in particular. The
// mask keeps it within the 16 entries.
std::uint8_t xmm0_of(const Instruction& instruction) {
    return instruction.operands[0].reg.index & 15;
}

// Selection has already proved both operands to be XMM registers, so there is no operand kind to
// test and no read that can fail. The immediate is passed as 0 because the bodies used with this
// form ignore it.
template <Body body> StepVoid xmm_xmm(Machine& machine, const Instruction& instruction) {
    return body(machine, instruction, machine.xmm[instruction.operands[1].reg.index & 15], 1, 0);
}

template <Body body> StepVoid xmm_xmm_xmm(Machine& machine, const Instruction& instruction) {
    // Saved before the copy for the same reason as in three_operand_form: operand 2 may be the
    // destination.
    const Vec128 source = machine.xmm[instruction.operands[2].reg.index & 15];
    machine.xmm[xmm0_of(instruction)] = machine.xmm[instruction.operands[1].reg.index & 15];
    return body(machine, instruction, source, 2, 0);
}

template <Body body> StepVoid xmm_memory64(Machine& machine, const Instruction& instruction) {
    const std::uint64_t value = TRY(load_value<8>(machine, memory_address(machine, instruction)));
    // The zero upper half is never used by the arithmetic bodies, which work on the low lane.
    // Index 1 names the memory operand, so move_scalar sees a load and clears the destination's
    // hi.
    return body(machine, instruction, Vec128{value, 0}, 1, 0);
}

// Serves both Movsd and Movq, whose stores to memory write the same low 64 bits.
StepVoid store_low64(Machine& machine, const Instruction& instruction) {
    return store_value<8>(machine, memory_address(machine, instruction),
                          machine.xmm[instruction.operands[1].reg.index & 15].lo);
}

// Width is in bytes and matches the register size checked by is_general_of. The value is
// zero-extended, so the rest of the XMM register is cleared as in move_low.
template <unsigned Width> StepVoid xmm_from_general(Machine& machine, const Instruction& instruction) {
    machine.xmm[xmm0_of(instruction)] = {read_general<Width>(machine, instruction.operands[1].reg.index), 0};
    return {};
}

template <unsigned Width> StepVoid general_from_xmm(Machine& machine, const Instruction& instruction) {
    write_general<Width>(machine, instruction.operands[0].reg.index,
                         machine.xmm[instruction.operands[1].reg.index & 15].lo);
    return {};
}

// The exact size is required because the chosen handler has its width fixed as a template argument
// and does not look at the operand's size again.
bool is_general_of(const Operand& operand, unsigned width) {
    return operand.kind == OperandKind::Register && operand.reg.file == RegisterFile::General &&
           operand.reg.index < 16 && operand.reg.size == width;
}

// A memory operand that fails any of these tests is not refused; the instruction just keeps its
// family's general handler.
bool is_memory64(const Instruction& instruction, const Operand& operand) {
    return is_memory(operand) && instruction.memory_size == 8 && plain_address(instruction);
}

// The specialised handler of an instruction the general selection gives `entry` (in its three-operand
// form when `three_operand`), or null.
Handler select_fast_simd(const Instruction& instruction, const Family& entry, bool three_operand) {
    // Depends on `entry` being a row of FAMILIES itself, since the row number comes from its
    // address.
    const std::size_t index = static_cast<std::size_t>(&entry - FAMILIES.data());
    const Operand& first = instruction.operands[0];
    const Operand& second = instruction.operands[1];
    if (three_operand) {
        // A memory source in operand 2 goes back to the general form. Null from this function
        // means that no shortcut exists, not that the instruction is rejected.
        if (instruction.operand_count != 3 || !is_xmm(first) || !is_xmm(second) ||
            !is_xmm(instruction.operands[2])) {
            return nullptr;
        }
        switch (index) {
        case family_index("Addsd"):
            return xmm_xmm_xmm<scalar_double<A::Add>>;
        case family_index("Subsd"):
            return xmm_xmm_xmm<scalar_double<A::Subtract>>;
        case family_index("Mulsd"):
            return xmm_xmm_xmm<scalar_double<A::Multiply>>;
        case family_index("Divsd"):
            return xmm_xmm_xmm<scalar_double<A::Divide>>;
        default:
            return nullptr;
        }
    }
    // Operands 0 and 1 were proved present by operands_fit; this test rules out extra ones, which
    // these handlers would not read.
    if (instruction.operand_count != 2) return nullptr;
    const bool from_xmm = is_xmm(first) && is_xmm(second);
    const bool from_memory = is_xmm(first) && is_memory64(instruction, second);
    switch (index) {
    case family_index("Addsd"):
        return from_xmm      ? xmm_xmm<scalar_double<A::Add>>
               : from_memory ? xmm_memory64<scalar_double<A::Add>>
                             : nullptr;
    case family_index("Subsd"):
        return from_xmm      ? xmm_xmm<scalar_double<A::Subtract>>
               : from_memory ? xmm_memory64<scalar_double<A::Subtract>>
                             : nullptr;
    case family_index("Mulsd"):
        return from_xmm      ? xmm_xmm<scalar_double<A::Multiply>>
               : from_memory ? xmm_memory64<scalar_double<A::Multiply>>
                             : nullptr;
    case family_index("Divsd"):
        return from_xmm      ? xmm_xmm<scalar_double<A::Divide>>
               : from_memory ? xmm_memory64<scalar_double<A::Divide>>
                             : nullptr;
    case family_index("Movsd"):
        if (from_xmm) return xmm_xmm<move_scalar<64>>;
        if (from_memory) return xmm_memory64<move_scalar<64>>;
        // Checked last, after the two load and copy shapes: what remains is a store from a
        // register, or null for the general form.
        return is_memory64(instruction, first) && is_xmm(second) ? store_low64 : nullptr;
    // Vmovq arrives here as well, because the tables map it to the same row.
    case family_index("Movq"):
        if (from_xmm) return xmm_xmm<move_low<64>>;
        if (from_memory) return xmm_memory64<move_low<64>>;
        if (is_xmm(first) && is_general_of(second, 8)) return xmm_from_general<8>;
        if (is_general_of(first, 8) && is_xmm(second)) return general_from_xmm<8>;
        return is_memory64(instruction, first) && is_xmm(second) ? store_low64 : nullptr;
    // Only transfers with a 4-byte general register are specialised. Movd with memory, or with a
    // general register of another size, uses the general form.
    case family_index("Movd"):
        if (is_xmm(first) && is_general_of(second, 4)) return xmm_from_general<4>;
        if (is_general_of(first, 4) && is_xmm(second)) return general_from_xmm<4>;
        return nullptr;
    default:
        return nullptr;
    }
}

// The family and form the general selection gives an instruction, or null for a refusal.
const Family* general_choice(const Instruction& instruction, bool& three_operand) {
    // Set before the first return, so the caller's flag has a defined value even on a refusal.
    three_operand = false;
    // Comes before the mnemonic is used as an index, so an invalid instruction never reaches the
    // tables.
    if (instruction.invalid() || names_missing_register(instruction)) return nullptr;
    const Tables& table = tables();
    const MnemonicId id = instruction.mnemonic;
    if (id >= table.legacy.size()) return nullptr;

    const Family* entry = nullptr;
    // Looked up before the encoding is considered, which is what makes these moves independent of
    // it. They must have exactly two operands; a third makes the instruction a refusal.
    if (table.two_operand[id] != NO_FAMILY) {
        if (instruction.operand_count != 2) return nullptr;
        entry = &FAMILIES[table.two_operand[id]];
    } else if (instruction.encoding == Encoding::Vex) {
        if (table.vex[id] == NO_FAMILY) return nullptr;
        entry = &FAMILIES[table.vex[id]];
        three_operand = takes_three_operand_rule(instruction, *entry);
    } else {
        // Other encodings look for a legacy name. A V-name that is not VEX-encoded finds no row
        // here and is refused, unless the two-operand table took it above.
        if (table.legacy[id] == NO_FAMILY) return nullptr;
        entry = &FAMILIES[table.legacy[id]];
    }
    // Checks the operand the chosen form will read as its source: index 2 for Vaddsd xmm1, xmm2,
    // xmm3 and index 1 for Addsd xmm1, xmm2. The bodies depend on this result and do not repeat
    // the checks.
    if (!operands_fit(instruction, *entry, three_operand ? 2 : 1)) return nullptr;
    return entry;
}

} // namespace

// Leaves out the specialised handlers and returns the family's own form, or refuse; the result is
// never null.
Handler select_general_simd_handler(const Instruction& instruction) {
    bool three_operand = false;
    const Family* entry = general_choice(instruction, three_operand);
    if (entry == nullptr) return refuse;
    return three_operand ? entry->three_operand : entry->two_operand;
}

Handler select_simd_handler(const Instruction& instruction) {
    bool three_operand = false;
    const Family* entry = general_choice(instruction, three_operand);
    if (entry == nullptr) return refuse;
    // Tried only after the general selection has accepted the instruction, so a specialised
    // handler cannot let through something the general path refuses.
    if (Handler fast = select_fast_simd(instruction, *entry, three_operand)) return fast;
    return three_operand ? entry->three_operand : entry->two_operand;
}

// Selects anew on each call. Selection depends on the instruction and not on the machine, so a
// caller that runs the same instruction repeatedly can keep the handler from select_simd_handler
// and call it directly.
StepVoid execute_simd(Machine& machine, const Instruction& instruction) {
    return select_simd_handler(instruction)(machine, instruction);
}

} // namespace tessary::native_exec
