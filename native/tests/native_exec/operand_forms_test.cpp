/*
 * Runs single instructions from random starting states and compares complete machine states
 * afterwards. decode_at turns a symbol of the routine into an Instruction, make_state draws a
 * starting state from a seeded generator, and run loads that state into a new Machine, calls one
 * handler and copies out an Outcome. The first test makes two such runs from the same State and
 * compares them field by field. The second takes short hand-written encodings and compares only
 * which handler is selected, without running anything.
 */
#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "assembled_routines.hpp"
#include "native_exec/ops.hpp"
#include "plausible_read.hpp"

// Every specialised handler against the general one: each instruction of the operand_forms routine (one
// per specialised operand form and width) runs on two machines in the same state, one through the handler
// the machine would choose and one through the general selection, and the whole state must agree after.
namespace tessary::native_exec::operand_forms_test {
namespace {

constexpr std::uint64_t DATA = 0x10000;
constexpr std::uint64_t DATA_SIZE = 0x400; // every memory operand lies in the first 0x300 bytes
constexpr std::uint64_t UNREADABLE = 0x7000000;
// Lies 0x800 bytes below the end of the stack range, which leaves room above for pops and below
// for pushes, and keeps the 64 bytes that run copies out inside the range.
constexpr std::uint64_t STACK_TOP = STACK_BASE + STACK_PAGES * PAGE_SIZE - 0x800;
constexpr std::string_view PREFIX = "operand_forms_";
// These are the hardware encoding numbers, which are also the indexes into regs.
constexpr std::uint8_t RSP = 4, RSI = 6, RDI = 7;

const testkit::AssembledRoutine& routine() {
    return testkit::assembled_routine("operand_forms");
}

// An x86 instruction has at most 15 bytes, so a window of 16 is enough. Near the end of the
// routine the window shrinks to the bytes that are left, which keeps subspan in range. The address
// must lie inside the routine, because the offset is an unsigned difference.
Instruction decode_at(std::uint64_t address) {
    const testkit::AssembledRoutine& code = routine();
    const std::size_t offset = address - code.address;
    const std::size_t length = std::min<std::size_t>(16, code.bytes.size() - offset);
    return decode_instruction(address, code.bytes.subspan(offset, length));
}

// Values that reach every carry, overflow and sign edge at some width.
constexpr std::array<std::uint64_t, 12> EDGES = {
    0, 1, 0x7f, 0x80, 0xff, 0x7fff, 0x8000, 0xffff, 0x7fffffff, 0x80000000, 0x7fffffffffffffff, ~0ull};

// Doubles with zeros of both signs, a NaN, an infinity and ordinary values.
constexpr std::array<double, 8> DOUBLES = {
    0.0, -0.0, 1.5, -3.25, 1e308, 5e-324, __builtin_inf(), __builtin_nan("")};

// One starting state: registers, vector registers, flags and the bytes at DATA.
struct State {
    std::array<std::uint64_t, 16> regs{};
    std::array<Vec128, 16> xmm{};
    Flags flags;
    std::vector<std::uint8_t> data;
};

// Selects which pointer of the state goes bad: Unreadable moves the memory operand's base,
// StackUnreadable moves RSP, and Data leaves both valid.
enum class Place { Data, Unreadable, StackUnreadable };

State make_state(std::mt19937_64& random, Place place) {
    State state;
    // A quarter of the draws are exact edges, a quarter are edges with a changed low byte, and
    // half are plain random numbers.
    auto pick = [&random]() -> std::uint64_t {
        switch (random() % 4) {
        case 0:
            return EDGES[random() % EDGES.size()];
        case 1:
            return EDGES[random() % EDGES.size()] ^ (random() & 0xff);
        default:
            return random();
        }
    };
    for (std::uint64_t& reg : state.regs)
        reg = pick();
    for (Vec128& reg : state.xmm) {
        // About a third of the low halves are raw bits; the others are picked from DOUBLES, since
        // random bits alone would almost never give a zero or an infinity.
        reg.lo =
            random() % 3 == 0 ? random() : std::bit_cast<std::uint64_t>(DOUBLES[random() % DOUBLES.size()]);
        reg.hi = random();
    }
    auto bit = [&random]() { return static_cast<std::uint8_t>(random() & 1); };
    state.flags = Flags{bit(), bit(), bit(), bit(), bit(), bit()};
    // Memory operands are [rdi + rsi*4 + 8].
    state.regs[RDI] = place == Place::Unreadable ? UNREADABLE : DATA + 0x100 + (random() % 64);
    // Bounds the operand address: with 63 added to RDI and 31 here, it is at most DATA + 0x100 +
    // 63 + 31 * 4 + 8 = DATA + 0x1c3, well inside the DATA_SIZE bytes that are compared.
    state.regs[RSI] = random() % 32;
    state.regs[RSP] = place == Place::StackUnreadable ? UNREADABLE : STACK_TOP;
    state.data.resize(DATA_SIZE);
    for (std::size_t i = 0; i < state.data.size(); ++i) {
        // The cast keeps only the low byte of pick, so the first byte of each group of eight leans
        // towards values such as 0, 0x7f, 0x80 and 0xff.
        state.data[i] = static_cast<std::uint8_t>(i % 8 == 0 ? pick() : random());
    }
    // Some memory operands hold doubles.
    for (std::size_t at = 0; at + 8 <= state.data.size(); at += 24) {
        const auto bits = std::bit_cast<std::array<std::uint8_t, 8>>(DOUBLES[random() % DOUBLES.size()]);
        std::copy(bits.begin(), bits.end(), state.data.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return state;
}

// What a machine holds after an instruction, the result included.
struct Outcome {
    StepVoid result;
    std::array<std::uint64_t, 16> regs{};
    std::array<Vec128, 16> xmm{};
    std::uint64_t rip = 0;
    Flags flags;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> stack;
};

class OperandForms : public ::testing::Test {
protected:
    // The members already exist when this body runs, so pages_ is built over memory_ before the
    // code and data are placed in it.
    OperandForms() {
        testkit::place(memory_, routine());
        memory_.map(DATA, reader::Bytes(PAGE_SIZE, 0));
        memory_.make_unreadable(UNREADABLE);
    }

    Outcome run(Handler handler, const Instruction& instruction, const State& state) {
        Machine machine(pages_, 0, 0);
        machine.regs = state.regs;
        machine.xmm = state.xmm;
        machine.flags = state.flags;
        machine.teb_base = TEB_BASE;
        EXPECT_TRUE(machine.write_memory(DATA, state.data).has_value());
        // The return address a Ret or Pop finds.
        EXPECT_TRUE(machine.write_value(STACK_TOP, 8, Vec128{0x500004000123, 0}).has_value());
        // The handler starts with rip already past the instruction, so a form that does not branch
        // should leave this value in the outcome.
        machine.rip = instruction.next();
        // Elements in braces are evaluated from left to right, so the handler runs first and the
        // copies of regs, xmm, rip and flags show its effect. Copying any of them before the
        // handler call would record the starting state instead.
        Outcome outcome{
            handler(machine, instruction), machine.regs, machine.xmm, machine.rip, machine.flags, {}, {}};
        outcome.data.resize(DATA_SIZE);
        EXPECT_TRUE(machine.read_memory(DATA, outcome.data).has_value());
        outcome.stack.resize(64);
        // Covers 32 bytes on each side of STACK_TOP, so both a pushed value and the slot a pop
        // reads are compared.
        EXPECT_TRUE(machine.read_memory(STACK_TOP - 32, outcome.stack).has_value());
        return outcome;
    }

    // Must stay declared before pages_, which is constructed from it.
    testkit::SegmentMemory memory_;
    PageSource pages_{memory_, routine().address, routine().address + routine().bytes.size()};
};

// Text for failure messages only. Vector registers, data and stack are left out, so two outcomes
// can differ and still print the same.
std::string describe(const Outcome& o) {
    std::string text = o.result ? "ok" : o.result.error().to_string();
    for (std::uint64_t reg : o.regs)
        text += " " + std::to_string(reg);
    text += " rip " + std::to_string(o.rip) + " flags " + std::to_string(o.flags.cf) +
            std::to_string(o.flags.pf) + std::to_string(o.flags.af) + std::to_string(o.flags.zf) +
            std::to_string(o.flags.sf) + std::to_string(o.flags.of);
    return text;
}

TEST_F(OperandForms, EverySpecialisedFormEqualsTheGeneralHandler) {
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937_64 random(0x5eed);
    std::size_t forms = 0;
    for (const testkit::AssembledSymbol& symbol : routine().symbols) {
        if (!symbol.name.starts_with(PREFIX) || symbol.name == "operand_forms_far") continue;
        const Instruction instruction = decode_at(symbol.address);
        SCOPED_TRACE(std::string(symbol.name));
        ASSERT_FALSE(instruction.invalid());
        const Handler fast = select_handler(instruction);
        const Handler general = select_general_handler(instruction);
        // Each label names a form that has its own handler.
        EXPECT_NE(fast, general);
        ++forms;
        for (int round = 0; round < 32; ++round) {
            // The first two rounds force a bad pointer, so both handlers must also agree on the
            // stop reason and on whatever state they leave behind when an access fails.
            const Place place = round == 0   ? Place::Unreadable
                                : round == 1 ? Place::StackUnreadable
                                             : Place::Data;
            // Drawn once for both runs; a second draw would advance the generator and give the
            // handlers different inputs.
            const State state = make_state(random, place);
            const Outcome a = run(fast, instruction, state);
            const Outcome b = run(general, instruction, state);
            SCOPED_TRACE("round " + std::to_string(round));
            EXPECT_EQ(a.result, b.result);
            EXPECT_EQ(a.regs, b.regs) << describe(a) << "\n" << describe(b);
            EXPECT_EQ(a.xmm, b.xmm);
            EXPECT_EQ(a.rip, b.rip);
            EXPECT_EQ(a.flags, b.flags) << describe(a) << "\n" << describe(b);
            EXPECT_EQ(a.data, b.data);
            EXPECT_EQ(a.stack, b.stack);
            // Ends the test at the first failure, including a failed EXPECT_NE above, so the log
            // shows one bad round instead of hundreds. The count after the loop is then not
            // reached.
            if (HasFailure()) return;
        }
    }
    // Keeps the test from passing on nothing: if no symbol matched PREFIX, the loop would check no
    // form at all.
    EXPECT_GT(forms, 700u);
}

// Forms outside the specialised set keep the general handler.
TEST_F(OperandForms, OtherFormsKeepTheGeneralHandler) {
    struct Case {
        const char* name;
        // The bytes alone decide what is decoded; the name only labels a failure.
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"add ah, bl", {0x00, 0xdc}},
        {"movzx eax, ah", {0x0f, 0xb6, 0xc4}},
        {"shl eax, cl", {0xd3, 0xe0}},
        {"jmp rax", {0xff, 0xe0}},
        {"call qword ptr [rip]", {0xff, 0x15, 0x00, 0x00, 0x00, 0x00}},
        {"ret 16", {0xc2, 0x10, 0x00}},
        {"push word ptr ax", {0x66, 0x50}},
        {"adc eax, ebx", {0x11, 0xd8}},
        {"addss xmm0, xmm1", {0xf3, 0x0f, 0x58, 0xc1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Instruction instruction = decode_instruction(0x180000000, c.bytes);
        ASSERT_FALSE(instruction.invalid());
        EXPECT_EQ(select_handler(instruction), select_general_handler(instruction));
    }
}

} // namespace
} // namespace tessary::native_exec::operand_forms_test
