/*
 * Exercises a Machine that runs x86-64 routines against fake process memory, checking the value
 * returned or the reason for stopping. Most tests put hand-encoded bytes into a SegmentMemory,
 * which a PageSource reads page by page and shares between machines; a Machine then calls an
 * address, keeping its own registers, step count and written pages. Bytes must be in memory before
 * the page holding them is first read, because the PageSource remembers what it fetched, failures
 * included. TestHooks is the third party: it names addresses to be asked about, records each
 * question and supplies the answer that steers the run.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "native_exec/machine.hpp"
#include "plausible_read.hpp"

namespace tessary::native_exec::machine_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The code, data and hole addresses below lie inside the module range, so a failure at HOLE comes
// from absent memory and not from leaving the module.
constexpr std::uint64_t MODULE_START = 0x180000000;
constexpr std::uint64_t MODULE_END = 0x186000000;
constexpr std::uint64_t CODE = 0x180001000;
constexpr std::uint64_t DATA = 0x180010000; // two readable data pages; the page after them is unreadable
// With 4096-byte pages this is 0x180012000, the first address after the filled data.
constexpr std::uint64_t HOLE = DATA + 2 * PAGE_SIZE;

// Storing even one byte makes its whole page readable: tests put a lone ret at CODE and run it,
// although a page counts as readable only when it comes in full. For a page that is cut short, use
// memory.map instead.
void put(testkit::SegmentMemory& memory, std::uint64_t address, const Bytes& bytes) {
    memory.write(address, bytes);
}

// How many times the game was asked for the page at `page`.
std::size_t reads_of(const testkit::SegmentMemory& memory, std::uint64_t page) {
    // Only a request for exactly one whole page starting at `page` matches, so pass a page-aligned
    // address; a read of another length would not be counted.
    return static_cast<std::size_t>(
        std::ranges::count(memory.read_log(), testkit::SegmentMemory::ReadRecord{page, PAGE_SIZE}));
}

// Hooks given as a function of the address, with the addresses they want inside the module.
class TestHooks final : public ExecHooks {
public:
    // May be changed between calls on one machine: a later call must follow the new list, even for
    // code that the machine already ran.
    std::vector<std::uint64_t> addresses;
    // Declines by default, so a test that sets no answer sees what the machine does by itself at
    // the address.
    std::function<HookOutcome(Machine&, std::uint64_t)> answer = [](Machine&, std::uint64_t) {
        return HookOutcome::decline();
    };
    // Addresses in the order they were asked about. It is not cleared between calls, so a test
    // that counts questions needs a fresh object or must allow for earlier runs.
    std::vector<std::uint64_t> consulted;

    std::vector<std::uint64_t> hooked_addresses() override { return addresses; }
    HookOutcome hook(Machine& machine, std::uint64_t rip) override {
        // Recorded before the answer runs, so an answer that looks at consulted.size() already
        // sees its own visit counted: the first visit sees 1.
        consulted.push_back(rip);
        return answer(machine, rip);
    }
};

constexpr std::uint8_t RET = 0xC3;
constexpr std::uint8_t NOP = 0x90;

// Gives each test its own memory, page source and hooks, so pages and decoded instructions
// remembered in one test cannot reach another.
class MachineTest : public ::testing::Test {
protected:
    // 0x5A marks bytes that came from the game: it differs from the zeros of a fresh scratch block
    // and from the values that tests write.
    MachineTest() { put(memory, DATA, Bytes(2 * PAGE_SIZE, 0x5A)); }

    // Stores the code at CODE and calls it with the fixture's hooks. The page source keeps a page
    // once read, so other code for CODE through the same `pages` has to be in place before that
    // page is first fetched; tests needing several routines put them at different addresses.
    Step<std::uint64_t> run(Machine& machine, const Bytes& code, std::vector<std::uint64_t> arguments = {}) {
        put(memory, CODE, code);
        return machine.call(CODE, arguments, hooks);
    }

    // Declared before `pages`, which is built from it: members are constructed in declaration
    // order and destroyed in reverse.
    testkit::SegmentMemory memory;
    PageSource pages{memory, MODULE_START, MODULE_END};
    TestHooks hooks;
};

// Addresses print in decimal, text prints in double quotes, and a reason that carries no value
// prints as its bare name without parentheses. 6442455040 is 0x180001000, the same address as
// CODE.
TEST(StopReasonTest, TextFormIsTheTupleStyle) {
    struct Case {
        StopReason stop;
        std::string_view text;
    };
    const std::vector<Case> cases = {
        {StopReason::wall(140737488355328), "Wall(140737488355328)"},
        {StopReason::external(16), "External(16)"},
        {StopReason::fault(0), "Fault(0)"},
        {StopReason::unsupported("(invalid)", 140737488355328),
         "Unsupported(\"(invalid)\", 140737488355328)"},
        {StopReason::unsupported("Ud2", 6442455040), "Unsupported(\"Ud2\", 6442455040)"},
        {StopReason::divide_error(6442455040), "DivideError(6442455040)"},
        {StopReason::budget(), "Budget"},
        {StopReason::need(7), "Need(7)"},
        {StopReason::hook("TEB read"), "Hook(\"TEB read\")"},
        {StopReason::cancelled(), "Cancelled"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.stop.to_string(), c.text);
    }
}

TEST_F(MachineTest, FirstInstructionRetGivesRaxAsItWasAfterOneStep) {
    Machine machine(pages, 0, 0);
    // A stopped run compares unequal to every number, so this one check covers both that the call
    // returned and what it returned.
    EXPECT_EQ(run(machine, {RET}), 0U);
    EXPECT_EQ(machine.count, 1U);
    // regs[4] is RSP. The call entered with 0x6f00000fefc8 and the ret popped eight bytes, which
    // gives 0x6f00000fefd0.
    EXPECT_EQ(machine.regs[4], 0x6f00000fefd0U); // the sentinel popped
}

TEST_F(MachineTest, CallSetsUpTheFrame) {
    struct Case {
        std::size_t arguments;
        std::uint64_t rsp;
    };
    // The fifth argument fits without moving RSP; from there each further pair lowers it by 16 to
    // keep the alignment. Six and seven arguments share 0x6f00000fefb8, and eight need
    // 0x6f00000fefa8.
    const std::vector<Case> cases = {{0, 0x6f00000fefc8}, {4, 0x6f00000fefc8}, {5, 0x6f00000fefc8},
                                     {6, 0x6f00000fefb8}, {7, 0x6f00000fefb8}, {8, 0x6f00000fefa8}};
    // mov rax, rsp; ret
    const Bytes code = {0x48, 0x89, 0xE0, RET};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::vector<std::uint64_t> arguments;
        for (std::size_t i = 0; i < c.arguments; ++i) {
            arguments.push_back(0x1000 + i);
        }
        Machine machine(pages, 0, 0);
        machine.regs[1] = 0xDEAD; // RCX is set even when no argument gives it
        machine.regs[3] = 0xBEEF; // RBX keeps its value
        auto rsp = run(machine, code, arguments);
        // Asserted, because the lines below dereference the result.
        ASSERT_TRUE(rsp) << rsp.error().to_string();
        EXPECT_EQ(*rsp, c.rsp);
        // On entry RSP is 8 below a multiple of 16, as after a real call instruction that pushed
        // its return address onto an aligned stack.
        EXPECT_EQ((*rsp + 8) % 16, 0U);
        EXPECT_EQ(machine.read_u64(c.rsp), RETURN_SENTINEL);
        for (std::size_t i = 4; i < c.arguments; ++i) {
            // Slot i lies above the 8-byte return address and i earlier slots. For i = 4 that is
            // rsp + 0x28: the sentinel, then 32 bytes of shadow area standing for the four
            // register arguments.
            EXPECT_EQ(machine.read_u64(c.rsp + 8 + 8 * i), 0x1000 + i) << i;
        }
        // With no arguments the 0xDEAD stored above must be gone: argument registers that get no
        // value are cleared, so nothing from an earlier call leaks into the routine.
        EXPECT_EQ(machine.regs[1], c.arguments > 0 ? 0x1000U : 0U);
        EXPECT_EQ(machine.regs[9], c.arguments > 3 ? 0x1003U : 0U);
        EXPECT_EQ(machine.regs[3], 0xBEEFU);
    }
}

TEST_F(MachineTest, SixArgumentsLieAboveTheShadowArea) {
    Machine machine(pages, 0, 0);
    ASSERT_TRUE(run(machine, {RET}, {1, 2, 3, 4, 5, 6}));
    // Entry RSP is 0x6f00000fefb8 for six arguments, and adding 0x28 gives 0x6f00000fefe0 for the
    // fifth.
    EXPECT_EQ(machine.read_u64(0x6f00000fefe0), 5U);
    EXPECT_EQ(machine.read_u64(0x6f00000fefe8), 6U);
    EXPECT_EQ(machine.read_u64(0x6f00000fefb8), RETURN_SENTINEL);
    EXPECT_EQ(machine.regs[8], 3U);
    EXPECT_EQ(machine.regs[9], 4U);
}

TEST_F(MachineTest, ArgumentRegistersReachTheRoutine) {
    // The fourth argument arrives in R9 and the first in RCX, so the routine returns 50 - 10 = 40;
    // a mix-up of the two would give a different number.
    Machine machine(pages, 0, 0);
    // mov rax, r9; sub rax, rcx; ret
    EXPECT_EQ(run(machine, {0x4C, 0x89, 0xC8, 0x48, 0x29, 0xC8, RET}, {10, 20, 30, 50}), 40U);
}

TEST_F(MachineTest, BudgetOfNRunsNStepsAndStopsTheNextOne) {
    // Three nops and a ret: four steps.
    const Bytes code = {NOP, NOP, NOP, RET};
    struct Case {
        std::uint64_t budget;
        bool returns;
    };
    // The edge lies between 4 and 3: four steps are allowed with a budget of exactly 4, while a
    // budget of 0 stops before the first instruction.
    for (const Case c : {Case{4, true}, Case{5, true}, Case{3, false}, Case{0, false}}) {
        SCOPED_TRACE(c.budget);
        Machine machine(pages, 0, 0, c.budget);
        auto result = run(machine, code);
        EXPECT_EQ(result.has_value(), c.returns);
        if (!c.returns) {
            EXPECT_EQ(result.error(), StopReason::budget());
            // The refused step is not counted, so the count ends equal to the budget.
            EXPECT_EQ(machine.count, c.budget);
        }
    }
}

TEST_F(MachineTest, HookStepsCountAsSteps) {
    // call 0x180005000; ret. The hooked callee returns 9 without running.
    const std::uint64_t callee = 0x180005000;
    // The call's displacement 0x3FFB is added to the address after the five-byte instruction:
    // 0x180001005 + 0x3FFB = 0x180005000.
    hooks.addresses = {callee};
    hooks.answer = [](Machine&, std::uint64_t) { return HookOutcome::returning(9); };
    const Bytes code = {0xE8, 0xFB, 0x3F, 0x00, 0x00, RET};
    // The call, the hook's answer and the ret make three steps. With a budget of 2 the run stops
    // before the ret, which shows that the answered hook used up one.
    Machine enough(pages, 0, 0, 3);
    EXPECT_EQ(run(enough, code), 9U);
    Machine short_of_one(pages, 0, 0, 2);
    EXPECT_EQ(run(short_of_one, code).error(), StopReason::budget());
}

// The flag is looked at only when the count is a multiple of 4096, so a cancel can take up to 4096
// steps to be noticed.
TEST_F(MachineTest, CancelIsNoticedAtTheNextMultipleOf4096Steps) {
    std::atomic<bool> cancel{false};
    // loop: nop; jmp loop. The hook at the nop sets the flag at step 5000.
    hooks.addresses = {CODE};
    hooks.answer = [&](Machine& machine, std::uint64_t) {
        // The count already includes the step being taken when the hook is asked: the nop is seen
        // at 1, 3, 5 and so on, the jmp falls on the even numbers.
        if (machine.count == 5001) { // the nop's steps are the odd ones
            cancel = true;
        }
        return HookOutcome::decline();
    };
    Machine machine(pages, 0, 0);
    machine.cancel = &cancel;
    EXPECT_EQ(run(machine, {NOP, 0xEB, 0xFD}).error(), StopReason::cancelled());
    // Set during step 5001, the flag is past the check at 4096 and is found at the next one, 2 *
    // 4096 = 8192.
    EXPECT_EQ(machine.count, 8192U);

    // Zero is also a multiple of 4096, so a flag that is set before the call stops the run with no
    // step taken.
    Machine already(pages, 0, 0);
    already.cancel = &cancel;
    EXPECT_EQ(run(already, {NOP, 0xEB, 0xFD}).error(), StopReason::cancelled());
    EXPECT_EQ(already.count, 0U);
}

// A passed deadline gives the same stop reason as a spent budget, so only the step count tells the
// two apart.
TEST_F(MachineTest, PassedDeadlineStopsWithBudgetAtTheNextCheck) {
    hooks.addresses = {CODE};
    hooks.answer = [&](Machine& machine, std::uint64_t) {
        if (machine.count == 101) {
            // Moved into the past during step 101, after the check at 0, so the next check at 4096
            // is the first that can see it.
            machine.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        }
        return HookOutcome::decline();
    };
    Machine machine(pages, 0, 0);
    EXPECT_EQ(run(machine, {NOP, 0xEB, 0xFD}).error(), StopReason::budget());
    EXPECT_EQ(machine.count, 4096U);

    // The hook must go before the second run, because its answer would again set a past deadline
    // at step 101.
    hooks.addresses.clear();
    Machine far(pages, 0, 0, 10'000);
    far.deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
    EXPECT_EQ(run(far, {NOP, 0xEB, 0xFD}).error(), StopReason::budget());
    // 10,000 is not a multiple of 4096, so a stop at this count cannot come from a deadline check.
    EXPECT_EQ(far.count, 10'000U); // the budget, not the deadline
}

// A read is split at page boundaries. Of the 0x20 bytes from HOLE - 0x10, the first 0x10 succeed
// and the second chunk begins at HOLE, which is the address reported rather than the start of the
// read.
TEST_F(MachineTest, FaultNamesTheFailingChunkAndIsRemembered) {
    Machine machine(pages, 0, 0);
    std::array<std::uint8_t, 0x20> out{};
    EXPECT_EQ(machine.read_memory(HOLE - 0x10, out).error(), StopReason::fault(HOLE));
    EXPECT_EQ(reads_of(memory, HOLE), 1U);
    // This read lies wholly inside the bad page, so it names its own start; the page is known to
    // be unreadable and is not asked for again.
    EXPECT_EQ(machine.read_memory(HOLE + 0x10, out).error(), StopReason::fault(HOLE + 0x10));
    Machine other(pages, 0, 0);
    EXPECT_EQ(other.read_memory(HOLE, out).error(), StopReason::fault(HOLE));
    // The second machine caused no new request: the failure is remembered in the shared
    // PageSource, not in the machine.
    EXPECT_EQ(reads_of(memory, HOLE), 1U);
    // The readable page before the hole was fetched once too.
    EXPECT_EQ(reads_of(memory, HOLE - PAGE_SIZE), 1U);
}

// A short page is refused as a whole: even its first byte faults, although the process could have
// given it.
TEST_F(MachineTest, PageIsReadableOnlyWhenAll4096BytesCome) {
    const std::uint64_t page = 0x180020000;
    memory.map(page, Bytes(PAGE_SIZE - 1, 0x11)); // the process gives 4095 bytes of it
    Machine machine(pages, 0, 0);
    EXPECT_EQ(machine.read_u8(page).error(), StopReason::fault(page));
    EXPECT_FALSE(pages.page(page));
    EXPECT_EQ(reads_of(memory, page), 1U);
}

TEST_F(MachineTest, ModuleReaderServesModulePages) {
    testkit::SegmentMemory module_image;
    put(module_image, CODE, {0xAB});
    put(memory, CODE, {0xCD});
    put(memory, 0x7000000, {0xEF});
    // With a fourth argument, pages inside the module range come from that reader and the others
    // still come from the first. The two memories hold different bytes at CODE, so the value read
    // tells which one was used.
    PageSource both(memory, MODULE_START, MODULE_END, &module_image);
    Machine machine(both, 0, 0);
    EXPECT_EQ(machine.read_u8(CODE), 0xAB);
    EXPECT_EQ(machine.read_u8(0x7000000), 0xEF);
    EXPECT_EQ(reads_of(memory, CODE), 0U);
}

// Three outcomes at the edge of readable memory: an instruction cut off by the bad page is invalid
// at its own address, one that ends on the last readable byte runs, and one with no readable byte
// at all is a fault.
TEST_F(MachineTest, InstructionStraddlingIntoAnUnreadablePage) {
    // mov rax, imm64 (ten bytes) with only five of them readable, then a ret on the page's last byte.
    const std::uint64_t at = HOLE - 5;
    put(memory, at, {0x48, 0xB8, 0x01, 0x02, RET});
    Machine machine(pages, 0, 0);
    EXPECT_EQ(machine.call(at, {}, hooks).error(), StopReason::unsupported("(invalid)", at));

    Machine fits(pages, 0, 0);
    // Starts at the ret alone, the last byte before HOLE. Decoding may look further ahead, but the
    // missing bytes must not matter to a complete instruction.
    EXPECT_EQ(fits.call(HOLE - 1, {}, hooks), 0U);

    Machine nothing(pages, 0, 0);
    EXPECT_EQ(nothing.call(HOLE, {}, hooks).error(), StopReason::fault(HOLE));
}

TEST_F(MachineTest, UndecodableBytesStopAsInvalid) {
    Machine machine(pages, 0, 0);
    // 0x06 is no valid opcode in 64-bit mode.
    EXPECT_EQ(run(machine, {0x06}).error(), StopReason::unsupported("(invalid)", CODE));
}

TEST_F(MachineTest, ScratchBlocksRoundUpTo16) {
    struct Case {
        std::uint64_t size;
        std::uint64_t advance;
    };
    // A size of 0 still takes 16 bytes, so two blocks never get the same address. 17 goes up to
    // 32, and 4097 up to 4112, which is 257 * 16.
    for (const Case c :
         {Case{0, 16}, Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{4096, 4096}, Case{4097, 4112}}) {
        SCOPED_TRACE(c.size);
        Machine machine(pages, 0, 0);
        EXPECT_EQ(machine.alloc_scratch(c.size), SCRATCH_BASE);
        EXPECT_EQ(machine.scratch_next(), SCRATCH_BASE + c.advance);
        EXPECT_EQ(machine.alloc_scratch(8), SCRATCH_BASE + c.advance);
    }
}

TEST_F(MachineTest, ScratchBlocksAreZeroAndWritable) {
    Machine machine(pages, 0, 0);
    const std::uint64_t block = *machine.alloc_scratch(2 * PAGE_SIZE);
    // Read before the write below, so it shows the block's initial contents, on its second page.
    EXPECT_EQ(machine.read_u64(block + PAGE_SIZE + 8), 0U);
    // Starts four bytes before a page boundary, so the value is split over both scratch pages and
    // must be joined again when read. The second number of the pair is the upper half, used only
    // for sizes above 8.
    ASSERT_TRUE(machine.write_value(block + PAGE_SIZE - 4, 8, {0x1122334455667788, 0}));
    EXPECT_EQ(machine.read_u64(block + PAGE_SIZE - 4), 0x1122334455667788U);
    // Past the allocation the range is game memory, which has nothing there.
    EXPECT_EQ(machine.read_u8(machine.scratch_next() + PAGE_SIZE).error().kind, StopReason::Kind::Fault);
}

TEST_F(MachineTest, WritesLandInTheOverlayOnly) {
    Machine machine(pages, 0, 0);
    const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    // Across the boundary between the two data pages.
    ASSERT_TRUE(machine.write_memory(DATA + PAGE_SIZE - 4, bytes));
    std::array<std::uint8_t, 10> back{};
    // Reads one byte more on either side than was written, so a write that spills over its range
    // would show as a missing 0x5A.
    ASSERT_TRUE(machine.read_memory(DATA + PAGE_SIZE - 5, back));
    EXPECT_EQ(back, (std::array<std::uint8_t, 10>{0x5A, 1, 2, 3, 4, 5, 6, 7, 8, 0x5A}));
    EXPECT_EQ(memory.read(DATA + PAGE_SIZE - 4, 4), Bytes(4, 0x5A));
    EXPECT_EQ(memory.read(DATA + PAGE_SIZE, 4), Bytes(4, 0x5A));
    // read_game_bytes goes through the page source and so must not see what a machine wrote.
    EXPECT_EQ(read_game_bytes(pages, DATA + PAGE_SIZE - 4, 8), Bytes(8, 0x5A));
    // Another machine over the same pages sees the game's bytes.
    Machine other(pages, 0, 0);
    EXPECT_EQ(other.read_u32(DATA + PAGE_SIZE - 4), 0x5A5A5A5AU);
    // Eight written bytes cost two full pages, because the overlay is counted by page and the
    // write touched two.
    EXPECT_EQ(machine.overlay_bytes(), 2 * PAGE_SIZE);
}

TEST_F(MachineTest, FailedWriteKeepsTheChunksBefore) {
    Machine machine(pages, 0, 0);
    // The four bytes split into two at HOLE - 2 and two at HOLE. The first pair is stored before
    // the second faults, so a caller must not take a failed write to mean that nothing changed.
    EXPECT_EQ(machine.write_memory(HOLE - 2, Bytes{9, 9, 9, 9}).error(), StopReason::fault(HOLE));
    EXPECT_EQ(machine.read_u8(HOLE - 1), 9);
    EXPECT_EQ(machine.read_u8(HOLE - 3), 0x5A);
}

TEST_F(MachineTest, ReadsOfTypedValuesAreLittleEndian) {
    Machine machine(pages, 0, 0);
    const std::uint64_t at = *machine.alloc_scratch(16);
    ASSERT_TRUE(machine.write_value(at, 16, {0x80706050FFFFFFFE, 0x0102030405060708}));
    EXPECT_EQ(machine.read_u8(at), 0xFE);
    EXPECT_EQ(machine.read_u32(at), 0xFFFFFFFEU);
    EXPECT_EQ(machine.read_i32(at), -2);
    EXPECT_EQ(machine.read_u64(at + 8), 0x0102030405060708U);
    // A size of 3 replaces just the three lowest bytes: FF FF FF FE becomes FF AA BB CC, and the
    // upper half 0x80706050 stays.
    ASSERT_TRUE(machine.write_value(at, 3, {0xAABBCC, 0}));
    EXPECT_EQ(machine.read_u64(at), 0x80706050FFAABBCCU);
    // Memory near the return sentinel is readable, although no test put anything there.
    EXPECT_EQ(machine.read_u8(RETURN_SENTINEL + 100), 0xCC);
}

// RSP moves only after the read has succeeded, so a failing pop leaves the stack pointer at the
// address that caused the fault.
TEST_F(MachineTest, PopReturnLeavesRspOnFailure) {
    Machine machine(pages, 0, 0);
    machine.regs[4] = HOLE;
    EXPECT_EQ(machine.pop_return().error(), StopReason::fault(HOLE));
    EXPECT_EQ(machine.regs[4], HOLE);
    machine.regs[4] = DATA;
    EXPECT_EQ(machine.pop_return(), 0x5A5A5A5A5A5A5A5AU);
    EXPECT_EQ(machine.regs[4], DATA + 8);
}

// One target address with the stop it must give and how often the hook must have been asked on the
// way.
struct OrderCase {
    std::string_view name;
    std::uint64_t target;
    bool hooked;
    StopReason stop;
    std::size_t consulted;
};

// Who takes an address: hooks first, then the wall, then execution inside the module; outside it the hook.
TEST_F(MachineTest, HookIsAskedBeforeTheWall) {
    const std::uint64_t wall = 0x180002000;
    const std::uint64_t outside = 0x7ff000001000;
    const std::vector<OrderCase> cases = {
        {"wall, hooked, declined", wall, true, StopReason::wall(wall), 1},
        {"wall, not hooked", wall, false, StopReason::wall(wall), 0},
        {"outside the module, declined", outside, false, StopReason::external(outside), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that `consulted` counts this call alone.
        TestHooks declining;
        declining.addresses = c.hooked ? std::vector<std::uint64_t>{c.target} : std::vector<std::uint64_t>{};
        // A ret stands at the wall, so a machine that wrongly ran it would return normally instead
        // of failing for some other reason.
        put(memory, wall, {RET});
        put(memory, CODE, {RET});
        Machine machine(pages, wall, wall + PAGE_SIZE);
        EXPECT_EQ(machine.call(c.target, {}, declining).error(), c.stop);
        EXPECT_EQ(declining.consulted.size(), c.consulted);
    }
    // A declined hook inside the module runs the instruction.
    TestHooks declining;
    declining.addresses = {CODE};
    Machine machine(pages, wall, wall + PAGE_SIZE);
    EXPECT_EQ(machine.call(CODE, {}, declining), 0U);
    EXPECT_EQ(declining.consulted, std::vector<std::uint64_t>{CODE});
}

TEST_F(MachineTest, HookOutcomes) {
    // call 0x180005000; add rax, 1; ret
    const std::uint64_t callee = 0x180005000;
    const std::uint64_t elsewhere = 0x180006000;
    put(memory, elsewhere, {0xB8, 0x07, 0x00, 0x00, 0x00, RET}); // mov eax, 7; ret
    const Bytes code = {0xE8, 0xFB, 0x3F, 0x00, 0x00, 0x48, 0x83, 0xC0, 0x01, RET};
    // The hook stands in for the called routine, so each answer below shows in what the code after
    // the call does with RAX.
    hooks.addresses = {callee};

    hooks.answer = [](Machine&, std::uint64_t) { return HookOutcome::returning(41); };
    Machine returning(pages, 0, 0);
    // A returning answer sets RAX and pops the return address as a ret would: 41, then the add
    // makes 42. The four steps are call, hook, add and ret.
    EXPECT_EQ(run(returning, code), 42U);
    EXPECT_EQ(returning.count, 4U);

    hooks.answer = [&](Machine&, std::uint64_t) { return HookOutcome::jump(elsewhere); };
    Machine jumping(pages, 0, 0);
    // The code at `elsewhere` sets 7 and its ret uses the return address that the call pushed; the
    // add makes 8.
    EXPECT_EQ(run(jumping, code), 8U); // the jump pops nothing: the callee's ret comes back after the call

    hooks.answer = [](Machine&, std::uint64_t) {
        return HookOutcome::stopping(StopReason::hook("no model"));
    };
    Machine stopping(pages, 0, 0);
    EXPECT_EQ(run(stopping, code).error(), StopReason::hook("no model"));
}

// A hook leaves marks for its result in pending_marks, and the return moves them to RAX. They must
// be cleared there, or the next hooked return would carry them too.
TEST_F(MachineTest, ReturnGivesThePendingMarksToRax) {
    const std::uint64_t callee = 0x180005000;
    hooks.addresses = {callee};
    hooks.answer = [](Machine& machine, std::uint64_t) {
        machine.pending_marks = 0b10;
        return HookOutcome::returning(3);
    };
    Machine machine(pages, 0, 0);
    EXPECT_EQ(run(machine, {0xE8, 0xFB, 0x3F, 0x00, 0x00, RET}), 3U);
    EXPECT_EQ(machine.register_marks[0], 0b10U);
    EXPECT_EQ(machine.pending_marks, 0U);
    // The hook did not turn marking on itself; a nonzero mark that arrives in RAX does so.
    EXPECT_TRUE(machine.marking_on);
    EXPECT_EQ(machine.control_marks, 0b10U); // the returned RAX
}

TEST_F(MachineTest, ExternalCallWithoutAHookStopsThere) {
    const std::uint64_t import = 0x7ffa00001230;
    // mov rax, import; call rax
    Bytes code = {0x48, 0xB8};
    // Appends the address as an eight-byte immediate, lowest byte first: 0x30, 0x12, 0x00 and so
    // on.
    for (int i = 0; i < 8; ++i) {
        code.push_back(static_cast<std::uint8_t>(import >> (8 * i)));
    }
    code.insert(code.end(), {0xFF, 0xD0});
    Machine machine(pages, 0, 0);
    EXPECT_EQ(run(machine, code).error(), StopReason::external(import));
    EXPECT_EQ(hooks.consulted, std::vector<std::uint64_t>{import});
}

// The last address is no memo's empty slot: a jump there leaves the module like any other.
TEST_F(MachineTest, JumpToTheLastAddressIsExternal) {
    // mov rax, -1; jmp rax
    Machine machine(pages, 0, 0);
    // The 32-bit immediate of this mov is sign-extended, so RAX becomes all ones, the highest
    // 64-bit address.
    EXPECT_EQ(run(machine, {0x48, 0xC7, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE0}).error(),
              StopReason::external(~std::uint64_t{0}));
    EXPECT_EQ(hooks.consulted, std::vector<std::uint64_t>{~std::uint64_t{0}});
}

TEST_F(MachineTest, TrailHoldsTheLast32Steps) {
    // 40 nops and a ret make 41 steps; the last 32 are steps 10 to 41, at offsets 9 to 40, listed
    // oldest first.
    Bytes code(40, NOP);
    code.push_back(RET);
    Machine machine(pages, 0, 0);
    ASSERT_TRUE(run(machine, code));
    const auto trail = machine.trail();
    ASSERT_EQ(trail.size(), 32U);
    EXPECT_EQ(trail.front(), CODE + 9);
    EXPECT_EQ(trail.back(), CODE + 40);
}

TEST_F(MachineTest, WallLineUnderTheTraceVariable) {
    const std::uint64_t wall = 0x180002000;
    put(memory, wall, {RET});
    // nop; jmp wall
    const Bytes code = {NOP, 0xE9, 0xFA, 0x0F, 0x00, 0x00};
    {
        // This first run expects that the environment does not already define the variable, since
        // the output must stay empty.
        Machine machine(pages, wall, wall + 1);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run(machine, code).error(), StopReason::wall(wall));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    ::setenv("FMT_EXEC_TRACE", "", 1);
    Machine machine(pages, wall, wall + 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(machine, code).error(), StopReason::wall(wall));
    const std::string line = ::testing::internal::GetCapturedStderr();
    ::unsetenv("FMT_EXEC_TRACE");
    // The address that hit the wall is the last entry of the trail, though nothing was run there.
    // Trail addresses are hexadecimal without the 0x prefix.
    EXPECT_EQ(line, "WALL 0x180002000 trail [180001000, 180001001, 180002000]\n");
}

// Offsets count from the start of the scratch block, while the guarded region itself starts 8
// bytes into it.
struct RegionCase {
    std::string_view name;
    GuardedRegion::Kind kind;
    std::uint64_t written_offset; // bytes [written_offset, written_offset + 4) written first
    std::uint64_t read_offset;
    std::uint64_t read_length;
    bool allowed_hit;
    bool passes;
};

TEST_F(MachineTest, GuardedRegionsRuleReads) {
    const std::vector<RegionCase> cases = {
        {"write-first, read written", GuardedRegion::Kind::WriteFirst, 0x10, 0x10, 4, false, true},
        {"write-first, read overlapping unwritten", GuardedRegion::Kind::WriteFirst, 0x10, 0x10, 8, false,
         false},
        {"write-first, never written", GuardedRegion::Kind::WriteFirst, 0x40, 0x10, 1, false, false},
        {"write-first, allowed range", GuardedRegion::Kind::WriteFirst, 0x40, 0x30, 8, true, true},
        {"no-read, even written", GuardedRegion::Kind::NoRead, 0x10, 0x10, 4, false, false},
        {"no-read, allowed range", GuardedRegion::Kind::NoRead, 0x40, 0x30, 8, true, true},
        {"no-read, partly in the allowed range", GuardedRegion::Kind::NoRead, 0x40, 0x2C, 8, true, false},
        {"no-read, read before the region", GuardedRegion::Kind::NoRead, 0x40, 0x00, 8, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine(pages, 0, 0);
        // The region covers offsets 8 up to but not including 0x80. A read of offsets 0 to 7
        // therefore ends just before it and passes.
        const std::uint64_t block = *machine.alloc_scratch(0x100);
        GuardedRegion region;
        region.start = block + 8;
        region.end = block + 0x80;
        region.kind = c.kind;
        // One flag for each byte of the region, all unwritten at first; the vector's length has to
        // match end - start.
        region.written.assign(region.end - region.start, 0);
        region.label = "guarded";
        if (c.allowed_hit) {
            // A read must lie wholly inside an allowed range: 0x30 to 0x38 passes, whereas 0x2C to
            // 0x34 has four bytes outside and is refused.
            region.allowed = {{block + 0x30, block + 0x38}};
        }
        machine.regions.push_back(region);
        // Written after the region is added, so that a write-first region notes these bytes as
        // written. Writing succeeds in both kinds of region; the rules concern reads.
        ASSERT_TRUE(machine.write_value(block + c.written_offset, 4, {0x01020304, 0}));
        std::vector<std::uint8_t> out(c.read_length);
        auto read = machine.read_memory(block + c.read_offset, out);
        if (c.passes) {
            EXPECT_TRUE(read);
        } else {
            // The refusal carries the region's label, so the label is what a caller sees as the
            // reason.
            EXPECT_EQ(read.error(), StopReason::hook("guarded"));
        }
    }
}

TEST_F(MachineTest, GuardedRegionAlsoGuardsInstructionBytes) {
    put(memory, CODE, {RET});
    Machine machine(pages, 0, 0);
    machine.regions.push_back({CODE + 1, CODE + 16, GuardedRegion::Kind::NoRead, {}, Bytes(15, 0), "code"});
    // The ret needs only its own byte; the decoder's look past it stops at the region.
    EXPECT_EQ(machine.call(CODE, {}, hooks), 0U);

    // A fresh page source holds no decoded instruction from the run above, so the outcome cannot
    // come from its cache.
    PageSource fresh(memory, MODULE_START, MODULE_END);
    Machine guarded(fresh, 0, 0);
    guarded.regions.push_back({CODE, CODE + 16, GuardedRegion::Kind::NoRead, {}, Bytes(16, 0), "code"});
    // A guarded instruction byte counts as unreadable: the stop is a fault at the address, not the
    // region's label as for a data read.
    EXPECT_EQ(guarded.call(CODE, {}, hooks).error(), StopReason::fault(CODE));
}

TEST_F(MachineTest, OverlayIsCapped) {
    Machine machine(pages, 0, 0);
    EXPECT_EQ(machine.alloc_scratch(OVERLAY_CAP + 1).error(), StopReason::budget());
    // The refused request reserved nothing, so the next block still starts at the base.
    EXPECT_EQ(machine.scratch_next(), SCRATCH_BASE);
    // Reserve all but two pages; the scratch pages cost no memory until written.
    ASSERT_TRUE(machine.alloc_scratch(OVERLAY_CAP - 2 * PAGE_SIZE));
    // Two one-byte writes, one to game data and one to a stack page, take the last two pages: the
    // reserved scratch counts against the cap even before it is written.
    ASSERT_TRUE(machine.write_value(DATA, 1, {1, 0}));
    ASSERT_TRUE(machine.write_value(0x6f00000fe000, 1, {1, 0}));
    EXPECT_EQ(machine.overlay_bytes(), OVERLAY_CAP);
    EXPECT_EQ(machine.write_value(DATA + PAGE_SIZE, 1, {1, 0}).error(), StopReason::budget());
    EXPECT_EQ(machine.alloc_scratch(16).error(), StopReason::budget());
    // Pages already held still take writes.
    EXPECT_TRUE(machine.write_value(DATA + 8, 8, {2, 0}));
    // First write to this scratch page, yet it succeeds at the cap, because its space was counted
    // when the block was reserved.
    EXPECT_TRUE(machine.write_value(SCRATCH_BASE + 100 * PAGE_SIZE, 8, {3, 0}));
    EXPECT_EQ(machine.read_u64(SCRATCH_BASE + 100 * PAGE_SIZE), 3U);
    EXPECT_EQ(machine.overlay_bytes(), OVERLAY_CAP);
}

TEST_F(MachineTest, RunThatPassesTheOverlayCapStopsWithBudget) {
    // mov [rcx], al; ret
    const Bytes code = {0x88, 0x01, RET};
    Machine machine(pages, 0, 0);
    // Leaves room for a single page. The call takes it to store the sentinel on the stack, so the
    // routine's own write to DATA finds none.
    ASSERT_TRUE(machine.alloc_scratch(OVERLAY_CAP - PAGE_SIZE));
    EXPECT_EQ(run(machine, code, {DATA}).error(), StopReason::budget()); // the stack page was the last one

    Machine at_cap(pages, 0, 0);
    ASSERT_TRUE(at_cap.alloc_scratch(OVERLAY_CAP));
    EXPECT_EQ(run(at_cap, {RET}).error(), StopReason::budget()); // the sentinel's stack page
}

TEST_F(MachineTest, CodeInTheOverlayIsDecodedAfresh) {
    // Module code the run has written over.
    const std::uint64_t block = 0x180003000;
    // Gives the page something to exist on: a write to a page that the game cannot supply would
    // fault.
    put(memory, block, {0});
    Machine machine(pages, 0, 0);
    ASSERT_TRUE(machine.write_memory(block, Bytes{0xB8, 0x01, 0x00, 0x00, 0x00, RET})); // mov eax, 1; ret
    EXPECT_EQ(machine.call(block, {}, hooks), 1U);
    // The same address now holds a different constant. A machine that reused its earlier decoding
    // would return 1 again.
    ASSERT_TRUE(machine.write_memory(block, Bytes{0xB8, 0x02, 0x00, 0x00, 0x00, RET}));
    EXPECT_EQ(machine.call(block, {}, hooks), 2U);
    // Written code belongs to one machine, so it must stay out of the cache that other machines on
    // this page source use.
    EXPECT_FALSE(pages.cached_instruction(block));

    // Game code goes into the shared decode cache.
    EXPECT_EQ(run(machine, {NOP, RET}), 2U);
    EXPECT_TRUE(pages.cached_instruction(CODE));
    EXPECT_TRUE(pages.cached_instruction(CODE + 1));
}

// A machine remembers the code it has run; what it may run without asking again depends on the call's
// hooks and on the module and wall ranges, which a later call, or a hook during the run, may change.
TEST_F(MachineTest, RememberedCodeFollowsTheCurrentHooksAndWall) {
    const Bytes code = {NOP, NOP, RET};
    {
        Machine machine(pages, 0, 0);
        ASSERT_TRUE(run(machine, code));
        hooks.addresses = {CODE + 1};
        // The declined hook lets the nop run, so the call still returns; the question itself is
        // what the next line checks.
        EXPECT_TRUE(run(machine, code));
        EXPECT_EQ(hooks.consulted, std::vector<std::uint64_t>{CODE + 1});
        hooks.addresses = {};
    }
    {
        Machine machine(pages, 0, 0);
        ASSERT_TRUE(run(machine, code));
        // The wall now covers just the second nop, which this machine has already run freely.
        machine.wall_start = CODE + 1;
        machine.wall_end = CODE + 2;
        EXPECT_EQ(run(machine, code).error(), StopReason::wall(CODE + 1));
    }
    {
        Machine machine(pages, 0, 0);
        ASSERT_TRUE(run(machine, code));
        // The module now ends before the second nop, so plain execution from the first one leads
        // outside.
        machine.module_end = CODE + 1;
        EXPECT_EQ(run(machine, code).error(), StopReason::external(CODE + 1));
    }
    // nop (hooked); nop; jmp back: the hook's second visit walls off the second nop.
    const std::uint64_t loop = 0x180004000;
    TestHooks walling;
    walling.addresses = {loop};
    walling.answer = [&](Machine& machine, std::uint64_t) {
        if (walling.consulted.size() == 2) {
            machine.wall_start = loop + 1;
            machine.wall_end = loop + 2;
        }
        return HookOutcome::decline();
    };
    put(memory, loop, {NOP, NOP, 0xEB, 0xFC});
    // The small budget ends the loop if the new wall goes unnoticed; the check then fails instead
    // of running on.
    Machine machine(pages, 0, 0, 1000);
    EXPECT_EQ(machine.call(loop, {}, walling),
              Step<std::uint64_t>(std::unexpected(StopReason::wall(loop + 1))));
    // Three steps for the first round, the hooked nop as the fourth, and the arrival at the wall
    // as the fifth.
    EXPECT_EQ(machine.count, 5U);
}

// Code longer than the memo's first size: it grows while the run goes on, keeping what it holds.
TEST_F(MachineTest, LongCodeRunsAlikeFromAFreshAndAWarmMemo) {
    Bytes code = {0x31, 0xC0}; // xor eax, eax
    // 600 two-byte instructions, so a lost or misplaced memo entry would show as a wrong sum.
    for (int i = 0; i < 600; ++i) {
        code.insert(code.end(), {0xFF, 0xC0}); // inc eax
    }
    code.push_back(RET);
    Machine machine(pages, 0, 0);
    EXPECT_EQ(run(machine, code), 600U);
    EXPECT_EQ(run(machine, code), 600U);
    // One xor, 600 incs and a ret are 602 steps, and the count runs on over both calls instead of
    // starting again.
    EXPECT_EQ(machine.count, 2U * 602U);
    EXPECT_EQ(machine.trail().back(), CODE + 2 + 2 * 600);
}

// The per-machine memos are small tables: addresses a mebibyte apart share a slot and must not be mixed up.
TEST_F(MachineTest, MemosTellCollidingAddressesApart) {
    const std::uint64_t other = CODE + (1 << 20);
    put(memory, CODE, {0xB8, 0x01, 0x00, 0x00, 0x00, RET});  // mov eax, 1; ret
    put(memory, other, {0xB8, 0x02, 0x00, 0x00, 0x00, RET}); // mov eax, 2; ret
    put(memory, DATA + (1 << 20), {0x77});
    Machine machine(pages, 0, 0);
    // Alternating makes each call meet the entry that the other address left behind.
    for (const std::uint64_t expected : {1, 2, 1, 2}) {
        EXPECT_EQ(machine.call(expected == 1 ? CODE : other, {}, hooks), expected);
    }
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(machine.read_u8(DATA), 0x5A);
        EXPECT_EQ(machine.read_u8(DATA + (1 << 20)), 0x77);
    }
    // A page read from the game, then written, reads as written.
    ASSERT_TRUE(machine.write_value(DATA, 1, {0x33, 0}));
    EXPECT_EQ(machine.read_u8(DATA), 0x33);
    EXPECT_EQ(machine.read_u8(DATA + (1 << 20)), 0x77);
    EXPECT_EQ(machine.read_u8(DATA), 0x33);
}

TEST_F(MachineTest, ReadGameBytesAcrossPages) {
    EXPECT_EQ(read_game_bytes(pages, DATA + PAGE_SIZE - 2, 4), Bytes(4, 0x5A));
    // An empty request succeeds with an empty result, unlike the failure below.
    EXPECT_EQ(read_game_bytes(pages, DATA, 0), Bytes{});
    // Two of the four bytes are readable, but the result is all or nothing.
    EXPECT_FALSE(read_game_bytes(pages, HOLE - 2, 4));
}

TEST_F(MachineTest, MarkOperations) {
    Machine machine(pages, 0, 0);
    EXPECT_EQ(machine.marked_bytes_in(DATA, 16), 0U);
    // Setting an empty mark does not switch marking on, so the copy after it has nothing to do.
    machine.mark_bytes(DATA, 4, 0, false);
    EXPECT_FALSE(machine.marking_on);
    machine.copy_marks(DATA + 8, DATA, 4); // nothing while marking is off
    machine.mark_bytes(DATA + PAGE_SIZE - 2, 4, 0b01, false);
    EXPECT_TRUE(machine.marking_on);
    // The last argument chooses between adding and replacing: true turns 0b01 into 0b11 here, and
    // false later replaces that with 0b100.
    machine.mark_bytes(DATA + PAGE_SIZE, 1, 0b10, true);
    // The result combines the marks of the bytes in the range with OR, without telling which byte
    // carried which mark.
    EXPECT_EQ(machine.marked_bytes_in(DATA + PAGE_SIZE - 2, 2), 0b01U);
    EXPECT_EQ(machine.marked_bytes_in(DATA + PAGE_SIZE, 1), 0b11U);
    EXPECT_EQ(machine.marked_bytes_in(DATA + PAGE_SIZE + 2, 4), 0U);
    machine.mark_bytes(DATA + PAGE_SIZE, 1, 0b100, false);
    EXPECT_EQ(machine.marked_bytes_in(DATA + PAGE_SIZE, 1), 0b100U);
    EXPECT_EQ(machine.marked_bytes_in(DATA, 0), 0U);
    // Overlapping copy: each destination byte takes its source byte's marks as they were.
    machine.copy_marks(DATA + PAGE_SIZE - 1, DATA + PAGE_SIZE - 2, 3);
    EXPECT_EQ(machine.marked_bytes_in(DATA + PAGE_SIZE - 1, 1), 0b01U);
    EXPECT_EQ(machine.marked_bytes_in(DATA + PAGE_SIZE, 1), 0b01U);
    EXPECT_EQ(machine.marked_bytes_in(DATA + PAGE_SIZE + 1, 1), 0b100U);
}

TEST(PageSourceThreadsTest, TwoThreadsShareOnePageSource) {
    testkit::SegmentMemory memory;
    // Each routine sums eight words on eight pages: mov rax, [rcx]; add rax, [rcx+0x1000]; ...; ret
    Bytes code = {0x48, 0x8B, 0x01};
    for (std::uint32_t page = 1; page < 8; ++page) {
        const std::uint32_t offset = page * 0x1000;
        // Each further add has a four-byte displacement, appended lowest byte first by the loop
        // below.
        code.insert(code.end(), {0x48, 0x03, 0x81});
        for (int i = 0; i < 4; ++i) {
            code.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
        }
    }
    code.push_back(RET);
    put(memory, CODE, code);
    for (std::uint64_t page = 0; page < 8; ++page) {
        // Page n holds n + 1 in its lowest byte and zeros after it, so the eight words add up to 1
        // + 2 + ... + 8 = 36.
        put(memory, DATA + page * PAGE_SIZE, {static_cast<std::uint8_t>(page + 1)});
    }
    PageSource pages(memory, MODULE_START, MODULE_END);
    std::array<std::uint64_t, 2> sums{};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < sums.size(); ++t) {
        // `t` is copied because the loop changes it while the thread runs. Each thread adds to its
        // own element of `sums`, so these need no lock.
        threads.emplace_back([&, t] {
            NoHooks hooks;
            for (int round = 0; round < 200; ++round) {
                // A new machine each round, so nothing remembered in a machine carries over and
                // every round goes back to the shared page source.
                Machine machine(pages, 0, 0);
                auto result = machine.call(CODE, std::vector<std::uint64_t>{DATA}, hooks);
                // A stopped run adds a million, far above the expected total of 7200, so it cannot
                // go unnoticed.
                sums[t] += result ? *result : 1'000'000;
            }
        });
    }
    for (auto& thread : threads) {
        // Joining comes before `sums` and the read log are looked at, since both are in use until
        // the threads end.
        thread.join();
    }
    EXPECT_EQ(sums[0], 200U * 36);
    EXPECT_EQ(sums[1], 200U * 36);
    for (std::uint64_t page = 0; page < 8; ++page) {
        // Both threads may miss the same page at the same moment and each fetch it; after that the
        // 400 calls must share the stored copy.
        EXPECT_LE(reads_of(memory, DATA + page * PAGE_SIZE), 2U);
    }
}

} // namespace
} // namespace tessary::native_exec::machine_test
