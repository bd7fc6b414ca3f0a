/*
 * Runs short x86-64 byte sequences on a Machine and checks where mark bits end up: on registers,
 * on the flags, on memory bytes or in control_marks. Most tests hand a list of cases to a shared
 * runner, which writes the code to memory, lets the case place values and marks, calls the code
 * and compares the stop reason before the case inspects the machine. Hooks at the code's end and
 * at a fixed branch target stop those runs. Two tests drive the machine directly, because they
 * need a finished call or a hook that returns a marked value. The last tests skip execution and
 * check what InstructionInfoCache reports for given bytes.
 */
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "native_exec/decoder.hpp"
#include "native_exec/machine.hpp"
#include "native_exec/marks.hpp"
#include "plausible_read.hpp"

namespace tessary::native_exec::marks_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The range handed to each PageSource. CODE, DATA and HOLE lie inside it, LOW_DATA and the stack
// outside.
constexpr std::uint64_t MODULE_START = 0x180000000;
constexpr std::uint64_t MODULE_END = 0x186000000;
constexpr std::uint64_t CODE = 0x180001000;
constexpr std::uint64_t TARGET = CODE + 0x100; // where the branch cases go; the run stops there
constexpr std::uint64_t DATA = 0x180010000;
constexpr std::uint64_t HOLE = 0x180020000;    // unreadable
constexpr std::uint64_t LOW_DATA = 0x80010000; // DATA's low 32 bits, readable as well

// Indices into regs and register_marks. They follow the hardware's register numbering, in which
// RBX is 3 and RSP is 4.
constexpr std::size_t RAX = 0, RCX = 1, RDX = 2, RBX = 3, RSP = 4;

// Mark sets by their bits.
constexpr std::uint64_t M0 = 1u << 0, M1 = 1u << 1, M2 = 1u << 2, M3 = 1u << 3, M4 = 1u << 4;

// The stack pointer a call with no stacked arguments starts its callee with.
constexpr std::uint64_t ENTRY_RSP = 0x6f00000fefc8;

// One run: setup changes the machine before the call, check reads it after the stop. The
// initialisers are positional, so a case that names its own end must also give arguments, if only
// as {}.
struct MarkCase {
    std::string_view name;
    Bytes code;
    std::function<void(Machine&)> setup;
    std::function<void(const Machine&)> check;
    std::vector<std::uint64_t> arguments = {}; // RCX, RDX, R8, R9
    // The default is the reason StopHooks gives. Cases whose instruction cannot complete name the
    // fault or divide error instead.
    StopReason end = StopReason::hook("end");
};

// Ends the run at any address in stops. The reason is the same at each of them, so a case that
// must know which one was reached compares rip.
class StopHooks final : public ExecHooks {
public:
    // Refilled by run_cases before each call, since the end address moves with the length of the
    // code.
    std::vector<std::uint64_t> stops;
    std::vector<std::uint64_t> hooked_addresses() override { return stops; }
    HookOutcome hook(Machine&, std::uint64_t) override {
        return HookOutcome::stopping(StopReason::hook("end"));
    }
};

// Runs a few instructions at CODE; the run stops where the code ends or at TARGET.
class MarksTest : public ::testing::Test {
protected:
    MarksTest() {
        // Two pages, so that the page-edge case can read on from the first into the second.
        memory.write(DATA, Bytes(2 * PAGE_SIZE, 0x11));
        memory.write(LOW_DATA, Bytes(PAGE_SIZE, 0x22));
        memory.write(HOLE, Bytes(PAGE_SIZE, 0));
        memory.make_unreadable(HOLE);
    }

    // Each case with its own page source: the source keeps the code it has fetched.
    void run_cases(const std::vector<MarkCase>& cases) {
        for (const MarkCase& c : cases) {
            SCOPED_TRACE(c.name);
            memory.write(CODE, c.code);
            // Falling through stops at the first address and a branch at the second: a two-byte
            // instruction ends at CODE + 2. Code has to stay shorter than 0x100 bytes, or its end
            // would run past TARGET.
            hooks.stops = {CODE + c.code.size(), TARGET};
            const PageSource fresh{memory, MODULE_START, MODULE_END};
            Machine machine(fresh, 0, 0);
            // Values and marks set here are still in place when the code starts, except RSP's
            // value: the call sets that to ENTRY_RSP, so cases give RSP marks but no value.
            c.setup(machine);
            const auto result = machine.call(CODE, c.arguments, hooks);
            // A value here would mean that the code returned instead of stopping, and there would
            // be no error to compare. The assertion leaves run_cases, so the remaining cases of
            // that list do not run.
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), c.end) << result.error().to_string();
            c.check(machine);
        }
    }

    // Shared by the cases of one test, while marks and registers belong to each case's own Machine
    // and start afresh.
    testkit::SegmentMemory memory;
    StopHooks hooks;
};

// Writing register_marks directly does not switch marking on, and without the switch no
// instruction passes marks along. Cases that call only mark_bytes need no such step. Those that
// set only flag or vector marks set marking_on themselves.
void mark_register(Machine& machine, std::size_t reg, std::uint64_t marks) {
    machine.register_marks[reg] = marks;
    machine.marking_on = true;
}

// A loaded value depends on the bytes read and on the registers that chose the address, so it
// takes the marks of both. A store's address marks go to control instead, because they decide
// which bytes change.
TEST_F(MarksTest, MovesAndAddressesCarryTheirSourcesMarks) {
    run_cases({
        {"mov eax, [rbx]: the four bytes' marks and the base's",
         {0x8B, 0x03},
         [](Machine& m) {
             m.regs[RBX] = DATA;
             mark_register(m, RBX, M1);
             m.mark_bytes(DATA, 4, M0, false);
             m.mark_bytes(DATA + 4, 1, M2, false); // beyond the operand
         },
         [](const Machine& m) {
             EXPECT_EQ(m.register_marks[RAX], M0 | M1);
             EXPECT_EQ(m.control_marks, 0U); // a load's address is no control
         }},
        {"mov [rbx], eax: the stored bytes lose their marks, the address reaches control",
         {0x89, 0x03},
         [](Machine& m) {
             m.regs[RBX] = DATA;
             mark_register(m, RBX, M1);
             // Covers DATA - 1 to DATA + 4, one byte on either side of the four stored. EAX has no
             // marks, so the store empties its four bytes, and the two neighbours must keep M0.
             m.mark_bytes(DATA - 1, 6, M0, false);
         },
         [](const Machine& m) {
             EXPECT_EQ(m.marked_bytes_in(DATA, 4), 0U);
             EXPECT_EQ(m.marked_bytes_in(DATA - 1, 1), M0);
             EXPECT_EQ(m.marked_bytes_in(DATA + 4, 1), M0);
             EXPECT_EQ(m.control_marks, M1);
         }},
        {"lea rax, [rbx+rcx*2]: the address registers only, no memory",
         {0x48, 0x8D, 0x04, 0x4B},
         [](Machine& m) {
             m.regs[RBX] = DATA;
             mark_register(m, RBX, M0);
             mark_register(m, RCX, M1);
             // A full-width write replaces the destination's marks, so M2 must be gone from the
             // result.
             mark_register(m, RAX, M2);
             // The argument 8 arrives in RCX, so the address is DATA + 8 * 2 = DATA + 16. M3 would
             // show up in RAX if lea were handled as a load.
             m.mark_bytes(DATA + 16, 8, M3, false); // what the address names
         },
         [](const Machine& m) {
             EXPECT_EQ(m.register_marks[RAX], M0 | M1);
             EXPECT_EQ(m.control_marks, 0U);
         },
         {8}},
        {"mov rax, gs:[0x30]: the segment adds the thread block's base",
         {0x65, 0x48, 0x8B, 0x04, 0x25, 0x30, 0x00, 0x00, 0x00},
         [](Machine& m) {
             // The operand is the plain displacement 0x30, so the real address is DATA + 0x30. The
             // two marks tell a lookup with the base from one without it.
             m.teb_base = DATA;
             m.mark_bytes(0x30, 8, M3, false); // without the segment's base
             m.mark_bytes(DATA + 0x30, 8, M2, false);
         },
         [](const Machine& m) { EXPECT_EQ(m.register_marks[RAX], M2); }},
        {"mov eax, [rip+disp]: relative to the next instruction",
         {0x8B, 0x05, 0xFA, 0xEF, 0x00, 0x00}, // DATA - (CODE + 6)
         [](Machine& m) {
             // The instruction is 6 bytes long and its displacement is 0xEFFA: CODE + 6 + 0xEFFA
             // is DATA, while CODE + 0xEFFA is DATA - 6. The two four-byte ranges do not overlap,
             // so the result shows which base was used.
             m.mark_bytes(DATA - 6, 4, M3, false); // relative to the instruction itself
             m.mark_bytes(DATA, 4, M4, false);
         },
         [](const Machine& m) { EXPECT_EQ(m.register_marks[RAX], M4); }},
        {"mov eax, [ebx]: a 32-bit address is cut to 32 bits",
         {0x67, 0x8B, 0x03},
         [](Machine& m) {
             // The upper half is filled with ones: 0xFFFFFFFF80010000 must become 0x80010000
             // before both the read and the mark lookup.
             m.regs[RBX] = 0xFFFFFFFF00000000 | LOW_DATA;
             m.mark_bytes(LOW_DATA, 4, M1, false);
         },
         [](const Machine& m) { EXPECT_EQ(m.register_marks[RAX], M1); }},
        {"mov ecx, [rax+rbx]: a load across a page edge reads both pages' marks",
         {0x8B, 0x0C, 0x18},
         [](Machine& m) {
             m.regs[RAX] = DATA;
             // The load starts two bytes before the page edge and covers offsets PAGE_SIZE - 2 to
             // PAGE_SIZE + 1. M0 sits on its first byte and M1 on its last, while M2 lies one byte
             // past the end.
             m.regs[RBX] = PAGE_SIZE - 2;
             m.mark_bytes(DATA + PAGE_SIZE - 2, 1, M0, false);
             m.mark_bytes(DATA + PAGE_SIZE + 1, 1, M1, false);
             m.mark_bytes(DATA + PAGE_SIZE + 2, 1, M2, false);
         },
         [](const Machine& m) { EXPECT_EQ(m.register_marks[RCX], M0 | M1); }},
    });
}

// A 32-bit write zeroes the upper half of the register, so nothing old survives and the marks are
// replaced. An 8-bit or 16-bit write leaves old bits behind, and a conditional one may leave the
// whole old value, so their marks are added to those present.
TEST_F(MarksTest, RegisterWritesReplaceOrKeepByWidth) {
    run_cases({
        {"mov eax, ecx replaces",
         {0x89, 0xC8},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             mark_register(m, RCX, M1);
         },
         [](const Machine& m) { EXPECT_EQ(m.register_marks[RAX], M1); }},
        {"mov ax, cx keeps the untouched bits' marks",
         {0x66, 0x89, 0xC8},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             mark_register(m, RCX, M1);
         },
         [](const Machine& m) { EXPECT_EQ(m.register_marks[RAX], M0 | M1); }},
        {"mov ah, cl keeps them too",
         {0x88, 0xCC},
         [](Machine& m) {
             // AH is bits 8 to 15 of RAX. A register has one mark set for all its bytes, so the
             // write adds to RAX's set.
             mark_register(m, RAX, M0);
             mark_register(m, RCX, M1);
         },
         [](const Machine& m) { EXPECT_EQ(m.register_marks[RAX], M0 | M1); }},
        {"mov ecx, 5 clears",
         {0xB9, 0x05, 0x00, 0x00, 0x00},
         [](Machine& m) { mark_register(m, RCX, M1); },
         [](const Machine& m) { EXPECT_EQ(m.register_marks[RCX], 0U); }},
        {"add al, cl keeps RAX's and adds RCX's",
         {0x00, 0xC8},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             mark_register(m, RCX, M1);
         },
         [](const Machine& m) {
             EXPECT_EQ(m.register_marks[RAX], M0 | M1);
             EXPECT_EQ(m.register_marks[RCX], M1);
         }},
        {"add eax, ecx: the union of both",
         {0x01, 0xC8},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             mark_register(m, RCX, M1);
             // An old mark on the flags, which must vanish because add takes nothing from them and
             // overwrites all six.
             m.flags_marks = M2;
         },
         [](const Machine& m) {
             EXPECT_EQ(m.register_marks[RAX], M0 | M1);
             EXPECT_EQ(m.flags_marks, M0 | M1); // all six flags written: replaced
         }},
        {"cmovz eax, ecx, not moving: a conditional write adds",
         {0x0F, 0x44, 0xC1},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             mark_register(m, RCX, M1);
             // The flags decide whether EAX receives ECX, so their marks join the result. Old
             // value, source and flags all count even when nothing moves, because the unchanged
             // EAX also tells how the condition came out.
             m.flags_marks = M2;
         },
         [](const Machine& m) { EXPECT_EQ(m.register_marks[RAX], M0 | M1 | M2); }},
        {"movaps xmm0, xmm1 replaces the whole register's marks",
         {0x0F, 0x28, 0xC1},
         [](Machine& m) {
             m.vector_marks[0] = M0;
             m.vector_marks[1] = M1;
             // mark_register covers general registers only, so the vector cases switch marking on
             // by hand.
             m.marking_on = true;
         },
         [](const Machine& m) { EXPECT_EQ(m.vector_marks[0], M1); }},
        {"movss xmm0, xmm1 adds to them",
         {0xF3, 0x0F, 0x10, 0xC1},
         [](Machine& m) {
             // Between registers movss copies just the low four bytes. The upper bytes of xmm0
             // stay, and M0 with them.
             m.vector_marks[0] = M0;
             m.vector_marks[1] = M1;
             m.marking_on = true;
         },
         [](const Machine& m) { EXPECT_EQ(m.vector_marks[0], M0 | M1); }},
        {"add [rbx], eax: read, modified and written back",
         {0x01, 0x03},
         [](Machine& m) {
             // The instruction's inputs are the four bytes (M2), EAX (M0) and the address register
             // (M1). Their union goes to each thing it writes, the memory bytes and the flags
             // alike.
             m.regs[RBX] = DATA;
             mark_register(m, RBX, M1);
             mark_register(m, RAX, M0);
             m.mark_bytes(DATA, 4, M2, false);
         },
         [](const Machine& m) {
             EXPECT_EQ(m.marked_bytes_in(DATA, 4), M0 | M1 | M2);
             // One byte alone already carries the whole union, so the marks are not split up among
             // the bytes of the operand.
             EXPECT_EQ(m.marked_bytes_in(DATA, 1), M0 | M1 | M2);
             EXPECT_EQ(m.control_marks, M1);
             EXPECT_EQ(m.flags_marks, M0 | M1 | M2);
         }},
    });
}

// xor, sub and pxor of a register with itself give zero whatever it held, so neither the result
// nor the flags depend on the input and both mark sets become empty. The later cases look similar
// but do depend on their inputs.
TEST_F(MarksTest, SelfCancellingFormsDependOnNothing) {
    run_cases({
        {"xor eax, eax",
         {0x31, 0xC0},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             // Must be cleared too: the flags of a zero result are the same for any input.
             m.flags_marks = M1;
         },
         [](const Machine& m) {
             EXPECT_EQ(m.register_marks[RAX], 0U);
             EXPECT_EQ(m.flags_marks, 0U);
         }},
        {"sub rax, rax",
         {0x48, 0x29, 0xC0},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             m.flags_marks = M1;
         },
         [](const Machine& m) {
             EXPECT_EQ(m.register_marks[RAX], 0U);
             EXPECT_EQ(m.flags_marks, 0U);
         }},
        {"pxor xmm2, xmm2",
         {0x66, 0x0F, 0xEF, 0xD2},
         [](Machine& m) {
             m.vector_marks[2] = M0;
             m.marking_on = true;
         },
         [](const Machine& m) { EXPECT_EQ(m.vector_marks[2], 0U); }},
        {"xor eax, ecx is no such form",
         {0x31, 0xC8},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             mark_register(m, RCX, M1);
         },
         [](const Machine& m) { EXPECT_EQ(m.register_marks[RAX], M0 | M1); }},
        {"xor al, ah names two registers' bytes",
         {0x30, 0xE0},
         [](Machine& m) { mark_register(m, RAX, M0); },
         [](const Machine& m) { EXPECT_EQ(m.register_marks[RAX], M0); }},
        {"sbb eax, eax depends on the carry",
         {0x19, 0xC0},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             // EAX becomes 0 or -1 according to the carry, so the flags' M1 must reach it. RAX's
             // own M0 is kept as for an ordinary read.
             m.flags_marks = M1;
         },
         [](const Machine& m) {
             EXPECT_EQ(m.register_marks[RAX], M0 | M1);
             EXPECT_EQ(m.flags_marks, M0 | M1);
         }},
    });
}

// The flags share one mark set. An instruction that leaves even one of the six unwritten keeps a
// value from earlier code, so the old marks must stay and the new ones are added.
TEST_F(MarksTest, FlagsAreReplacedOnlyWhenAllSixAreWritten) {
    run_cases({
        {"cmp rax, rbx",
         {0x48, 0x39, 0xD8},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             mark_register(m, RBX, M1);
             m.flags_marks = M2;
         },
         [](const Machine& m) {
             EXPECT_EQ(m.flags_marks, M0 | M1);
             EXPECT_EQ(m.control_marks, 0U);
         }},
        {"inc rax leaves CF: adds",
         {0x48, 0xFF, 0xC0},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             // CF still comes from before the inc, and M2 stays on its account.
             m.flags_marks = M2;
         },
         [](const Machine& m) {
             EXPECT_EQ(m.flags_marks, M0 | M2);
             EXPECT_EQ(m.register_marks[RAX], M0);
         }},
        {"shl eax, 1 writes all six flags",
         {0xD1, 0xE0},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             // Replaced by M0, in contrast to the zero counts below, where the same old mark
             // survives.
             m.flags_marks = M1;
         },
         [](const Machine& m) { EXPECT_EQ(m.flags_marks, M0); }},
        {"shl eax, 0 touches no flag",
         {0xC1, 0xE0, 0x00},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             // With a count of 0 the processor leaves the flags alone. Replacing M1 by M0 here
             // would lose what the flags really depend on.
             m.flags_marks = M1;
         },
         [](const Machine& m) {
             EXPECT_EQ(m.flags_marks, M1);
             EXPECT_EQ(m.register_marks[RAX], M0);
         }},
        {"shl eax, 32 is a count of 0 as well",
         {0xC1, 0xE0, 0x20},
         [](Machine& m) {
             // For a 32-bit operand the count is masked to five bits: 32 & 31 = 0. Testing the
             // immediate for zero without the mask would miss this case.
             mark_register(m, RAX, M0);
             m.flags_marks = M1;
         },
         [](const Machine& m) { EXPECT_EQ(m.flags_marks, M1); }},
        {"adc eax, 0 reads the carry",
         {0x83, 0xD0, 0x00},
         [](Machine& m) {
             // Adding 0 still adds the carry, so the flags' M1 reaches EAX beside its own M0.
             mark_register(m, RAX, M0);
             m.flags_marks = M1;
         },
         [](const Machine& m) { EXPECT_EQ(m.register_marks[RAX], M0 | M1); }},
        {"rol eax, 0 touches no flag",
         {0xC1, 0xC0, 0x00},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             m.flags_marks = M1;
         },
         [](const Machine& m) {
             EXPECT_EQ(m.register_marks[RAX], M0);
             EXPECT_EQ(m.flags_marks, M1);
         }},
        {"setz cl reads the flags",
         {0x0F, 0x94, 0xC1},
         [](Machine& m) {
             // RCX has no marks of its own, so M3 can come only from the flags that setz reads.
             m.flags_marks = M3;
             m.marking_on = true;
         },
         [](const Machine& m) { EXPECT_EQ(m.register_marks[RCX], M3); }},
    });
}

// Control collects what decides where execution goes: the flags of a conditional jump, the
// register or memory holding an indirect target, and the address of a stored return address. Fixed
// targets add nothing.
TEST_F(MarksTest, BranchDecisionsAndTargetsReachControl) {
    // cmp rax, rbx; jz TARGET; the fall-through ends the code at CODE + 9.
    const Bytes compare_and_jump = {0x48, 0x39, 0xD8, 0x0F, 0x84, 0xF7, 0x00, 0x00, 0x00};
    run_cases({
        {"a conditional jump taken", compare_and_jump,
         [](Machine& m) {
             // Equal values set ZF, so the jump is taken. M0 travels from RAX to the flags in cmp
             // and from there to control in jz.
             m.regs[RAX] = 7;
             m.regs[RBX] = 7;
             mark_register(m, RAX, M0);
             // The jump does not use the stack, so M4 must stay out of control.
             mark_register(m, RSP, M4);
         },
         [](const Machine& m) {
             EXPECT_EQ(m.rip, TARGET);
             EXPECT_EQ(m.control_marks, M0);
         }},
        {"a conditional jump not taken", compare_and_jump,
         [](Machine& m) {
             // 7 and 8 differ, so execution falls through. Control still gets M1, because not
             // jumping was decided by the marked value as well.
             m.regs[RAX] = 7;
             m.regs[RBX] = 8;
             mark_register(m, RBX, M1);
         },
         [](const Machine& m) {
             EXPECT_EQ(m.rip, CODE + 9);
             EXPECT_EQ(m.control_marks, M1);
         }},
        {"jmp rax",
         {0xFF, 0xE0},
         [](Machine& m) {
             m.regs[RAX] = TARGET;
             mark_register(m, RAX, M2);
         },
         [](const Machine& m) {
             EXPECT_EQ(m.rip, TARGET);
             EXPECT_EQ(m.control_marks, M2);
         }},
        {"a direct jump adds nothing",
         {0xE9, 0xFB, 0x00, 0x00, 0x00}, // to TARGET
         [](Machine& m) {
             // Neither mark may reach control: the target is CODE + 5 + 0xFB = TARGET whatever the
             // flags and RSP hold.
             m.flags_marks = M1;
             mark_register(m, RSP, M2);
         },
         [](const Machine& m) {
             EXPECT_EQ(m.rip, TARGET);
             EXPECT_EQ(m.control_marks, 0U);
         }},
        {"jmp [rbx]: the pointer's bytes and its address",
         {0xFF, 0x23},
         [](Machine& m) {
             m.regs[RBX] = DATA;
             // The assertion returns from this lambda alone. If it fails the case still runs, but
             // without the marks set below.
             ASSERT_TRUE(m.write_value(DATA, 8, {TARGET, 0}));
             mark_register(m, RBX, M0);
             m.mark_bytes(DATA, 8, M1, false);
         },
         [](const Machine& m) {
             EXPECT_EQ(m.rip, TARGET);
             EXPECT_EQ(m.control_marks, M0 | M1);
         }},
        {"call rax: the target, and the return address stored below RSP",
         {0xFF, 0xD0},
         [](Machine& m) {
             // The target comes from RAX, giving M0, and the return address is stored through RSP,
             // giving M1. Control needs both.
             m.regs[RAX] = TARGET;
             mark_register(m, RAX, M0);
             mark_register(m, RSP, M1);
         },
         [](const Machine& m) {
             EXPECT_EQ(m.control_marks, M0 | M1);
             EXPECT_EQ(m.regs[RSP], ENTRY_RSP - 8);
             // The pushed return address takes the union of what the call read, as any other store
             // does. The slot above it belongs to the outer call and stays unmarked.
             EXPECT_EQ(m.marked_bytes_in(ENTRY_RSP - 8, 8), M0 | M1);
             EXPECT_EQ(m.marked_bytes_in(ENTRY_RSP, 8), 0U);
         }},
    });
}

// A push stores below the current RSP and a pop reads at it. Marks placed in the neighbouring slot
// show a lookup that is off by one slot.
TEST_F(MarksTest, StackOperandsAtTheirRealAddresses) {
    run_cases({
        {"push rax: the stored bytes and RSP take RAX's and RSP's marks",
         {0x50},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             mark_register(m, RSP, M1);
             m.mark_bytes(ENTRY_RSP, 8, M2, false); // the return address, above the push
         },
         [](const Machine& m) {
             EXPECT_EQ(m.regs[RSP], ENTRY_RSP - 8);
             EXPECT_EQ(m.marked_bytes_in(ENTRY_RSP - 8, 1), M0 | M1);
             EXPECT_EQ(m.marked_bytes_in(ENTRY_RSP - 8, 8), M0 | M1);
             EXPECT_EQ(m.marked_bytes_in(ENTRY_RSP, 8), M2);
             // The push also writes RSP, and what an instruction writes takes the union of all it
             // read. RSP therefore gains RAX's M0 although its new value does not depend on RAX.
             EXPECT_EQ(m.register_marks[RSP], M0 | M1);
             EXPECT_EQ(m.control_marks, M1); // the store's address
         }},
        {"pop rcx: the bytes at RSP",
         {0x59},
         [](Machine& m) {
             m.mark_bytes(ENTRY_RSP, 8, M2, false);
             // Lies below RSP, where the pop does not read, so M3 must not appear in RCX.
             m.mark_bytes(ENTRY_RSP - 8, 8, M3, false);
         },
         [](const Machine& m) {
             EXPECT_EQ(m.register_marks[RCX], M2);
             EXPECT_EQ(m.register_marks[RSP], M2); // read and written by the pop: the same union
         }},
    });
}

// Register, flag and memory marks are updated only for an instruction that completes, since a
// stopped one has written nothing. Control is the exception: a store's address marks are added
// before the outcome is known and stay there.
TEST_F(MarksTest, AStoppedInstructionChangesNoMark) {
    run_cases({
        {"div ecx by zero",
         {0xF7, 0xF1},
         [](Machine& m) {
             mark_register(m, RAX, M0);
             mark_register(m, RDX, M1);
             // Marks the divisor without giving it a value. The case passes no argument, and RCX
             // is zero when div runs.
             mark_register(m, RCX, M2);
             m.flags_marks = M3;
         },
         [](const Machine& m) {
             EXPECT_EQ(m.register_marks[RAX], M0);
             EXPECT_EQ(m.register_marks[RDX], M1);
             EXPECT_EQ(m.register_marks[RCX], M2);
             EXPECT_EQ(m.flags_marks, M3);
             EXPECT_EQ(m.control_marks, 0U);
         },
         {},
         StopReason::divide_error(CODE)},
        {"a store to an unreadable page keeps its address's marks in control",
         {0x89, 0x03},
         [](Machine& m) {
             m.regs[RBX] = HOLE;
             mark_register(m, RBX, M1);
             mark_register(m, RAX, M0);
             // A completed store would have replaced M2 with M0 | M1, so finding M2 afterwards
             // shows that the bytes' marks were left alone.
             m.mark_bytes(HOLE, 4, M2, false);
         },
         [](const Machine& m) {
             EXPECT_EQ(m.marked_bytes_in(HOLE, 4), M2);
             EXPECT_EQ(m.register_marks[RAX], M0);
             EXPECT_EQ(m.control_marks, M1);
         },
         {},
         StopReason::fault(HOLE)},
        {"push qword [rbx] from an unreadable page: RSP and the stack keep their marks",
         {0xFF, 0x33},
         [](Machine& m) {
             // The operand is read before anything is pushed. The failed read leaves RSP at
             // ENTRY_RSP, and its address mark M0 does not reach control, as a load's address does
             // not count there.
             m.regs[RBX] = HOLE;
             mark_register(m, RBX, M0);
             mark_register(m, RSP, M1);
         },
         [](const Machine& m) {
             EXPECT_EQ(m.regs[RSP], ENTRY_RSP);
             EXPECT_EQ(m.register_marks[RSP], M1);
             // Sixteen bytes cover both the slot the push would have filled and the return address
             // above it.
             EXPECT_EQ(m.marked_bytes_in(ENTRY_RSP - 8, 16), 0U);
             EXPECT_EQ(m.control_marks, M1); // the store's address, collected before the read failed
         },
         {},
         StopReason::fault(HOLE)},
    });
}

// Needs its own machines, because run_cases expects a stop and here ret completes the call. The
// return address decides where execution goes on and RAX is handed to the caller, so the marks of
// both end in control.
TEST_F(MarksTest, ReturnAddressAndReturnedRaxReachControl) {
    memory.write(CODE, Bytes{0xC3});
    const PageSource pages{memory, MODULE_START, MODULE_END};
    Machine machine(pages, 0, 0);
    // These eight bytes hold the return address that ret reads. The mark is placed before the call
    // and must still be there when ret runs.
    machine.mark_bytes(ENTRY_RSP, 8, M3, false);
    machine.register_marks[RCX] = M1; // not returned
    EXPECT_TRUE(machine.call(CODE, {}, hooks).has_value());
    EXPECT_EQ(machine.control_marks, M3);

    // mov rax, rcx; ret: the returned value's marks as well.
    memory.write(CODE, Bytes{0x48, 0x89, 0xC8, 0xC3});
    // A second source, because the first one keeps the single ret it fetched from CODE.
    const PageSource other_pages{memory, MODULE_START, MODULE_END};
    Machine returning(other_pages, 0, 0);
    returning.register_marks[RCX] = M1;
    returning.marking_on = true;
    // The argument 42 arrives in RCX, is moved to RAX and comes back as the result, and M1 takes
    // the same way. The return address is unmarked this time, so control holds M1 alone.
    EXPECT_EQ(returning.call(CODE, std::vector<std::uint64_t>{42}, hooks), 42U);
    EXPECT_EQ(returning.control_marks, M1);
}

// Marking costs a description of each instruction, so it stays off until something marked appears.
// The same code runs twice, once with a hook that returns an unmarked value and once with a marked
// one.
TEST_F(MarksTest, NothingIsCollectedBeforeTheFirstMark) {
    // call CALLEE; mov rbx, rax; mov rcx, rdx; then the end. The callee's hook returns a marked value.
    constexpr std::uint64_t CALLEE = CODE + 0x200;
    // The call takes 5 bytes and 5 + 0x1FB = 0x200, which is CALLEE. The two moves start at
    // offsets 5 and 8, and the code ends at 11, where the second hook sits.
    const Bytes code = {0xE8, 0xFB, 0x01, 0x00, 0x00, 0x48, 0x89, 0xC3, 0x48, 0x89, 0xD1};
    memory.write(CODE, code);
    const PageSource pages{memory, MODULE_START, MODULE_END};

    // Stands in for the callee: at CALLEE it answers for the function without running code there,
    // and at CODE + 11 it ends the run.
    class MarkingHooks final : public ExecHooks {
    public:
        std::uint64_t marks = 0;
        std::vector<std::uint64_t> hooked_addresses() override { return {CALLEE, CODE + 11}; }
        HookOutcome hook(Machine& machine, std::uint64_t rip) override {
            if (rip != CALLEE) {
                return HookOutcome::stopping(StopReason::hook("end"));
            }
            // Marks for the value about to be returned. A nonzero set reaches RAX and switches
            // marking on, while 0 leaves it off.
            machine.pending_marks = marks;
            return HookOutcome::returning(5);
        }
    } marking;

    Machine unmarked(pages, 0, 0);
    // Set directly, without marking_on. The later mov rcx, rdx must therefore leave RCX unmarked.
    unmarked.register_marks[RDX] = M2; // stored, but never switched on
    EXPECT_EQ(unmarked.call(CODE, {}, marking).error(), StopReason::hook("end"));
    EXPECT_FALSE(unmarked.marking_on);
    // The cache is created when marking first needs it, so a null pointer shows that no
    // instruction was described for marks.
    EXPECT_EQ(unmarked.info_cache, nullptr);
    EXPECT_EQ(unmarked.register_marks[RBX], 0U);
    EXPECT_EQ(unmarked.register_marks[RCX], 0U);

    marking.marks = M1;
    Machine marked(pages, 0, 0);
    EXPECT_EQ(marked.call(CODE, {}, marking).error(), StopReason::hook("end"));
    EXPECT_TRUE(marked.marking_on);
    EXPECT_NE(marked.info_cache, nullptr);
    EXPECT_EQ(marked.regs[RBX], 5U);
    // M1 went from the hook to RAX, and the first move after the call carried it on to RBX.
    // Marking was thus already on for the instruction directly after the return.
    EXPECT_EQ(marked.register_marks[RBX], M1);
    EXPECT_EQ(marked.register_marks[RCX], 0U);
}

// What the decoder adapter says of an instruction's use beyond the library's own tables.
TEST(InstructionInfoTest, TheAdaptersAdditions) {
    struct Case {
        std::string_view name;
        Bytes bytes;
        std::function<void(const InstructionInfo&)> check;
    };
    // Gives the access of the first entry equal to reg, or None if the instruction does not list
    // it. The width is part of the register, so a lookup has to name the size the instruction
    // uses.
    const auto access_of = [](const InstructionInfo& info, Register reg) {
        for (const UsedRegister& used : info.used_registers()) {
            if (used.reg == reg) {
                return used.access;
            }
        }
        return Access::None;
    };
    // Register file, number and width in bytes: number 0 with 4 bytes is EAX, number 1 with 8 is
    // RCX.
    const Register eax{RegisterFile::General, 0, 4};
    const Register rcx{RegisterFile::General, 1, 8};
    const Register rsp{RegisterFile::General, 4, 8};
    // Descriptions come from the bytes alone. An immediate shift count can be masked and judged,
    // with six bits for a 64-bit operand, so 64 & 63 = 0. A count in CL is unknown here, so shl
    // eax, cl has to report all six flags.
    const std::vector<Case> cases = {
        {"shl eax, 0 reads and modifies no flag",
         {0xC1, 0xE0, 0x00},
         [](const InstructionInfo& info) {
             EXPECT_EQ(info.flags_read, 0U);
             EXPECT_EQ(info.flags_modified, 0U);
         }},
        {"shl rax, 64 masks to 0",
         {0x48, 0xC1, 0xE0, 0x40},
         [](const InstructionInfo& info) { EXPECT_EQ(info.flags_modified, 0U); }},
        {"shl eax, 1 modifies all six",
         {0xD1, 0xE0},
         [](const InstructionInfo& info) { EXPECT_EQ(info.flags_modified, ARITHMETIC_FLAGS); }},
        {"shl eax, cl may modify them",
         {0xD3, 0xE0},
         [](const InstructionInfo& info) { EXPECT_EQ(info.flags_modified, ARITHMETIC_FLAGS); }},
        {"rcl eax, 0 reads no carry",
         {0xC1, 0xD0, 0x00},
         [](const InstructionInfo& info) { EXPECT_EQ(info.flags_read, 0U); }},
        {"rcl eax, 3 does",
         {0xC1, 0xD0, 0x03},
         [](const InstructionInfo& info) { EXPECT_EQ(info.flags_read, FLAG_CF); }},
        {"shld eax, ecx, 0",
         {0x0F, 0xA4, 0xC8, 0x00},
         [&](const InstructionInfo& info) {
             EXPECT_EQ(info.flags_modified, 0U);
             // The zero count empties the flag set, but the destination is still reported as
             // conditionally written, which keeps its old marks.
             EXPECT_EQ(access_of(info, eax), Access::ReadCondWrite);
         }},
        {"sbb eax, eax reads the carry",
         {0x19, 0xC0},
         [](const InstructionInfo& info) { EXPECT_EQ(info.flags_read, FLAG_CF); }},
        {"jz: conditional, reads ZF",
         {0x74, 0x00},
         [](const InstructionInfo& info) {
             EXPECT_EQ(info.flow, FlowClass::ConditionalBranch);
             EXPECT_EQ(info.flags_read, FLAG_ZF);
         }},
        {"jrcxz reads RCX",
         {0xE3, 0x00},
         [&](const InstructionInfo& info) {
             EXPECT_EQ(info.flow, FlowClass::ConditionalBranch);
             // This jump is decided by RCX and not by a flag, so its marks can reach control only
             // if the register is listed as read.
             EXPECT_EQ(access_of(info, rcx), Access::Read);
         }},
        {"jmp rax",
         {0xFF, 0xE0},
         [](const InstructionInfo& info) { EXPECT_EQ(info.flow, FlowClass::IndirectBranch); }},
        {"jmp [rax]",
         {0xFF, 0x20},
         [](const InstructionInfo& info) { EXPECT_EQ(info.flow, FlowClass::IndirectBranch); }},
        {"jmp rel8 is direct",
         {0xEB, 0x00},
         [](const InstructionInfo& info) { EXPECT_EQ(info.flow, FlowClass::None); }},
        {"call rel32 is direct, its store 8 below RSP",
         {0xE8, 0x00, 0x00, 0x00, 0x00},
         [](const InstructionInfo& info) {
             EXPECT_EQ(info.flow, FlowClass::None);
             ASSERT_EQ(info.memory_count, 1U);
             // Displacements are unsigned 64-bit values, so -8 is stored as 2^64 - 8 and wraps
             // round to RSP - 8 when added. It counts from RSP as it was before the call.
             EXPECT_EQ(info.memory[0].displacement, static_cast<std::uint64_t>(-8));
             EXPECT_EQ(info.memory[0].access, Access::Write);
         }},
        {"call [rax]",
         {0xFF, 0x10},
         [](const InstructionInfo& info) {
             EXPECT_EQ(info.flow, FlowClass::IndirectCall);
             // The pointer load comes first and the store of the return address second, and the
             // checks below rely on that order.
             ASSERT_EQ(info.memory_count, 2U);
             EXPECT_EQ(info.memory[0].displacement, 0U); // the pointer
             EXPECT_EQ(info.memory[1].displacement, static_cast<std::uint64_t>(-8));
         }},
        {"ret reads at RSP itself",
         {0xC3},
         [](const InstructionInfo& info) {
             EXPECT_EQ(info.flow, FlowClass::Return);
             ASSERT_EQ(info.memory_count, 1U);
             // No offset, because ret reads before it raises RSP.
             EXPECT_EQ(info.memory[0].displacement, 0U);
             EXPECT_EQ(info.memory[0].access, Access::Read);
         }},
        {"push ax stores 2 below RSP",
         {0x66, 0x50},
         [&](const InstructionInfo& info) {
             ASSERT_EQ(info.memory_count, 1U);
             // The operand-size prefix makes the push two bytes wide, so the offset is -2 and not
             // the usual -8.
             EXPECT_EQ(info.memory[0].displacement, static_cast<std::uint64_t>(-2));
             EXPECT_EQ(info.memory[0].size, 2U);
             EXPECT_EQ(access_of(info, rsp), Access::ReadWrite);
         }},
        {"pushfq reads every flag and stores 8 below RSP",
         {0x9C},
         [](const InstructionInfo& info) {
             // Satisfied by a single one of the six flags. It does not check that the whole set is
             // reported.
             EXPECT_NE(info.flags_read & ARITHMETIC_FLAGS, 0U);
             ASSERT_EQ(info.memory_count, 1U);
             EXPECT_EQ(info.memory[0].displacement, static_cast<std::uint64_t>(-8));
         }},
        {"pop rax reads at RSP",
         {0x58},
         [](const InstructionInfo& info) {
             ASSERT_EQ(info.memory_count, 1U);
             EXPECT_EQ(info.memory[0].displacement, 0U);
         }},
        {"lea: the address only",
         {0x48, 0x8D, 0x04, 0x4B},
         [](const InstructionInfo& info) {
             ASSERT_EQ(info.memory_count, 1U);
             EXPECT_EQ(info.memory[0].access, Access::AddressOnly);
             // The scale is held as a shift: rcx*2 is a shift by 1.
             EXPECT_EQ(info.memory[0].scale_shift, 1U);
         }},
        {"cmovz: a conditional write",
         {0x0F, 0x44, 0xC1},
         [&](const InstructionInfo& info) {
             // Distinguishes cmov from a plain mov to EAX, whose write would replace the old marks
             // instead of adding to them.
             EXPECT_EQ(access_of(info, eax), Access::CondWrite);
             EXPECT_EQ(info.flags_read, FLAG_ZF);
         }},
        {"rep stosb: RCX read with a conditional write",
         {0xF3, 0xAA},
         [&](const InstructionInfo& info) {
             // With RCX at 0 nothing is stored and RCX stays as it is, so both the store and the
             // register write are conditional. The count itself is read in any case.
             EXPECT_EQ(access_of(info, rcx), Access::ReadCondWrite);
             ASSERT_EQ(info.memory_count, 1U);
             EXPECT_EQ(info.memory[0].access, Access::CondWrite);
             EXPECT_EQ(info.memory[0].segment, SegmentPrefix::Es);
             // DF chooses whether RDI moves up or down, so the bytes written depend on it.
             EXPECT_EQ(info.flags_read, FLAG_DF);
         }},
        {"mov eax, [ebx]: a 32-bit address",
         {0x67, 0x8B, 0x03},
         [](const InstructionInfo& info) {
             ASSERT_EQ(info.memory_count, 1U);
             // This width is what tells a marks lookup to cut the address to 32 bits.
             EXPECT_EQ(info.memory[0].address_bits, 32U);
         }},
        {"cld modifies the direction flag only",
         {0xFC},
         [](const InstructionInfo& info) { EXPECT_EQ(info.flags_modified, FLAG_DF); }},
    };
    // One cache serves all the cases at the same address, so each lookup after the first meets
    // bytes that differ from the ones described before.
    InstructionInfoCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstructionInfo* info = cache.describe(CODE, c.bytes);
        ASSERT_NE(info, nullptr);
        c.check(*info);
    }
    EXPECT_EQ(cache.describe(CODE, Bytes{0x0F}), nullptr); // bytes that end inside an instruction
}

// A cache that went by address alone would answer the second lookup with the load's description,
// and a store would be treated as a read. The bytes must therefore match as well.
TEST(InstructionInfoTest, ChangedCodeAtAnAddressIsDescribedAfresh) {
    InstructionInfoCache cache;
    const InstructionInfo* load = cache.describe(CODE, Bytes{0x8B, 0x03}); // mov eax, [rbx]
    ASSERT_NE(load, nullptr);
    // Checked before the next lookup at this address, which may replace the entry that load points
    // to.
    EXPECT_EQ(load->memory[0].access, Access::Read);
    const InstructionInfo* store = cache.describe(CODE, Bytes{0x89, 0x03}); // mov [rbx], eax
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->memory[0].access, Access::Write);
    // The same bytes again must still give the store, so neither a repeated lookup nor the earlier
    // load may bring back the old description.
    const InstructionInfo* again = cache.describe(CODE, Bytes{0x89, 0x03});
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->memory[0].access, Access::Write);
}

} // namespace
} // namespace tessary::native_exec::marks_test
