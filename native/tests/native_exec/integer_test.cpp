/*
 * Checks the interpreter's integer instructions in two ways. CrossCheck runs an assembled routine
 * natively and on a Machine with the same inputs, then compares the parts of the two result
 * records that a test names. Cases sets registers, flags and memory by hand and compares with
 * written-out results, which reaches what the first way cannot: flags the processor leaves
 * undefined, divides that would trap, faults, and writes that must not happen. Its tests fill in
 * the machine first, start a label through run, and then inspect the same machine. Both fixtures
 * place their routine in memory_, from which the machines read through pages_.
 */
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assembled_routines.hpp"
#include "flag_bits.hpp"
#include "native_code.hpp"
#include "native_exec/ops.hpp"
#include "plausible_read.hpp"

namespace tessary::native_exec::integer_test {
namespace {

// Base of the two pages that Cases maps. The byte at DATA + i holds i mod 256, so an expected load
// follows from its address: the dword at DATA + 0x10 is 0x13121110.
constexpr std::uint64_t DATA = 0x10000;
constexpr std::uint64_t ALL_ONES = ~0ull;
constexpr std::array<unsigned, 4> WIDTHS = {1, 2, 4, 8};

// Takes a width in bytes, so 2 gives (1 << 16) - 1 = 0xffff. Width 8 has its own branch because
// shifting a 64-bit value by 64 is undefined in C++.
constexpr std::uint64_t mask_of(unsigned width) {
    return width >= 8 ? ALL_ONES : (1ull << (8 * width)) - 1;
}

// What a routine of integer_flags leaves in its record.
struct Record {
    // The layout is a contract with the assembled routines, which get only a pointer to the
    // record: rax at offset 0, the flag bytes at 8 to 12, rdx at 16, memory at 32, tail at 48. AF
    // has no field, so CrossCheck cannot compare it; Cases does that through machine.flags.
    std::uint64_t rax = 0;
    std::uint8_t cf = 0, pf = 0, zf = 0, sf = 0, of = 0;
    std::uint8_t unused[3] = {};
    std::uint64_t rdx = 0;
    std::uint64_t unused2 = 0;
    std::array<std::uint8_t, 16> memory{};
    std::array<std::uint8_t, 16> tail{};
};
// Guards the total size against stray padding or a new field. It does not notice two fields of
// equal size changing places, so a reorder has to be matched against the assembly by hand.
static_assert(sizeof(Record) == 64);

// Which parts of a record the processor defines for an instruction.
enum Part : unsigned {
    // Each part is one bit, so a test joins those it wants with | and describe tests them with &.
    RAX = 1,
    RDX = 2,
    CF = 4,
    PF = 8,
    ZF = 16,
    SF = 32,
    OF = 64,
    MEMORY = 128,
    STATUS = CF | PF | ZF | SF | OF,
};

// Comparing two of these strings compares just the chosen parts, and a failed check prints their
// values on both sides. Whatever is not written here, such as tail, takes no part in a comparison.
std::string describe(const Record& r, unsigned parts) {
    std::string text;
    auto add = [&](Part part, const std::string& field) {
        if (parts & part) text += field + " ";
    };
    add(RAX, "rax=" + std::to_string(r.rax));
    add(RDX, "rdx=" + std::to_string(r.rdx));
    add(CF, "cf=" + std::to_string(r.cf));
    add(PF, "pf=" + std::to_string(r.pf));
    add(ZF, "zf=" + std::to_string(r.zf));
    add(SF, "sf=" + std::to_string(r.sf));
    add(OF, "of=" + std::to_string(r.of));
    if (parts & MEMORY) {
        for (std::uint8_t byte : r.memory)
            text += std::to_string(byte) + ",";
    }
    return text;
}

// The routines of integer_flags, run on a fresh machine each and, for the same inputs, on the processor.
class CrossCheck : public ::testing::Test {
protected:
    static const testkit::AssembledRoutine& routine() { return testkit::assembled_routine("integer_flags"); }

    // The function-local static is built on the first call and then shared by the tests, so the
    // native copy is set up once and not for each of the many calls.
    static const testkit::NativeCode& native() {
        static const testkit::NativeCode code(routine());
        return code;
    }

    // The body runs after the members are built, so the routine's bytes go into memory_ when
    // pages_ already exists, but before a test body creates its first machine.
    CrossCheck() { testkit::place(memory_, routine()); }

    // The record's own address travels as the fourth argument. Record starts out zeroed here and
    // in the interpreted run, so a field the routine leaves alone compares equal.
    Record run_native(std::string_view label, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        Record record;
        native().call(routine().symbol(label), a, b, c, reinterpret_cast<std::uint64_t>(&record));
        return record;
    }

    Record run_interpreted(std::string_view label, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        // A new machine for each call keeps registers, flags and written memory of one input from
        // reaching the next.
        Machine machine(pages_, 0, 0);
        // The interpreted routine addresses the machine's memory, not the host's, so its record
        // needs room there; *out is an address that means something only to this machine.
        auto out = machine.alloc_scratch(sizeof(Record));
        EXPECT_TRUE(out.has_value());
        NoHooks hooks;
        std::array<std::uint64_t, 4> arguments = {a, b, c, *out};
        auto result = machine.call(routine().symbol(label), arguments, hooks);
        EXPECT_TRUE(result.has_value()) << label << ": " << (result ? "" : result.error().to_string());
        Record record;
        std::array<std::uint8_t, sizeof(Record)> bytes{};
        EXPECT_TRUE(machine.read_memory(*out, bytes).has_value());
        // The machine hands back plain bytes. Copying them over the struct gives the same field
        // layout that the native routine wrote directly.
        std::memcpy(&record, bytes.data(), sizeof(Record));
        return record;
    }

    // Runs both ways and compares the parts named; gives the interpreted record.
    Record compare(std::string_view label, std::uint64_t a, std::uint64_t b, std::uint64_t c, unsigned parts,
                   std::uint64_t rax_mask = ALL_ONES) {
        Record expected = run_native(label, a, b, c);
        Record actual = run_interpreted(label, a, b, c);
        // Both sides get the same mask, and the returned record keeps it, so a caller checking rax
        // afterwards sees only the bits that were compared.
        expected.rax &= rax_mask;
        actual.rax &= rax_mask;
        EXPECT_EQ(describe(actual, parts), describe(expected, parts))
            << label << " a=" << std::hex << a << " b=" << b << " c=" << c;
        return actual;
    }

    // Must stay declared before pages_: members are initialised in declaration order, and the
    // initialiser of pages_ uses memory_.
    testkit::SegmentMemory memory_;
    // The two addresses bound the routine's bytes, from its first byte to one past its last.
    // Control that leaves this range ends the run, which the stack tests of Cases rely on.
    PageSource pages_{memory_, routine().address, routine().address + routine().bytes.size()};
};

// Most rows sit on the edge of some width. As bytes, 0x7f + 1 overflows signed, 0xff + 1 wraps to
// 0 with a carry, and 0x80 + 0x80 does both; at wider widths the same rows are plain sums that
// must set neither flag.
const std::uint64_t PAIRS[][2] = {
    {0, 0},
    {1, 2},
    {0x7f, 1},
    {0xff, 1},
    {0x80, 0x80},
    {0x7fff, 1},
    {0x8000, 0xffff},
    {0x7fffffff, 1},
    {0xffffffff, 1},
    {0x80000000, 0x7fffffff},
    {0x7fffffffffffffff, 1},
    {ALL_ONES, ALL_ONES},
    {0x8000000000000000, 0x8000000000000000},
    {0x123456789abcdef0, 0xfedcba9876543210},
    {0x0f0f0f0f0f0f0f0f, 0x0f0f0f0f0f0f0f10},
};

TEST_F(CrossCheck, ArithmeticAndLogicAtEveryWidth) {
    const char* operations[] = {"add", "adc", "sub",  "sbb",  "cmp", "and",
                                "or",  "xor", "test", "xadd", "xchg"};
    for (const char* operation : operations) {
        for (unsigned width : WIDTHS) {
            // Builds names such as add8 or xchg64, so the assembly needs a label for every
            // operation here at all four widths.
            std::string label = operation + std::to_string(8 * width);
            for (const auto& pair : PAIRS) {
                // The incoming carry changes the result of adc and sbb. For the others it must
                // make no difference to RAX, and running both values shows that the flags they do
                // set owe nothing to it.
                for (std::uint64_t carry : {0, 1}) {
                    // xchg changes no flag; the carry set before shows that.
                    compare(label, pair[0], pair[1], carry,
                            RAX | RDX | (label.starts_with("xchg") ? CF : STATUS));
                }
            }
        }
    }
}

TEST_F(CrossCheck, UnaryArithmeticAtEveryWidth) {
    const std::uint64_t values[] = {0,
                                    1,
                                    0x7f,
                                    0x80,
                                    0xff,
                                    0x7fff,
                                    0x8000,
                                    0xffff,
                                    0x7fffffff,
                                    0x80000000,
                                    0xffffffff,
                                    ALL_ONES,
                                    0x8000000000000000};
    for (const char* operation : {"inc", "dec", "neg", "not"}) {
        for (unsigned width : WIDTHS) {
            std::string label = operation + std::to_string(8 * width);
            for (std::uint64_t value : values) {
                // inc and dec keep CF while neg computes it from its operand. Only with both
                // incoming carries can a kept flag be told from one that happens to match.
                for (std::uint64_t carry : {0, 1}) {
                    // not changes no flag; the carry set before shows that.
                    compare(label, value, 0, carry, RAX | (std::string(operation) == "not" ? CF : STATUS));
                }
            }
        }
    }
}

TEST_F(CrossCheck, ShiftsAndRotatesByEveryKindOfCount) {
    const std::uint64_t values[] = {0x81, 0x8001, 0x80000001, 0x8000000000000001, 0x5a, 0x12345678abcdef01,
                                    0};
    // The counts lie on both sides of each width and of the masking limits 32 and 64, so they
    // cover shifting by less than, exactly and more than the operand's size.
    const std::uint64_t counts[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65};
    for (const char* operation : {"shl", "shr", "sar", "rol", "ror"}) {
        // The first letter tells rol and ror from shl, shr and sar; an operation added to the list
        // has to fit that test.
        bool rotate = operation[0] == 'r';
        for (unsigned width : WIDTHS) {
            std::string label = operation + std::to_string(8 * width);
            unsigned bits = 8 * width;
            for (std::uint64_t value : values) {
                for (std::uint64_t count : counts) {
                    for (std::uint64_t carry : {0, 1}) {
                        // The processor uses the low 5 bits of the count, or 6 for a 64-bit
                        // operand. A count of 33 therefore shifts a dword by 1 but a qword by 33,
                        // and 64 shifts nothing at any width.
                        std::uint64_t masked = count & (width == 8 ? 0x3f : 0x1f);
                        if (masked == 0) {
                            // Nothing happens; the processor still clears a 32-bit register's upper half.
                            Record r = compare(label, value, count, carry, RAX | CF, mask_of(width));
                            // Besides agreeing with the processor, the interpreted value must
                            // equal the input, so a mistake shared by both routines' set-up would
                            // not go unseen.
                            EXPECT_EQ(r.rax, value & mask_of(width));
                            continue;
                        }
                        // Flags join the comparison only where their value is defined. For a byte
                        // shifted by 9, shl compares RAX, ZF, SF and PF but not CF, while rol
                        // compares RAX and CF.
                        unsigned parts = RAX;
                        // Past the width the processor leaves the shifts' carry undefined.
                        if (rotate || masked < bits || std::string(operation) == "sar") parts |= CF;
                        // Rotates do not set these three from their result, so there is no
                        // computed value to compare.
                        if (!rotate) parts |= ZF | SF | PF;
                        // OF is defined for a one-bit shift or rotate only, judged by the masked
                        // count: 65 also qualifies at every width.
                        if (masked == 1) parts |= OF;
                        compare(label, value, count, carry, parts);
                    }
                }
            }
        }
    }
}

TEST_F(CrossCheck, MultiplyAndDivideOneOperandForms) {
    const std::uint64_t triples[][3] = {
        // rax, source, rdx
        {0xffffffffffffffff, 2, 0},
        {0x0105, 2, 0},
        {0x7f, 0x7f, 0},
        {0x80, 0xff, 0},
        {0x123456789abcdef0, 0xfedcba9876543210, 0},
        {0x8000000000000000, ALL_ONES, 0},
        {0xfff0, 7, 3},
        {0x80000000, 0xfffffffd, 0xffffffff},
        {0xfffffffffffffffb, 3, ALL_ONES},
        {1, 0x8000000000000000, 0},
    };
    for (unsigned width : WIDTHS) {
        std::uint64_t mask = mask_of(width);
        unsigned bits = 8 * width;
        for (const auto& t : triples) {
            SCOPED_TRACE(width);
            // Multiplication defines CF and OF, which tell whether the upper half of the product
            // matters, and leaves ZF, SF and PF undefined, so those stay out.
            compare("mul" + std::to_string(bits), t[0], t[1], t[2], RAX | RDX | CF | OF);
            compare("imul" + std::to_string(bits), t[0], t[1], t[2], RAX | RDX | CF | OF);
            // Division runs natively only where it cannot trap.
            unsigned __int128 dividend =
                width == 1 ? (t[0] & 0xffff) : ((unsigned __int128)(t[2] & mask) << bits) | (t[0] & mask);
            // A byte divide takes its dividend from AX alone; the wider ones join rdx and rax. The
            // row {0xfff0, 7, 3} at 16 bits thus divides 0x3fff0 by 7.
            std::uint64_t divisor = t[1] & mask;
            // A quotient too wide for the operand traps like a zero divisor, and natively that
            // would end the whole test program. 0x3fff0 / 7 is 37446, which fits 16 bits, so div16
            // runs for that row.
            if (divisor != 0 && dividend / divisor <= mask) {
                compare("div" + std::to_string(bits), t[0], t[1], t[2], RAX | RDX);
            }
            // Sign-extends the low n bits: they are moved to the top of the 128-bit value and
            // shifted back arithmetically, so 0xfd with n = 8 becomes -3. n must lie between 1 and
            // 128 to keep the shift count in range; the calls here pass 8 to 128.
            auto sign = [](unsigned __int128 v, unsigned n) {
                return static_cast<__int128>(v << (128 - n)) >> (128 - n);
            };
            __int128 signed_dividend = sign(dividend, 2 * bits);
            __int128 signed_divisor = sign(divisor, bits);
            if (signed_divisor != 0) {
                __int128 quotient = signed_dividend / signed_divisor;
                // A signed quotient must lie from -limit to limit - 1. At 16 bits limit is 32768,
                // so the quotient 37446 that div16 accepts makes idiv16 skip the row. At 64 bits,
                // 2^63 / -1 = -2^63 lands exactly on the lower bound and runs.
                __int128 limit = static_cast<__int128>(1) << (bits - 1);
                if (quotient >= -limit && quotient < limit) {
                    compare("idiv" + std::to_string(bits), t[0], t[1], t[2], RAX | RDX);
                }
            }
        }
    }
}

TEST_F(CrossCheck, TwoAndThreeOperandMultiply) {
    // These forms have no 8-bit encoding, so the labels start at 16 bits. As with the one-operand
    // form, only CF and OF are defined afterwards.
    for (const char* label : {"imul2_16", "imul2_32", "imul2_64", "imul3_16", "imul3_32", "imul3_64"}) {
        for (const auto& pair : PAIRS)
            compare(label, pair[0], pair[1], 0, RAX | CF | OF);
        compare(label, 0, 0x40000000, 0, RAX | CF | OF);
    }
}

TEST_F(CrossCheck, BitTestsOnRegistersAndMemory) {
    const std::uint64_t values[] = {0, 0x8000000000000001, 0x123456789abcdef0, ALL_ONES};
    // With a register operand the offset is taken modulo the operand's width: 100 tests bit 4 of a
    // word or dword and bit 36 of a qword, and -1 tests the top bit.
    const std::int64_t register_offsets[] = {0, 5, 15, 16, 31, 32, 63, 64, 100, -1};
    for (const char* label : {"bt32", "bts32", "btr64", "btc16"}) {
        for (std::uint64_t value : values) {
            for (std::int64_t offset : register_offsets) {
                compare(label, value, static_cast<std::uint64_t>(offset), 0, RAX | CF);
            }
        }
    }
    // The memory operand is the second copy of a; negative offsets reach the first.
    const std::int64_t memory_offsets[] = {0, 5, 31, 32, 63, -1, -8, -9, -33, -64};
    for (const char* label : {"bt_memory32", "bts_memory32", "btr_memory64", "btc_memory16"}) {
        for (std::uint64_t value : values) {
            // With a memory operand the offset is not reduced but walks away from the operand: -33
            // is bit 7 of the byte 5 below it. Staying within -64 to 63 keeps every access inside
            // the 16 bytes that the record returns.
            for (std::int64_t offset : memory_offsets) {
                compare(label, value, static_cast<std::uint64_t>(offset), 0, RAX | CF | MEMORY);
            }
        }
    }
}

TEST_F(CrossCheck, BitScansAndCounts) {
    const std::uint64_t sources[] = {
        1, 0x80, 0x8000, 0x80000000, 0x8000000000000000, 0x00f0000000000f00, ALL_ONES, 0};
    for (std::uint64_t source : sources) {
        // bsf32 looks at the low half only, so 0x8000000000000000 is a zero source for it but not
        // for bsr64. The mask below makes that distinction.
        for (const char* label : {"bsf32", "bsr64"}) {
            // A zero source leaves the destination alone here, which the processor does not promise.
            compare(label, 0x5555555555555555, source, 0,
                    (source & (std::string(label) == "bsf32" ? 0xffffffff : ALL_ONES)) ? RAX | ZF : ZF);
        }
        // Unlike the scans above, these define a zero source: the result is the operand's width
        // and CF is set, so RAX is compared for all sources.
        for (const char* label : {"tzcnt32", "lzcnt16", "lzcnt64"})
            compare(label, ALL_ONES, source, 0, RAX | CF | ZF);
        // popcnt clears every status flag except ZF, which it sets for a zero source. Passing a
        // carry of 1 shows that CF really is cleared.
        compare("popcnt32", ALL_ONES, source, 1, RAX | STATUS);
    }
}

TEST_F(CrossCheck, Extensions) {
    // The values lie around the sign bits of byte, word and dword. The last one has set bits above
    // bit 31, which movsxd must replace by copies of bit 31.
    for (std::uint64_t value :
         {0ull, 0x7full, 0x80ull, 0x7fffull, 0x8000ull, 0x80000000ull, 0x12345678ffffffffull}) {
        for (const char* label : {"movzx_byte", "movsx_byte", "movsx_word", "movsxd"}) {
            compare(label, ALL_ONES, value, 0, RAX);
        }
    }
}

TEST_F(CrossCheck, EveryConditionOfSetMoveAndJump) {
    const char* conditions[] = {"o", "no", "b", "ae", "e", "ne", "be", "a",
                                "s", "ns", "p", "np", "l", "ge", "le", "g"};
    // Pairs whose comparison sets each flag both ways.
    const std::uint64_t pairs[][2] = {
        {1, 1},        {1, 2}, {2, 1}, {0x8000000000000000, 1}, {1, 0x8000000000000000},
        {ALL_ONES, 1}, {3, 0}, {0, 3},
    };
    for (const char* condition : conditions) {
        for (const auto& pair : pairs) {
            // Setting, moving and jumping on a condition read the flags and change none, so all
            // five recorded flags are compared along with the result.
            compare(std::string("set") + condition, pair[0], pair[1], ALL_ONES, RAX | STATUS);
            compare(std::string("cmov") + condition, pair[0], pair[1], ALL_ONES, RAX | STATUS);
            compare(std::string("j") + condition, pair[0], pair[1], 0, RAX | STATUS);
        }
    }
}

TEST_F(CrossCheck, PushOfRspAndReturnDroppingBytes) {
    // The native and interpreted stacks lie at different addresses, so these routines have to
    // leave a value that does not depend on RSP. Requiring 0 rules out both runs agreeing on a
    // wrong one.
    EXPECT_EQ(compare("push_rsp", 0, 0, 0, RAX).rax, 0u);
    EXPECT_EQ(compare("return_dropping", 0, 0, 0, RAX).rax, 0u);
}

// Single instructions of integer_cases on registers, flags and memory a case sets, with what the
// interpreter defines where the processor leaves things undefined.
class Cases : public ::testing::Test {
protected:
    static const testkit::AssembledRoutine& routine() { return testkit::assembled_routine("integer_cases"); }

    Cases() {
        testkit::place(memory_, routine());
        // Two pages, so that RBX can point at the start of the second and a negative offset reach
        // into the first.
        reader::Bytes data(2 * PAGE_SIZE, 0);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i);
        memory_.map(DATA, data);
    }

    // Runs a label on `machine` with rcx, rdx set as arguments; registers other than those the case sets
    // keep the machine's values.
    Step<std::uint64_t> run(Machine& machine, std::string_view label, std::uint64_t rcx = 0,
                            std::uint64_t rdx = 0) {
        // rcx and rdx are passed on every call, as 0 when omitted, so setting regs[1] or regs[2]
        // beforehand has no effect. The machine is the caller's, so registers, flags and memory
        // carry over from one run to the next.
        NoHooks hooks;
        std::array<std::uint64_t, 2> arguments = {rcx, rdx};
        return machine.call(routine().symbol(label), arguments, hooks);
    }

    // Reads through the machine, so it sees what a run has written on top of the mapped data. A
    // failed read marks the test as failed and yields 0, and the test goes on.
    std::uint64_t u64(Machine& machine, std::uint64_t address) {
        auto value = machine.read_u64(address);
        EXPECT_TRUE(value.has_value());
        return value.value_or(0);
    }

    testkit::SegmentMemory memory_;
    PageSource pages_{memory_, routine().address, routine().address + routine().bytes.size()};
};

using testing::FlagBits;
using testing::flags_of;

struct RegisterCase {
    const char* label;
    // rax is put into the machine directly, while rcx and rdx travel as arguments. rcx has no
    // expected value after the run.
    std::uint64_t rax, rcx, rdx;
    FlagBits flags_before;
    std::uint64_t rax_after, rdx_after;
    std::optional<FlagBits> flags_after; // nothing: unchanged
};

TEST_F(Cases, RegisterEdgeCases) {
    // Neighbouring flags differ, so an instruction that wrongly cleared or set all of them would
    // be noticed.
    const FlagBits mixed{1, 0, 1, 0, 1, 0};
    // Where the processor leaves a flag undefined, the rows expect the interpreter to keep the old
    // value. In imul_cl, 0xff * 0xff is -1 * -1 = 1, which fits a byte: CF and OF become 0 and the
    // other four stay as in mixed. Shifts past the width still track the last bit out: 0x01
    // shifted left by 8 in AL sets CF, by 9 clears it. A byte divide packs both results into AX:
    // 0x0105 / 2 is 0x82 remainder 1, hence 0x0182.
    const RegisterCase cases[] = {
        // label, rax, rcx, rdx, flags before, rax after, rdx after, flags after (cf pf af zf sf of)
        {"shl_eax_0", 0xffffffff00000001, 0, 0, mixed, 0xffffffff00000001, 0, std::nullopt},
        {"shl_eax_cl", 0xffffffff00000001, 32, 0, mixed, 0xffffffff00000001, 0, std::nullopt},
        {"shl_rax_cl", 0x1234, 64, 0, mixed, 0x1234, 0, std::nullopt},
        {"shl_al_cl", 0x01, 8, 0, mixed, 0, 0, FlagBits{1, 1, 1, 1, 0, 1}},
        {"shl_al_cl", 0x01, 9, 0, mixed, 0, 0, FlagBits{0, 1, 1, 1, 0, 0}},
        {"shl_eax_cl", 0xffffffff00000003, 1, 0, mixed, 6, 0, FlagBits{0, 1, 1, 0, 0, 0}},
        {"rol_al_cl", 0x81, 8, 0, mixed, 0x81, 0, FlagBits{1, 0, 1, 0, 1, 0}},
        {"ror_al_cl", 0x81, 8, 0, mixed, 0x81, 0, FlagBits{1, 0, 1, 0, 1, 1}},
        {"rol_al_cl", 0x81, 16, 0, mixed, 0x81, 0, FlagBits{1, 0, 1, 0, 1, 0}},
        {"sar_eax_cl", 0x80000000, 31, 0, mixed, 0xffffffff, 0, FlagBits{0, 1, 1, 0, 1, 0}},
        {"shr_eax_1", 0x80000001, 0, 0, mixed, 0x40000000, 0, FlagBits{1, 1, 1, 0, 0, 1}},
        {"div_cl", 0x0105, 2, 0, mixed, 0x0182, 0, std::nullopt},
        {"div_ecx", 0xffffffff00000007, 2, 0xffffffff00000000, mixed, 3, 1, std::nullopt},
        {"idiv_ecx", 0xfffffff9, 2, 0xffffffff, mixed, 0xfffffffd, 0xffffffff, std::nullopt},
        {"idiv_cl", 0xfff9, 2, 0, mixed, 0xfffd, 0, std::nullopt},
        {"mul_ecx", 0xffffffffffffffff, 2, 0xffffffffffffffff, mixed, 0xfffffffe, 1,
         FlagBits{1, 0, 1, 0, 1, 1}},
        {"mul_cl", 0xff, 0xff, 0, FlagBits{0, 1, 0, 1, 0, 0}, 0xfe01, 0, FlagBits{1, 1, 0, 1, 0, 1}},
        {"imul_cl", 0xff, 0xff, 0, mixed, 0x0001, 0, FlagBits{0, 0, 1, 0, 1, 0}},
        {"imul_rcx", 0x8000000000000000, ALL_ONES, 0, mixed, 0x8000000000000000, 0,
         FlagBits{1, 0, 1, 0, 1, 1}},
        {"imul_eax_ecx", 0x10000, 0x10000, 0, mixed, 0, 0, FlagBits{1, 1, 1, 1, 0, 1}},
        {"imul_eax_ecx_3", 0xffffffffffffffff, 0x40000000, 0, mixed, 0xc0000000, 0,
         FlagBits{1, 1, 1, 0, 1, 1}},
        {"imul_eax_ecx_3", 0, 5, 0, mixed, 15, 0, FlagBits{0, 1, 1, 0, 0, 0}},
        {"bsf_eax_ecx", 0xffffffffffffffff, 0, 0, mixed, 0xffffffffffffffff, 0, FlagBits{1, 0, 1, 1, 1, 0}},
        {"bsr_eax_ecx", 0xffffffffffffffff, 0, 0, mixed, 0xffffffffffffffff, 0, FlagBits{1, 0, 1, 1, 1, 0}},
        {"bsf_eax_ecx", 0xffffffffffffffff, 0x80, 0, mixed, 7, 0, FlagBits{1, 0, 1, 0, 1, 0}},
        {"tzcnt_eax_ecx", 0xffffffffffffffff, 0, 0, mixed, 32, 0, FlagBits{1, 0, 1, 0, 1, 0}},
        {"lzcnt_eax_ecx", 0xffffffffffffffff, 0, 0, mixed, 32, 0, FlagBits{1, 0, 1, 0, 1, 0}},
        {"lzcnt_eax_ecx", 0, 0x80000000, 0, mixed, 0, 0, FlagBits{0, 0, 1, 1, 1, 0}},
        {"popcnt_eax_ecx", 0, 0, 0, mixed, 0, 0, FlagBits{0, 0, 0, 1, 0, 0}},
        {"bt_eax_ecx", 0x10, 36, 0, FlagBits{0, 1, 1, 1, 1, 1}, 0x10, 0, FlagBits{1, 1, 1, 1, 1, 1}},
        {"xchg_eax_eax", 0xffffffff12345678, 0, 0, mixed, 0x12345678, 0, std::nullopt},
        {"inc_eax", 0xffffffff, 0, 0, FlagBits{1, 0, 0, 0, 0, 0}, 0, 0, FlagBits{1, 1, 1, 1, 0, 0}},
        {"neg_eax", 0, 0, 0, mixed, 0, 0, FlagBits{0, 1, 0, 1, 0, 0}},
        {"neg_eax", 1, 0, 0, mixed, 0xffffffff, 0, FlagBits{1, 1, 1, 0, 1, 0}},
        {"not_ax", 0xffff0000ffff00ff, 0, 0, mixed, 0xffff0000ffffff00, 0, std::nullopt},
        {"cbw", 0xffffffffffff0080, 0, 0, mixed, 0xffffffffffffff80, 0, std::nullopt},
        {"cwde", 0xffffffff00008000, 0, 0, mixed, 0xffff8000, 0, std::nullopt},
        {"cdqe", 0x80000000, 0, 0, mixed, 0xffffffff80000000, 0, std::nullopt},
        {"cwd", 0x8000, 0, 0x1234567812345678, mixed, 0x8000, 0x123456781234ffff, std::nullopt},
        {"cdq", 0x80000000, 0, 0x1234567812345678, mixed, 0x80000000, 0xffffffff, std::nullopt},
        {"cdq", 0x7fffffff, 0, 0x1234567812345678, mixed, 0x7fffffff, 0, std::nullopt},
        {"cqo", 0x8000000000000000, 0, 0, mixed, 0x8000000000000000, ALL_ONES, std::nullopt},
        {"mov_ah_cl", 0x1111, 0x2233, 0, mixed, 0x3311, 0, std::nullopt},
    };
    for (const RegisterCase& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " rax=" + std::to_string(c.rax) +
                     " rcx=" + std::to_string(c.rcx));
        Machine machine(pages_, 0, 0);
        machine.regs[0] = c.rax;
        machine.flags = flags_of(c.flags_before);
        auto result = run(machine, c.label, c.rcx, c.rdx);
        ASSERT_TRUE(result.has_value()) << result.error().to_string();
        EXPECT_EQ(machine.regs[0], c.rax_after);
        EXPECT_EQ(machine.regs[2], c.rdx_after);
        // Compares all six flags, AF included; a row without flags_after expects exactly those it
        // started with.
        EXPECT_EQ(machine.flags, flags_of(c.flags_after.value_or(c.flags_before)));
    }
}

TEST_F(Cases, DivisionErrorsStopAtTheDivideBeforeAnyWrite) {
    struct Case {
        const char* label;
        std::uint64_t rax, rcx, rdx;
    };
    // Each row has a zero divisor or a quotient just out of range. An unsigned quotient overflows
    // once the dividend's upper half reaches the divisor: in the div_rcx row they are equal, which
    // gives 2^64. The signed rows divide the smallest value by -1: 0xff80 / 0xff is -128 / -1 =
    // 128, one more than a byte holds.
    const Case cases[] = {
        {"div_ecx", 5, 0, 0},
        {"div_ecx", 0, 1, 1},     // quotient 2^32
        {"div_cl", 0x0200, 2, 0}, // quotient 0x100
        {"div_rcx", 0, 0xffffffff00000000, 0xffffffff00000000},
        {"idiv_ecx", 0x80000000, ALL_ONES, 0xffffffff},
        {"idiv_rcx", 0x8000000000000000, ALL_ONES, ALL_ONES},
        {"idiv_cl", 0xff80, 0xff, 0},
        {"idiv_ecx", 0, 0x100000000, 0}, // ECX is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Machine machine(pages_, 0, 0);
        machine.regs[0] = c.rax;
        machine.flags = flags_of({1, 0, 1, 0, 1, 0});
        auto result = run(machine, c.label, c.rcx, c.rdx);
        ASSERT_FALSE(result.has_value());
        // The error names the address of the divide itself, which is the label's, so the divide
        // must be the first instruction there.
        EXPECT_EQ(result.error(), StopReason::divide_error(routine().symbol(c.label)));
        // Quotient, remainder and flags must all be untouched, so the range check has to come
        // before the first register write.
        EXPECT_EQ(machine.regs[0], c.rax);
        EXPECT_EQ(machine.regs[1], c.rcx);
        EXPECT_EQ(machine.regs[2], c.rdx);
        EXPECT_EQ(machine.flags, flags_of({1, 0, 1, 0, 1, 0}));
    }
}

TEST_F(Cases, BitTestsOnMemoryReachBelowTheOperand) {
    struct Case {
        const char* label;
        std::uint64_t offset;
        std::uint64_t byte_address; // the byte touched, relative to RBX
        std::uint8_t before, after;
        int cf;
    };
    // The byte touched is the offset divided by 8, rounded down, and the bit is the remainder: -9
    // gives byte -2 and bit 7 (0x80), 35 gives byte 4 and bit 3 (0x08).
    const Case cases[] = {
        {"bts_dword_memory_ecx", ALL_ONES, -1ull, 0x00, 0x80, 0},
        {"bts_dword_memory_ecx", ALL_ONES, -1ull, 0x80, 0x80, 1},
        {"bt_dword_memory_ecx", static_cast<std::uint64_t>(-9), -2ull, 0x80, 0x80, 1},
        {"btr_qword_memory_rcx", static_cast<std::uint64_t>(-64), -8ull, 0x01, 0x00, 1},
        {"btc_word_memory_cx", 0xfff0, -2ull, 0x01, 0x00, 1}, // CX = -16
        {"bts_dword_memory_ecx", 35, 4, 0x00, 0x08, 0},
        {"bts_dword_memory_5", 0, 0, 0x00, 0x20, 0}, // an immediate offset wraps within the dword: 37 mod 32
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Machine machine(pages_, 0, 0);
        // Far enough from both ends of the mapped data for offsets below and above RBX to stay
        // inside it.
        std::uint64_t rbx = DATA + 0x800;
        std::uint64_t byte = rbx + c.byte_address;
        ASSERT_TRUE(machine.write_memory(byte, std::span<const std::uint8_t>(&c.before, 1)).has_value());
        machine.regs[3] = rbx;
        // CF starts as the opposite of what is expected, so an instruction that fails to set it
        // cannot pass by luck.
        machine.flags = flags_of({1 - c.cf, 0, 0, 0, 0, 0});
        auto result = run(machine, c.label, c.offset);
        ASSERT_TRUE(result.has_value()) << result.error().to_string();
        EXPECT_EQ(machine.read_u8(byte), c.after);
        EXPECT_EQ(machine.flags.cf, c.cf);
    }
}

TEST_F(Cases, BitTestWritesBackOnlyAChangedByte) {
    // The byte below the operand sits in a page the run never wrote: an unchanged bit leaves it unwritten,
    // so the page stays out of the overlay.
    Machine machine(pages_, 0, 0);
    // Bit offset -1 from here is the top bit of the last byte of the first page.
    machine.regs[3] = DATA + PAGE_SIZE;
    ASSERT_TRUE(run(machine, "cdqe").has_value()); // the call's own stack writes come first
    std::uint64_t before = machine.overlay_bytes();
    ASSERT_TRUE(
        run(machine, "bts_dword_memory_ecx", ALL_ONES).has_value()); // byte 0xff of the data: bit 7 set
    EXPECT_EQ(machine.overlay_bytes(), before);
    // Shows that the bit was really read although nothing was written.
    EXPECT_EQ(machine.flags.cf, 1);
    // Clearing the same bit does change the byte, from 0xff to 0x7f, so now the page must enter
    // the overlay and the count grow.
    ASSERT_TRUE(run(machine, "btr_qword_memory_rcx", ALL_ONES).has_value());
    EXPECT_GT(machine.overlay_bytes(), before);
    EXPECT_EQ(machine.read_u8(DATA + PAGE_SIZE - 1), 0x7f);
}

TEST_F(Cases, MemoryDestinationsAndSources) {
    Machine machine(pages_, 0, 0);
    std::uint64_t rbx = DATA + 0x100;
    machine.regs[3] = rbx;
    // The steps below share one machine, each starting from the memory the one before left. Here
    // the qword is 0x0706050403020100, so xadd leaves 0x03020100 in RAX, its upper half cleared by
    // the 32-bit write, and 0x03020101 in the low dword of memory.
    std::uint64_t original = u64(machine, rbx);

    // xadd writes the old memory value into EAX, then the sum into memory.
    machine.regs[0] = 0xffffffff00000001;
    ASSERT_TRUE(run(machine, "xadd_memory_eax").has_value());
    EXPECT_EQ(machine.regs[0], original & 0xffffffff);
    EXPECT_EQ(u64(machine, rbx) & 0xffffffff, ((original & 0xffffffff) + 1) & 0xffffffff);

    // lock add behaves as add.
    std::uint64_t now = u64(machine, rbx);
    machine.regs[0] = 0x10;
    ASSERT_TRUE(run(machine, "lock_add_memory_eax").has_value());
    EXPECT_EQ(u64(machine, rbx) & 0xffffffff, ((now & 0xffffffff) + 0x10) & 0xffffffff);
    EXPECT_EQ(u64(machine, rbx) >> 32, now >> 32);

    // xchg swaps memory and register.
    now = u64(machine, rbx);
    machine.regs[0] = 0x1122334455667788;
    ASSERT_TRUE(run(machine, "xchg_memory_rax").has_value());
    EXPECT_EQ(machine.regs[0], now);
    EXPECT_EQ(u64(machine, rbx), 0x1122334455667788u);

    // cmpxchg: equal stores the source; different loads the accumulator.
    machine.regs[0] = 0x55667788;
    // EAX equals the low dword of the value just exchanged in, so only that dword is replaced and
    // 0x11223344 above it stays.
    ASSERT_TRUE(run(machine, "cmpxchg_memory_ecx", 0xabcdef01).has_value());
    EXPECT_EQ(u64(machine, rbx), 0x11223344abcdef01u);
    EXPECT_EQ(machine.flags.zf, 1);
    // EAX is now 0 and no longer matches. The set upper half shows that loading the accumulator
    // clears it.
    machine.regs[0] = 0xffffffff00000000;
    ASSERT_TRUE(run(machine, "cmpxchg_memory_ecx", 0x42).has_value());
    EXPECT_EQ(u64(machine, rbx), 0x11223344abcdef01u);
    EXPECT_EQ(machine.regs[0], 0xabcdef01u);
    EXPECT_EQ(machine.flags.zf, 0);

    // A shift of memory by 0 writes nothing.
    std::uint64_t overlay = machine.overlay_bytes();
    // Moves to the second page, which this machine has not written. On the first, already in the
    // overlay, a needless write would not raise the count. The count 32 masks to 0.
    machine.regs[3] = DATA + PAGE_SIZE + 0x10;
    ASSERT_TRUE(run(machine, "shl_dword_memory_cl", 32).has_value());
    EXPECT_EQ(machine.overlay_bytes(), overlay);
}

TEST_F(Cases, CmpxchgOfBytes) {
    Machine machine(pages_, 0, 0);
    machine.regs[0] = 0x1234; // AL = 0x34
    machine.regs[3] = 0x34;   // BL
    ASSERT_TRUE(run(machine, "cmpxchg_cl", 0x99).has_value());
    EXPECT_EQ(machine.regs[3], 0x99u);
    EXPECT_EQ(machine.regs[0], 0x1234u);
    // BL holds 0x99 since the first run, so AL, still 0x34, does not match this time.
    ASSERT_TRUE(run(machine, "cmpxchg_cl", 0x11).has_value());
    EXPECT_EQ(machine.regs[0], 0x1299u); // AL gets BL, the rest of RAX stays
    EXPECT_EQ(machine.flags.zf, 0);
    EXPECT_EQ(machine.flags.cf, 1); // 0x34 - 0x99 borrows
}

TEST_F(Cases, FailingConditionalMoveNeverReadsItsSource) {
    struct Case {
        const char* label;
        int zf;
        std::uint64_t rbx;
        std::uint64_t rax_after;
    };
    // A 32-bit conditional move clears the upper half of its destination even when the condition
    // fails, so the first row loses 0x01234567; the 64-bit form keeps everything.
    const Case cases[] = {
        {"cmovne_eax_memory", 1, 0x7ff000000000, 0x89abcdef},         // unreadable, not read
        {"cmovne_rax_memory", 1, 0x7ff000000000, 0x0123456789abcdef}, // 64-bit: nothing changes
        {"cmovne_eax_memory", 0, DATA + 0x10, 0x13121110},            // holds: reads the memory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Machine machine(pages_, 0, 0);
        machine.regs[0] = 0x0123456789abcdef;
        machine.regs[3] = c.rbx;
        machine.flags.zf = static_cast<std::uint8_t>(c.zf);
        auto result = run(machine, c.label);
        ASSERT_TRUE(result.has_value()) << result.error().to_string();
        EXPECT_EQ(machine.regs[0], c.rax_after);
    }
    // The counter-check: ZF is clear here, so the condition holds and the same address faults.
    // That proves the address unreadable and gives the first two rows their meaning.
    Machine machine(pages_, 0, 0);
    machine.regs[3] = 0x7ff000000000;
    EXPECT_EQ(run(machine, "cmovne_eax_memory").error().kind, StopReason::Kind::Fault);
}

TEST_F(Cases, AddressesWithoutAndWithTheSegment) {
    Machine machine(pages_, 0, 0);
    machine.regs[3] = 0xffffffff00001000;
    ASSERT_TRUE(run(machine, "lea_eax_index", 0xffffffff00000002).has_value());
    // The upper halves of both registers drop out: 0x1000 from RBX, 2 * 4 from RCX and the
    // displacement 0x10 make 0x1018.
    EXPECT_EQ(machine.regs[0], 0x1000u + 8 + 0x10); // 64-bit sum, cut by the 32-bit destination

    machine.teb_base = DATA;
    ASSERT_TRUE(run(machine, "mov_eax_gs").has_value());
    // The eight bytes at DATA + 0x30, so the displacement was added to teb_base.
    EXPECT_EQ(machine.regs[0], 0x3736353433323130u);
}

TEST_F(Cases, HintsReadNoMemory) {
    // A load from this address ends in a fault, as the conditional move test shows, so a run that
    // completes has not touched its operand.
    for (const char* label : {"nop_memory", "prefetch_memory"}) {
        SCOPED_TRACE(label);
        Machine machine(pages_, 0, 0);
        machine.regs[3] = 0x7ff000000000; // unreadable
        EXPECT_TRUE(run(machine, label).has_value());
    }
}

// 0x6f00000fefc8 is RSP on entry to a label, the slot that holds RETURN_SENTINEL, and a plain ret
// ends 8 above it. The expected addresses below are counted from there.
TEST_F(Cases, StackAndControlFlow) {
    {
        // push rsp then ret returns to the old RSP value, outside the module.
        Machine machine(pages_, 0, 0);
        auto result = run(machine, "push_rsp_only");
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), StopReason::external(0x6f00000fefc8));
    }
    {
        Machine machine(pages_, 0, 0);
        auto result = run(machine, "push_imm8");
        ASSERT_FALSE(result.has_value());
        // The pushed value is -2, and the ret that follows takes it as its target.
        EXPECT_EQ(result.error(), StopReason::external(ALL_ONES - 1)); // sign-extended to 8 bytes
    }
    {
        // ret 16 pops the return address and then drops 16 bytes: the caller's ret finds the sentinel.
        Machine machine(pages_, 0, 0);
        // An arbitrary mark: finding it in the result shows that the call returned normally with
        // RAX intact.
        machine.regs[0] = 77;
        auto result = run(machine, "ret_sixteen");
        ASSERT_TRUE(result.has_value()) << result.error().to_string();
        EXPECT_EQ(*result, 77u);
        EXPECT_EQ(machine.regs[4], 0x6f00000fefc8u + 8);
    }
    {
        // An indirect jump through a register and through memory.
        Machine machine(pages_, 0, 0);
        // The target is another label of the same routine, so a sign-extended RAX proves that the
        // jump arrived there.
        machine.regs[3] = routine().symbol("cdqe");
        machine.regs[0] = 0x80000000;
        ASSERT_TRUE(run(machine, "jmp_rbx").has_value());
        EXPECT_EQ(machine.regs[0], 0xffffffff80000000u);
    }
    {
        // call [rsp] reads its target before RSP moves: the sentinel, so the call "returns" at once with
        // its own return address pushed.
        Machine machine(pages_, 0, 0);
        auto result = run(machine, "call_memory_rsp");
        ASSERT_TRUE(result.has_value()) << result.error().to_string();
        EXPECT_EQ(machine.regs[4], 0x6f00000fefc8u - 8);
        // The pushed address is that of the instruction after the call, which is 3 bytes long.
        EXPECT_EQ(u64(machine, machine.regs[4]), routine().symbol("call_memory_rsp") + 3);
    }
    {
        // pop [rsp] forms its address after the pop: the popped sentinel lands one slot up.
        Machine machine(pages_, 0, 0);
        auto result = run(machine, "pop_memory_rsp");
        ASSERT_TRUE(result.has_value()) << result.error().to_string();
        EXPECT_EQ(u64(machine, 0x6f00000fefc8 + 8), RETURN_SENTINEL);
        // The following ret finds the sentinel in that upper slot, so RSP ends two slots above its
        // entry value instead of one.
        EXPECT_EQ(machine.regs[4], 0x6f00000fefc8u + 16);
    }
}

TEST_F(Cases, RefusalsNameTheMnemonic) {
    const std::pair<const char*, std::string_view> cases[] = {
        {"hlt", "Hlt"},         {"int3", "Int3"},     {"ud2", "Ud2"},
        {"bswap_eax", "Bswap"}, {"leave", "Leave"},   {"stosb", "Stosb"},
        {"movsb", "Movsb"},     {"rcl_eax_1", "Rcl"}, {"jrcxz_here", "Jrcxz"},
    };
    for (auto [label, name] : cases) {
        SCOPED_TRACE(label);
        Machine machine(pages_, 0, 0);
        auto result = run(machine, label);
        ASSERT_FALSE(result.has_value());
        // The error carries the mnemonic as well as the address, so each refused instruction must
        // stand first at its label.
        EXPECT_EQ(result.error(), StopReason::unsupported(name, routine().symbol(label)));
    }
}

} // namespace
} // namespace tessary::native_exec::integer_test
