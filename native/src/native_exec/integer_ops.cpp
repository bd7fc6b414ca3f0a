#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "native_exec/ops.hpp"

// The integer, conditional, stack and control-flow instructions. Every handler computes the flags it
// changes at once from its own operands; LOCK, REP and REPNE prefixes change nothing (one thread).
namespace tessary::native_exec {

namespace {

constexpr std::uint8_t RAX = 0;
constexpr std::uint8_t RDX = 2;
constexpr std::uint8_t RSP = 4;

constexpr std::uint64_t width_mask(unsigned width) {
    return width >= 8 ? ~0ull : (1ull << (8 * width)) - 1;
}

constexpr unsigned bit_count(unsigned width) {
    return width >= 8 ? 64 : 8 * width;
}

constexpr std::uint8_t sign_bit(std::uint64_t value, unsigned width) {
    return static_cast<std::uint8_t>((value >> (bit_count(width) - 1)) & 1);
}

constexpr std::int64_t sign_extend(std::uint64_t value, unsigned width) {
    unsigned unused = 64 - bit_count(width);
    return static_cast<std::int64_t>(value << unused) >> unused;
}

inline void set_result_flags(Flags& flags, std::uint64_t result, unsigned width) {
    flags.zf = static_cast<std::uint8_t>(result == 0);
    flags.sf = sign_bit(result, width);
    flags.pf = static_cast<std::uint8_t>(!__builtin_parityll(result & 0xff));
}

constexpr Register general(std::uint8_t index, unsigned width) {
    return Register{RegisterFile::General, index, static_cast<std::uint16_t>(width)};
}

StopReason divide_stop(const Instruction& instruction) {
    return StopReason::divide_error(instruction.next() - instruction.length);
}

unsigned width0(const Instruction& instruction) {
    return operand_width(instruction, 0);
}

StepVoid refuse(Machine&, const Instruction& instruction) {
    return std::unexpected(unsupported_stop(instruction));
}

StepVoid push_value(Machine& machine, std::uint64_t value) {
    machine.regs[RSP] -= 8;
    return machine.write_value(machine.regs[RSP], 8, Vec128{value, 0});
}

// Data movement.

StepVoid execute_mov(Machine& m, const Instruction& i) {
    return write_operand(m, i, 0, TRY(read_operand(m, i, 1)));
}

StepVoid execute_movsx(Machine& m, const Instruction& i) {
    std::uint64_t value = TRY(read_operand(m, i, 1));
    return write_operand(m, i, 0, static_cast<std::uint64_t>(sign_extend(value, operand_width(i, 1))));
}

StepVoid execute_lea(Machine& m, const Instruction& i) {
    return write_operand(m, i, 0, effective_address(m, i, false));
}

StepVoid execute_xchg(Machine& m, const Instruction& i) {
    std::uint64_t a = TRY(read_operand(m, i, 0));
    std::uint64_t b = TRY(read_operand(m, i, 1));
    TRY_VOID(write_operand(m, i, 0, b));
    return write_operand(m, i, 1, a);
}

StepVoid execute_cbw(Machine& m, const Instruction&) {
    write_register(m, general(RAX, 2), static_cast<std::uint64_t>(sign_extend(m.regs[RAX], 1)));
    return {};
}

StepVoid execute_cwde(Machine& m, const Instruction&) {
    write_register(m, general(RAX, 4), static_cast<std::uint64_t>(sign_extend(m.regs[RAX], 2)));
    return {};
}

StepVoid execute_cdqe(Machine& m, const Instruction&) {
    m.regs[RAX] = static_cast<std::uint64_t>(sign_extend(m.regs[RAX], 4));
    return {};
}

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
    std::uint64_t carry = WithCarry ? m.flags.cf : 0;
    return write_operand(m, i, 0, add_flags(m, a, b, carry, width0(i)));
}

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

template <Logic Kind, bool Store> StepVoid execute_logic(Machine& m, const Instruction& i) {
    std::uint64_t a = TRY(read_operand(m, i, 0));
    std::uint64_t b = TRY(read_operand(m, i, 1));
    std::uint64_t value = Kind == Logic::And ? (a & b) : Kind == Logic::Or ? (a | b) : (a ^ b);
    std::uint64_t result = logic_flags(m, value, width0(i));
    if constexpr (Store) return write_operand(m, i, 0, result);
    return {};
}

StepVoid execute_not(Machine& m, const Instruction& i) {
    std::uint64_t a = TRY(read_operand(m, i, 0));
    return write_operand(m, i, 0, ~a & width_mask(width0(i)));
}

// Multiply and divide.

// The one-operand forms' double-width result: AX for bytes, else the register pair.
void write_wide_result(Machine& m, unsigned w, std::uint64_t low, std::uint64_t high) {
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
    if (i.operand_count <= 1) {
        std::int64_t source = sign_extend(TRY(read_operand(m, i, 0)) & mask, w);
        __int128 product = static_cast<__int128>(sign_extend(m.regs[RAX] & mask, w)) * source;
        auto bits = static_cast<unsigned __int128>(product);
        std::uint64_t low = static_cast<std::uint64_t>(bits) & mask;
        std::uint64_t high = static_cast<std::uint64_t>(bits >> bit_count(w)) & mask;
        write_wide_result(m, w, low, high);
        m.flags.cf = m.flags.of = static_cast<std::uint8_t>(product != sign_extend(low, w));
        return {};
    }
    unsigned first = i.operand_count >= 3 ? 1 : 0;
    std::uint64_t a = TRY(read_operand(m, i, first));
    std::uint64_t b = TRY(read_operand(m, i, first + 1));
    __int128 product = static_cast<__int128>(sign_extend(a & mask, w)) * sign_extend(b & mask, w);
    std::uint64_t result = static_cast<std::uint64_t>(static_cast<unsigned __int128>(product)) & mask;
    m.flags.cf = m.flags.of = static_cast<std::uint8_t>(product != sign_extend(result, w));
    set_result_flags(m.flags, result, w);
    return write_operand(m, i, 0, result);
}

template <bool Signed> StepVoid execute_div(Machine& m, const Instruction& i) {
    unsigned w = width0(i);
    std::uint64_t mask = width_mask(w);
    std::uint64_t divisor = TRY(read_operand(m, i, 0)) & mask;
    if (divisor == 0) return std::unexpected(divide_stop(i));
    unsigned bits = bit_count(w);
    unsigned __int128 dividend =
        w == 1 ? (m.regs[RAX] & 0xffff)
               : (static_cast<unsigned __int128>(m.regs[RDX] & mask) << bits) | (m.regs[RAX] & mask);
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    if constexpr (Signed) {
        // The dividend is 2w bytes wide: shift its sign bit to bit 127 and back.
        unsigned unused = 128 - 2 * bits;
        __int128 signed_dividend = static_cast<__int128>(dividend << unused) >> unused;
        __int128 signed_divisor = sign_extend(divisor, w);
        constexpr __int128 smallest = static_cast<__int128>(static_cast<unsigned __int128>(1) << 127);
        if (signed_dividend == smallest && signed_divisor == -1) return std::unexpected(divide_stop(i));
        __int128 q = signed_dividend / signed_divisor;
        __int128 limit = static_cast<__int128>(1) << (bits - 1);
        if (q < -limit || q > limit - 1) return std::unexpected(divide_stop(i));
        __int128 r = signed_dividend - q * signed_divisor;
        quotient = static_cast<std::uint64_t>(static_cast<unsigned __int128>(q));
        remainder = static_cast<std::uint64_t>(static_cast<unsigned __int128>(r));
    } else {
        unsigned __int128 q = dividend / divisor;
        if (q > mask) return std::unexpected(divide_stop(i));
        quotient = static_cast<std::uint64_t>(q);
        remainder = static_cast<std::uint64_t>(dividend - q * divisor);
    }
    write_wide_result(m, w, quotient & mask, remainder & mask);
    return {};
}

// Shifts and rotates.

enum class Shift { Left, Right, Arithmetic, RotateLeft, RotateRight };

template <Shift Kind> StepVoid execute_shift(Machine& m, const Instruction& i) {
    unsigned w = width0(i);
    std::uint64_t count = i.operand_count >= 2 ? TRY(read_operand(m, i, 1)) : 1;
    count &= w == 8 ? 0x3f : 0x1f;
    if (count == 0) return {};
    std::uint64_t mask = width_mask(w);
    std::uint64_t value = TRY(read_operand(m, i, 0)) & mask;
    unsigned bits = bit_count(w);
    auto c = static_cast<unsigned>(count);
    std::uint64_t result = 0;
    Flags& f = m.flags;
    if constexpr (Kind == Shift::Left) {
        result = (c >= 64 ? 0 : value << c) & mask;
        f.cf = static_cast<std::uint8_t>(c <= bits ? (value >> (bits - c)) & 1 : 0);
        set_result_flags(f, result, w);
        f.of = static_cast<std::uint8_t>(f.sf ^ f.cf);
    } else if constexpr (Kind == Shift::Right) {
        result = value >> c;
        f.cf = static_cast<std::uint8_t>((value >> (c - 1)) & 1);
        f.of = sign_bit(value, w);
        set_result_flags(f, result, w);
    } else if constexpr (Kind == Shift::Arithmetic) {
        std::int64_t extended = sign_extend(value, w);
        result = static_cast<std::uint64_t>(extended >> c) & mask;
        f.cf = static_cast<std::uint8_t>((extended >> (c - 1)) & 1);
        f.of = 0;
        set_result_flags(f, result, w);
    } else {
        unsigned turn = c % bits;
        std::uint64_t left = Kind == Shift::RotateLeft ? turn : (bits - turn) % bits;
        result = turn == 0 ? value : ((value << left) | (value >> (bits - left))) & mask;
        std::uint8_t top = sign_bit(result, w);
        if constexpr (Kind == Shift::RotateLeft) {
            f.cf = static_cast<std::uint8_t>(result & 1);
            f.of = static_cast<std::uint8_t>(f.cf ^ top);
        } else {
            f.cf = top;
            f.of = static_cast<std::uint8_t>(top ^ ((result >> (bits - 2)) & 1));
        }
    }
    return write_operand(m, i, 0, result);
}

// Bit operations.

enum class BitChange { None, Set, Reset, Complement };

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
        std::uint64_t address = effective_address(m, i, true) + static_cast<std::uint64_t>(offset >> 3);
        std::uint8_t byte = TRY(m.read_u8(address));
        auto bit = static_cast<unsigned>(offset & 7);
        m.flags.cf = static_cast<std::uint8_t>((byte >> bit) & 1);
        auto changed = static_cast<std::uint8_t>(changed_bit(byte, bit, Change));
        if (changed != byte) return m.write_memory(address, std::span<const std::uint8_t>(&changed, 1));
        return {};
    }
    unsigned w = width0(i);
    std::uint64_t value = TRY(read_operand(m, i, 0));
    auto bit = static_cast<unsigned>(TRY(read_operand(m, i, 1)) % bit_count(w));
    m.flags.cf = static_cast<std::uint8_t>((value >> bit) & 1);
    if constexpr (Change != BitChange::None) return write_operand(m, i, 0, changed_bit(value, bit, Change));
    return {};
}

template <bool Forward> StepVoid execute_bit_scan(Machine& m, const Instruction& i) {
    unsigned w = width0(i);
    std::uint64_t source = TRY(read_operand(m, i, 1)) & width_mask(w);
    if (source == 0) {
        m.flags.zf = 1;
        return {};
    }
    m.flags.zf = 0;
    return write_operand(m, i, 0, Forward ? std::countr_zero(source) : 63 - std::countl_zero(source));
}

template <bool Trailing> StepVoid execute_zero_count(Machine& m, const Instruction& i) {
    unsigned w = width0(i);
    unsigned bits = bit_count(w);
    std::uint64_t source = TRY(read_operand(m, i, 1)) & width_mask(w);
    unsigned result = source == 0 ? bits
                      : Trailing  ? static_cast<unsigned>(std::countr_zero(source))
                                  : static_cast<unsigned>(std::countl_zero(source)) - (64 - bits);
    m.flags.cf = static_cast<std::uint8_t>(source == 0);
    m.flags.zf = static_cast<std::uint8_t>(result == 0);
    return write_operand(m, i, 0, result);
}

StepVoid execute_popcnt(Machine& m, const Instruction& i) {
    std::uint64_t source = TRY(read_operand(m, i, 1));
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
    return write_operand(m, i, 0, TRY(read_operand(m, i, source)));
}

StepVoid execute_jcc(Machine& m, const Instruction& i) {
    if (condition_holds(m, i.condition)) m.rip = TRY(branch_target(m, i));
    return {};
}

// Stack and control flow.

StepVoid execute_jmp(Machine& m, const Instruction& i) {
    m.rip = TRY(branch_target(m, i));
    return {};
}

StepVoid execute_call(Machine& m, const Instruction& i) {
    std::uint64_t target = TRY(branch_target(m, i));
    TRY_VOID(push_value(m, m.rip));
    m.rip = target;
    return {};
}

StepVoid execute_ret(Machine& m, const Instruction& i) {
    std::uint64_t target = TRY(m.pop_return());
    if (i.operand_count >= 1) m.regs[RSP] += TRY(read_operand(m, i, 0));
    m.rip = target;
    return {};
}

StepVoid execute_push(Machine& m, const Instruction& i) {
    return push_value(m, TRY(read_operand(m, i, 0)));
}

StepVoid execute_pop(Machine& m, const Instruction& i) {
    std::uint64_t value = TRY(m.pop_return());
    return write_operand(m, i, 0, value);
}

// The handler tables, indexed by mnemonic number, built once on first use.

using Entry = std::pair<std::string_view, Handler>;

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

Handler find(const std::vector<Handler>& table, MnemonicId id) {
    return id < table.size() ? table[id] : nullptr;
}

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

} // namespace

Handler select_handler(const Instruction& instruction) {
    if (Handler handler = find(integer_table(), instruction.mnemonic)) return handler;
    if (instruction.condition != Condition::None) {
        if (Handler handler = find(conditional_table(), instruction.mnemonic)) return handler;
    }
    if (Handler handler = find(control_table(), instruction.mnemonic)) return handler;
    return select_simd_handler(instruction);
}

StepVoid execute_instruction(Machine& machine, const Instruction& instruction) {
    return select_handler(instruction)(machine, instruction);
}

} // namespace tessary::native_exec
