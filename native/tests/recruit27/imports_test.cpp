/*
 * Checks model_import, which carries out a game module's imported functions on a simulated
 * machine, and classify_import, which turns a name into a family number. The fixture stacks a test
 * memory, a page source and a machine, and adds a run environment whose map gives each family one
 * address. Tests put arguments in registers as the Windows x64 convention does, call the model
 * directly or through a small routine, and compare the outcome, registers, memory and marks. Marks
 * are bit sets on registers and bytes; those of a call's returned value are expected in
 * pending_marks.
 */
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "native_exec/machine.hpp"
#include "plausible_read.hpp"
#include "recruit27/env.hpp"
#include "recruit27/imports.hpp"

namespace tessary::recruit27::imports_test {
namespace {

using native_exec::PAGE_SIZE;
using native_exec::PageSource;
using native_exec::Vec128;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t MODULE = 0x180000000;
constexpr std::uint64_t MODULE_END = 0x180100000;
constexpr std::uint64_t CODE = MODULE + 0x1000;
// Lies inside the module, in reach of the routine's RIP-relative call.
constexpr std::uint64_t SLOT = MODULE + 0x2000; // the import slot the code calls through
constexpr std::uint64_t HEAP = 0x20000000;      // game objects, outside the module
constexpr std::uint64_t IMPORTS = 0x7ff800000000;
// Differs from the address of UNMODELLED_IMPORT, which is in the map but has no model. Both have
// to end in the same kind of stop.
constexpr std::uint64_t UNMAPPED_IMPORT = 0x7ff812340000; // an import the map does not hold
constexpr std::uint32_t MAIN_THREAD = 0x1d2c;

// Indices follow the x86-64 register encoding. RCX, RDX, R8 and R9 carry the first four integer
// arguments and RAX the result.
constexpr std::size_t RAX = 0, RCX = 1, RDX = 2, R8 = 8, R9 = 9;

// Where the test puts the imported function of each family.
constexpr std::uint64_t import_of(ImportFamily family) {
    // Addresses are 16 bytes apart: family 41 gives 0x7ff800000290, the address the trace test
    // expects in its output.
    return IMPORTS + 0x10 * std::uint64_t{family};
}

// Covers the families below UNMODELLED_IMPORT in the loop and adds that one after it, so that a
// test can also call an import that is known but has no model.
std::shared_ptr<const ImportMap> every_family() {
    auto map = std::make_shared<ImportMap>();
    for (ImportFamily family = 0; family < UNMODELLED_IMPORT; ++family) {
        map->emplace(import_of(family), family);
    }
    map->emplace(import_of(UNMODELLED_IMPORT), UNMODELLED_IMPORT);
    return map;
}

class ImportsTest : public ::testing::Test {
protected:
    // Puts a routine in the module that calls through SLOT and returns. Tests that only use call()
    // never execute it.
    ImportsTest() {
        // call [rip + (SLOT - (CODE + 6))]; ret
        const std::int32_t displacement = static_cast<std::int32_t>(SLOT - (CODE + 6));
        // The call is six bytes long and its displacement counts from the instruction after it:
        // 0x2000 - 0x1006 = 0xFFA. It is copied in behind the two opcode bytes.
        Bytes code = {0xFF, 0x15, 0, 0, 0, 0, 0xC3};
        std::memcpy(code.data() + 2, &displacement, 4);
        memory.write(CODE, code);
        // Left at zero; a test that runs the routine writes an import's address here first.
        memory.write_u64(SLOT, 0);
        memory.write(HEAP, Bytes(4 * PAGE_SIZE, 0));
    }

    // Enters the model without executing any code, so the slot is not used and the machine's trail
    // stays empty.
    HookOutcome call(ImportFamily family) { return model_import(env, machine, import_of(family)); }

    // A failed allocation is recorded and gives address 0, so the test continues and reports what
    // follows from it as well.
    std::uint64_t scratch(std::uint64_t size) {
        auto block = machine.alloc_scratch(size);
        EXPECT_TRUE(block.has_value());
        return block.value_or(0);
    }

    // Reads through the machine instead of the backing memory, because what the model wrote is
    // looked for on the machine's side.
    Bytes bytes_at(std::uint64_t address, std::size_t length) {
        Bytes out(length);
        EXPECT_TRUE(machine.read_memory(address, out).has_value());
        return out;
    }

    // Moves the environment out of the plain state. The random device and the locks stop a plain
    // run and return a fixed value after this.
    void not_plain() {
        env.assumption = {Assumption::Kind::Initial, 0};
        env.enumerated_keys.emplace();
    }

    // The order of these members matters: the page source is built from the memory and the machine
    // from the page source, and members are constructed in the order of declaration.
    testkit::SegmentMemory memory;
    PageSource pages{memory, MODULE, MODULE_END};
    Machine machine{pages, MODULE + 0xF0000, MODULE + 0xF0010};
    // The empty list at the end means that no choice has been fixed in advance, so the first
    // thread id asked for stops the run.
    RunEnv env{std::make_shared<ImageFacts>(), MODULE, every_family(), MAIN_THREAD, {}};
};

void expect_return(const HookOutcome& outcome, std::uint64_t value) {
    EXPECT_EQ(outcome.kind, HookOutcome::Kind::Return);
    EXPECT_EQ(outcome.value, value);
}

// Prints the stop's text on a mismatch, since the reason is the useful part of a failure.
void expect_stop(const HookOutcome& outcome, const StopReason& reason) {
    EXPECT_EQ(outcome.kind, HookOutcome::Kind::Stop);
    EXPECT_EQ(outcome.stop, reason) << outcome.stop.to_string();
}

// ---------------------------------------------------------------------------------------------------------
// Names.

TEST(ClassifyImport, ExactNamesOnly) {
    struct Case {
        std::string_view name;
        ImportFamily family;
    };
    // Six lock and unlock names share family 39, while the three Try forms have 40. They are kept
    // apart because the model returns 0 for the first and 1 for the second.
    const Case cases[] = {
        {"sinf", 0},
        {"cosf", 1},
        {"tanf", 2},
        {"asinf", 3},
        {"acosf", 4},
        {"atanf", 5},
        {"atan2f", 6},
        {"sqrtf", 7},
        {"expf", 8},
        {"logf", 9},
        {"log10f", 10},
        {"powf", 11},
        {"floorf", 12},
        {"ceilf", 13},
        {"fmodf", 14},
        {"sin", 15},
        {"cos", 16},
        {"tan", 17},
        {"asin", 18},
        {"acos", 19},
        {"atan", 20},
        {"atan2", 21},
        {"sqrt", 22},
        {"exp", 23},
        {"log", 24},
        {"log10", 25},
        {"pow", 26},
        {"floor", 27},
        {"ceil", 28},
        {"fmod", 29},
        {"memcpy", 30},
        {"memmove", 31},
        {"memset", 32},
        {"GetCurrentThreadId", 33},
        {"__RTDynamicCast", 34},
        {"InterlockedPushEntrySList", 35},
        {"InterlockedPopEntrySList", 36},
        {"_fdsign", 37},
        {"?_Random_device@std@@YAIXZ", 38},
        {"EnterCriticalSection", 39},
        {"LeaveCriticalSection", 39},
        {"AcquireSRWLockShared", 39},
        {"ReleaseSRWLockShared", 39},
        {"AcquireSRWLockExclusive", 39},
        {"ReleaseSRWLockExclusive", 39},
        {"TryEnterCriticalSection", 40},
        {"TryAcquireSRWLockShared", 40},
        {"TryAcquireSRWLockExclusive", 40},
        // Not modelled: other functions, other cases, near names.
        {"malloc", 41},
        {"", 41},
        {"Sinf", 41},
        {"SQRT", 41},
        {"getcurrentthreadid", 41},
        {"sinff", 41},
        {"memcpy_s", 41},
        {"memcpy ", 41},
        {"_RTDynamicCast", 41},
        {"EnterCriticalSectionEx", 41},
        {"InterlockedFlushSList", 41},
        {std::string_view("sinf\0", 5), 41},
    };
    for (const Case& c : cases) {
        // The quotes make a trailing space visible in the message, as in "memcpy ".
        EXPECT_EQ(classify_import(c.name), c.family) << "\"" << c.name << "\"";
    }
}

// ---------------------------------------------------------------------------------------------------------
// Mathematics.

struct MathCase {
    // Families 0 to 14 are the single-precision functions and 15 to 29 the double-precision ones
    // in the same order, so sqrtf is 7 and sqrt is 22.
    ImportFamily family;
    // Kept as doubles for both precisions and narrowed by the test for the single ones. Where a
    // function takes one argument, y is 0 and has no effect.
    double x, y;
};

// The table's order is the family number itself, so an entry put in the wrong place would compare
// against the wrong function. The float parameters select the float overloads of the C library.
float single_reference(ImportFamily family, float x, float y) {
    const std::array<std::function<float(float, float)>, 15> functions = {
        [](float a, float) { return std::sin(a); },        [](float a, float) { return std::cos(a); },
        [](float a, float) { return std::tan(a); },        [](float a, float) { return std::asin(a); },
        [](float a, float) { return std::acos(a); },       [](float a, float) { return std::atan(a); },
        [](float a, float b) { return std::atan2(a, b); }, [](float a, float) { return std::sqrt(a); },
        [](float a, float) { return std::exp(a); },        [](float a, float) { return std::log(a); },
        [](float a, float) { return std::log10(a); },      [](float a, float b) { return std::pow(a, b); },
        [](float a, float) { return std::floor(a); },      [](float a, float) { return std::ceil(a); },
        [](float a, float b) { return std::fmod(a, b); },
    };
    // A family outside the table throws from at() and so fails the test.
    return functions.at(family)(x, y);
}

double double_reference(ImportFamily family, double x, double y) {
    const std::array<std::function<double(double, double)>, 15> functions = {
        [](double a, double) { return std::sin(a); },
        [](double a, double) { return std::cos(a); },
        [](double a, double) { return std::tan(a); },
        [](double a, double) { return std::asin(a); },
        [](double a, double) { return std::acos(a); },
        [](double a, double) { return std::atan(a); },
        [](double a, double b) { return std::atan2(a, b); },
        [](double a, double) { return std::sqrt(a); },
        [](double a, double) { return std::exp(a); },
        [](double a, double) { return std::log(a); },
        [](double a, double) { return std::log10(a); },
        [](double a, double b) { return std::pow(a, b); },
        [](double a, double) { return std::floor(a); },
        [](double a, double) { return std::ceil(a); },
        [](double a, double b) { return std::fmod(a, b); },
    };
    // Takes off the 15 single-precision families: 22 becomes index 7, which is sqrt.
    return functions.at(family - 15)(x, y);
}

// Each function of both precisions against the C library, on arguments where the order of the two
// arguments and the precision show; a few outside the functions' domains, where the library's NaN counts.
const MathCase MATH_CASES[] = {
    {0, 0.7, 0},         {1, 0.7, 0},         {2, 1.3, 0},     {3, 0.3, 0},      {4, 0.3, 0},
    {5, 2.5, 0},         {6, 1.0, -2.0},      {6, -0.0, -1.0}, {7, 2.0, 0},      {7, -1.0, 0},
    {8, 1.5, 0},         {9, 3.0, 0},         {9, -1.0, 0},    {10, 200.0, 0},   {11, 1.5, 2.5},
    {11, -8.0, 1.0 / 3}, {12, -1.5, 0},       {13, -1.5, 0},   {14, 7.5, 2.0},   {14, -7.5, 2.0},
    {3, 2.0, 0},         {15, 0.7, 0},        {16, 0.7, 0},    {17, 1.3, 0},     {18, 0.3, 0},
    {19, 0.3, 0},        {20, 2.5, 0},        {21, 1.0, -2.0}, {21, -0.0, -1.0}, {22, 2.0, 0},
    {22, -1.0, 0},       {23, 1.5, 0},        {24, 3.0, 0},    {24, -1.0, 0},    {25, 200.0, 0},
    {26, 1.5, 2.5},      {26, -8.0, 1.0 / 3}, {27, -1.5, 0},   {28, -1.5, 0},    {29, 7.5, 2.0},
    {29, -7.5, 2.0},     {19, 2.0, 0},        {22, 1e300, 0},  {23, 1000.0, 0},
};

// The result is compared as bits, so the sign of a zero and the exact NaN count, which a
// floating-point comparison would miss.
TEST_F(ImportsTest, MathematicsAgainstTheCLibrary) {
    for (const MathCase& c : MATH_CASES) {
        SCOPED_TRACE(::testing::Message() << "family " << int{c.family} << " x " << c.x << " y " << c.y);
        std::uint64_t expected = 0;
        if (c.family < 15) {
            const auto x = static_cast<float>(c.x);
            const auto y = static_cast<float>(c.y);
            // The upper bits of the low lane belong to no argument.
            machine.xmm[0] = {0xDEADBEEF00000000 | std::bit_cast<std::uint32_t>(x), 0x1111111111111111};
            machine.xmm[1] = {0xCAFEF00D00000000 | std::bit_cast<std::uint32_t>(y), 0x2222222222222222};
            // Widening from 32 bits leaves the upper half zero, so the model has to clear the
            // 0xDEADBEEF put there instead of passing it on.
            expected = std::bit_cast<std::uint32_t>(single_reference(c.family, x, y));
        } else {
            machine.xmm[0] = {std::bit_cast<std::uint64_t>(c.x), 0x1111111111111111};
            machine.xmm[1] = {std::bit_cast<std::uint64_t>(c.y), 0x2222222222222222};
            expected = std::bit_cast<std::uint64_t>(double_reference(c.family, c.x, c.y));
        }
        // These functions return in XMM0, not in RAX. The arbitrary value shows that RAX comes
        // back as it was.
        machine.regs[RAX] = 0x5150;
        expect_return(call(c.family), 0x5150);
        // The upper lane held 0x1111111111111111 before the call and has to be zero after it.
        EXPECT_EQ(machine.xmm[0], (Vec128{expected, 0}));
    }
}

TEST_F(ImportsTest, MathematicsKnownValuesShowTheArgumentOrder) {
    struct Case {
        ImportFamily family;
        double x, y, result;
    };
    // Results are written out instead of computed, so they do not rest on the reference tables
    // above. Swapped arguments would show: pow(2, 10) is 1024 but pow(10, 2) is 100, and atan2f(1,
    // 0) is half of pi but atan2f(0, 1) is 0.
    const Case cases[] = {
        {11, 2.0, 10.0, 1024.0}, {26, 2.0, 10.0, 1024.0},      {14, 7.5, 2.0, 1.5},
        {29, 7.5, 2.0, 1.5},     {6, 1.0, 0.0, 0x1.921fb6p+0}, {21, 0.0, 1.0, 0.0},
        {7, 9.0, 0, 3.0},        {22, 2.25, 0, 1.5},           {12, -0.5, 0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "family " << int{c.family});
        if (c.family < 15) {
            machine.xmm[0] = {std::bit_cast<std::uint32_t>(static_cast<float>(c.x)), 0};
            machine.xmm[1] = {std::bit_cast<std::uint32_t>(static_cast<float>(c.y)), 0};
            call(c.family);
            // Only the low 32 bits hold the single result, and the expected value is rounded to
            // float before the comparison.
            EXPECT_EQ(std::bit_cast<float>(static_cast<std::uint32_t>(machine.xmm[0].lo)),
                      static_cast<float>(c.result));
        } else {
            machine.xmm[0] = {std::bit_cast<std::uint64_t>(c.x), 0};
            machine.xmm[1] = {std::bit_cast<std::uint64_t>(c.y), 0};
            call(c.family);
            EXPECT_EQ(std::bit_cast<double>(machine.xmm[0].lo), c.result);
        }
    }
}

TEST_F(ImportsTest, MathematicsMarks) {
    // Two functions of one argument (0 and 15) and two of two arguments (6 and 29), one of each
    // per precision. All four must treat the marks alike.
    for (const ImportFamily family : {ImportFamily{0}, ImportFamily{6}, ImportFamily{15}, ImportFamily{29}}) {
        machine.vector_marks = {};
        // The result in XMM0 takes the marks of XMM0 and XMM1 together, 0b001 | 0b100 = 0b101,
        // even where the function has one argument. The bit on XMM2 must not appear.
        machine.vector_marks[0] = 0b001;
        machine.vector_marks[1] = 0b100;
        machine.vector_marks[2] = 0b1000;
        machine.register_marks[RAX] = 0b10000;
        // The machine is shared by all the rounds, so what the last call left is cleared first.
        machine.pending_marks = 0;
        call(family);
        EXPECT_EQ(machine.vector_marks[0], 0b101u) << int{family};
        EXPECT_EQ(machine.vector_marks[1], 0b100u);
        // RAX is what the call hands back, so its marks are the pending ones, not those of the
        // mathematical result.
        EXPECT_EQ(machine.pending_marks, 0b10000u);
    }
}

// Through the machine: the model returns to the caller with RAX kept and the result in XMM0.
TEST_F(ImportsTest, ModelReturnsToTheCaller) {
    // Family 22 is sqrt, so the routine's call lands on a model whose result for 16 is exactly 4.
    memory.write_u64(SLOT, import_of(22));
    machine.xmm[0] = {std::bit_cast<std::uint64_t>(16.0), 0};
    // The routine leaves RAX alone, so it returns what RAX held: 0 from a fresh machine.
    auto result = machine.call(CODE, std::vector<std::uint64_t>{}, env);
    ASSERT_TRUE(result.has_value()) << result.error().to_string();
    EXPECT_EQ(*result, 0u);
    EXPECT_EQ(machine.xmm[0], (Vec128{std::bit_cast<std::uint64_t>(4.0), 0}));
}

// ---------------------------------------------------------------------------------------------------------
// Copies and fills.

struct CopyCase {
    const char* name;
    ImportFamily family;
    // Destination and source are offsets into one 64-byte block, which is what lets the cases
    // overlap.
    std::uint64_t destination, source, length;
};

// The C library's memmove gives the expected bytes and marks. The memcpy family has to handle
// overlap in the same way, in both directions.
TEST_F(ImportsTest, CopiesAsThePlatformMemmove) {
    const CopyCase cases[] = {
        {"destination above the source, overlapping", 31, 10, 3, 40},
        {"destination below the source, overlapping", 31, 3, 10, 40},
        {"memcpy overlapping upward", 30, 20, 0, 33},
        {"memcpy overlapping downward", 30, 0, 20, 33},
        {"disjoint", 31, 0, 48, 16},
        {"onto itself", 31, 5, 5, 20},
        {"nothing", 30, 4, 9, 0},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t block = scratch(64);
        std::array<std::uint8_t, 64> expected{};
        std::array<std::uint64_t, 64> expected_marks{};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            expected[i] = static_cast<std::uint8_t>(0x40 + i);
            // Byte i carries the value 0x40 + i and mark bit i alone, so any byte that moves can
            // be traced to its source. A block of 64 bytes uses up the 64 bits exactly.
            expected_marks[i] = std::uint64_t{1} << i;
            machine.mark_bytes(block + i, 1, expected_marks[i], false);
        }
        ASSERT_TRUE(machine.write_memory(block, expected).has_value());
        std::memmove(expected.data() + c.destination, expected.data() + c.source, c.length);
        // Marks move with their bytes: the same offsets, but eight bytes for each element.
        std::memmove(expected_marks.data() + c.destination, expected_marks.data() + c.source, c.length * 8);

        machine.regs[RCX] = block + c.destination;
        machine.regs[RDX] = block + c.source;
        machine.regs[R8] = c.length;
        // The destination address is the return value, so the marks of RCX, not of the copied
        // data, are expected as pending.
        machine.register_marks[RCX] = 0x8000;
        expect_return(call(c.family), block + c.destination);
        EXPECT_EQ(bytes_at(block, 64), Bytes(expected.begin(), expected.end()));
        // Goes over the whole block, so marks spilled outside the destination are caught as well.
        for (std::size_t i = 0; i < expected_marks.size(); ++i) {
            EXPECT_EQ(machine.marked_bytes_in(block + i, 1), expected_marks[i]) << "byte " << i;
        }
        EXPECT_EQ(machine.pending_marks, 0x8000u);
    }
}

TEST_F(ImportsTest, CopySizeLimit) {
    // The largest length still accepted; one byte more stops the run.
    constexpr std::uint64_t LIMIT = 0x1000000;
    const std::uint64_t source = scratch(LIMIT + 16);
    const std::uint64_t destination = scratch(LIMIT + 16);
    const Bytes ends = {0xAB};
    ASSERT_TRUE(machine.write_memory(source, ends).has_value());
    // Together with the bytes at offset 0 and at LIMIT, this shows the first and last byte copied
    // and the first one that must be left alone.
    ASSERT_TRUE(machine.write_memory(source + LIMIT - 1, ends).has_value());
    ASSERT_TRUE(machine.write_memory(source + LIMIT, ends).has_value());
    for (const ImportFamily family : {ImportFamily{30}, ImportFamily{31}}) {
        machine.regs[RCX] = destination;
        machine.regs[RDX] = source;
        machine.regs[R8] = LIMIT + 1;
        // Both copy families report the same reason, and the check comes before any byte is
        // written.
        expect_stop(call(family), StopReason::hook("memcpy size"));
        EXPECT_EQ(bytes_at(destination, 1), Bytes{0});
    }
    // Only the length changes here; RCX and RDX still hold the addresses from the loop.
    machine.regs[R8] = LIMIT;
    expect_return(call(31), destination);
    EXPECT_EQ(bytes_at(destination, 1), ends);
    // The last byte inside the limit arrives, while the one after it stays 0 although the source
    // has 0xAB there.
    EXPECT_EQ(bytes_at(destination + LIMIT - 1, 2), (Bytes{0xAB, 0}));
}

TEST_F(ImportsTest, CopyFailuresStopWithTheirFault) {
    memory.make_unreadable(HEAP + PAGE_SIZE);
    const std::uint64_t block = scratch(64);
    // The source runs into an unreadable page: nothing is written.
    machine.regs[RCX] = block;
    // Eight bytes are readable and eight are not. The stop names the first unreadable byte, not
    // the start of the copy.
    machine.regs[RDX] = HEAP + PAGE_SIZE - 8;
    machine.regs[R8] = 16;
    expect_stop(call(30), StopReason::fault(HEAP + PAGE_SIZE));
    EXPECT_EQ(bytes_at(block, 8), Bytes(8, 0));
    // The destination is unreadable.
    machine.regs[RCX] = HEAP + PAGE_SIZE;
    // Now the source is readable and the destination is not, so the fault has to come from the
    // writing side.
    machine.regs[RDX] = block;
    machine.regs[R8] = 8;
    expect_stop(call(31), StopReason::fault(HEAP + PAGE_SIZE));
}

TEST_F(ImportsTest, FillsWithTheLowByte) {
    const std::uint64_t block = scratch(32);
    machine.mark_bytes(block, 32, 0b1, false);
    machine.regs[RCX] = block + 4;
    // Only the low byte counts: 0x1FF fills with 0xFF.
    machine.regs[RDX] = 0x1FF;
    machine.regs[R8] = 5;
    machine.register_marks[RDX] = 0b10;
    machine.register_marks[RCX] = 0b100;
    expect_return(call(32), block + 4);
    // Offsets 4 to 8 are filled, and the neighbours at 3 and 9 keep their zeros.
    EXPECT_EQ(bytes_at(block, 10), (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
    // The filled bytes carry the value's marks alone; their neighbours keep theirs.
    EXPECT_EQ(machine.marked_bytes_in(block + 3, 1), 0b1u);
    EXPECT_EQ(machine.marked_bytes_in(block + 4, 1), 0b10u);
    EXPECT_EQ(machine.marked_bytes_in(block + 8, 1), 0b10u);
    EXPECT_EQ(machine.marked_bytes_in(block + 9, 1), 0b1u);
    EXPECT_EQ(machine.pending_marks, 0b100u);

    // A length of zero is no error; it still returns the destination.
    machine.regs[R8] = 0;
    expect_return(call(32), block + 4);
}

TEST_F(ImportsTest, FillSizeLimit) {
    constexpr std::uint64_t LIMIT = 0x1000000;
    const std::uint64_t block = scratch(LIMIT + 16);
    machine.regs[RCX] = block;
    machine.regs[RDX] = 0x7;
    machine.regs[R8] = LIMIT + 1;
    // Fills have the same limit as copies but a reason of their own.
    expect_stop(call(32), StopReason::hook("memset size"));
    EXPECT_EQ(bytes_at(block, 1), Bytes{0});
    machine.regs[R8] = LIMIT;
    expect_return(call(32), block);
    // With the limit itself as the length, the last byte is filled and the one after it is not.
    EXPECT_EQ(bytes_at(block + LIMIT - 1, 2), (Bytes{7, 0}));
}

// ---------------------------------------------------------------------------------------------------------
// The thread id.

TEST_F(ImportsTest, ThreadIdAgreesWithinARun) {
    struct Case {
        // The choices fixed before the run starts; the model takes the next one when it needs an
        // answer.
        std::vector<std::uint64_t> prefix;
        std::uint64_t id;
    };
    // Choice 1 means the main thread. Choices 0 and 2 both give 0x7ffffff0, an id other than
    // MAIN_THREAD.
    const Case cases[] = {{{1}, MAIN_THREAD}, {{0}, 0x7ffffff0}, {{2}, 0x7ffffff0}};
    for (const Case& c : cases) {
        RunEnv run(std::make_shared<ImageFacts>(), MODULE, every_family(), MAIN_THREAD, c.prefix);
        for (int i = 0; i < 3; ++i) {
            expect_return(model_import(run, machine, import_of(33)), c.id);
        }
        // Three calls use up one choice: the first decides and the later ones repeat its answer.
        // Were each call to choose again, one run could see two thread ids.
        EXPECT_EQ(run.cursor, 1u);
        EXPECT_EQ(run.choice_log.size(), 1u);
    }
    // Nothing fixed yet: the thread choice is asked for.
    expect_stop(call(33), StopReason::need(2));
}

// ---------------------------------------------------------------------------------------------------------
// The run-time cast, over type records laid out as the game's compiler lays them out.

constexpr std::uint32_t TARGET_TYPE = 0x30000; // type descriptors (only their addresses matter)
// The record constants from here to LOCATOR are offsets from the module base, as the records refer
// to each other by such offsets and not by addresses.
constexpr std::uint32_t OTHER_TYPE = 0x30100;
constexpr std::uint32_t DESCRIPTORS = 0x31000; // base-class records, 0x20 apart
constexpr std::uint32_t ARRAY = 0x32000;
constexpr std::uint32_t HIERARCHY = 0x33000;
constexpr std::uint32_t LOCATOR = 0x34000;
constexpr std::uint64_t VTABLE = MODULE + 0x35008; // the locator's address is at VTABLE - 8
constexpr std::uint64_t OBJECT = HEAP + 0x100;     // the complete object
// Lies in the heap, outside the module, unlike the type records.
constexpr std::uint64_t VBTABLE = HEAP + 0x800;

struct BaseRecord {
    std::uint32_t type;
    // The displacement added in every case, also for a virtual base. It is signed and may lead to
    // a place before the complete object.
    std::int32_t member = 0;
    std::int32_t table = -1; // virtual-base table displacement; -1: not a virtual base
    // Offset within the virtual-base table of the entry to add; it matters only when `table` is
    // not -1.
    std::int32_t entry = 0;
};

struct CastCase {
    const char* name;
    std::vector<BaseRecord> bases;
    std::uint32_t offset = 0; // where the cast pointer lies in the complete object
    // Any value but 0 makes the expected outcome a stop, even where no base matches.
    std::uint32_t constructor_displacement = 0;
    // A value of 0 is a cast that fails in the ordinary way and returns null; an absent value is a
    // stop.
    std::optional<std::uint64_t> result; // none: ambiguous
};

// Writes the chain the cast follows: object, vtable pointer, locator, hierarchy, array, base
// records. The object fields lie in the heap, the rest in the module.
void lay_out(testkit::SegmentMemory& memory, const CastCase& c) {
    // Zeroes the whole area first, so that fields not set below read as 0 instead of faulting.
    memory.write(MODULE + 0x30000, Bytes(0x6000, 0));
    for (std::size_t i = 0; i < c.bases.size(); ++i) {
        // Within a record the type is at 0 and the three displacements at 8, 12 and 16. The array
        // holds the record's offset from the module, so record 1 is entered as 0x31020.
        const std::uint64_t at = MODULE + DESCRIPTORS + 0x20 * i;
        memory.write_u32(at, c.bases[i].type);
        memory.write_u32(at + 4, 0);
        memory.write_u32(at + 8, static_cast<std::uint32_t>(c.bases[i].member));
        memory.write_u32(at + 12, static_cast<std::uint32_t>(c.bases[i].table));
        memory.write_u32(at + 16, static_cast<std::uint32_t>(c.bases[i].entry));
        memory.write_u32(MODULE + ARRAY + 4 * i, static_cast<std::uint32_t>(DESCRIPTORS + 0x20 * i));
    }
    // The number of bases at 8 limits how many array entries count; with no bases, the array stays
    // empty.
    memory.write_u32(MODULE + HIERARCHY + 8, static_cast<std::uint32_t>(c.bases.size()));
    memory.write_u32(MODULE + HIERARCHY + 12, ARRAY);
    // Revision 1 marks the 64-bit form, whose references are offsets from the module.
    memory.write_u32(MODULE + LOCATOR, 1);
    memory.write_u32(MODULE + LOCATOR + 4, c.offset);
    memory.write_u32(MODULE + LOCATOR + 8, c.constructor_displacement);
    memory.write_u32(MODULE + LOCATOR + 12, OTHER_TYPE);
    memory.write_u32(MODULE + LOCATOR + 16, HIERARCHY);
    // The word before a vtable holds the full address of the locator, not an offset.
    memory.write_u64(VTABLE - 8, MODULE + LOCATOR);
    // The vtable pointer lies where the cast pointer points, c.offset into the object. Taking the
    // locator's offset off again leads back to the complete object.
    memory.write_u64(OBJECT + c.offset, VTABLE);
    // A virtual-base table at the complete object + 0x10 whose entry at +4 gives 0x40.
    memory.write_u64(OBJECT + 0x10, VBTABLE);
    memory.write_u32(VBTABLE, 0);
    memory.write_u32(VBTABLE + 4, 0x40);
}

TEST_F(ImportsTest, RunTimeCast) {
    // A match lies at the complete object plus its displacements. From OBJECT + 0x20 with locator
    // offset 0x20, a base at 0x8 gives OBJECT + 0x8. The virtual base adds 0x4, 0x10 and the
    // table's 0x40, which makes 0x54. Several matches are ambiguous only if their places differ.
    const CastCase cases[] = {
        {"the target at a displacement", {{OTHER_TYPE, 0}, {TARGET_TYPE, 0x18}}, 0, 0, OBJECT + 0x18},
        {"from a base inside the object", {{OTHER_TYPE, 0}, {TARGET_TYPE, 0x8}}, 0x20, 0, OBJECT + 0x8},
        {"the target is not a base", {{OTHER_TYPE, 0}, {OTHER_TYPE, 0x8}}, 0, 0, 0},
        {"no bases at all", {}, 0, 0, 0},
        {"twice at one displacement",
         {{TARGET_TYPE, 0x18}, {OTHER_TYPE, 0}, {TARGET_TYPE, 0x18}},
         0,
         0,
         OBJECT + 0x18},
        {"at two displacements", {{TARGET_TYPE, 0x8}, {TARGET_TYPE, 0x18}}, 0, 0, std::nullopt},
        {"a virtual base", {{OTHER_TYPE, 0}, {TARGET_TYPE, 0x4, 0x10, 4}}, 0, 0, OBJECT + 0x4 + 0x10 + 0x40},
        {"a virtual base met also as a plain base at the same place",
         {{TARGET_TYPE, 0x54}, {TARGET_TYPE, 0x4, 0x10, 4}},
         0,
         0,
         OBJECT + 0x54},
        {"a negative member displacement", {{TARGET_TYPE, -0x10}}, 0x20, 0, OBJECT - 0x10},
        {"one match, but a constructor displacement", {{TARGET_TYPE, 0x8}}, 0, 4, std::nullopt},
        {"no match, but a constructor displacement", {{OTHER_TYPE, 0x8}}, 0, 4, std::nullopt},
    };
    for (const CastCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own memory and machine, so no record of the case before it can be
        // seen.
        testkit::SegmentMemory records;
        lay_out(records, c);
        PageSource source(records, MODULE, MODULE_END);
        Machine run(source, MODULE + 0xF0000, MODULE + 0xF0010);
        run.regs[RCX] = OBJECT + c.offset;
        // The fourth argument is the wanted type. The second and third are left unset, so no
        // expectation here depends on them.
        run.regs[R9] = MODULE + TARGET_TYPE;
        const HookOutcome outcome = model_import(env, run, import_of(34));
        if (c.result) {
            expect_return(outcome, *c.result);
        } else {
            expect_stop(outcome, StopReason::hook("__RTDynamicCast ambiguous"));
        }
    }
}

TEST_F(ImportsTest, CastOfNullAndItsMarks) {
    machine.register_marks[RCX] = 0b1;
    machine.regs[RCX] = 0;
    // Empties the log so that the check below shows a null cast reading no memory at all.
    memory.clear_read_log();
    expect_return(call(34), 0);
    EXPECT_TRUE(memory.read_log().empty());
    EXPECT_EQ(machine.pending_marks, 0b1u);

    const CastCase c{"marked object", {{TARGET_TYPE, 0x8}}, 0, 0, OBJECT + 8};
    lay_out(memory, c);
    machine.regs[RCX] = OBJECT;
    machine.regs[R9] = MODULE + TARGET_TYPE;
    // Marks the last byte of the vtable pointer; the next line marks the first byte behind it.
    // Only the former, with the bit still on RCX, belongs in the result: 0b01 | 0b10 = 0b11.
    machine.mark_bytes(OBJECT + 7, 1, 0b10, false);
    machine.mark_bytes(OBJECT + 8, 1, 0b100, false); // beyond the pointer's 8 bytes
    expect_return(call(34), OBJECT + 8);
    EXPECT_EQ(machine.pending_marks, 0b11u);
}

TEST_F(ImportsTest, CastOverUnreadableRecordsStops) {
    const CastCase c{"", {{TARGET_TYPE, 0x8}}, 0, 0, OBJECT + 8};
    lay_out(memory, c);
    // Redirects the locator into a page that is then made unreadable.
    memory.write_u64(VTABLE - 8, HEAP + 3 * PAGE_SIZE + 0x10);
    memory.make_unreadable(HEAP + 3 * PAGE_SIZE);
    machine.regs[RCX] = OBJECT;
    machine.regs[R9] = MODULE + TARGET_TYPE;
    // The fault is at +0x14, four bytes into the locator, so the offset field is the first part of
    // it that is read.
    expect_stop(call(34), StopReason::fault(HEAP + 3 * PAGE_SIZE + 0x14));
}

// ---------------------------------------------------------------------------------------------------------
// The interlocked list.

constexpr std::uint64_t HEADER = HEAP + 0x400;
// Entries are 16-byte aligned, which leaves the low four bits of the header's second word free for
// other use.
constexpr std::uint64_t ENTRY = HEAP + 0x500;

struct PopCase {
    const char* name;
    // In h0 the low 16 bits are the depth and the upper 48 the sequence. In h1 the low four bits
    // are no part of the entry's address.
    std::uint64_t h0, h1, next;
    std::uint64_t result, new_h0, new_h1; // result 0: nothing is written
};

TEST_F(ImportsTest, InterlockedPop) {
    // A pop takes one off the depth and adds 0x10000 for the sequence: 0x0005000000000003 becomes
    // 0x0005000000010002. The new second word joins the address bits of `next` with the old low
    // four bits, so 0x7709 after a header ending in 3 gives 0x7703. A second word of 0xF has no
    // address bits and counts as empty, although the depth says 3.
    const PopCase cases[] = {
        {"an entry", 0x0005'0000'0000'0003, ENTRY | 0x3, 0x7700 | 0x9, ENTRY, 0x0005'0000'0001'0002,
         0x7700 | 0x3},
        {"the last entry", 0x0000'0000'0001'0001, ENTRY, 0, ENTRY, 0x0000'0000'0002'0000, 0},
        {"depth 0 stays 0, the sequence still rises", 0x0000'0000'0009'0000, ENTRY, 0x7700, ENTRY,
         0x0000'0000'000a'0000, 0x7700},
        {"the sequence wraps", 0xFFFF'FFFF'FFFF'0002, ENTRY | 0xF, 0x7700, ENTRY, 0x0000'0000'0000'0001,
         0x770F},
        {"an empty list", 0x0005'0000'0000'0000, 0, 0x7700, 0, 0, 0},
        {"a second word below 16", 0x0005'0000'0000'0003, 0xF, 0x7700, 0, 0, 0},
    };
    for (const PopCase& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::SegmentMemory list;
        list.write_u64(HEADER, c.h0);
        list.write_u64(HEADER + 8, c.h1);
        list.write_u64(ENTRY, c.next);
        PageSource source(list, MODULE, MODULE_END);
        Machine run(source, MODULE + 0xF0000, MODULE + 0xF0010);
        run.regs[RCX] = HEADER;
        expect_return(model_import(env, run, import_of(36)), c.result);
        if (c.result == 0) {
            // On an empty list the header must not be written at all, not even with its old
            // values.
            EXPECT_EQ(run.overlay_bytes(), 0u);
        } else {
            EXPECT_EQ(run.read_u64(HEADER), c.new_h0);
            EXPECT_EQ(run.read_u64(HEADER + 8), c.new_h1);
        }
    }
}

TEST_F(ImportsTest, InterlockedPopMarksAndFaults) {
    // The header can be read, but the entry it leads to cannot, so the pop fails when it reads the
    // entry's next pointer.
    memory.write_u64(HEADER + 8, HEAP + 2 * PAGE_SIZE);
    memory.make_unreadable(HEAP + 2 * PAGE_SIZE);
    machine.regs[RCX] = HEADER;
    machine.register_marks[RCX] = 0b1;
    // The last byte of the 16-byte header; the following line marks the first byte after it, which
    // must not count.
    machine.mark_bytes(HEADER + 15, 1, 0b10, false);
    machine.mark_bytes(HEADER + 16, 1, 0b100, false);
    expect_stop(call(36), StopReason::fault(HEAP + 2 * PAGE_SIZE));
    // Marks of the header and its pointer are collected before the fault, so they are there even
    // though the call stopped.
    EXPECT_EQ(machine.pending_marks, 0b11u);
    // The header is not touched until the entry has been read.
    EXPECT_EQ(machine.overlay_bytes(), 0u);
}

TEST_F(ImportsTest, InterlockedPushLeavesTheList) {
    memory.write_u64(HEADER, 0x0005'0000'0000'0003);
    machine.regs[RCX] = HEADER;
    machine.regs[RDX] = ENTRY;
    // The push returns 0, as if the list had been empty, and links nothing in.
    expect_return(call(35), 0);
    EXPECT_EQ(machine.read_u64(HEADER), 0x0005'0000'0000'0003u);
    EXPECT_EQ(machine.overlay_bytes(), 0u);
}

// ---------------------------------------------------------------------------------------------------------
// The sign, the random device and the locks.

TEST_F(ImportsTest, FloatSign) {
    struct Case {
        std::uint64_t low;
        std::uint64_t result;
    };
    // Bit 31 alone decides, not a comparison with zero, which would miss -0.0 and the negative
    // NaN. The last case has bit 63 set and bit 31 clear, so it gives 0.
    const Case cases[] = {
        {std::bit_cast<std::uint32_t>(-0.0f), 0x8000},
        {std::bit_cast<std::uint32_t>(-2.5f), 0x8000},
        {std::bit_cast<std::uint32_t>(2.5f), 0},
        {std::bit_cast<std::uint32_t>(0.0f), 0},
        {0xFFC00000, 0x8000},                                     // a negative NaN
        {std::bit_cast<std::uint64_t>(-2.5) & ~0xFFFFFFFFull, 0}, // the sign of a double is not looked at
    };
    for (const Case& c : cases) {
        // The upper lane is all ones, so a sign taken from there would make the positive cases
        // fail.
        machine.xmm[0] = {c.low, 0xFFFFFFFFFFFFFFFF};
        expect_return(call(37), c.result);
    }
}

TEST_F(ImportsTest, RandomDeviceAndLocksStopPlainRuns) {
    struct Case {
        ImportFamily family;
        std::uint64_t result;
    };
    // After not_plain(), a Try form reports success with 1, while the random device and the plain
    // locks give 0.
    const Case cases[] = {{38, 0}, {39, 0}, {40, 1}};
    for (const Case& c : cases) {
        // The fixture's environment is still plain here, so each call stops and names the import's
        // address.
        expect_stop(call(c.family), StopReason::external(import_of(c.family)));
    }
    not_plain();
    for (const Case& c : cases) {
        expect_return(call(c.family), c.result);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Calls that are not modelled.

class TraceVariable {
public:
    // Sets or clears the trace variable for the life of the object, so one test's setting does not
    // reach the next.
    explicit TraceVariable(bool on) {
        if (on) {
            ::setenv("FMT_EXEC_TRACE", "1", 1);
        } else {
            ::unsetenv("FMT_EXEC_TRACE");
        }
    }
    // Leaves the variable unset, also when it had a value before the object was made.
    ~TraceVariable() { ::unsetenv("FMT_EXEC_TRACE"); }
    // A copy's destructor would clear the variable while the first object is still in use.
    TraceVariable(const TraceVariable&) = delete;
    TraceVariable& operator=(const TraceVariable&) = delete;
};

TEST_F(ImportsTest, UnmodelledCallsStopWithExternal) {
    const TraceVariable trace(false);
    // Leaving the plain state helps the locks but must not help these calls.
    not_plain();
    for (const std::uint64_t address : {import_of(UNMODELLED_IMPORT), UNMAPPED_IMPORT}) {
        ::testing::internal::CaptureStderr();
        expect_stop(model_import(env, machine, address), StopReason::external(address));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    // Without a map even the address of memcpy cannot be recognised and stops as external.
    RunEnv without_map(std::make_shared<ImageFacts>(), MODULE, nullptr, MAIN_THREAD, {});
    expect_stop(model_import(without_map, machine, import_of(30)), StopReason::external(import_of(30)));
}

TEST_F(ImportsTest, ExternalLineUnderTrace) {
    struct Case {
        std::uint64_t import;
        std::string line; // empty: the call is modelled and writes nothing
    };
    // The rva is the address less the module base: 0x7ff812340000 - 0x180000000 = 0x7ff692340000.
    // The trail shows the routine's own start, 1000, and then the import. Both calls that end in a
    // stop write the line; the modelled push writes none.
    const Case cases[] = {
        {UNMAPPED_IMPORT, "EXTERNAL 0x7ff812340000 rva 0x7ff692340000 trail [1000, 7ff692340000]\n"},
        {import_of(UNMODELLED_IMPORT),
         "EXTERNAL 0x7ff800000290 rva 0x7ff680000290 trail [1000, 7ff680000290]\n"},
        {import_of(35), ""},
    };
    const TraceVariable trace(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A copy of the fixture's memory, so that each case can set the slot without changing the
        // next one's.
        testkit::SegmentMemory game = memory;
        game.write_u64(SLOT, c.import);
        PageSource source(game, MODULE, MODULE_END);
        Machine run(source, MODULE + 0xF0000, MODULE + 0xF0010);
        ::testing::internal::CaptureStderr();
        // Runs the routine instead of calling the model directly, because the trail is filled by
        // executing code.
        auto result = run.call(CODE, std::vector<std::uint64_t>{}, env);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        if (c.line.empty()) {
            EXPECT_TRUE(result.has_value());
        } else {
            EXPECT_EQ(result, std::unexpected(StopReason::external(c.import)));
        }
    }
}

// The trail is given relative to the module, wrapping below it.
TEST_F(ImportsTest, ExternalLineWrapsBelowTheModule) {
    const TraceVariable trace(true);
    ::testing::internal::CaptureStderr();
    // The subtraction wraps in 64 bits: 0x1000 - 0x180000000 gives 0xfffffffe80001000. No code has
    // run on this machine, so the trail is empty.
    expect_stop(model_import(env, machine, 0x1000), StopReason::external(0x1000));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "EXTERNAL 0x1000 rva 0xfffffffe80001000 trail []\n");
}

} // namespace
} // namespace tessary::recruit27::imports_test
