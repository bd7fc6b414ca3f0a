/*
 * Runs small SIMD routines in the interpreter and, for most cases, on the host processor, and
 * compares what they leave behind. A case names a routine and its inputs, which go into a fixed
 * record; the routine loads its registers from that record and stores registers, flags and memory
 * back into it. The interpreter works on a copy in its scratch memory, the processor on a host
 * object. Results written into a case are checked first, then both records are compared as text.
 * Refusals, faults and deliberate differences from the processor are checked on the interpreter
 * alone.
 */
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "assembled_routines.hpp"
#include "native_code.hpp"
#include "native_exec/ops.hpp"
#include "plausible_read.hpp"

namespace tessary::native_exec::simd_test {
namespace {

constexpr std::uint64_t ALL_ONES = ~0ull;
constexpr std::uint64_t LOW32 = 0xffffffffull;

// Inputs and results are handled as raw bits, because a NaN does not equal itself and -0.0 equals
// 0.0, and both differences matter here.
std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}
std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}
// Lane 0 a double, lane 1 the given bits.
Vec128 sd(double lane0, std::uint64_t high = 0x4048000000000000) {
    return {bits(lane0), high};
}
// Lane 0 a float, lanes 1-3 the given bits.
Vec128 ss(float lane0, std::uint32_t lane1 = 0x11111111, std::uint64_t high = 0x2222222233333333) {
    // Lane 1 is the upper half of the low qword: ss(2.0f, 5, 6) has 5 in bits 32-63 and 6 as the
    // whole high qword.
    return {(std::uint64_t{lane1} << 32) | bits(lane0), high};
}
Vec128 doubles(double lane0, double lane1) {
    return {bits(lane0), bits(lane1)};
}
Vec128 floats(float a, float b, float c, float d) {
    // Arguments run from the lowest lane up, the reverse of how hex prints them.
    return {(std::uint64_t{bits(b)} << 32) | bits(a), (std::uint64_t{bits(d)} << 32) | bits(c)};
}
Vec128 dwords(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return {(std::uint64_t{b} << 32) | a, (std::uint64_t{d} << 32) | c};
}

const double NAN_D = std::numeric_limits<double>::quiet_NaN();
const float NAN_F = std::numeric_limits<float>::quiet_NaN();
// One more than the largest signed 64-bit integer and exact as a double, so it is the smallest
// positive value that a 64-bit conversion cannot hold.
const double TWO_63 = 9223372036854775808.0;

// Distinct fillers, so a case shows which register or memory bytes a result came from.
constexpr Vec128 A = {0x1111111111111111, 0x2222222222222222};
constexpr Vec128 B = {0x3333333333333333, 0x4444444444444444};
constexpr Vec128 C = {0x5555555555555555, 0x6666666666666666};
constexpr Vec128 M = {0x7777777777777777, 0x8888888888888888};
// The halves differ, so a result shows whether 32 or 64 bits of RAX were used: the low half alone
// is 0xaaaaaaaa.
constexpr std::uint64_t R = 0x99999999aaaaaaaa;

// The record a routine of simd_cases reads and writes.
struct Record {
    // The assembled routines address these fields by offset, so their order and sizes are fixed:
    // inputs from 0, outputs from 64, memory at 112. A field moved here has to move in the
    // routines as well.
    Vec128 in_xmm0, in_xmm1, in_xmm2;
    // The unused qword keeps the output vectors on a multiple of 16.
    std::uint64_t in_rax = 0, unused = 0;
    Vec128 xmm0, xmm1;
    std::uint64_t rax = 0;
    // AF has no field, so a comparison of records says nothing about it; the test of unordered
    // compares reads it from the machine's flags.
    std::uint8_t zf = 0, pf = 0, cf = 0, of = 0, sf = 0, pad[3] = {};
    // Both input and output: it holds the case's memory operand before the call and whatever a
    // store left there after it.
    Vec128 memory;
};
// The record is copied as raw bytes into and out of the interpreter's memory. The size check
// catches an added or resized field, but not two fields of equal size that were swapped.
static_assert(sizeof(Record) == 128);

// The high qword comes first, so the text reads as one 128-bit number.
std::string hex(Vec128 value) {
    return fmt::format("{:016x}:{:016x}", value.hi, value.lo);
}

// Only outputs are printed. Comparing text lets equal NaN bits match and makes a failure show
// every output of both runs.
std::string describe(const Record& r) {
    return fmt::format("xmm0 {} xmm1 {} rax {:x} zf {} pf {} cf {} of {} sf {} memory {}", hex(r.xmm0),
                       hex(r.xmm1), r.rax, r.zf, r.pf, r.cf, r.of, r.sf, hex(r.memory));
}

// One routine's inputs and the results a case names (the rest is checked against the processor).
struct Case {
    // Also the symbol that is looked up in the assembled routine, so it must match a name there
    // exactly.
    std::string label;
    Vec128 xmm0 = A, xmm1 = B, xmm2 = C;
    std::uint64_t in_rax = R;
    Vec128 in_memory = M;
    // An empty optional means that the case makes no claim of its own about that result; interpret
    // skips it and cross_check still compares it with the processor.
    std::optional<Vec128> want_xmm0;
    std::optional<std::uint64_t> want_rax;
    std::optional<Vec128> want_memory;

    // The vectors are given in register order. Routines that take their source from xmm1 are often
    // passed A first, a filler that shows up in the result if the destination was not written.
    explicit Case(std::string routine, Vec128 x0 = A, Vec128 x1 = B, Vec128 x2 = C)
        : label(std::move(routine)), xmm0(x0), xmm1(x1), xmm2(x2) {}
    // The setters return a reference to the case itself so that they can be chained. On a
    // temporary that reference lasts only to the end of the full expression, so the case must be
    // copied or used there, as the lists and calls below do.
    Case& rax(std::uint64_t value) { return in_rax = value, *this; }
    Case& memory(Vec128 value) { return in_memory = value, *this; }
    Case& gives(Vec128 value) { return want_xmm0 = value, *this; }
    Case& gives_rax(std::uint64_t value) { return want_rax = value, *this; }
    Case& writes(Vec128 value) { return want_memory = value, *this; }
};

// The flags and registers are taken from the machine itself and so are available even when the
// routine stopped before storing its outputs into the record.
struct Interpreted {
    Step<std::uint64_t> result;
    Record record;
    Flags flags;
    std::array<Vec128, 16> xmm;
};

// GoogleTest builds a new fixture for each test, so the interpreter's memory starts fresh, while
// the native code is shared by all tests of the process.
class SimdTest : public ::testing::Test {
protected:
    static const testkit::AssembledRoutine& routine() { return testkit::assembled_routine("simd_cases"); }

    static const testkit::NativeCode& native() {
        // Built on the first native call and kept until the process ends, so the many cases do not
        // load the routines again.
        static const testkit::NativeCode code(routine());
        return code;
    }

    // The members are built before this body runs, so pages_ already refers to memory_ when the
    // routine's bytes are placed in it.
    SimdTest() { testkit::place(memory_, routine()); }

    // Both runs start from this one conversion, so a difference between them cannot come from
    // different inputs.
    static Record record_of(const Case& c) {
        Record record;
        record.in_xmm0 = c.xmm0;
        record.in_xmm1 = c.xmm1;
        record.in_xmm2 = c.xmm2;
        record.in_rax = c.in_rax;
        record.memory = c.in_memory;
        return record;
    }

    Record run_native(const Case& c) {
        Record record = record_of(c);
        // The processor gets the record's host address as the only argument and writes its outputs
        // into the local object.
        native().call(routine().symbol(c.label), reinterpret_cast<std::uint64_t>(&record));
        return record;
    }

    Interpreted run_interpreted(const Case& c) {
        // A new machine for each run, so no register or flag of an earlier case can reach this
        // one.
        Machine machine(pages_, 0, 0);
        Record record = record_of(c);
        // The interpreter cannot use the host address of the record, so the record is copied into
        // its own memory and the routine gets the address of that block.
        auto block = machine.alloc_scratch(sizeof(Record));
        EXPECT_TRUE(block.has_value());
        EXPECT_TRUE(machine
                        .write_memory(
                            *block, std::span(reinterpret_cast<const std::uint8_t*>(&record), sizeof(Record)))
                        .has_value());
        NoHooks hooks;
        const std::array<std::uint64_t, 1> arguments = {*block};
        // The outcome is kept and not checked here, because some tests expect the call to fail and
        // still need the state it left.
        Interpreted out{machine.call(routine().symbol(c.label), arguments, hooks), {}, {}, {}};
        std::array<std::uint8_t, sizeof(Record)> bytes{};
        // Read back whether or not the call succeeded. After an early stop, outputs the routine
        // had not reached are still as record_of set them, so such a test looks at xmm instead.
        EXPECT_TRUE(machine.read_memory(*block, bytes).has_value());
        std::memcpy(&out.record, bytes.data(), sizeof(Record));
        out.flags = machine.flags;
        out.xmm = machine.xmm;
        return out;
    }

    // The interpreted record, after checking the results the case names.
    Record interpret(const Case& c) {
        SCOPED_TRACE(c.label);
        Interpreted run = run_interpreted(c);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
        // record. A failed call is reported here and the comparisons after it still run.
        EXPECT_TRUE(run.result.has_value()) << (run.result ? "" : run.result.error().to_string());
        const Record& got = run.record;
        if (c.want_xmm0) {
            EXPECT_EQ(hex(got.xmm0), hex(*c.want_xmm0));
        }
        if (c.want_rax) {
            EXPECT_EQ(got.rax, *c.want_rax) << std::hex << got.rax;
        }
        if (c.want_memory) {
            EXPECT_EQ(hex(got.memory), hex(*c.want_memory));
        }
        return got;
    }

    // Interpreted against the processor, whole records; plus the results the case names.
    void cross_check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            // The named results are checked on the interpreter first, so a mistaken expectation
            // shows up even where interpreter and processor agree.
            const Record got = interpret(c);
            EXPECT_EQ(describe(got), describe(run_native(c)));
        }
    }

    testkit::SegmentMemory memory_;
    // Holds on to memory_ and therefore has to be declared after it, since members are built in
    // the order of declaration.
    PageSource pages_{memory_, routine().address, routine().address + routine().bytes.size()};
};

TEST_F(SimdTest, WholeMovesCopyAllBitsInEveryEncoding) {
    std::vector<Case> cases = {
        Case("movaps_register").gives(B), Case("movapd_register").gives(B), Case("movups_load").gives(M),
        Case("movupd_store").writes(B),   Case("movdqa_register").gives(B), Case("movdqu_load").gives(M),
        Case("lddqu_load").gives(M),
    };
    // The labels are put together from instruction and form, so each combination has to exist as a
    // symbol. The forms differ in encoding only: a register move gives B, a load M, and a store
    // writes B to memory.
    for (std::string name : {"vmovaps", "vmovapd", "vmovups", "vmovupd", "vmovdqa", "vmovdqu"}) {
        for (std::string form : {"_vex2", "_vex3", "_store_form"}) {
            cases.push_back(Case(std::string(name + form)).gives(B));
        }
        cases.push_back(Case(std::string(name + "_load")).gives(M));
        cases.push_back(Case(std::string(name + "_store")).writes(B));
    }
    // Only the four floating-point moves have EVEX cases here; the EVEX form vmovdqa32 is among
    // the refusals further down.
    for (std::string name : {"vmovaps", "vmovapd", "vmovups", "vmovupd"}) {
        cases.push_back(Case(std::string(name + "_evex")).gives(B));
        cases.push_back(Case(std::string(name + "_evex_load")).gives(M));
        cases.push_back(Case(std::string(name + "_evex_store")).writes(B));
    }
    cross_check(cases);
}

TEST_F(SimdTest, ScalarAndLowMovesKeepOrClearTheRest) {
    // The two-operand movss takes its upper bits from the old xmm0, giving a low qword of
    // 0x1111111133333333. The three-operand form takes them from xmm1 and the low lane from xmm2,
    // giving 0x3333333355555555.
    cross_check({
        // A load clears bits 32-127; a register move keeps them; a store writes 4 bytes.
        Case("movss_load").gives(Vec128{M.lo & LOW32, 0}),
        Case("movss_register").gives(Vec128{(A.lo & ~LOW32) | (B.lo & LOW32), A.hi}),
        Case("movss_store").writes(Vec128{(M.lo & ~LOW32) | (B.lo & LOW32), M.hi}),
        Case("movsd_load").gives(Vec128{M.lo, 0}),
        Case("movsd_register").gives(Vec128{B.lo, A.hi}),
        Case("movsd_store").writes(Vec128{B.lo, M.hi}),
        Case("vmovss_three").gives(Vec128{(B.lo & ~LOW32) | (C.lo & LOW32), B.hi}),
        Case("vmovsd_three").gives(Vec128{C.lo, B.hi}),
        Case("vmovss_load").gives(Vec128{M.lo & LOW32, 0}),
        Case("vmovsd_store").writes(Vec128{B.lo, M.hi}),
        Case("movd_from_eax").gives(Vec128{R & LOW32, 0}),
        Case("movq_from_rax").gives(Vec128{R, 0}),
        Case("movd_to_eax").gives_rax(B.lo & LOW32),
        Case("movq_to_rax").gives_rax(B.lo),
        Case("movq_register").gives(Vec128{B.lo, 0}),
        Case("movd_load").gives(Vec128{M.lo & LOW32, 0}),
        Case("movq_store").writes(Vec128{B.lo, M.hi}),
        Case("vmovd_from_eax").gives(Vec128{R & LOW32, 0}),
        Case("vmovq_to_rax").gives_rax(B.lo),
        Case("vmovq_register").gives(Vec128{B.lo, 0}),
        Case("vmovd_evex").gives(Vec128{R & LOW32, 0}),
        Case("vmovq_evex").gives_rax(B.lo),
    });
}

TEST_F(SimdTest, ScalarArithmeticIsTheProcessors) {
    // Their product, 1e-310, is below the smallest normal double, so it survives only if subnormal
    // results are not flushed to zero. The float pair with the product 1e-40 does the same for
    // mulss.
    const double tiny = 1e-300, small = 1e-10;
    std::vector<Case> cases = {
        // The old xmm0 is read before xmm1 is copied in; the upper lane comes from xmm1.
        Case("vaddsd_source_is_destination", doubles(1.0, 7.0), doubles(2.0, 9.0)).gives(doubles(3.0, 9.0)),
        Case("vaddsd_memory", doubles(1.0, 7.0), doubles(2.0, 9.0))
            .memory(sd(0.25))
            .gives(doubles(2.25, 9.0)),
        Case("addsd_memory", doubles(1.0, 7.0)).memory(sd(0.5)).gives(doubles(1.5, 7.0)),
        Case("mulss_memory", ss(3.0f)).memory(ss(0.5f)).gives(ss(1.5f)),
        Case("sqrtsd_memory", sd(5.0)).memory(sd(16.0)).gives(sd(4.0)),
        // Two NaNs give the first operand's, quieted; subnormal results are kept.
        Case("addsd", Vec128{0x7ff8000000000001, 1}, Vec128{0x7ff8000000000002, 2})
            .gives(Vec128{0x7ff8000000000001, 1}),
        Case("addsd", Vec128{0x7ff0000000000001, 1}, Vec128{0x7ff8000000000002, 2}),
        Case("mulsd", sd(tiny), sd(small)),
        Case("mulss", ss(1e-30f), ss(1e-10f)),
        Case("divsd", sd(1.0), sd(0.0)),
        Case("divsd", sd(0.0), sd(0.0)),
        Case("sqrtsd", sd(1.0), sd(-1.0)),
        Case("sqrtsd", sd(1.0), sd(2.0)),
        Case("sqrtss", ss(1.0f), ss(2.0f, 5, 6)).gives(ss(std::sqrt(2.0f))),
        Case("vsubss_three", ss(9.0f), ss(1.0f, 7, 8), ss(0.25f)).gives(ss(0.75f, 7, 8)),
        Case("vsqrtsd_three", sd(1.0), sd(3.0, 0x1234), sd(9.0)).gives(sd(3.0, 0x1234)),
    };
    // 1.1 and 3.3 have no exact binary form, so the results depend on correct rounding. The second
    // pair adds a negative zero and a value near the top of the range.
    for (const char* op : {"addsd", "subsd", "mulsd", "divsd", "sqrtsd"}) {
        cases.push_back(Case(op, sd(1.1), sd(3.3)));
        cases.push_back(Case(op, sd(-0.0), sd(1e308)));
    }
    for (const char* op : {"addss", "subss", "mulss", "divss", "sqrtss"}) {
        cases.push_back(Case(op, ss(1.1f), ss(3.3f)));
        // 16777216 is 2^24, where neighbouring floats are 2 apart. Adding 1 lands halfway and
        // rounds to even, back to 16777216; arithmetic kept in double would give 16777217.
        cases.push_back(Case(op, ss(16777216.0f), ss(1.0f)));
    }
    cross_check(cases);
}

TEST_F(SimdTest, MinAndMaxAnswerTheSourceForNaNAndZeros) {
    const double pz = 0.0, nz = -0.0;
    // The operands are not interchangeable. If either is a NaN, or both are zeros, the second one
    // is the answer: maxsd of NaN and 1.0 gives 1.0, but of 1.0 and NaN gives NaN. The upper lane
    // stays that of the first operand.
    std::vector<Case> cases = {
        Case("maxsd", sd(NAN_D), sd(1.0)).gives(sd(1.0)),
        Case("maxsd", sd(1.0), sd(NAN_D)).gives(sd(NAN_D)),
        Case("maxsd", sd(nz), sd(pz)).gives(sd(pz)),
        Case("maxsd", sd(pz), sd(nz)).gives(sd(nz)),
        Case("minsd", sd(pz), sd(nz)).gives(sd(nz)),
        Case("minsd", sd(nz), sd(pz)).gives(sd(pz)),
        Case("minsd", sd(NAN_D), sd(2.0)).gives(sd(2.0)),
        Case("minsd", sd(1.0), sd(2.0)).gives(sd(1.0)),
        Case("maxsd", sd(1.0), sd(2.0)).gives(sd(2.0)),
        Case("minsd", sd(-INFINITY), sd(3.0)).gives(sd(-INFINITY)),
        Case("maxss", ss(NAN_F), ss(1.0f)).gives(ss(1.0f)),
        Case("maxss", ss(-0.0f), ss(0.0f)).gives(ss(0.0f)),
        Case("minss", ss(0.0f), ss(-0.0f)).gives(ss(-0.0f)),
        Case("minss", ss(2.0f), ss(NAN_F)).gives(ss(NAN_F)),
        Case("minss", ss(-5.0f), ss(2.0f)).gives(ss(-5.0f)),
        Case("vmaxsd_three", sd(7.0), sd(NAN_D, 0x99), sd(1.0)).gives(sd(1.0, 0x99)),
    };
    cross_check(cases);
}

TEST_F(SimdTest, BitwiseOperationsWorkOnAll128Bits) {
    // The AND-NOT forms invert the first operand, not the second: the low qwords give
    // 0x00f000f00f000f00. The high qwords are complements of each other, so their XOR is all ones
    // and their AND is zero.
    const Vec128 x = {0xff00ff00f0f0f0f0, 0x0123456789abcdef}, y = {0x0ff00ff00ff00ff0, 0xfedcba9876543210};
    std::vector<Case> cases = {
        Case("andnps", x, y).gives(Vec128{~x.lo & y.lo, ~x.hi & y.hi}),
        Case("vpxor_three", A, x, y).gives(Vec128{x.lo ^ y.lo, x.hi ^ y.hi}),
        Case("vandnps_three", A, x, y).gives(Vec128{~x.lo & y.lo, ~x.hi & y.hi}),
    };
    // The single, double and integer names of an operation work on the same 128 bits, so each trio
    // should give the same result.
    for (const char* op : {"andps", "andpd", "pand", "andnps", "andnpd", "pandn", "orps", "orpd", "por",
                           "xorps", "xorpd", "pxor"}) {
        cases.push_back(Case(op, x, y));
    }
    cross_check(cases);
}

TEST_F(SimdTest, ComparesSetLanesAndFlags) {
    struct Pair {
        double a, b;
    };
    // Less, greater, equal, a NaN on either side, and two zeros that differ in sign but compare
    // equal: these cover the possible outcomes of a compare, with both operand orders for the
    // unordered one.
    const Pair pairs[] = {{1.0, 2.0}, {2.0, 1.0}, {1.0, 1.0}, {NAN_D, 1.0}, {1.0, NAN_D}, {-0.0, 0.0}};
    std::vector<Case> cases = {
        // Only the low three bits of the predicate count: 12 is "not equal".
        Case("cmpsd_12", sd(NAN_D, 5), sd(1.0)).gives(Vec128{ALL_ONES, 5}),
        Case("cmpsd_12", sd(1.0, 5), sd(1.0)).gives(Vec128{0, 5}),
        Case("cmpss_12", ss(1.0f, 7, 8), ss(2.0f)).gives(ss(std::bit_cast<float>(0xffffffffu), 7, 8)),
    };
    for (const Pair& p : pairs) {
        // Eight distinct predicates plus 12, whose low three bits are 4, so it has to answer like
        // 4 for every pair.
        for (const char* predicate : {"0", "1", "2", "3", "4", "5", "6", "7", "12"}) {
            cases.push_back(Case(std::string(std::string("cmpsd_") + predicate), sd(p.a), sd(p.b)));
            cases.push_back(Case(std::string(std::string("cmpss_") + predicate), ss(static_cast<float>(p.a)),
                                 ss(static_cast<float>(p.b))));
        }
        // The VEX form compares xmm1 with xmm2, so the pair moves up one register and A only fills
        // the destination.
        cases.push_back(Case("vcmpsd_4", A, sd(p.a), sd(p.b)));
        for (const char* op : {"comisd", "ucomisd", "vcomisd"})
            cases.push_back(Case(op, sd(p.a), sd(p.b)));
        for (const char* op : {"comiss", "ucomiss", "vucomiss"}) {
            cases.push_back(Case(op, ss(static_cast<float>(p.a)), ss(static_cast<float>(p.b))));
        }
    }
    cross_check(cases);
}

TEST_F(SimdTest, UnorderedCompareSetsZfPfCfAndClearsTheOthers) {
    for (const char* op : {"ucomisd", "comisd"}) {
        SCOPED_TRACE(op);
        // The routine sets OF, SF and AF before the compare.
        Interpreted run = run_interpreted(Case(op, sd(NAN_D), sd(1.0)));
        ASSERT_TRUE(run.result.has_value());
        // All six flags are compared, AF included. The other three were set beforehand, so a
        // compare that merely left them alone would fail here.
        EXPECT_EQ(run.flags, (Flags{.cf = 1, .pf = 1, .af = 0, .zf = 1, .sf = 0, .of = 0}));
    }
    Interpreted ordered = run_interpreted(Case("ucomisd", sd(1.0), sd(2.0)));
    // For 1.0 and 2.0 only CF is set. The unordered result sets CF as well, so ZF and PF are what
    // tell the two apart.
    EXPECT_EQ(ordered.flags, (Flags{.cf = 1, .pf = 0, .af = 0, .zf = 0, .sf = 0, .of = 0}));
}

TEST_F(SimdTest, VexComparePredicatesAreTheLowThreeBits) {
    // The processor reads predicate 12 of the VEX form as ordered not-equal, false for a NaN; here every
    // predicate is its low three bits, so 12 is not-equal, true for a NaN.
    const Record got = interpret(Case("vcmpsd_12", A, sd(NAN_D, 3), sd(1.0)).gives(Vec128{ALL_ONES, 3}));
    // The compare writes only xmm0; its first source, upper lane included, must come through
    // unchanged.
    EXPECT_EQ(hex(got.xmm1), hex(sd(NAN_D, 3)));
    // Equal operands make predicate 4 false, so lane 0 is cleared, while the upper lane still
    // comes from xmm1.
    interpret(Case("vcmpsd_12", A, sd(1.0, 3), sd(1.0)).gives(Vec128{0, 3}));
}

TEST_F(SimdTest, ConversionsToIntegersGiveTheIndefiniteValueAtNaNAndOutOfRange) {
    // Without the extra t the conversion rounds to nearest with ties to even, so 2.5 gives 2 and
    // 3.5 gives 4; with it, the fraction is dropped and -2.7 gives -2. A value that does not fit
    // gives only the sign bit of the destination's width.
    std::vector<Case> cases = {
        // A 4-byte destination clears RAX's upper half.
        Case("cvttsd2si_eax", A, sd(NAN_D)).rax(ALL_ONES).gives_rax(0x80000000),
        Case("cvttsd2si_eax", A, sd(TWO_63)).rax(ALL_ONES).gives_rax(0x80000000),
        Case("cvttsd2si_rax", A, sd(TWO_63)).gives_rax(0x8000000000000000),
        Case("cvttsd2si_rax", A, sd(NAN_D)).gives_rax(0x8000000000000000),
        Case("cvtsd2si_eax", A, sd(2.5)).rax(ALL_ONES).gives_rax(2),
        Case("cvtsd2si_eax", A, sd(3.5)).rax(ALL_ONES).gives_rax(4),
        Case("cvtsd2si_rax", A, sd(-2.5)).gives_rax(static_cast<std::uint64_t>(-2)),
        Case("cvttsd2si_eax", A, sd(-2.7)).gives_rax(static_cast<std::uint32_t>(-2)),
        Case("cvttsd2si_eax_memory").memory(sd(-3.9)).gives_rax(static_cast<std::uint32_t>(-3)),
        Case("vcvttsd2si_rax", A, sd(-TWO_63)).gives_rax(0x8000000000000000),
        Case("cvtss2si_eax", A, ss(2.5f)).gives_rax(2),
        Case("cvttss2si_rax", A, ss(-1.5f)).gives_rax(static_cast<std::uint64_t>(-1)),
    };
    // Values around the limits of both widths. 2147483647.5 fits 32 bits when truncated but rounds
    // up to 2^31, which does not. -2147483649.0 fits only 64 bits. The last value is the largest
    // double below 2^63; as a float it rounds up to 2^63 and no longer fits.
    const double values[] = {2.5,
                             3.5,
                             -2.5,
                             -3.5,
                             0.5,
                             NAN_D,
                             TWO_63,
                             -TWO_63,
                             2147483648.0,
                             -2147483648.0,
                             2147483647.5,
                             -2147483648.5,
                             1e300,
                             -0.0,
                             INFINITY,
                             -2147483649.0,
                             9.2233720368547748e18};
    for (double value : values) {
        for (const char* op : {"cvtsd2si_eax", "cvtsd2si_rax", "cvttsd2si_eax", "cvttsd2si_rax"}) {
            // RAX starts as all ones, so a 4-byte result that left the upper half in place would
            // show.
            cases.push_back(Case(op, A, sd(value)).rax(ALL_ONES));
        }
        for (const char* op : {"cvtss2si_eax", "cvtss2si_rax", "cvttss2si_eax", "cvttss2si_rax"}) {
            cases.push_back(Case(op, A, ss(static_cast<float>(value))).rax(ALL_ONES));
        }
    }
    cross_check(cases);
}

TEST_F(SimdTest, OtherConversionsAreTheProcessors) {
    // Integers too wide for the target are rounded: 2^63 - 1 becomes 2^63 as a double and 16777217
    // becomes 16777216 as a float. Packed doubles give only two integers, so the upper two lanes
    // become zero, and a lane that does not fit, such as 3e9, gives 0x80000000 without affecting
    // its neighbour.
    std::vector<Case> cases = {
        // The integer source is read at its own width and sign-extended.
        Case("cvtsi2sd_eax", sd(1.0, 0x77)).rax(0x00000001ffffffff).gives(sd(-1.0, 0x77)),
        Case("cvtsi2sd_rax", sd(1.0, 0x77)).rax(0x7fffffffffffffff).gives(sd(TWO_63, 0x77)),
        Case("cvtsi2ss_eax", ss(1.0f)).rax(16777217).gives(ss(16777216.0f)),
        Case("cvtsi2ss_rax", ss(1.0f)).rax(ALL_ONES).gives(ss(-1.0f)),
        Case("cvtsi2sd_dword_memory", sd(1.0, 0x77))
            .memory(Vec128{0x12345678fffffffe, 0})
            .gives(sd(-2.0, 0x77)),
        Case("vcvtsi2sd_rax", A, sd(1.0, 0x55)).rax(3).gives(sd(3.0, 0x55)),
        Case("cvtss2sd", sd(1.0, 0x66), ss(1.5f)).gives(sd(1.5, 0x66)),
        Case("cvtsd2ss", ss(1.0f), sd(0.1)).gives(ss(0.1f)),
        Case("cvtss2sd", sd(1.0, 0x66), ss(std::bit_cast<float>(0x7fc12345u))),
        Case("cvtss2sd", sd(1.0, 0x66), ss(1e-40f)),
        Case("cvtsd2ss", ss(1.0f), sd(1e40)),
        Case("cvtsd2ss", ss(1.0f), sd(1e-310)),
        Case("cvtsd2ss", ss(1.0f), Vec128{0x7ff8000000012345, 0}),
        Case("vcvtsd2ss_three", A, ss(1.0f, 9, 10), sd(2.5)).gives(ss(2.5f, 9, 10)),
        Case("cvtdq2pd", A, dwords(static_cast<std::uint32_t>(-7), 0x7fffffff, 1, 2))
            .gives(doubles(-7.0, 2147483647.0)),
        Case("cvtdq2ps", A, dwords(16777217, static_cast<std::uint32_t>(-3), 0x7fffffff, 5)),
        Case("cvttpd2dq", A, doubles(NAN_D, -2.9))
            .gives(dwords(0x80000000, static_cast<std::uint32_t>(-2), 0, 0)),
        Case("cvttpd2dq", A, doubles(3e9, 1.9)).gives(dwords(0x80000000, 1, 0, 0)),
        Case("cvttps2dq", A, floats(NAN_F, 3e9f, -1.5f, 2.5f))
            .gives(dwords(0x80000000, 0x80000000, static_cast<std::uint32_t>(-1), 2)),
    };
    cross_check(cases);
}

TEST_F(SimdTest, RoundingFollowsTheImmediatesMode) {
    // The low two bits choose the direction: 9 is 8 + 1 and rounds down, so -2.5 gives -3; 10 is 8
    // + 2 and rounds up, so 2.1 gives 3. Immediate 4 takes the current rounding mode instead, here
    // nearest with ties to even, so 2.5 gives 2 and 3.5 gives 4.
    std::vector<Case> cases = {
        Case("roundsd_4", sd(9.0, 0x12), sd(2.5)).gives(sd(2.0, 0x12)),
        Case("roundsd_4", sd(9.0, 0x12), sd(3.5)).gives(sd(4.0, 0x12)),
        Case("roundsd_9", sd(9.0, 0x12), sd(-2.5)).gives(sd(-3.0, 0x12)),
        Case("roundsd_9", sd(9.0, 0x12), sd(2.7)).gives(sd(2.0, 0x12)),
        Case("roundss_10", ss(9.0f, 0xabcdef01, 0x0123456789abcdef), ss(2.1f))
            .gives(ss(3.0f, 0xabcdef01, 0x0123456789abcdef)),
        Case("vroundsd_9", A, sd(5.0, 0x34), sd(-0.5)).gives(sd(-1.0, 0x34)),
    };
    // Ties of both signs, results that become a signed zero, and values that are already whole.
    // The last is 2^52 + 1, an odd integer that rounding by adding 0.5 could shift to its
    // neighbour.
    const double values[] = {2.5, -2.5, 1.5, 0.5, -0.5, 2.7, -2.7, 1e300, NAN_D, -0.0, 4503599627370497.0};
    for (double value : values) {
        // The immediates cover the four directions alone and with bit 3 set, plus 4 and 12, which
        // both leave the direction to the current mode.
        for (const char* imm : {"0", "1", "2", "3", "4", "8", "9", "10", "11", "12"}) {
            cases.push_back(Case(std::string(std::string("roundsd_") + imm), sd(9.0, 0x12), sd(value)));
            cases.push_back(
                Case(std::string(std::string("roundss_") + imm), ss(9.0f), ss(static_cast<float>(value))));
        }
    }
    cross_check(cases);
}

TEST_F(SimdTest, PackedIntegerLanesWrapAndCompare) {
    // The lanes sit on sign and carry limits. The lowest words, 0x8001 and 0x7fff, add up to
    // 0x10000 and wrap to 0. The top words, 0x80ff and 0x7f01, show that pminuw is unsigned: it
    // picks 0x7f01, where a signed minimum would pick 0x80ff.
    const Vec128 x = {0x80ff7f0001fe8001, 0xffff00008000ffff}, y = {0x7f01808001027fff, 0x0001ffff7fff8000};
    // The high qwords agree in their lower dword only, so pcmpeqd sets one of those two lanes
    // while pcmpeqq must clear the whole qword.
    const Vec128 wide = {0x8000000000000001, 0x7fffffffffffffff}, wide2 = {0x8000000000000001, ALL_ONES};
    std::vector<Case> cases = {
        Case("vpaddd_three", A, dwords(1, 2, 0xffffffff, 4), dwords(1, 2, 1, 4)).gives(dwords(2, 4, 0, 8)),
        Case("vpcmpeqq_three", A, wide, wide2).gives(Vec128{ALL_ONES, 0}),
    };
    for (const char* op : {"paddb", "psubb", "pcmpeqb", "pcmpgtb", "paddw", "psubw", "pmullw", "pminuw",
                           "pcmpeqw", "paddd", "psubd", "pcmpeqd", "paddq", "psubq", "pcmpeqq"}) {
        cases.push_back(Case(op, x, y));
        cases.push_back(Case(op, wide, wide2));
        // Equal operands make every equality lane all ones and every difference zero.
        cases.push_back(Case(op, x, x));
    }
    cross_check(cases);
}

TEST_F(SimdTest, PackedShiftsPastTheLaneWidthGiveZeroOrTheSign) {
    // The top bits of the lanes differ. An arithmetic shift by 40 turns dword 0x7fff8000 into 0
    // and the three negative dwords into all ones. Both qwords have their top bit set, so a
    // logical shift by 63 leaves 1 in each.
    const Vec128 lanes = {0x8001f00f7fff8000, 0xc0000001deadbeef};
    std::vector<Case> cases = {
        Case("pslld_32", lanes).gives(Vec128{0, 0}),
        Case("psrad_40", lanes).gives(Vec128{0xffffffff00000000, 0xffffffffffffffff}),
        Case("psrlq_by_register", lanes, Vec128{64, 0}).gives(Vec128{0, 0}),
        Case("pslldq_16", lanes).gives(Vec128{0, 0}),
        Case("psrldq_8", lanes).gives(Vec128{lanes.hi, 0}),
        Case("pslld_31", lanes),
        Case("psraw_15", lanes),
        Case("psrlw_16", lanes).gives(Vec128{0, 0}),
        Case("psllq_1", lanes),
        Case("psrlq_63", lanes).gives(Vec128{1, 1}),
        Case("psrld_memory", lanes).memory(Vec128{4, 0xffffffff}),
        Case("psrld_memory", lanes).memory(Vec128{0x100000000, 0}),
        Case("pslldq_3", lanes),
        Case("psrldq_15", lanes).gives(Vec128{0xc0, 0}),
        Case("vpslld_three", A, lanes).gives(dwords(0xfff80000, 0x001f00f0, 0xeadbeef0, 0x00000010)),
        Case("vpsrad_three", A, lanes).gives(Vec128{0xffffffff00000000, 0xffffffffffffffff}),
        Case("vpsrlq_by_register", A, lanes, Vec128{64, 0}).gives(Vec128{0, 0}),
        Case("vpslldq_three", A, lanes),
    };
    // Counts lie on both sides of the lane widths 16, 32 and 64. They are not masked as in scalar
    // shifts: 33 empties a dword lane and does not shift it by 1. 0x100000000 has a zero low half,
    // so reading only 32 bits of the count would look like no shift at all.
    const std::uint64_t counts[] = {0,  1,  7,  8,  15, 16, 17,          31,
                                    32, 33, 40, 63, 64, 65, 0x100000000, ALL_ONES};
    for (std::uint64_t count : counts) {
        for (const char* op :
             {"psllw_by_register", "psrlw_by_register", "psraw_by_register", "pslld_by_register",
              "psrld_by_register", "psrad_by_register", "psllq_by_register", "psrlq_by_register"}) {
            // Only the low qword of the count register counts.
            cases.push_back(Case(op, lanes, Vec128{count, 0x5555}));
        }
    }
    cross_check(cases);
}

TEST_F(SimdTest, ShufflesBlendsAndPacks) {
    // Each byte holds its own index, counted from 0x00 in x and from 0x10 in y, so a result shows
    // directly which byte of which operand landed where.
    const Vec128 x = {0x0706050403020100, 0x0f0e0d0c0b0a0908}, y = {0x1716151413121110, 0x1f1e1d1c1b1a1918};
    // A selector byte with its top bit set gives zero, whatever its other bits are: 0x80, 0x8c and
    // 0xff do so here. The others pick a byte of x by index, so the lowest, 0x05, gives byte 5.
    const Vec128 selector = {0x80010f0e02030405, 0x000000ff8c090a0b};
    // 0xa5 is 10100101 in binary, so pblendw takes words 0, 2, 5 and 7 from y and the rest from x.
    // blendvps uses xmm0 as its mask, so xmm0 has to come out unchanged. packssdw clamps: 70000
    // becomes 0x7fff and -70000 becomes 0x8000.
    cross_check({
        Case("punpckldq", x, y).gives(dwords(0x03020100, 0x13121110, 0x07060504, 0x17161514)),
        Case("unpcklps", x, y),
        Case("punpcklqdq", x, y).gives(Vec128{x.lo, y.lo}),
        Case("unpcklpd", x, y),
        Case("shufps_1b", x, y).gives(dwords(0x0f0e0d0c, 0x0b0a0908, 0x17161514, 0x13121110)),
        Case("shufps_e4", x, y),
        Case("vshufps_three", A, x, y),
        Case("pshufd_1b", A, y).gives(dwords(0x1f1e1d1c, 0x1b1a1918, 0x17161514, 0x13121110)),
        Case("vpshufd_1b", A, y),
        Case("pshufd_memory", A).memory(y),
        Case("pshuflw_1b", A, y).gives(Vec128{0x1110131215141716, y.hi}),
        Case("pshufb", x, selector),
        Case("pshufb", x, x),
        Case("vpshufb_three", A, x, selector),
        Case("pblendw_a5", x, y).gives(Vec128{0x0706151403021110, 0x1f1e0d0c1b1a0908}),
        Case("vpblendw_three", A, x, y),
        Case("blendvps", dwords(0x80000000, 0, 0xffffffff, 0x7fffffff), x, y)
            .gives(dwords(0x80000000, 0, 0xffffffff, 0x7fffffff)),
        Case("packssdw", dwords(1, static_cast<std::uint32_t>(-1), 70000, static_cast<std::uint32_t>(-70000)),
             dwords(32767, 32768, static_cast<std::uint32_t>(-32768), static_cast<std::uint32_t>(-32769)))
            .gives(Vec128{0x80007fffffff0001, 0x800080007fff7fff}),
    });
}

TEST_F(SimdTest, WideningMovesExtendTheLowLanes) {
    // The low bytes mix values with and without a top bit: 0xc0 extends to 0xffc0 with sign and to
    // 0x00c0 without. The high qword is not a source for these moves, so none of its bytes may
    // appear in a result.
    const Vec128 x = {0x8081ff7f01fe80c0, 0x1122334455667788};
    std::vector<Case> cases = {
        Case("pmovsxbw", A, x).gives(Vec128{0x0001fffeff80ffc0, 0xff80ff81ffff007f}),
        Case("pmovzxbw_memory", A).memory(x).gives(Vec128{0x000100fe008000c0, 0x0080008100ff007f}),
        Case("vpmovsxwd", A, x),
    };
    for (const char* op : {"pmovsxbw", "pmovzxbw", "pmovsxbd", "pmovzxbd", "pmovsxbq", "pmovzxbq", "pmovsxwd",
                           "pmovzxwd", "pmovsxwq", "pmovzxwq", "pmovsxdq", "pmovzxdq"}) {
        cases.push_back(Case(op, A, x));
    }
    cross_check(cases);
}

TEST_F(SimdTest, LaneIndexesWrapAtTheLaneCount) {
    const Vec128 x = {0x8877665544332211, 0xffeeddccbbaa9988};
    // All bytes differ, so an insert shows how much of RAX it took.
    const std::uint64_t value = 0xf1f2f3f4f5f6f7f8;
    // Index 17 is 1 modulo 16 bytes, 9 is 1 modulo 8 words, 5 is 1 modulo 4 dwords, and 3 is 1
    // modulo 2 qwords. Extracts start with RAX all ones to show that the bits above the result are
    // cleared. pmovmskb collects the top bits of bytes 7 to 15 of x, hence 0xff80.
    cross_check({
        Case("pinsrb_17", x).rax(value).gives(Vec128{0x887766554433f811, x.hi}),
        Case("pinsrw_9", x).rax(value).gives(Vec128{0x88776655f7f82211, x.hi}),
        Case("pinsrd_5", x).rax(value).gives(Vec128{0xf5f6f7f844332211, x.hi}),
        Case("pinsrq_3", x).rax(value).gives(Vec128{x.lo, value}),
        Case("pinsrd_memory", x)
            .memory(Vec128{0xabcdef0112345678, 0})
            .gives(Vec128{x.lo, 0xffeeddcc12345678}),
        Case("vpinsrd_5", A, x).rax(value).gives(Vec128{0xf5f6f7f844332211, x.hi}),
        Case("pextrb_17", A, x).rax(ALL_ONES).gives_rax(0x22),
        Case("pextrw_9", A, x).rax(ALL_ONES).gives_rax(0x4433),
        Case("pextrd_5", A, x).rax(ALL_ONES).gives_rax(0x88776655),
        Case("pextrq_3", A, x).rax(ALL_ONES).gives_rax(x.hi),
        Case("pextrw_memory", A, x).writes(Vec128{0x777777777777ddcc, M.hi}),
        Case("pextrd_memory", A, x).writes(Vec128{0x77777777ffeeddcc, M.hi}),
        Case("vpextrw_9", A, x).rax(ALL_ONES).gives_rax(0x4433),
        Case("pmovmskb", A, x).rax(ALL_ONES).gives_rax(0xff80),
        Case("movmskps", A, x).rax(ALL_ONES).gives_rax(0b1110),
        Case("vpmovmskb", A, x).rax(ALL_ONES).gives_rax(0xff80),
    });
}

TEST_F(SimdTest, RefusesWhatItDoesNotModelWithTheInstructionsOwnName) {
    struct Refusal {
        const char* label;
        const char* mnemonic;
    };
    // Several of these share a mnemonic with a supported form: the string movsd and cmpsd, the MMX
    // paddd and movq, and the masked or wide moves. The refusal therefore has to depend on
    // operands and encoding, not on the name alone.
    const Refusal refusals[] = {
        {"refused_vaddps_ymm", "Vaddps"},       {"refused_vpxor_ymm", "Vpxor"},
        {"refused_vmovaps_ymm", "Vmovaps"},     {"refused_vaddsd_evex", "Vaddsd"},
        {"refused_vaddsd_masked", "Vaddsd"},    {"refused_vmovaps_masked", "Vmovaps"},
        {"refused_vmovaps_xmm16", "Vmovaps"},   {"refused_vmovdqa32", "Vmovdqa32"},
        {"refused_vfmadd231ss", "Vfmadd231ss"}, {"refused_vblendvps", "Vblendvps"},
        {"refused_cvtps2pd", "Cvtps2pd"},       {"refused_movhps", "Movhps"},
        {"refused_movsd_string", "Movsd"},      {"refused_cmpsd_string", "Cmpsd"},
        {"refused_paddd_mmx", "Paddd"},         {"refused_movq_mmx", "Movq"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.label);
        Machine machine(pages_, 0, 0);
        NoHooks hooks;
        const std::uint64_t address = routine().symbol(r.label);
        // No record is passed, because the refused instruction is expected at the routine's first
        // address and nothing before it could need one.
        const auto result = machine.call(address, {}, hooks);
        ASSERT_FALSE(result.has_value());
        // The error has to carry both the mnemonic and the address of the instruction; stopping at
        // a later one would not match.
        EXPECT_EQ(result.error(), StopReason::unsupported(r.mnemonic, address)) << result.error().to_string();
    }
}

TEST_F(SimdTest, AFailedSourceReadUnderTheThreeOperandRuleChangesNothing) {
    // The fixture places nothing at this address, so a load from it faults. The case hands it over
    // in RAX as the pointer to the memory operand.
    const std::uint64_t unreadable = 0x7e0000000000;
    Interpreted run = run_interpreted(Case("vaddsd_unreadable", A, B).rax(unreadable));
    ASSERT_FALSE(run.result.has_value());
    EXPECT_EQ(run.result.error().kind, StopReason::Kind::Fault);
    // The three-operand form copies xmm1 into xmm0 before it computes. If that copy came before
    // the failing read, xmm0 would already hold B. The machine's registers are checked because the
    // routine stopped before storing them into the record.
    EXPECT_EQ(hex(run.xmm[0]), hex(A));
    EXPECT_EQ(hex(run.xmm[1]), hex(B));
}

// Instructions whose destination the decoder never gives as a general register, built by hand: a packed
// result written there keeps the low 64 bits by the register rules, and a family that needs a vector
// destination refuses.
TEST_F(SimdTest, PackedResultsInAGeneralRegisterKeepTheLow64Bits) {
    struct Built {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Register destination;
        std::optional<std::uint64_t> rax; // nothing: refused
    };
    // Both name register 0 and differ only in width: the 8-byte one takes 64 bits of the result,
    // the 4-byte one takes 32 and clears the upper half.
    const Register rax{RegisterFile::General, 0, 8}, eax{RegisterFile::General, 0, 4};
    const Vec128 x = {0x8877665544332211, 0xffeeddccbbaa9988};
    // Shuffling x with 0x1b reverses its dwords, so the low qword becomes 0xbbaa9988ffeeddcc, and
    // eax keeps just 0xffeeddcc. Widening the low bytes 11 22 33 44 gives 0x0044003300220011. The
    // lowest dword, 0x44332211, is 1144201745 and is kept as the bits of a double.
    const Built cases[] = {
        {"pshufd xmm0, xmm1, 0x1b into rax", {0x66, 0x0f, 0x70, 0xc1, 0x1b}, rax, 0xbbaa9988ffeeddcc},
        {"pshufd xmm0, xmm1, 0x1b into eax", {0x66, 0x0f, 0x70, 0xc1, 0x1b}, eax, 0xffeeddcc},
        {"pmovzxbw xmm0, xmm1 into rax", {0x66, 0x0f, 0x38, 0x30, 0xc1}, rax, 0x0044003300220011},
        {"cvtdq2pd xmm0, xmm1 into rax", {0xf3, 0x0f, 0xe6, 0xc1}, rax, bits(1144201745.0)},
        {"addsd xmm0, xmm1 into rax", {0xf2, 0x0f, 0x58, 0xc1}, rax, std::nullopt},
        {"pinsrd xmm0, eax, 1 into rax", {0x66, 0x0f, 0x3a, 0x22, 0xc0, 0x01}, rax, std::nullopt},
    };
    for (const Built& c : cases) {
        SCOPED_TRACE(c.name);
        Instruction instruction = decode_instruction(0x1000, c.bytes);
        ASSERT_FALSE(instruction.invalid());
        // The bytes decode with xmm0 as destination; replacing operand 0 afterwards leaves the
        // source and the immediate as decoded.
        instruction.operands[0] = {OperandKind::Register, c.destination};
        Machine machine(pages_, 0, 0);
        // All ones make two things visible: an upper half that a 4-byte write failed to clear, and
        // a refusal that wrote to the register before it returned.
        machine.regs[0] = ALL_ONES;
        machine.xmm[1] = x;
        // The instruction goes straight to the executor, since a machine running from memory would
        // decode the bytes again and lose the replaced operand.
        const StepVoid result = execute_simd(machine, instruction);
        if (!c.rax) {
            ASSERT_FALSE(result.has_value());
            // The address in the error is the one given to the decoder, although no code lies
            // there.
            EXPECT_EQ(result.error(), StopReason::unsupported(mnemonic_name(instruction.mnemonic), 0x1000));
            EXPECT_EQ(machine.regs[0], ALL_ONES);
            continue;
        }
        ASSERT_TRUE(result.has_value()) << result.error().to_string();
        EXPECT_EQ(machine.regs[0], *c.rax) << std::hex << machine.regs[0];
    }
}

} // namespace
} // namespace tessary::native_exec::simd_test
